// Band quad shapes of the band stage (band_quads.cpp): a primitive's
// rectangle with its ends slanted where that is exact, settled back to a
// convex quad, its area in the view and its end edges as the instance record
// holds them. Used by the band stage and the band bench's reference stage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/primitive.h"
#include "geometry/slice_geom.h"

namespace fx::detail {

// The quad of primitive i: `rect` (its reaches) with mitred ends, settled.
SliceGeom::QuadBox mitredQuad(const std::vector<Primitive>& prims, size_t i, const SliceGeom::QuadBox& rect);

// Brings a quad whose rectangle was tightened back to a convex quad; never
// grows what it covers.
void settleQuadBox(SliceGeom::QuadBox& q);

// Area of a quad inside a width x height view (all of it without a view), px^2.
double areaInView(const Primitive& p, const SliceGeom::QuadBox& q, int32_t width, int32_t height);

// Along of a quad's end edge at `across`: its slanted line, or `rectEdge`.
float endAlong(float cut, float lean, float across, float rectEdge);

} // namespace fx::detail
