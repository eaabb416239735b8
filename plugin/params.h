// The static parameter table: every setting the host shows, in row order.
// Effect code addresses parameters by row; the host by host index.
#pragma once

#include <cstdint>
#include <string>

namespace fx {

enum class ParamType : int32_t {
    Float = 0,
    Integer = 1,
    Boolean = 2,
    Option = 3,
    Event = 4,
    Text = 5,
    Color = 6,
    File = 7
};

struct ParamDef {
    const char* name;
    ParamType type;
    float defaultValue;
    float minValue;
    float maxValue;
    const char* group;
    const char* options;   // Option: "a|b|c"; Text: default text; File: extension
    uint32_t defaultColor; // Color: 0xRRGGBB
};

// Row numbers of the table.
enum ParamRow : int32_t {
    kSlices = 0,
    kScreen,
    kSliceFrom,
    kSliceTo,
    kNameFilter,
    kGridColumns,
    kGridRows,
    kGridGap,
    kPresetFile,
    kReloadSlices,
    kStyle,
    kColors,
    kColorA,
    kColorB,
    kSize,
    kThickness,
    kInset,
    kCornerSize,
    kEffectHeight,
    kDetail,
    kCenterClear,
    kSpeed,
    kBpmSync,
    kAnimationSpeed,
    kEnergy,
    kFlicker,
    kColorSpeed,
    kAudioReact,
    kReveal,
    kRevealMode,
    kIntroOnStart,
    kIntroTime,
    kGlow,
    kGlowSize,
    kHotCore,
    kBrightness,
    kFxOpacity,
    kJoinBorders,
    kCornerRadius,
    kFrameOnly,
    kSourceMix,
    kParamRowCount
};

constexpr int32_t kParamCount = 41;
static_assert(kParamRowCount == kParamCount, "row enum and table disagree");

// The style names from the style table, joined with '|'. Built before the
// table is read; the "Style" row points at it.
extern const std::string styleOptionList;
extern const ParamDef paramDefs[kParamCount];

struct Hsv {
    float h, s, v;
};
Hsv rgbToHsv(float r, float g, float b);

// A stored Integer or Option value as a whole number: halves away from zero,
// saturating; 0 for NaN.
int32_t roundAway(float x);

// Row whose name matches exactly, or -1.
int32_t findParamRow(const char* name);

} // namespace fx
