// Test shapes in one convention for every test folder: a rectangle by its
// corners or by corner and size, a star by centre, radii and points. Rings run
// in the order written, without the closing point repeated. Points are
// fx::Vec2 unless a folder asks for its own two-float point type.
#pragma once

#include "geometry/primitive.h"

#include <cmath>
#include <vector>

namespace fx::test {

// Corners (x0, y0) and (x1, y1), starting at (x0, y0) and running along x first.
template <class Point = Vec2> std::vector<Point> rectCorners(float x0, float y0, float x1, float y1) {
    return {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
}

// Corner (x, y), width w and height h; the same ring as rectCorners(x, y, x + w, y + h).
template <class Point = Vec2> std::vector<Point> rectXYWH(float x, float y, float w, float h) {
    return rectCorners<Point>(x, y, x + w, y + h);
}

// `points` tips at rOuter around (cx, cy) and the notches between them at
// rInner, the first tip on the +x axis.
template <class Point = Vec2>
std::vector<Point> star(float cx, float cy, float rOuter, float rInner, int points) {
    std::vector<Point> ring;
    for (int i = 0; i < 2 * points; ++i) {
        const float r = i % 2 ? rInner : rOuter;
        const float a = 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
        ring.push_back(Point{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

} // namespace fx::test
