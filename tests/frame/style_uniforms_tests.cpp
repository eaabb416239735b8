// Clocks, reveal, colours, spectrum hold and uniform values of the style program.
#include "render/style_uniforms.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Inputs for one frame of dt seconds with reveal and animation speed at 1. All other fields keep
// the StyleInputs defaults, so each test sets only the inputs it is about.
fx::StyleInputs frame(float dt) {
    fx::StyleInputs in;
    in.dt = dt;
    in.reveal = 1.0f;
    in.introTime = 1.5f;
    in.animationSpeed = 1.0f;
    return in;
}

// Fifty steps of 0.02 s add up to one second, so the phase must end at the speed itself, and a
// negative speed leaves it negative instead of wrapping it to a positive value.
TEST(StyleClocks, MarchPhaseFreeRunning) {
    for (float speed : {2.0f, -2.0f}) {
        fx::AnimationState s;
        fx::StyleInputs in = frame(0.02f);
        in.speed = speed;
        for (int i = 0; i < 50; ++i) fx::advanceClocks(s, in);
        EXPECT_NEAR(s.marchPhase, speed, 1e-4f) << "speed " << speed;
    }
    fx::AnimationState s;
    // Starts just under the wrap: 4095.9 + 0.1 s x 2 = 4096.1, which comes back as 0.1. Floats
    // this large are about 0.0002 apart, hence the wider tolerance.
    s.marchPhase = 4095.9f;
    fx::StyleInputs in = frame(0.1f);
    in.speed = 2.0f;
    fx::advanceClocks(s, in);
    EXPECT_NEAR(s.marchPhase, 0.1f, 1e-3f) << "wraps at 4096";
}

TEST(StyleClocks, MarchPhaseFollowsTheBeat) {
    struct Case {
        int32_t sync;
        float speed, beats, phase;
    };
    // The sync number picks the phase per beat: 1 gives 0.25, 2 gives 0.5, 3 gives 1, 4 gives 2
    // and 5 gives 4, with 9 treated like 5. Only the sign of the speed counts here: -20 runs
    // backwards at the same rate and 0 runs forwards. The last case wraps, 9000 x 0.5 = 4500
    // becoming 404.
    const Case cases[] = {{4, 1, 10, 20}, {4, -20, 10, -20}, {4, 0, 10, 20}, {1, 5, 10, 2.5f},
                          {3, 1, 10, 10}, {5, 1, 10, 40},    {9, 1, 10, 40}, {2, 1, 9000, 4500 - 4096}};
    for (const Case& c : cases) {
        fx::AnimationState s;
        fx::StyleInputs in = frame(0.02f);
        in.bpmSync = c.sync;
        in.speed = c.speed;
        in.beats = c.beats;
        // One call on a fresh state must already reach the full phase, so it comes from the beat
        // position and not from adding up dt.
        fx::advanceClocks(s, in);
        EXPECT_NEAR(s.marchPhase, c.phase, 1e-3f) << "sync " << c.sync << " speed " << c.speed;
    }
}

TEST(StyleClocks, EffectTimeAndColourPhase) {
    fx::AnimationState s;
    fx::StyleInputs in = frame(0.02f);
    in.colorSpeed = -0.1f;
    in.animationSpeed = 2.0f;
    fx::advanceClocks(s, in);
    // 0 - 0.1 x 0.02 = -0.002 wraps up to 63.998: unlike the march phase, the colour phase does
    // not stay negative.
    EXPECT_NEAR(s.colourPhase, 63.998f, 1e-4f);
    EXPECT_NEAR(s.effectTime, 0.04f, 1e-6f);
}

// A show of 12 hours at 60 frames a second and "Animation Speed" 4: at
// 11 h 59 min the effect time is still exact (the elapsed time modulo the
// wrap), and the step to the neighbouring frame is the frame's step, as
// finely as a float near the wrap resolves it.
TEST(StyleClocks, EffectTimeStaysExactThroughTwelveHours) {
    fx::AnimationState s;
    fx::StyleInputs in = frame(1.0f / 60.0f);
    in.animationSpeed = 4.0f;
    // Built from the float dt the clock receives, not from 1/60 in double. The rounding of that
    // float alone adds up to about 0.009 s over these 2,588,400 frames, more than the tolerance
    // below.
    const double step = static_cast<double>(in.dt) * 4.0;
    const long frames = (11L * 3600 + 59 * 60) * 60;
    for (long i = 0; i < frames; ++i) fx::advanceClocks(s, in);
    const double exact = std::fmod(static_cast<double>(frames) * step, fx::kEffectTimeWrap);
    // Read through the uniform, so the narrowing to float that the shader sees is part of the
    // check.
    const float now = fx::styleUniforms(s, in, fx::stylePresets[0], 1.0f, 1.0f).mot[1];
    EXPECT_NEAR(now, exact, 1e-3);
    fx::advanceClocks(s, in);
    const float next = fx::styleUniforms(s, in, fx::stylePresets[0], 1.0f, 1.0f).mot[1];
    // Near 3360 neighbouring floats are 0.000244 apart. Both values may be off by half of that, so
    // their difference may miss the step by one whole spacing.
    EXPECT_NEAR(next - now, step, 2.5e-4) << "the neighbouring frame";
    EXPECT_GE(now, 0.0f);
    EXPECT_LT(now, fx::kEffectTimeWrap);
}

