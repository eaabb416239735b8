// Shapes and helpers for the band and cell-grid tests: wiggly contours that
// make complex units, and a geometry built through all CPU stages.
// Test-only; nothing here is used by the plug-in.
#pragma once

#include <cmath>
#include <vector>

#include "geometry/slice_geom.h"
#include "geometry_test_util.h"

namespace fx::test {

// A closed contour of `points` points around (cx, cy): radius r, a slow wave
// and a 1-in-2 jitter, so that short pieces crowd each other.
inline Ring wiggly(float cx, float cy, float r, int points, float wave = 0.15f, float jitter = 2.0f) {
    Ring ring;
    for (int k = 0; k < points; ++k) {
        const float a = 6.2831853f * float(k) / float(points);
        const float rr = r * (1.0f + wave * std::sin(5.0f * a)) + ((k % 2) ? jitter : 0.0f);
        ring.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return ring;
}

inline Ring regularPolygon(float cx, float cy, float r, int n) {
    Ring ring;
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831853f * float(k) / float(n);
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

// Outlines, then bands at the quantised reaches, then the edge table.
inline void buildAll(SliceGeom& g, const std::vector<Ring>& rings, float innerReach, float outerReach,
                     GeomRequest r = request()) {
    const SliceSet set = setOf(rings);
    g.buildOutlines(r, &set);
    g.buildBands(quantiseReach(innerReach), quantiseReach(outerReach));
    g.buildEdgeTable(20.0f);
}

inline float edgeTexel(const SliceGeom& g, size_t texel, int component) {
    return g.edgeTableData()[texel * 4 + size_t(component)];
}

} // namespace fx::test
