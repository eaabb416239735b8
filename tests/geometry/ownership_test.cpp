// Ownership properties of the band tables over many generated layouts, with
// a CPU copy of the edge field's distance and tie-break rules and of where
// its neighbour search stops: every pixel within the reaches is covered by
// its owner's quad (slanted ends included), and every quad that covers a
// pixel consults that pixel's owner. Checks tables, not shaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "band_test_util.h"

namespace fx {
namespace {

// ---------------------------------------------------------------------------
// The edge field's ownership arithmetic, in floats, from the edge table.

struct V2 {
    float x, y;
};

V2 sub(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
float cross(V2 a, V2 b) {
    return a.x * b.y - a.y * b.x;
}

// Reads back the packed edge table as 16 texels of four floats per primitive. This class uses
// texel 0 for the two ends, the last float of texel 2 for the neighbour count, texel 4 for centre,
// radius and turn, texel 7 for four gap bounds and texels 8 to 15 for the neighbour numbers. It
// keeps a reference into the SliceGeom, which must therefore outlive it.
class EdgeTable {
public:
    explicit EdgeTable(const SliceGeom& g) : data_(g.edgeTableData()) {}

    // Counts in floats: primitive 2, texel 4 starts at (16 * 2 + 4) * 4 = 144.
    const float* texel(size_t j, size_t k) const { return data_.data() + (16 * j + k) * 4; }
    V2 start(size_t j) const { return {texel(j, 0)[0], texel(j, 0)[1]}; }
    V2 end(size_t j) const { return {texel(j, 0)[2], texel(j, 0)[3]}; }

    // Squared distance from p to the piece itself, ends included. It stays squared so that beats
    // can compare values without the rounding of a square root.
    float d2(V2 p, size_t j) const {
        const float* oc = texel(j, 4);
        const V2 a = start(j), b = end(j);
        if (oc[2] > 0.0f) {
            const V2 c{oc[0], oc[1]};
            const V2 v = sub(p, c);
            // Both cross products are multiplied by the turn sign, so one test serves arcs of
            // either direction. With centre (0, 0), a (1, 0), b (0, 1), turn 1 and p (2, 2) both
            // come to 2, so p lies in the wedge and its distance is 2.83 - 1 = 1.83.
            if (oc[3] * cross(sub(a, c), v) >= 0.0f && oc[3] * cross(v, sub(b, c)) >= 0.0f) {
                const float l = std::sqrt(dot(v, v)) - oc[2];
                return l * l;
            }
            // Outside the wedge the nearest point of the arc is one of its ends.
            return std::min(dot(sub(p, a), sub(p, a)), dot(sub(p, b), sub(p, b)));
        }
        const V2 ab = sub(b, a);
        // The floor on the squared length avoids 0 / 0 for a piece without length; t is then 0 and
        // the distance to a is returned.
        const float t = dot(sub(p, a), ab) / std::max(dot(ab, ab), 1e-8f);
        const float da = dot(sub(p, a), sub(p, a)), db = dot(sub(p, b), sub(p, b));
        // Past an end the plain corner distance is returned, not one worked out through t. Two
        // pieces that store the same corner then get exactly the same float, which the tie-break
        // in beats depends on.
        if (t <= 0.0f) return da;
        if (t >= 1.0f) return db;
        const V2 q = sub(p, {a.x + ab.x * t, a.y + ab.y * t});
        // The foot point is rounded, so the ends are included to keep the result from exceeding
        // the distance to either of them.
        return std::min({dot(q, q), da, db});
    }

    // Distance to the piece's endless line or full circle, ignoring where the piece stops. For a
    // piece from (0, 0) to (10, 0) and p (12, 3) it is 30 / 10 = 3, while d2 gives 2 * 2 + 3 * 3 =
    // 13.
    float line(V2 p, size_t j) const {
        const float* oc = texel(j, 4);
        const V2 a = start(j), b = end(j);
        if (oc[2] > 0.0f)
            return std::fabs(std::sqrt(dot(sub(p, {oc[0], oc[1]}), sub(p, {oc[0], oc[1]}))) - oc[2]);
        const V2 ab = sub(b, a);
        return std::fabs(cross(ab, sub(p, a))) / std::sqrt(std::max(dot(ab, ab), 1e-12f));
    }

    // True when j takes the pixel from me: nearer, or as near with its line
    // further away, or all equal and a lower number.
    bool beats(V2 p, size_t j, size_t me) const {
        const float dj = d2(p, j), dm = d2(p, me);
        // The comparison is exact because only true ties may go on to the line test. For pieces
        // (0, 0)-(10, 0) and (10, 0)-(10, 10) and p (12, -1), both squared distances are 5; the
        // line distances are 1 and 2, so the second piece takes the pixel.
        if (dj != dm) return dj < dm;
        const float lj = line(p, j), lm = line(p, me);
        return lj > lm || (lj == lm && j < me);
    }

    // The neighbours the edge field reads for pixel p of primitive j: the
    // list up to the first group of eight whose gap bound rules out a nearer
    // neighbour (texel 7), the slack as in the shader.
    std::vector<int32_t> neighbours(size_t j, V2 p) const {
        std::vector<int32_t> out;
        // Whole numbers are stored as floats here, so half is added before the cut to int.
        const int n = int(texel(j, 2)[3] + 0.5f);
        // A neighbour nearer to p than j is lies within twice that distance of j, by the triangle
        // inequality. At 10 px from j the reach is 20 * 1.0001 + 0.001 = 20.003.
        const float reach = 2.0f * std::sqrt(d2(p, j)) * 1.0001f + 0.001f;
        for (int k = 0; k < std::min(n, 32); ++k) {
            // Tested once per group of eight, and the break drops all later groups too. This
            // relies on the bounds not getting smaller from one group to the next.
            if (k % 8 == 0 && texel(j, 7)[k / 8] > reach) break;
            // Four numbers per texel: k = 13 reads float 1 of texel 11.
            out.push_back(int32_t(texel(j, 8 + size_t(k / 4))[k % 4]));
        }
        return out;
    }

private:
    const std::vector<float>& data_;
};

// Tests px in the primitive's own frame, with along measured from a towards b and across at right
// angles to it. Positive across is the side the inner reach is measured on, negative the outer
// side.
bool covers(const Primitive& p, const SliceGeom::QuadBox& q, V2 px) {
    const float l = std::max(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y), 0.0001f);
    const V2 d{(p.b.x - p.a.x) / l, (p.b.y - p.a.y) / l};
    const V2 r = sub(px, {p.a.x, p.a.y});
    const float along = dot(r, d), across = r.x * -d.y + r.y * d.x;
    // The four plain limits form a box and the two cuts slant its ends. With fromCut 0 and
    // fromLean 1, a pixel at across 5 is covered only from along 5 onwards.
    return along >= q.fromAlong && along <= q.toAlong && across >= q.fromAcross && across <= q.toAcross &&
           along >= q.fromCut + q.fromLean * across && along <= q.toCut + q.toLean * across;
}

// The list a primitive of unit u consults for pixel p: its cell's list in a
// gridded unit (cell found as the shader finds it), else its neighbours.
std::vector<int32_t> consulted(const SliceGeom& g, const EdgeTable& table, size_t me, V2 p, bool& gridded) {
    const size_t u = size_t(g.primitives()[me].unit);
    // Eight floats per unit; those read here are the grid origin, cells per pixel, columns, rows
    // and the number of the unit's first cell. A scale above zero marks a gridded unit.
    const float* t0 = g.gridTable().data() + 8 * u;
    gridded = t0[2] > 0.0f;
    if (!gridded) return table.neighbours(me, p);
    const int nx = int(t0[3] + 0.5f), ny = int(t0[4] + 0.5f);
    // Clamping sends pixels outside the grid to its border cells. With origin 100 and 0.125 cells
    // per pixel, x = 130.5 gives floor(3.81) = column 3.
    const int cx = std::clamp(int(std::floor((p.x - t0[0]) * t0[2])), 0, nx - 1);
    const int cy = std::clamp(int(std::floor((p.y - t0[1]) * t0[2])), 0, ny - 1);
    const size_t cell = size_t(int(t0[5] + 0.5f) + cy * nx + cx);
    // Each cell holds two floats: where its list starts in the shared list table, and how many
    // entries it has.
    const float* c = g.cellTable().data() + 2 * cell;
    std::vector<int32_t> out;
    for (int k = 0; k < int(c[1] + 0.5f); ++k)
        out.push_back(int32_t(g.listTable()[size_t(int(c[0] + 0.5f) + k)]));
    return out;
}

// Even-odd inside test against the unit's primitives, arcs as polylines.
bool inside(const SliceGeom& g, size_t first, size_t end, V2 p) {
    bool in = false;
    auto edge = [&](V2 a, V2 b) {
        // The strict comparison on each end counts a corner at exactly the height of p once for
        // the two edges meeting there. It also skips level edges, so the division by b.y - a.y
        // never meets zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) in = !in;
    };
    for (size_t j = first; j < end; ++j) {
        const Primitive& q = g.primitives()[j];
        if (!q.isArc) {
            edge({q.a.x, q.a.y}, {q.b.x, q.b.y});
            continue;
        }
        const V2 c{q.centre.x, q.centre.y};
        const V2 s = sub({q.a.x, q.a.y}, c), e = sub({q.b.x, q.b.y}, c);
        // The signed angle lies between minus and plus half a turn, so the polyline follows the
        // shorter way from a to b in either direction.
        const float sweep = std::atan2(cross(s, e), dot(s, e));
        V2 prev{q.a.x, q.a.y};
        for (int k = 1; k <= 16; ++k) {
            const float a = sweep * float(k) / 16.0f;
            // The last point is taken from b and not from the rotation, so rounding opens no gap
            // to the next piece that could flip the parity.
            const V2 next = k == 16 ? V2{q.b.x, q.b.y}
                                    : V2{c.x + s.x * std::cos(a) - s.y * std::sin(a),
                                         c.y + s.x * std::sin(a) + s.y * std::cos(a)};
            edge(prev, next);
            prev = next;
        }
    }
    return in;
}

// ---------------------------------------------------------------------------
// Layouts

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24. The fraction
    // therefore stays below 1.
    float uniform(float lo, float hi) { return lo + (hi - lo) * float(engine_() >> 8) / 16777216.0f; }
    int below(int n) { return int(engine_() % uint32_t(n)); }

private:
    std::mt19937 engine_;
};

struct Layout {
    std::string kind;
    std::vector<Ring> rings;
    GeomRequest request = test::request();
    float rin = 0, rout = 0;

