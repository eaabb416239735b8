// The effect's animation state between frames and the values of every style
// program uniform for one frame. Plain arithmetic on parameter values, clocks
// and audio levels: no GL here, so it is tested on its own.
#pragma once

#include <cstdint>

#include "shaders/glsl_shared.h" // kEffectTimeWrap

namespace fx {

struct StylePreset;

// What one frame feeds the clocks and uniforms. P values are in their own units.
struct StyleInputs {
    // Frame
    float dt = 0.0f;
    double beats = 0.0;
    bool restarted = false;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    float bass = 0.0f, mid = 0.0f, high = 0.0f;
    const float* bands = nullptr; // 32 values
    bool audioLive = false;
    // Parameters; option rows as their index
    int32_t style = 0, colors = 0, bpmSync = 0, revealMode = 0;
    float hotCore = 0;
    float size = 0, thickness = 0, inset = 0, cornerSize = 0;
    float effectHeight = 0, energy = 0, audioReact = 0;
    float speed = 0, animationSpeed = 0, flicker = 0, colorSpeed = 0;
    float reveal = 0, introOnStart = 0, introTime = 0;
    float glow = 0, glowSize = 0, brightness = 0, fxOpacity = 0, centerClear = 0;
    float colorA[4] = {0, 0, 0, 1}; // hue, saturation, brightness, alpha
    float colorB[4] = {0, 0, 0, 1};
};

struct AnimationState {
    float marchPhase = 0.0f;
    // Accumulated in double: a float sum of hundreds of thousands of frame steps drifts.
    double effectTime = 0.0;
    float colourPhase = 0.0f;
    float introClock = 0.0f;
    float hold[32] = {};
};

struct StyleUniforms {
    float aa = 1.0f;
    int32_t join = 0;
    float style[4] = {};
    float sz[4] = {};
    float fx[4] = {};
    float mot[4] = {};
    float rev[4] = {};
    float aud[4] = {};
    float fill[4] = {};
    float spec[32] = {};
    float sc[9] = {}; // three RGB slots
    float out[4] = {};
};

// Clocks, intro clock and reveal, run on every frame, drawn or not. Answers the
// reveal value.
float advanceClocks(AnimationState& state, const StyleInputs& in);

// Spectrum hold with peak and decay; only on drawn frames.
void holdSpectrum(AnimationState& state, const StyleInputs& in);

// Standard HSV to RGB; hue wraps.
void hsvToRgb(float h, float s, float v, float rgb[3]);

// Every uniform for a drawn frame. `aa` is 1 or viewportWidth / W of the
// reduced layer.
StyleUniforms styleUniforms(const AnimationState& state, const StyleInputs& in, const StylePreset& row,
                            float revealValue, float aa);

} // namespace fx
