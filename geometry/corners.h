// The corner fitter: cuts a cleaned, oriented ring into straight pieces and
// halves of circular corner arcs, numbered by side. It does not build
// primitives, trims or pattern numbers; slice_geom.cpp does that.
//
// A vertex where the ring turns by less than kShallowTurn is no corner: a
// curve given as many short edges (a round screen, an LED ring, an ellipse)
// must carry its pattern like one long side, so such a vertex gets no arc and
// the side runs on through it.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/primitive.h"

namespace fx {

// Radians (about 20 degrees): below the turns of the polygons people draw as
// polygons (a 16-gon turns 22.5 degrees), above those of curves given as
// points (a 48-point ellipse of aspect 2 turns 15 degrees at most).
constexpr double kShallowTurn = 0.35;

struct OutlinePiece {
    Vec2 start;
    Vec2 end;
    int32_t side = 0;
    bool isArc = false;
    Vec2 centre;
    float radius = 0.0f;
    float turn = 1.0f;
    // The end is a shallow vertex: the next piece continues this side.
    bool shallowEnd = false;
};

// One per ring vertex while fitting; without an arc all three points are the vertex.
struct CornerFit {
    bool arc = false;
    bool shallow = false; // turns by less than kShallowTurn: no corner at all
    Vec2 tangentIn;
    Vec2 mid;
    Vec2 tangentOut;
    Vec2 centre;
    float radius = 0.0f;
    float turn = 1.0f;
};

// Rings of fewer than 3 points give no pieces. Sides are numbered from 0 and
// change only at real corners; when the ring has both, the pieces start at its
// first real corner, so that no side is split by the ring's start.
std::vector<OutlinePiece> fitCorners(const Ring& ring, float cornerRadius);

} // namespace fx
