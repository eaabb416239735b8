// The records the geometry hands to the band tables and the shader: points,
// primitives (straight pieces and corner-arc halves) and per-unit boxes.
// Plain data; building them is slice_geom.cpp's job.
#pragma once

#include <cstdint>
#include <vector>

namespace fx {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// A closed ring; the closing point is not repeated.
using Ring = std::vector<Vec2>;

// One shape to be framed: ring 0 is the outer ring, the others its holes.
struct Unit {
    std::vector<Ring> rings;
};

struct UnitBounds {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

// Corner bits of Primitive::flags.
enum CornerBits : int32_t {
    kConvexStart = 1,
    kConvexEnd = 2,
    kArcStart = 4,
    kArcEnd = 8,
};

struct Primitive {
    Vec2 a;
    Vec2 b;
    float length = 0.0f;
    float s0 = 0.0f;
    int32_t side = 0;
    int32_t prev = 0;
    int32_t next = 0;
    int32_t flags = 0;
    int32_t unit = 0;
    float ringLength = 0.0f;
    int32_t ringFirst = 0;
    bool isArc = false;
    Vec2 centre;
    float radius = 0.0f;
    float turn = 1.0f;
    float bulge = 0.0f;
    float trimStart = 0.0f;
    float trimEnd = 0.0f;
    float innerExtent = 0.0f;
};

} // namespace fx
