// Table building for shader tests: the edge, unit and grid layouts of the band pass written out
// by hand for simple polygons. No arcs and no joins; those come from the geometry library.
#include "edge_tables.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fx::test {
namespace {

// Positive when b turns counter-clockwise from a, negative when clockwise, zero when parallel; the
// trims and corner flags below rest on this sign.
float cross(Point a, Point b) {
    return a[0] * b[1] - a[1] * b[0];
}
Point sub(Point a, Point b) {
    return {a[0] - b[0], a[1] - b[1]};
}
float dot(Point a, Point b) {
    return a[0] * b[0] + a[1] * b[1];
}
float len(Point a) {
    return std::sqrt(dot(a, a));
}

// Clamping the projection to the segment makes the nearer end count for points beyond it. The 1e-8
// floor keeps the division finite when a equals b, which then gives the distance to a.
float segmentDistance(Point q, Point a, Point b) {
    const Point ab = sub(b, a);
    const float t = std::clamp(dot(sub(q, a), ab) / std::max(dot(ab, ab), 1e-8f), 0.0f, 1.0f);
    return len(sub(q, {a[0] + ab[0] * t, a[1] + ab[1] * t}));
}

// Tangent of half the signed turn: a square left turn gives 1, a square right turn -1, straight on
// 0. Near a full reversal the tangent grows without bound, hence the clamp.
float trimOf(Point before, Point after) {
    const float theta = std::atan2(cross(before, after), dot(before, after));
    return std::clamp(std::tan(theta / 2.0f), -6.0f, 6.0f);
}

} // namespace

// Works in two passes, because each edge record carries the ring's total length and period count.
// The ring must not be empty and neighbouring points must differ, since the side normal divides by
// the length. At 64 floats a record, the edge table has room for 8192 sides.
BandTables polygonTables(const std::vector<Point>& ring, float period, float reach) {
    BandTables t;
    const int n = static_cast<int>(ring.size());
    t.primitives = n;
    t.edge.assign(256 * 512 * 4, 0.0f);
    t.unit.assign(256 * 4 * 4, 0.0f);
    t.grid.assign(256 * 8 * 4, 0.0f);
    t.cells.assign(2048 * 2, 0.0f);
    t.list.assign(2048, 0.0f);

    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const Point& p : ring) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
    }
    t.unit[0] = (minX + maxX) / 2;
    t.unit[1] = (minY + maxY) / 2;
    t.unit[2] = (maxX - minX) / 2;
    t.unit[3] = (maxY - minY) / 2;
    const float halfShort = 0.5f * std::min(maxX - minX, maxY - minY) + 2.0f;

    auto a = [&](int i) { return ring[static_cast<size_t>((i % n + n) % n)]; };
    auto chord = [&](int i) { return sub(a(i + 1), a(i)); };
    std::vector<float> counts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A whole count makes the pattern end exactly at the corner: 60 px at period 16 is 3.75
        // and becomes 4. Very short sides still get one.
        counts[static_cast<size_t>(i)] = std::max(1.0f, std::round(len(chord(i)) / period));
        t.ringLength += len(chord(i));
        t.periods += counts[static_cast<size_t>(i)];
    }

    float s0 = 0.0f, c0 = 0.0f;
    t.innerDepth = 1e30f;
    for (int i = 0; i < n; ++i) {
        float* e = &t.edge[static_cast<size_t>(i) * 64];
        const Point pa = a(i), pb = a(i + 1), d = chord(i);
        const float l = len(d);
        const int prev = (i + n - 1) % n, next = (i + 1) % n;
        const float trimStart = trimOf(chord(prev), d);
        const float trimEnd = trimOf(d, chord(next));
        int flags = 0;
        // The small negative tolerance makes a straight continuation count as convex despite
        // rounding. Bit 1 is the start corner, bit 2 the end corner.
        if (cross(chord(prev), d) >= -0.0001f) flags |= 1;
        if (cross(d, chord(next)) >= -0.0001f) flags |= 2;

        // Neighbours: every other primitive, nearest first, ties by index.
        std::vector<std::pair<float, int>> near;
        for (int k = 0; k < n; ++k) {
            if (k == i) continue;
            // Sides of a simple polygon do not cross, so their distance is reached at an end point
            // of one of them. Sides sharing a corner get 0 and sort first.
            const float r =
                std::min({segmentDistance(pa, a(k), a(k + 1)), segmentDistance(pb, a(k), a(k + 1)),
                          segmentDistance(a(k), pa, pb), segmentDistance(a(k + 1), pa, pb)});
            near.push_back({r, k});
        }
        std::sort(near.begin(), near.end());
        if (near.size() > 32) near.resize(32);

        const float texels[6][4] = {
            {pa[0], pa[1], pb[0], pb[1]},
            {s0, l, c0, counts[static_cast<size_t>(i)]},
            {float(prev), float(next), float(flags), float(near.size())},
            {t.ringLength, t.periods, float(i), float(n)},
            {0.0f, 0.0f, 0.0f, 1.0f},
            {trimStart, trimEnd, 0.0f, 0.0f},
        };
        for (int k = 0; k < 6; ++k)
            for (int c = 0; c < 4; ++c) e[k * 4 + c] = texels[k][c];
        for (int k = 0; k < 32; ++k) e[32 + k] = k < int(near.size()) ? float(near[size_t(k)].second) : -1.0f;

        // Quad box as the band builder makes it, with both reaches equal.
        const Point nrm = {-d[1] / l, d[0] / l};
        float extent = 0.0f;
        for (const Point& q : ring) extent = std::max(extent, dot(sub(q, pa), nrm));
        const float depth = std::min(extent, reach);
        const float inner = std::max(0.0f, std::min(halfShort, depth));
        // A left turn widens the quad by the outer reach, a right turn by the inner one: a square
        // convex corner at reach 10 gives 1 * 10 + 1.5 = 11.5.
        const float startExt = std::min(std::fabs(trimStart), 2.5f) * (trimStart >= 0 ? reach : inner) + 1.5f;
        const float endExt = std::min(std::fabs(trimEnd), 2.5f) * (trimEnd >= 0 ? reach : inner) + 1.5f;
        const float innerReach = std::min(halfShort, depth) + 1.5f;
        // Keeps the shallowest side's depth without the 1.5 px margin, so tests can limit what
        // they demand inside the ring.
        t.innerDepth = std::min(t.innerDepth, innerReach - 1.5f);
        // Plain rectangles: both ends square, no grid.
        const float instance[kInstanceFloats] = {
            pa[0],    pa[1],  pb[0],        pb[1], float(i),  0.0f,      0.0f,       innerReach,
            startExt, endExt, reach + 1.5f, 0.0f,  -startExt, -startExt, l + endExt, l + endExt};
        t.instances.insert(t.instances.end(), instance, instance + kInstanceFloats);

        s0 += l;
        c0 += counts[static_cast<size_t>(i)];
    }
    return t;
}

