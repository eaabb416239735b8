// The fixed per-style rows: name, own colours, gradient flag, the period and
// depth factors the geometry and band pass derive from, fill flag and cost.
// Plain read-only data; the parameter table and the renderer read it.
#pragma once

#include <cstdint>

namespace fx {

struct StylePreset {
    const char* name;
    uint32_t colours[3]; // 0xRRGGBB
    int32_t gradient;    // 1: colours run along the outline
    float periodFactor;  // period in units of "Size"; 0: follows "Effect Height"
    float sizeDepth;
    float heightDepth;
    float cornerDepth;
    int32_t fillsSlice;
    float cost;
};

constexpr int32_t kStylePresetCount = 30;
extern const StylePreset stylePresets[kStylePresetCount];

// "Style" value to row: rounded half away from zero, clamped to the table.
int32_t styleIndex(float styleValue);

// Pattern period in px for a row and the current "Size", "Effect Height" and
// "Detail" values; never below 2 px.
float stylePeriodPx(const StylePreset& row, float size, float effectHeight, float detail);

} // namespace fx