// The shaders make every pattern whole per wrap of effect time, for the wrap
// the clock has here.
TEST(StyleClocks, ShadersKnowWhereEffectTimeWraps) {
    static_assert(fx::kEffectTimeWrap == 3600.0, "keep the text below in step");
    const std::string field = fx::shaders::edgeField();
    EXPECT_NE(field.find("const float kEffectTimeWrap = 3600.0;"), std::string::npos);
}

TEST(StyleClocks, IntroGrowsTheRevealAfterARestart) {
    fx::AnimationState s;
    fx::StyleInputs in = frame(0.0f);
    in.introOnStart = 1.0f;
    in.introTime = 2.0f;
    in.restarted = true;
    EXPECT_EQ(fx::advanceClocks(s, in), 0.0f);
    in.restarted = false;
    in.dt = 0.1f;
    float reveal = 0.0f;
    // Five steps of 0.1 s are 0.5 s of a 2 s intro, so a quarter is revealed. The 20 steps after
    // them run past the end, where the reveal must stop at exactly 1.
    for (int i = 0; i < 5; ++i) reveal = fx::advanceClocks(s, in);
    EXPECT_NEAR(reveal, 0.25f, 1e-5f);
    for (int i = 0; i < 20; ++i) reveal = fx::advanceClocks(s, in);
    EXPECT_EQ(reveal, 1.0f);
    in.restarted = true;
    in.dt = 0.0f;
    EXPECT_EQ(fx::advanceClocks(s, in), 0.0f) << "a restart starts the intro again";

    // A fresh state begins its intro without the restart flag: 0.05 s over the raised minimum of
    // 0.1 s gives 0.5.
    fx::AnimationState t;
    in.introTime = 0.01f;
    in.restarted = false;
    in.dt = 0.05f;
    EXPECT_NEAR(fx::advanceClocks(t, in), 0.5f, 1e-5f) << "intro time below 0.1 counts as 0.1";
}

TEST(StyleClocks, SpectrumHoldDecays) {
    fx::AnimationState s;
    float bands[32] = {};
    bands[3] = 1.0f;
    fx::StyleInputs in = frame(0.0f);
    // The inputs point at the local array, so later writes to bands reach the next call without
    // setting this again.
    in.bands = bands;
    fx::holdSpectrum(s, in);
    bands[3] = 0.0f;
    in.dt = 0.1f;
    fx::holdSpectrum(s, in);
    EXPECT_NEAR(s.hold[3], std::exp(-0.7f), 1e-5f);
    // Ten decaying steps now make one second in total, and exp(-7) is about 0.0009. The decay thus
    // depends on elapsed time, not on the number of frames.
    for (int i = 0; i < 9; ++i) fx::holdSpectrum(s, in);
    EXPECT_NEAR(s.hold[3], 0.0009f, 1e-4f);
    bands[3] = 0.5f;
    fx::holdSpectrum(s, in);
    EXPECT_EQ(s.hold[3], 0.5f) << "a new peak takes over";
}

