// The parameter table and the style option list it refers to. Both are built
// during static initialisation of this file, list first.
#include "plugin/params.h"

#include "shaders/style_table.h"

#include <cmath>
#include <cstring>

namespace fx {

namespace {
// The position of a name in the list is the option index, and so the row in stylePresets.
std::string joinStyleNames() {
    std::string s;
    for (const StylePreset& row : stylePresets) {
        // No separator before the first name: splitOptions would read a leading one as an empty
        // option and shift every style by one.
        if (!s.empty()) s += '|';
        s += row.name;
    }
    return s;
}
} // namespace

// Same translation unit as paramDefs and defined above it, so it is
// initialised first.
const std::string styleOptionList = joinStyleNames();

namespace {
// Short names for the type column of the table below; F is Float, so File goes by P.
constexpr ParamType F = ParamType::Float;
constexpr ParamType I = ParamType::Integer;
constexpr ParamType B = ParamType::Boolean;
constexpr ParamType O = ParamType::Option;
constexpr ParamType E = ParamType::Event;
constexpr ParamType T = ParamType::Text;
constexpr ParamType C = ParamType::Color;
constexpr ParamType P = ParamType::File;
} // namespace

// After the type come default, minimum and maximum. Row order must match ParamRow: the
// static_assert in the header compares only the counts, so two swapped rows would still compile
// and each setting would read the other's value. A row left out would leave a zeroed last entry,
// whose null name findParamRow cannot compare.
const ParamDef paramDefs[kParamCount] = {
    {"Slices", O, 0, 0, 0, "Slices", "Advanced Output|Grid|Full Frame", 0},
    {"Screen", O, 0, 0, 0, "Slices", "All|1|2|3|4|5|6|7|8|9|10|11|12", 0},
    {"Slice From", I, 0, 0, 512, "Slices", nullptr, 0},
    {"Slice To", I, 0, 0, 512, "Slices", nullptr, 0},
    {"Name Filter", T, 0, 0, 0, "Slices", "", 0},
    {"Grid Columns", I, 4, 1, 64, "Slices", nullptr, 0},
    {"Grid Rows", I, 2, 1, 64, "Slices", nullptr, 0},
    {"Grid Gap", F, 0, 0, 200, "Slices", nullptr, 0},
    {"Preset File", P, 0, 0, 0, "Slices", "xml", 0},
    {"Reload Slices", E, 0, 0, 0, "Slices", nullptr, 0},
    {"Style", O, 0, 0, 0, "Frame", styleOptionList.c_str(), 0},
    {"Colors", O, 0, 0, 0, "Frame", "Style|Color A|Colors A+B|Rainbow|Fire|Ice|Synthwave|Toxic|Gold|White",
     0},
    {"Color A", C, 0, 0, 0, "Frame", nullptr, 0x00E5FF},
    {"Color B", C, 0, 0, 0, "Frame", nullptr, 0xFF2BD6},
    {"Size", F, 10, 1, 200, "Shape", nullptr, 0},
    {"Thickness", F, 1, 0.2f, 4, "Shape", nullptr, 0},
    {"Inset", F, 6, 0, 600, "Shape", nullptr, 0},
    {"Corner Size", F, 60, 0, 1000, "Shape", nullptr, 0},
    {"Effect Height", F, 80, 4, 1500, "Shape", nullptr, 0},
    {"Detail", F, 1, 0.25f, 4, "Shape", nullptr, 0},
    {"Center Clear", F, 0, 0, 1, "Shape", nullptr, 0},
    {"Speed", F, 1, -12, 12, "Motion", nullptr, 0},
    {"BPM Sync", O, 0, 0, 0, "Motion", "Off|4 Beats|2 Beats|1 Beat|1/2 Beat|1/4 Beat", 0},
    {"Animation Speed", F, 1, 0, 4, "Motion", nullptr, 0},
    {"Energy", F, 1, 0, 2, "Motion", nullptr, 0},
    {"Flicker", F, 0.1f, 0, 1, "Motion", nullptr, 0},
    {"Color Speed", F, 0.1f, -4, 4, "Motion", nullptr, 0},
    {"Audio React", F, 0, 0, 2, "Motion", nullptr, 0},
    {"Reveal", F, 1, 0, 1, "Reveal", nullptr, 0},
    {"Reveal Mode", O, 0, 0, 0, "Reveal", "Draw|From Middle|Fade", 0},
    {"Intro On Start", B, 0, 0, 0, "Reveal", nullptr, 0},
    {"Intro Time", F, 1.5f, 0.1f, 10, "Reveal", nullptr, 0},
    {"Glow", F, 1, 0, 3, "Output", nullptr, 0},
    {"Glow Size", F, 10, 0, 120, "Output", nullptr, 0},
    {"Hot Core", F, 0.5f, 0, 1, "Output", nullptr, 0},
    {"Brightness", F, 1, 0, 3, "Output", nullptr, 0},
    {"FX Opacity", F, 1, 0, 1, "Output", nullptr, 0},
    {"Join Borders", B, 0, 0, 0, "Output", nullptr, 0},
    {"Corner Radius", F, 0, 0, 400, "Output", nullptr, 0},
    {"Frame Only", B, 0, 0, 0, "Output", nullptr, 0},
    {"Source Mix", F, 1, 0, 1, "Output", nullptr, 0},
};

// Takes channels from 0 to 1 and returns the hue as a fraction of a full turn. For 0x00E5FF blue
// is largest and delta is 1, so the hue is (0 - 0.898) + 4 = 3.102 sixths, about 0.517.
Hsv rgbToHsv(float r, float g, float b) {
    float mx = std::fmax(r, std::fmax(g, b));
    float mn = std::fmin(r, std::fmin(g, b));
    float delta = mx - mn;
    float h = 0.0f;
    // Greys have no hue and keep 0; this also avoids dividing by a delta near zero.
    if (delta > 1e-6f) {
        // Exact comparison works because fmax returns one of its arguments unchanged.
        if (mx == r)
            h = std::fmod((g - b) / delta, 6.0f);
        else if (mx == g)
            h = (b - r) / delta + 2.0f;
        else
            h = (r - g) / delta + 4.0f;
        h /= 6.0f;
        // Reds with more blue than green come out negative: 0xFF2BD6 gives about -0.134, which
        // wraps to 0.866.
        if (h < 0.0f) h += 1.0f;
    }
    // Black gets saturation 0 instead of a division by zero.
    float s = mx > 1e-6f ? delta / mx : 0.0f;
    return {h, s, mx};
}

// 2.5 gives 3 and -2.5 gives -3. Infinities give 0 like NaN; only finite values saturate.
int32_t roundAway(float x) {
    if (!std::isfinite(x)) return 0;
    // Float cannot hold 2147483647 exactly but double can, so the limits below compare exactly.
    // They must come before the cast, which is undefined for values out of range.
    const double r = std::round(static_cast<double>(x));
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

// Case counts, and a null name gives -1. The result is a table row, not a host index: "Size" is
// row 14, while the Color rows before it push its host index in ParamStore to 20.
int32_t findParamRow(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < kParamCount; ++i)
        if (std::strcmp(paramDefs[i].name, name) == 0) return i;
    return -1;
}

} // namespace fx
