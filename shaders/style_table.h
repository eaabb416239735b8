// The styles, one row each in style-number order: the name the "Style" option
// shows, the own colours, gradient flag, the period and depth factors the
// geometry and band pass derive from, fill flag and cost weight. The only place
// a style's number, name or the number of styles is written; parameters,
// uniforms, shader assembly, tools and tests all read it. Plain data, no GL.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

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
    float cost; // fragment cost per band pixel, relative to the other styles
};

// Exactly as the styles were tuned.
// clang-format off
inline constexpr StylePreset stylePresets[] = {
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

constexpr int32_t kStyleCount = static_cast<int32_t>(std::size(stylePresets));

// Number of the style with exactly this name, or -1.
constexpr int32_t styleNumber(std::string_view name) {
    for (int32_t i = 0; i < kStyleCount; ++i)
        if (name == stylePresets[i].name) return i;
    return -1;
}

// "Style" value to row: rounded half away from zero, clamped to the table.
int32_t styleIndex(float styleValue);

// Pattern period in px for a row and the current "Size", "Effect Height" and
// "Detail" values; never below 2 px.
float stylePeriodPx(const StylePreset& row, float size, float effectHeight, float detail);

} // namespace fx
