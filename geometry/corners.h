// The corner fitter: cuts a cleaned, oriented ring into straight pieces and
// halves of circular corner arcs, numbered by side. It does not build
// primitives, trims or pattern numbers; slice_geom.cpp does that.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/primitive.h"

namespace fx {

struct OutlinePiece {
    Vec2 start;
    Vec2 end;
    int32_t side = 0;
    bool isArc = false;
    Vec2 centre;
    float radius = 0.0f;
    float turn = 1.0f;
};

// One per ring vertex while fitting; without an arc all three points are the vertex.
struct CornerFit {
    bool arc = false;
    Vec2 tangentIn;
    Vec2 mid;
    Vec2 tangentOut;
    Vec2 centre;
    float radius = 0.0f;
    float turn = 1.0f;
};

// Rings of fewer than 3 points give no pieces.
std::vector<OutlinePiece> fitCorners(const Ring& ring, float cornerRadius);

} // namespace fx
