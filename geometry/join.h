// "Join Borders": merges outlines that touch, overlap or lie less than about
// a pixel apart into units with holes. The polygon library stays behind this
// header; callers see only rings and units.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/primitive.h"

namespace fx {

constexpr size_t kMaxUnits = 1024;

// Grows every outline by half a pixel, unites, shrinks back and unites into
// outer contours and holes; units come out sorted left to right, then top to
// bottom. Any failure inside the polygon library yields no units at all.
std::vector<Unit> joinOutlines(const std::vector<Ring>& outlines);

// The left-to-right, top-to-bottom unit order, as a stable insertion sort:
// the half-pixel tolerance makes the comparison intransitive, which a
// library sort is not allowed to be given.
void sortUnits(std::vector<Unit>& units);

} // namespace fx