// Mid-sector hues of full colours, round the circle and one turn past it.
TEST(StyleUniforms, HsvSectors) {
    // In the middle of each sixth of the circle one channel is 1, one 0 and one 0.5, so a mixed-up
    // sector or a ramp running the wrong way shows. Hue 13/12 must match 1/12, and -1/12 must
    // match 11/12.
    const struct {
        float hue, r, g, b;
    } cases[] = {{1.0f / 12, 1.0f, 0.5f, 0.0f},  {3.0f / 12, 0.5f, 1.0f, 0.0f},
                 {5.0f / 12, 0.0f, 1.0f, 0.5f},  {7.0f / 12, 0.0f, 0.5f, 1.0f},
                 {9.0f / 12, 0.5f, 0.0f, 1.0f},  {11.0f / 12, 1.0f, 0.0f, 0.5f},
                 {13.0f / 12, 1.0f, 0.5f, 0.0f}, {-1.0f / 12, 1.0f, 0.0f, 0.5f}};
    for (const auto& c : cases) {
        float rgb[3];
        fx::hsvToRgb(c.hue, 1.0f, 1.0f, rgb);
        EXPECT_NEAR(rgb[0], c.r, 1e-5f) << c.hue;
        EXPECT_NEAR(rgb[1], c.g, 1e-5f) << c.hue;
        EXPECT_NEAR(rgb[2], c.b, 1e-5f) << c.hue;
    }
}

TEST(StyleUniforms, ColourModes) {
    const fx::StylePreset& electric = fx::stylePresets[fx::styleNumber("Electric Blue")];
    const fx::StylePreset& rainbow = fx::stylePresets[fx::styleNumber("Rainbow Glow")];
    fx::AnimationState s;
    fx::StyleInputs in = frame(0.0f);
    in.colorA[0] = 0.0f, in.colorA[1] = 1.0f, in.colorA[2] = 1.0f;
    in.colorB[0] = 2.0f / 3.0f, in.colorB[1] = 1.0f, in.colorB[2] = 1.0f;

    in.colors = 2; // "Colors A+B"
    fx::StyleUniforms u = fx::styleUniforms(s, in, electric, 1.0f, 1.0f);
    // Three RGB slots in a row: A is red, B is blue and the third is their average in RGB.
    // Averaging the hues 0 and 2/3 instead would give green.
    const float ab[9] = {1, 0, 0, 0, 0, 1, 0.5f, 0, 0.5f};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(u.sc[k], ab[k], 1e-5f) << k;
    EXPECT_EQ(u.style[2], 0.0f);

    in.colors = 1; // "Color A" on a gradient style
    u = fx::styleUniforms(s, in, rainbow, 1.0f, 1.0f);
    EXPECT_EQ(u.style[2], 2.0f);
    // Entries 0, 3 and 6 are the red channels of the three slots, all taken from colour A.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(u.sc[k * 3], 1.0f, 1e-6f);

    in.colors = 0; // "Style": the preset's own slots and gradient
    u = fx::styleUniforms(s, in, rainbow, 1.0f, 1.0f);
    EXPECT_EQ(u.style[2], static_cast<float>(rainbow.gradient));
    // Preset colours are packed integers with red in bits 16 to 23, scaled here from 0..255 to
    // 0..1.
    EXPECT_NEAR(u.sc[0], static_cast<float>((rainbow.colours[0] >> 16) & 0xFF) / 255.0f, 1e-6f);
}

TEST(StyleUniforms, DerivedValues) {
    const fx::StylePreset& row = fx::stylePresets[0];
    fx::AnimationState s;
    fx::StyleInputs in = frame(0.0f);
    in.viewportWidth = 1920;
    in.viewportHeight = 1080;
    in.effectHeight = 80.0f;
    in.audioReact = 1.0f;
    in.bass = 0.5f;
    in.glow = 0.0f;
    in.glowSize = 10.0f;
    in.style = 42;
    // The last two arguments are passed on as they are, the reveal to rev[0] and the pixel ratio
    // to aa. 1344 is 1920 x 0.7, the width of a layer drawn at scale 0.7.
    fx::StyleUniforms u = fx::styleUniforms(s, in, row, 0.7f, 1920.0f / 1344.0f);
    // Bass 0.5 at full audio react raises the height of 80 by a factor of 1.4, to 112.
    EXPECT_NEAR(u.fx[0], 1.4f * 80.0f, 1e-4f);
    EXPECT_EQ(u.out[1], 0.5f) << "glow off: sigma 0.5";
    EXPECT_EQ(u.style[0], static_cast<float>(fx::kStyleCount - 1)) << "style index clamps to the last style";
    EXPECT_NEAR(u.aa, 1920.0f / 1344.0f, 1e-6f);
    EXPECT_EQ(u.rev[0], 0.7f);
    in.glow = 1.0f;
    in.style = -3;
    u = fx::styleUniforms(s, in, row, 1.0f, 1.0f);
    // With glow on, size 10 gives sigma 7; the same size gave 0.5 above while glow was 0.
    EXPECT_NEAR(u.out[1], 7.0f, 1e-5f);
    EXPECT_EQ(u.style[0], 0.0f);
}

} // namespace
