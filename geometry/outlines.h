// First half of a rebuild: which slices are framed, how their points reach
// render px, the generated Grid and Full Frame layouts, and ring cleaning.
// Joining, corners and primitives are later stages and live elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/geom_request.h"
#include "geometry/primitive.h"

namespace fx {

struct SliceSet;

constexpr size_t kMaxOutlines = 1024;

// Indices of the chosen slices, in document order.
std::vector<size_t> selectSlices(const SliceSet& set, int32_t screen, int32_t sliceFrom, int32_t sliceTo,
                                 std::string_view nameFilter);

// Drops points closer than 0.05 px to the last kept one, then trailing points
// that nearly close the ring onto its first point.
void cleanRing(Ring& ring);

// Shoelace area in double precision; positive when counter-clockwise (y up).
double ringArea(const Ring& ring);

Ring fullFrameOutline(int32_t renderWidth, int32_t renderHeight);
std::vector<Ring> gridOutlines(const GeomRequest& request);

// The outlines a rebuild starts from, at most kMaxOutlines: chosen slices,
// grid cells or the full frame, with the full frame as the fallback for
// layout 0 when nothing usable was chosen. `set` may be null.
std::vector<Ring> collectOutlines(const GeomRequest& request, const SliceSet* set);

} // namespace fx
