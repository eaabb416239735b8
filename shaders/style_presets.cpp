// The thirty style rows, in style-number order, exactly as the styles were
// tuned; the names double as the "Style" option labels.
#include "shaders/style_presets.h"

#include <algorithm>
#include <cmath>

namespace fx {

// clang-format off
const StylePreset stylePresets[kStylePresetCount] = {
    // name                colour 0   colour 1   colour 2  grad period size  height corner fills cost
    {"Electric Blue",    {0xD8F0FF, 0x1F5CFF, 0x6FD0FF}, 0, 0.0f, 2.0f, 1.5f, 0.0f, 0, 2.11f},
    {"Fire",             {0xFF5A00, 0xFFC000, 0xD01000}, 0, 0.0f, 1.5f, 1.3f, 0.0f, 0, 0.82f},
    {"Neon Octagon",     {0xB040FF, 0x7A2BFF, 0xE0A0FF}, 0, 4.0f, 4.0f, 0.0f, 0.4f, 1, 0.72f},
    {"Cyan HUD",         {0x22E8FF, 0x0AA8C8, 0xFFFFFF}, 0, 6.0f, 5.0f, 0.0f, 0.2f, 0, 0.75f},
    {"Hazard Corners",   {0xFFFFFF, 0xC8B8FF, 0xB040FF}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.66f},
    {"Tech Blocks",      {0x22E8FF, 0x0AA8C8, 0xFFFFFF}, 0, 4.0f, 4.5f, 0.0f, 0.2f, 0, 0.84f},
    {"Magenta Double",   {0xFF2BD6, 0xB040FF, 0xFFFFFF}, 0, 4.0f, 4.5f, 0.0f, 0.2f, 0, 0.72f},
    {"Toxic Slime",      {0x9DFF00, 0x2F8A00, 0xF0FFB0}, 0, 2.6f, 3.0f, 2.0f, 0.0f, 0, 1.18f},
    {"Ice Cracks",       {0xD0F0FF, 0x1F5CFF, 0xFFFFFF}, 0, 4.0f, 2.0f, 1.5f, 0.0f, 0, 0.94f},
    {"Purple Flame",     {0xA040FF, 0xFF70E0, 0x3010A0}, 0, 0.0f, 1.5f, 1.5f, 0.0f, 0, 0.91f},
    {"Chevron Stripes",  {0xFFFFFF, 0xB0B0B0, 0xFFFFFF}, 0, 4.0f, 5.0f, 0.0f, 0.0f, 1, 0.72f},
    {"Rainbow Glow",     {0xFF3C3C, 0xFFFFFF, 0x3C8CFF}, 1, 4.0f, 3.5f, 0.0f, 0.0f, 0, 0.77f},
    {"Pixel Blocks",     {0x22E8FF, 0xFF2BD6, 0xFFD000}, 0, 3.2f, 5.5f, 0.0f, 0.0f, 0, 1.64f},
    {"Honeycomb",        {0x7FD8FF, 0x2A8CFF, 0xFFFFFF}, 0, 4.0f, 2.0f, 1.7f, 0.0f, 0, 0.79f},
    {"Shattered Glass",  {0xFFFFFF, 0xBFE6FF, 0x2A7BFF}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 1.36f},
    {"Marble Swirl",     {0xFFFFFF, 0x3A5CFF, 0x06060F}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.82f},
    {"Neon Swirl",       {0xC040FF, 0x2A8CFF, 0xFF40C8}, 0, 4.0f, 2.0f, 1.4f, 0.0f, 0, 0.87f},
    {"Burst Ring",       {0x22E8FF, 0x2A6BFF, 0xFFFFFF}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.97f},
    {"Neon Chevrons",    {0x2A8CFF, 0x8A40FF, 0xFF2BD6}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.68f},
    {"Viewfinder",       {0x22E8FF, 0x2A8CFF, 0xFFFFFF}, 0, 4.0f, 5.5f, 0.0f, 0.8f, 0, 0.63f},
    {"Gold Ornament",    {0xFFC23A, 0xFFF0B0, 0xB07010}, 0, 4.0f, 2.0f, 0.0f, 1.8f, 1, 0.85f},
    {"Speed Lines",      {0x2A8CFF, 0xB040FF, 0xFFFFFF}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.93f},
    {"Fire & Ice",       {0xFF5A00, 0x2A8CFF, 0xFFD000}, 0, 0.0f, 1.5f, 1.3f, 0.0f, 0, 0.79f},
    {"LED Rainbow",      {0xFF3C3C, 0xFFFFFF, 0x3C8CFF}, 1, 1.4f, 5.0f, 0.0f, 0.0f, 0, 1.22f},
    {"EQ Bars",          {0x22E8FF, 0xFF2BD6, 0xFFD000}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.82f},
    {"Rivets",           {0x7FD8FF, 0x2A8CFF, 0xFFFFFF}, 0, 4.0f, 4.5f, 0.0f, 0.3f, 0, 0.91f},
    {"Ink Splatter",     {0xFFFFFF, 0xF0F0F0, 0x000000}, 0, 4.0f, 2.0f, 1.9f, 0.0f, 0, 0.92f},
    {"Neon Lines",       {0x2A8CFF, 0xB040FF, 0xFF8A00}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.77f},
    {"Stars",            {0xFFFFFF, 0x6A7BFF, 0xB0C8FF}, 0, 5.0f, 6.0f, 0.0f, 0.0f, 0, 1.19f},
    {"Neon Triangles",   {0xFF2BD6, 0x2A8CFF, 0xB040FF}, 0, 4.0f, 2.0f, 0.0f, 0.0f, 1, 0.78f},
};
// clang-format on

int32_t styleIndex(float styleValue) {
    // The test is negated because NaN fails every comparison: written as `styleValue <= 0.0f` it
    // would let NaN reach the integer cast below, where the conversion is undefined.
    if (!(styleValue > 0.0f)) // negative, zero and NaN
        return 0;
    // Large values must leave before the cast, since converting a float that does not fit int32_t
    // is undefined. With 30 rows, 29.0, 1e20 and infinity all give row 29.
    if (styleValue >= float(kStylePresetCount - 1)) return kStylePresetCount - 1;
    // Only values strictly between 0 and 29 get here, so 0.4 gives row 0, 2.5 gives 3 and 28.6
    // gives 29. The clamp merely backs up the two tests above.
    return std::clamp(int32_t(std::round(styleValue)), 0, kStylePresetCount - 1);
}

float stylePeriodPx(const StylePreset& row, float size, float effectHeight, float detail) {
    // A row with a factor ignores the effect height: factor 4 at size 10 gives 40 px. A row with
    // factor 0 takes 45% of the height but at least three sizes: at size 10, height 100 gives 45
    // px, while height 50 gives 30 px because 22.5 is too small.
    const float base =
        row.periodFactor > 0.0f ? row.periodFactor * size : std::max(0.45f * effectHeight, 3.0f * size);
    // Detail is applied after the three-size minimum, so it scales that minimum too: detail 0.5
    // turns the 30 px above into 15 px.
    const float period = detail * base;
    // The order of the comparison matters: `std::max(period, 2.0f)` would return a NaN period
    // unchanged. A zero or negative detail also ends at 2.
    return period > 2.0f ? period : 2.0f; // NaN lands on the floor too
}

} // namespace fx