// Needs tables from polygonTables, whose primitive count sizes the lists. Cells are square, and
// the larger quotient makes them cover the whole area: 100 x 70 in 3 x 2 cells gives max(33.3, 35)
// = 35.
void useGrid(BandTables& t, float w, float h, int nx, int ny) {
    const float cell = std::max(w / float(nx), h / float(ny));
    const float grid[8] = {0.0f, 0.0f, 1.0f / cell, float(nx), float(ny), 0.0f, 0.0f, 0.0f};
    std::copy(grid, grid + 8, t.grid.begin());
    const int cellCount = nx * ny;
    const int entries = cellCount * t.primitives;
    t.cellRows = std::max(1, (cellCount + 2047) / 2048);
    t.listRows = std::max(1, (entries + 2047) / 2048);
    t.cells.assign(static_cast<size_t>(2048) * t.cellRows * 2, 0.0f);
    t.list.assign(static_cast<size_t>(2048) * t.listRows, 0.0f);
    for (int c = 0; c < cellCount; ++c) {
        // Start and length of this cell's run in the list: with six sides, cell 2 starts at 12 and
        // holds 6.
        t.cells[size_t(c) * 2] = float(c * t.primitives);
        t.cells[size_t(c) * 2 + 1] = float(t.primitives);
        // Listed in reverse: the shader must not depend on list order.
        for (int k = 0; k < t.primitives; ++k)
            t.list[size_t(c * t.primitives + k)] = float(t.primitives - 1 - k);
    }
    // Float 11 is the neighbour count in the record's third texel; the indices stay behind it.
    for (int i = 0; i < t.primitives; ++i)
        t.edge[size_t(i) * 64 + 11] = 0.0f; // complex units keep no neighbours
}

float outlineDistance(const std::vector<Point>& ring, Point q) {
    float best = 1e30f;
    for (size_t i = 0; i < ring.size(); ++i)
        best = std::min(best, segmentDistance(q, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

// Even-odd test with a ray towards +x. The strict and non-strict comparison pair counts a shared
// vertex once and skips horizontal sides, so the division never meets a zero height. An empty ring
// gives false.
bool insideRing(const std::vector<Point>& ring, Point q) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        if ((a[1] > q[1]) != (b[1] > q[1]) && q[0] < (b[0] - a[0]) * (q[1] - a[1]) / (b[1] - a[1]) + a[0])
            inside = !inside;
    }
    return inside;
}

} // namespace fx::test
