// Small builders shared by the geometry tests: slice sets from shapes drawn in
// render px, requests with the usual defaults, and ring measurements.
// Test-only; nothing here is used by the plug-in.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "geometry/geom_request.h"
#include "geometry/outlines.h"
#include "geometry/primitive.h"
#include "slices/slice_set.h"
#include "tests/support/shapes.h"

namespace fx::test {

constexpr int kW = 1000;
constexpr int kH = 800;

inline GeomRequest request(int layout = 0) {
    GeomRequest r;
    r.layout = layout;
    r.renderWidth = kW;
    r.renderHeight = kH;
    return r;
}

// A slice whose outline, once flipped into render px, is exactly `ring`.
inline Slice sliceFromRender(const Ring& ring, const std::string& name = "Slice", int screen = 1,
                             bool enabled = true) {
    Slice s;
    s.name = name;
    s.screen = screen;
    s.enabled = enabled;
    for (const Vec2& p : ring) {
        s.points.push_back(p.x);
        s.points.push_back(float(kH) - p.y);
    }
    return s;
}

inline SliceSet setOf(const std::vector<Ring>& rings) {
    SliceSet set;
    set.compWidth = float(kW);
    set.compHeight = float(kH);
    set.screenCount = 1;
    int n = 0;
    for (const Ring& r : rings) set.slices.push_back(sliceFromRender(r, "Slice " + std::to_string(++n)));
    return set;
}

inline bool near(Vec2 a, Vec2 b, float tol) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

} // namespace fx::test