    std::string describe() const {
        std::ostringstream s;
        // Nine significant digits are enough to read a float back exactly, so a printed layout can
        // be entered again as it was.
        s.precision(9);
        s << kind << ": join " << request.joinMode << ", corner radius " << request.cornerRadius
          << ", reaches in " << rin << " out " << rout << ", rings:";
        for (const Ring& r : rings) {
            s << "\n  {";
            for (const Vec2& v : r) s << "{" << v.x << ", " << v.y << "}, ";
            s << "}";
        }
        return s.str();
    }
};

Ring rotated(Ring ring, float cx, float cy, float angle) {
    // The function works on its own copy of the ring, and x and y are saved first because both new
    // coordinates need both old ones.
    for (Vec2& v : ring) {
        const float x = v.x - cx, y = v.y - cy;
        v = {cx + x * std::cos(angle) - y * std::sin(angle), cy + x * std::sin(angle) + y * std::cos(angle)};
    }
    return ring;
}

// Cycles through five kinds by index. All layouts draw from the one generator, so adding or
// removing a draw changes every layout after it.
Layout makeLayout(int index, Random& rnd) {
    Layout l;
    const float w = float(test::kW), h = float(test::kH);
    switch (index % 5) {
    case 0: {
        l.kind = "rectangles";
        for (int k = 0, n = 1 + rnd.below(5); k < n; ++k) {
            const float x = rnd.uniform(20, w - 200), y = rnd.uniform(20, h - 200);
            l.rings.push_back(test::rectCorners(x, y, x + rnd.uniform(4, 180), y + rnd.uniform(4, 180)));
        }
        break;
    }
    case 1: {
        l.kind = "rotated and concave polygons";
        for (int k = 0, n = 1 + rnd.below(3); k < n; ++k) {
            const float cx = rnd.uniform(150, w - 150), cy = rnd.uniform(150, h - 150);
            const int points = 3 + rnd.below(10);
            const bool star = rnd.below(2) == 1;
            Ring ring;
            // A star has twice as many corners, the odd ones pulled in to a radius of 15 to 60
            // against 70 to 130 for the others, which makes it concave.
            for (int i = 0; i < points * (star ? 2 : 1); ++i) {
                const float a = 6.2831853f * float(i) / float(points * (star ? 2 : 1));
                const float r = (star && i % 2) ? rnd.uniform(15, 60) : rnd.uniform(70, 130);
                ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            l.rings.push_back(rotated(ring, cx, cy, rnd.uniform(0, 6.28f)));
        }
        break;
    }
    case 2: {
        l.kind = "joined group with a hole";
        const float x = rnd.uniform(50, 300), y = rnd.uniform(50, 250);
        const float bw = rnd.uniform(200, 500), bh = rnd.uniform(150, 400), t = rnd.uniform(6, 60);
        // Four overlapping bars of thickness t form a frame; with join mode 2 their union leaves
        // the hole in the middle.
        l.rings = {test::rectCorners(x, y, x + bw, y + t), test::rectCorners(x + bw - t, y, x + bw, y + bh),
                   test::rectCorners(x, y + bh - t, x + bw, y + bh), test::rectCorners(x, y, x + t, y + bh)};
        if (rnd.below(2))
            l.rings.push_back(test::rectCorners(x + bw / 3, y + bh / 3, x + bw / 2, y + bh / 2));
        l.request.joinMode = 2;
        break;
    }
    case 3: {
        l.kind = "wiggly contours";
        for (int k = 0, n = 1 + rnd.below(2); k < n; ++k)
            l.rings.push_back(test::wiggly(rnd.uniform(250, w - 250), rnd.uniform(250, h - 250),
                                           rnd.uniform(40, 200), 100 + rnd.below(400), rnd.uniform(0, 0.3f),
                                           rnd.uniform(0, 4)));
        break;
    }
    default: {
        l.kind = "rounded rectangles and polygons";
        const float x = rnd.uniform(40, 500), y = rnd.uniform(40, 400);
        l.rings.push_back(test::rectCorners(x, y, x + rnd.uniform(30, 300), y + rnd.uniform(30, 300)));
        l.rings.push_back(rotated(test::regularPolygon(700, 500, rnd.uniform(20, 150), 3 + rnd.below(6)), 700,
                                  500, rnd.uniform(0, 6.28f)));
        break;
    }
    }
    // Kind 4 gets a corner radius each time, the other kinds about one time in three. The second
    // draw happens only for those other kinds.
    if (index % 5 == 4 || rnd.below(3) == 0) l.request.cornerRadius = rnd.uniform(0, 40);
    // Quantised here, so that the checker tests against the same reaches the tables are built for.
    l.rin = quantiseReach(rnd.uniform(2, 120));
    l.rout = quantiseReach(rnd.uniform(2, 50));
    return l;
}

// ---------------------------------------------------------------------------

struct Checker {
    const SliceGeom& g;
    const EdgeTable table;
    float rin, rout;
    std::vector<std::pair<size_t, size_t>> units; // primitive ranges
    std::string failure;

    Checker(const SliceGeom& geometry, float in, float out)
        : g(geometry), table(geometry), rin(in), rout(out) {
        const auto& prims = g.primitives();
        // Cuts the primitives into runs of equal unit, which relies on the primitives of a unit
        // lying next to each other.
        for (size_t first = 0; first < prims.size();) {
            size_t end = first + 1;
            while (end < prims.size() && prims[end].unit == prims[first].unit) ++end;
            units.push_back({first, end});
            first = end;
        }
    }

    // Checks pixel p against one unit; false (with `failure` set) on a fault.
    bool check(V2 p, size_t first, size_t end) {
        // Finds the owner by comparing against every primitive of the unit without using any list,
        // so it can serve as the reference for the lists tested below.
        size_t owner = first;
        for (size_t k = first + 1; k < end; ++k)
            if (table.beats(p, k, owner)) owner = k;
        const float dist = std::sqrt(table.d2(p, owner));
        const bool in = inside(g, first, end, p);
        std::ostringstream s;
        s << "pixel (" << p.x << ", " << p.y << "), owner " << owner << " at " << dist
          << (in ? " inside" : " outside");
        // The reach depends on the side: rin applies inside the outline and rout outside it.
        // Beyond them the owner's quad need not cover the pixel.
        if ((in && dist <= rin) || (!in && dist <= rout)) {
            if (!covers(g.primitives()[owner], g.quadBoxes()[owner], p)) {
                failure = s.str() + ": not covered by its owner's quad";
                return false;
            }
        }
        // This part has no distance limit: any quad that covers the pixel has to know the owner,
        // or it would take a pixel that belongs to another piece.
        for (size_t i = first; i < end; ++i) {
            if (!covers(g.primitives()[i], g.quadBoxes()[i], p)) continue;
            bool gridded = false;
            const std::vector<int32_t> list = consulted(g, table, i, p, gridded);
            // A neighbour list holds other primitives, so the owner is not expected in its own. A
            // cell list is shared by all quads of the unit and has to name the owner even when i
            // is the owner.
            if (!gridded && i == owner) continue;
            if (std::find(list.begin(), list.end(), int32_t(owner)) == list.end()) {
                s << ": the quad of " << i << " covers it but its "
                  << (gridded ? "cell list" : "neighbour list") << " lacks the owner";
                failure = s.str();
                return false;
            }
        }
        return true;
    }
};

TEST(Ownership, OwnersCoverTheirPixelsAndAreAlwaysConsulted) {
    Random rnd(20261213);
    int complexUnits = 0, checked = 0, slantedEnds = 0, arcEnds = 0;
    for (int index = 0; index < 200; ++index) {
        const Layout layout = makeLayout(index, rnd);
        SliceGeom g;
        test::buildAll(g, layout.rings, layout.rin, layout.rout, layout.request);
        // buildAll quantises; the layout's reaches are already powers of 1.25.
        complexUnits += g.complexUnitCount();
        for (size_t j = 0; j < g.primitives().size(); ++j) {
            // A finite cut counts as a slanted end; an end without a slant has an infinite one.
            const int ends =
                int(std::isfinite(g.quadBoxes()[j].fromCut)) + int(std::isfinite(g.quadBoxes()[j].toCut));
            slantedEnds += ends;
            if (g.primitives()[j].isArc) arcEnds += ends;
        }
        Checker checker(g, layout.rin, layout.rout);
        bool ok = true;
        for (const auto& [first, end] : checker.units) {
            if (!ok) break;
            const size_t n = end - first;
            // More samples for larger units: 4 primitives get 76, and the limit of 800 is reached
            // at 185.
            const int samples = int(std::min<size_t>(800, 60 + 4 * n));
            for (int s = 0; s < samples && ok; ++s) {
                // Near a random primitive, across the whole band and a little beyond.
                const Primitive& q = g.primitives()[first + size_t(rnd.below(int(n)))];
                // Runs 40 percent past both ends, where corners and slanted cuts decide the owner.
                const float t = rnd.uniform(-0.4f, 1.4f);
                const float l = std::max(std::hypot(q.b.x - q.a.x, q.b.y - q.a.y), 0.0001f);
                const V2 d{(q.b.x - q.a.x) / l, (q.b.y - q.a.y) / l};
                const float across = rnd.uniform(-layout.rout - 4.0f, layout.rin + 4.0f);
                const float x = q.a.x + (q.b.x - q.a.x) * t - d.y * across;
                const float y = q.a.y + (q.b.y - q.a.y) * t + d.x * across;
                // Moves the sample to the centre of its pixel, at half coordinates.
                const V2 p{std::floor(x) + 0.5f, std::floor(y) + 0.5f};
                ok = checker.check(p, first, end);
                ++checked;
            }
        }
        // Stops at the first fault and prints the whole layout, since later layouts would add
        // little but noise.
        if (!ok) {
            ADD_FAILURE() << "layout " << index << ", " << checker.failure << "\n" << layout.describe();
            return;
        }
    }
    // These floors keep the test from passing on layouts that never reach a grid or a slanted end.
    // arcEnds is part of slantedEnds, so the difference counts straight pieces.
    EXPECT_GT(complexUnits, 20) << "the layouts must exercise the cell grids";
    EXPECT_GT(slantedEnds - arcEnds, 1000) << "and slanted ends of straight pieces";
    EXPECT_GT(arcEnds, 200) << "and of arcs";
    EXPECT_GT(checked, 50000);
}

} // namespace
} // namespace fx
