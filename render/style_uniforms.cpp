// Clocks and uniform values of the style program. All state is 32-bit float,
// as the shaders see it; beat-synced phases are computed in double first so
// they follow the host's beat position exactly.
#include "render/style_uniforms.h"

#include "shaders/style_table.h"

#include <algorithm>
#include <cmath>

namespace fx {

float advanceClocks(AnimationState& s, const StyleInputs& in) {
    const int32_t b = in.bpmSync;
    if (b <= 0) {
        // fmod keeps the sign of its first argument, so a negative speed runs the phase down
        // through negative values, and its size stays below 4096.
        s.marchPhase = std::fmod(s.marchPhase + in.speed * in.dt, 4096.0f);
    } else {
        // Option values arrive without an upper limit; beyond the list the
        // shortest cycle holds.
        static const double kCycle[5] = {4.0, 2.0, 1.0, 0.5, 0.25};
        // Here b is at least 1, so the index stays within 0 to 4. With b = 3 and beats = 10.5 the
        // cycle is 1 beat and the phase 10.5; b = 7 uses 0.25 and gives 42.
        const double cycle = kCycle[std::min(b, 5) - 1];
        const float phase = static_cast<float>(std::fmod(in.beats / cycle, 4096.0));
        // When synced, the phase is set from the beat position rather than accumulated, so a jump
        // in beats moves it at once; speed contributes only its sign.
        s.marchPhase = in.speed < 0.0f ? -phase : phase;
    }
    s.effectTime = std::fmod(
        s.effectTime + static_cast<double>(in.dt) * static_cast<double>(in.animationSpeed), kEffectTimeWrap);
    // Adding 64 before the wrap keeps the phase non-negative when colorSpeed is negative, as long
    // as one step goes back by no more than 64: 0.5 with a step of -1 becomes 63.5.
    s.colourPhase = std::fmod(s.colourPhase + in.dt * in.colorSpeed + 64.0f, 64.0f);
    s.introClock = in.restarted ? in.dt : s.introClock + in.dt;

    float reveal = in.reveal;
    if (in.introOnStart > 0.5f) {
        // The lower bound of 0.1 prevents a division by zero. With introTime 2 and the clock at
        // 0.5, reveal is scaled to a quarter.
        const float r = s.introClock / std::max(in.introTime, 0.1f);
        if (r < 1.0f) reveal *= r;
    }
    return reveal;
}

void holdSpectrum(AnimationState& s, const StyleInputs& in) {
    // Exponential in dt, so the decay does not depend on the frame rate: two steps of 0.05 leave
    // the same share as one of 0.1, about half.
    const float decay = std::exp(-7.0f * in.dt);
    for (int j = 0; j < 32; ++j) {
        // Without band data the input counts as silence and the held peaks just decay.
        const float band = in.bands ? in.bands[j] : 0.0f;
        s.hold[j] = std::max(s.hold[j] * decay, band);
    }
}

void hsvToRgb(float h, float s, float v, float rgb[3]) {
    const float hh = (h - std::floor(h)) * 6.0f;
    const float i = std::floor(hh);
    const float f = hh - i;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    // The six sectors of the hue circle; any other sector number draws as the sixth.
    const float sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const int k = static_cast<int>(i);
    const float* rgbOfSector = sectors[k >= 0 && k <= 4 ? k : 5];
    rgb[0] = rgbOfSector[0];
    rgb[1] = rgbOfSector[1];
    rgb[2] = rgbOfSector[2];
}

namespace {
void set4(float out[4], float a, float b, float c, float d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}
} // namespace

StyleUniforms styleUniforms(const AnimationState& s, const StyleInputs& in, const StylePreset& row,
                            float revealValue, float aa) {
    StyleUniforms u;
    u.aa = aa;
    u.join = 0;

    const int32_t styleIdx = std::min(std::max(in.style, 0), kStyleCount - 1);
    const int32_t mode = in.colors;

    // Colour slots: the preset's own, or the user's colours in the two user modes.
    for (int k = 0; k < 3; ++k) {
        const uint32_t c = row.colours[k];
        u.sc[k * 3 + 0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
        u.sc[k * 3 + 1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
        u.sc[k * 3 + 2] = static_cast<float>(c & 0xFF) / 255.0f;
    }
    float gradient = static_cast<float>(row.gradient);
    if (mode == 1 || mode == 2) {
        float a[3], b[3];
        hsvToRgb(in.colorA[0], in.colorA[1], in.colorA[2], a);
        hsvToRgb(in.colorB[0], in.colorB[1], in.colorB[2], b);
        for (int k = 0; k < 3; ++k) {
            u.sc[0 + k] = a[k];
            // Mode 1 puts colour A in all three slots; mode 2 uses A, B and their average, so red
            // and blue give (0.5, 0, 0.5) in the third.
            u.sc[3 + k] = mode == 2 ? b[k] : a[k];
            u.sc[6 + k] = mode == 2 ? (a[k] + b[k]) * 0.5f : a[k];
        }
        gradient = row.gradient == 1 ? 2.0f : 0.0f;
    }

    set4(u.style, static_cast<float>(styleIdx), static_cast<float>(mode), gradient, in.hotCore);
    set4(u.sz, in.size, in.thickness, in.inset, in.cornerSize);
    // Bass raises the height in proportion to audioReact: with audioReact 1 and bass 0.5 it is 1.4
    // times effectHeight.
    const float height = in.effectHeight * (1.0f + 0.8f * in.audioReact * in.bass);
    set4(u.fx, height, in.energy, in.audioReact, in.audioLive ? 1.0f : 0.0f);
    set4(u.mot, s.marchPhase, static_cast<float>(s.effectTime), in.flicker, s.colourPhase);
    set4(u.rev, revealValue, static_cast<float>(in.revealMode), 0.0f, 0.0f);
    set4(u.aud, in.bass, in.mid, in.high, 0.0f);
    set4(u.fill, in.centerClear, 0.0f, 0.0f, 0.0f);
    for (int j = 0; j < 32; ++j) u.spec[j] = s.hold[j];
    const float g = in.glow > 0.001f ? in.glowSize : 0.0f;
    set4(u.out, in.glow, std::max(0.5f, 0.7f * g), in.brightness, in.fxOpacity);
    return u;
}

} // namespace fx
