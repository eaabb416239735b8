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
// bottom. Any failure inside the polygon library yields no units at all, and
// so does a set the library could not join in bounded time.
std::vector<Unit> joinOutlines(const std::vector<Ring>& outlines);

// The polygon library's time grows far faster than the number of places
// where edges cross: hundreds of overlapping self-crossing outlines held the
// render thread for minutes. Edge pairs whose boxes overlap (neighbours along
// a ring aside) bound the crossings; a set past either budget, or with a
// point that is not finite, is not joined. Real layouts stay far below (a
// 32 x 32 grid of touching 64-point circles joins).
constexpr size_t kJoinCrossingBudget = 1000000;
constexpr size_t kJoinLookBudget = 32000000;
bool joinWithinBudget(const std::vector<Ring>& outlines);

// The left-to-right, top-to-bottom unit order, as a stable insertion sort:
// the half-pixel tolerance makes the comparison intransitive, which a
// library sort is not allowed to be given.
void sortUnits(std::vector<Unit>& units);

} // namespace fx
