// Numbers the C++ side and the shaders both depend on. The embedding step (embed_shaders.cmake) turns
// each line `constexpr <type> kName = <literal>;` below into the GLSL constant of the same name (int
// for the integer types, float for float and double), which leads the edge field in every band
// program: the shaders never restate these. Keep every constexpr line that simple; the step stops the
// build on one it cannot read. No GL here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fx {

// Corner bits of Primitive::flags (edge table texel 2, z).
constexpr int32_t kConvexStart = 1;
constexpr int32_t kConvexEnd = 2;
constexpr int32_t kArcStart = 4;
constexpr int32_t kArcEnd = 8;
// The start / end is a shallow vertex: no corner, the side runs on.
constexpr int32_t kShallowStart = 16;
constexpr int32_t kShallowEnd = 32;

// Edge table: RGBA float texels, kEdgeTableWidth per row (1 << kEdgeTableShift), 16 per primitive.
// The unit and grid tables are as wide.
constexpr size_t kEdgeTableWidth = 256;
constexpr int kEdgeTableShift = 8;
constexpr size_t kEdgeTexelsPerPrimitive = 16;
// Neighbour slots of a primitive (texels 8 to 15).
constexpr size_t kMaxNeighbours = 32;
// Neighbour slots per gap bound of the edge table (its texel 7 holds four).
constexpr size_t kGapGroup = 8;
// Cell and list tables of the cell grids: texels per row (1 << kCellListShift).
constexpr size_t kCellListWidth = 2048;
constexpr int kCellListShift = 11;
// Longest cell list the edge field reads: a list holds each primitive of its unit at most once, so
// every list the grids build fits (slice_geom.h checks against the primitive limit).
constexpr size_t kMaxCellList = 8192;

static_assert((size_t(1) << kEdgeTableShift) == kEdgeTableWidth, "the shaders shift by kEdgeTableShift");
static_assert((size_t(1) << kCellListShift) == kCellListWidth, "the shaders shift by kCellListShift");
static_assert(kEdgeTexelsPerPrimitive == 8 + kMaxNeighbours / 4, "texels 8 on hold the slots, four each");
static_assert(kGapGroup % 4 == 0 && kMaxNeighbours / kGapGroup <= 4, "texel 7 holds one bound per group");

// Half width of the style's base line in px: Size x Thickness times this, never below the minimum.
constexpr float kLineHalfWidthPerSize = 0.16f;
constexpr float kLineHalfWidthMin = 0.6f;

// Band quads (geometry/bands.cpp): px every quad extends beyond its reaches, since the antialiased
// edge of a band is drawn a little past the reach itself; and px added to half the unit's smaller box
// side where that limits the inner reach, so the middle of a thin unit still belongs to a quad on each
// side. A quad reaches at most that half side plus both inside its line, which is how far the shaders
// may count on a side's quad covering a pixel.
constexpr float kAaMargin = 1.5f;
constexpr float kHalfUnitSlack = 2.0f;

// Effect time wraps here. Every time-driven pattern in the shaders runs a whole number of cycles per
// wrap, so the wrap shows nowhere, and the bounded time keeps the shaders' float precision however
// long a show runs.
constexpr double kEffectTimeWrap = 3600.0;

// Value every accepted fragment writes in the owners diagnostic; with additive blending into an 8-bit
// target, n owners read back as n * 32.
constexpr float kOwnerStep = 0.125f;

} // namespace fx
