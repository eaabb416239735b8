// The records the geometry hands to the band tables and the shader: points,
// primitives (straight pieces and corner-arc halves) and per-unit boxes.
// Plain data; building them is slice_geom.cpp's job.
#pragma once

#include <cstdint>
#include <vector>

#include "shaders/glsl_shared.h" // the corner bits of Primitive::flags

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

struct Primitive {
    Vec2 a;
    Vec2 b;
    float length = 0.0f;
    float s0 = 0.0f;
    int32_t side = 0;
    int32_t prev = 0;
    int32_t next = 0;
    int32_t flags = 0; // corner bits: kConvexStart ... kShallowEnd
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
    // Straight pieces joined by shallow vertices form a run that the pattern
    // treats as one straight side. Set only with kShallowStart or kShallowEnd:
    // px along the run to this piece's start, the run's length, and the mitre
    // trims summed over the run's pieces before this one and over the whole
    // run (a line D px inside is that many times D shorter). A run closing on
    // itself is laid out three times over, this loop in the middle, so that it
    // has no ends anywhere near.
    float runStart = 0.0f;
    float runLength = 0.0f;
    float runTrim = 0.0f;
    float runTrims = 0.0f;
    // The sharp corners at the run's two ends, as every piece of it sees them:
    // (primitive across the corner + 1), negative at a concave corner; 0 where
    // that end is a rounded corner or the run closes on itself. Pieces inside a
    // long run on a short side (a curve given as points) own pixels near those
    // corners, so they need the side beyond them as the piece at the corner does.
    int32_t runCornerStart = 0;
    int32_t runCornerEnd = 0;
};

} // namespace fx
