// Pattern periods: whole numbers per side, continuous along each ring, and the
// structural invariants of primitives, checked on the worked examples and on
// many random outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>

#include "geometry/slice_geom.h"
#include "geometry_test_util.h"

namespace fx {
namespace {

// Builds the outlines first and the edge table after them, because the table is filled from the
// primitives and the period only enters in the second step. Join mode 0 leaves the rings as
// separate shapes, while the random test also passes 2 to join them.
SliceGeom build(const std::vector<Ring>& rings, float radius, float period, int joinMode = 0) {
    const SliceSet set = test::setOf(rings);
    GeomRequest r = test::request();
    r.cornerRadius = radius;
    r.joinMode = joinMode;
    SliceGeom geom;
    geom.buildOutlines(r, &set);
    geom.buildEdgeTable(period);
    return geom;
}

TEST(PatternPeriods, RectangleHundredByThirty) {
    const SliceGeom g = build({test::rectCorners(100, 100, 200, 130)}, 0, 40);
    ASSERT_EQ(g.primitives().size(), 4u);
    // With P = 40 the long sides give 100 / 40 = 2.5, rounded up to 3, and the short ones 30 / 40
    // = 0.75, rounded to 1. The starts are the running sums, and all four sides add up to 8.
    const float starts[] = {0, 3, 4, 7};
    const float counts[] = {3, 1, 3, 1};
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_NEAR(g.countStarts()[j], starts[j], 1e-5) << j;
        EXPECT_NEAR(g.counts()[j], counts[j], 1e-5) << j;
    }
    EXPECT_EQ(g.ringPeriods()[0], 8.0f);
}

TEST(PatternPeriods, ShortSidesCarryNone) {
    // 19 px sides with P = 40 round to 0 periods; a ring of only such sides still has N = 1.
    const SliceGeom g =
        build({test::rectCorners(100, 100, 119, 200), test::rectCorners(300, 100, 319, 119)}, 0, 40);
    ASSERT_EQ(g.primitives().size(), 8u);
    EXPECT_EQ(g.counts()[0], 0.0f);
    EXPECT_NEAR(g.counts()[1], 3.0f, 1e-5); // 100 / 40 = 2.5 goes up
    EXPECT_EQ(g.counts()[2], 0.0f);
    // Sides of 19, 100, 19 and 100 px carry 0 + 3 + 0 + 3 periods.
    EXPECT_EQ(g.ringPeriods()[0], 6.0f);
    for (size_t j = 4; j < 8; ++j) EXPECT_EQ(g.counts()[j], 0.0f);
    // All four sides round to 0, so the ring's number is raised to 1 while the counts stay 0.
    EXPECT_EQ(g.ringPeriods()[1], 1.0f);
}

TEST(PatternPeriods, PeriodFloorAndRebuildWithoutTouchingPrimitives) {
    SliceGeom g = build({test::rectCorners(100, 100, 200, 130)}, 10, 40);
    // A copy, because the loop below rebuilds the table in the same object.
    const std::vector<Primitive> before = g.primitives();
    struct Case {
        float period;
        float used;
    };
    // Anything below 0.5, negative or not a number becomes 0.5, while larger values pass through
    // unchanged, infinity included.
    for (const Case c : {Case{0.1f, 0.5f}, Case{-3, 0.5f}, Case{std::nanf(""), 0.5f}, Case{12.5f, 12.5f},
                         Case{INFINITY, INFINITY}}) {
        g.buildEdgeTable(c.period);
        EXPECT_EQ(g.period(), c.used) << c.period;
        // With an infinite period each length over P is 0, so the counts stay finite and only the
        // floor of 1 keeps the ring number usable.
        for (float v : g.counts()) EXPECT_TRUE(std::isfinite(v)) << c.period;
        EXPECT_GE(g.ringPeriods()[0], 1.0f);
    }
    ASSERT_EQ(g.primitives().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const Primitive& p = g.primitives()[i];
        const Primitive& q = before[i];
        // The tolerance is 0 and the floats are compared exactly: a new period may change the
        // counts but not a single bit of these fields.
        EXPECT_TRUE(test::near(p.a, q.a, 0) && test::near(p.b, q.b, 0) && p.length == q.length &&
                    p.s0 == q.s0 && p.flags == q.flags && p.innerExtent == q.innerExtent &&
                    p.trimStart == q.trimStart)
            << i;
    }
}

// Curves given as many short edges (a round screen, an ellipse, a screen with one
// rounded side) carry their pattern like one long side: its whole number of
// periods spread over the run, no count lost to sides shorter than P / 2, and
// the ring starting at a real corner so that every corner keeps a whole number.
// Polygons with real corners keep one side per edge.
Ring ellipse(float cx, float cy, float rx, float ry, int points) {
    Ring ring;
    for (int k = 0; k < points; ++k) {
        // Starts at (cx + rx, cy) and turns from +x towards +y. The last point is not a repeat of
        // the first, as the ring closes by itself.
        const float a = 6.2831853f * float(k) / float(points);
        ring.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return ring;
}

TEST(PatternPeriods, ShallowVerticesJoinSidesIntoRuns) {
    // A 300 x 200 screen whose right side bulges out as 12 short edges; its first
    // point lies on the bulge, so the ring has to start elsewhere.
    Ring bulge;
    // Thirteen points from angle 0.6 down to -0.6 on a circle of radius 150 around (280, 300), so
    // the bulge runs from larger to smaller y.
    for (int k = 6; k >= -6; --k) {
        const float a = 0.1f * float(k);
        bulge.push_back({400 + 150 * std::cos(a) - 120, 300 + 150 * std::sin(a)});
    }
    // Starts the ring at the seventh point, the middle of the bulge, then adds the two left
    // corners and the six points cut off before. Starting here would split the run in two.
    Ring dee(bulge.begin() + 6, bulge.end());
    dee.push_back({100, bulge.back().y});
    dee.push_back({100, bulge.front().y});
    dee.insert(dee.end(), bulge.begin(), bulge.begin() + 6);
    struct Case {
        const char* what;
        Ring ring;
        float radius;
        size_t sides;
    };
    // The cases bracket the limit between bend and corner. The ellipse turns by at most about 15
    // degrees at a vertex and stays one side, while the 16-gon turns by 22.5 degrees and keeps its
    // 16.
    const Case cases[] = {
        {"circle of 64 points, radius 130", ellipse(500, 400, 130, 130, 64), 0, 1},
        {"the circle with a corner radius: no arcs on it", ellipse(500, 400, 130, 130, 64), 20, 1},
        {"ellipse of 48 points", ellipse(500, 400, 200, 100, 48), 0, 1},
        {"screen with a rounded side", dee, 0, 4},
        {"regular 16-gon: real corners", ellipse(500, 400, 130, 130, 16), 0, 16},
        {"hexagon", ellipse(500, 400, 130, 130, 6), 0, 6},
    };
    const float P = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SliceGeom g = build({c.ring}, c.radius, P);
        const auto& prims = g.primitives();
        ASSERT_FALSE(prims.empty());
        ASSERT_EQ(g.sideLengths()[0].size(), c.sides);
        if (c.sides == 1) {
            // Shallow vertices are not rounded, so a corner radius must not put arcs on a closed
            // curve.
            EXPECT_TRUE(std::none_of(prims.begin(), prims.end(), [](const Primitive& p) { return p.isArc; }));
        }
        double total = 0;
        // Rounds each side by itself, halves upwards, and then adds. Rounding the whole ring
        // length instead could give a different number.
        for (float L : g.sideLengths()[0]) total += std::floor(L / P + 0.5);
        EXPECT_EQ(g.ringPeriods()[0], float(std::max(1.0, total)));
        // Rounding per side loses at most half a period per side, never a curve's periods.
        EXPECT_LE(std::fabs(g.ringPeriods()[0] - prims[0].ringLength / P), 0.5f * float(c.sides));
        for (size_t j = 0; j < prims.size(); ++j) {
            const Primitive& p = prims[j];
            const Primitive& prev = prims[size_t(p.prev)];
            if (c.sides == 1) {
                // With no real corner on the ring, even the first piece has to start at a shallow
                // vertex.
                EXPECT_NE(p.flags & kShallowStart, 0) << j << ": a closed curve has no corner";
            } else if (prev.side != p.side) {
                // A side starts at a real corner, where its count is whole.
                EXPECT_EQ(p.flags & kShallowStart, 0) << j;
                EXPECT_NEAR(g.countStarts()[j], std::round(g.countStarts()[j]), 1e-4) << j;
            } else {
                // Within a side, a piece can begin only at a shallow vertex or where an arc
                // starts.
                EXPECT_NE(p.flags & (kShallowStart | kArcStart), 0) << j;
            }
        }
        EXPECT_EQ(prims[0].flags & kShallowStart, c.sides == 1 ? kShallowStart : 0)
            << "starts at a real corner";
    }
}

TEST(PatternPeriods, RunsCarryTheirLengthTrimsAndCounts) {
    const float P = 40;
    {
        // A closed run is laid out three times over, with this loop in the middle.
        const Ring circle = ellipse(500, 400, 130, 130, 64);
        const SliceGeom g = build({circle}, 0, P);
        const auto& prims = g.primitives();
        ASSERT_EQ(prims.size(), 64u);
        const float L = prims[0].ringLength, N = g.ringPeriods()[0];
        EXPECT_EQ(N, std::floor(L / P + 0.5f));
        double trims = 0;
        for (const Primitive& p : prims) trims += double(p.trimStart) + p.trimEnd;
        // A vertex turning by an angle w takes tan(w / 2) off each of its two pieces. For 64
        // points that is 128 * tan(2.8125 degrees) = 6.288, within 0.01 of 2 pi.
        EXPECT_NEAR(trims, 6.2831853, 0.01) << "a line D px inside a circle is 2 pi D shorter";
        for (size_t j = 0; j < prims.size(); ++j) {
            const Primitive& p = prims[j];
            // The middle one of the three loops begins at L, so a piece at s0 along the ring lies
            // at L + s0 in the run.
            EXPECT_NEAR(p.runStart, L + p.s0, 1e-3f * L) << j;
            EXPECT_NEAR(p.runLength, 3 * L, 1e-3f * L) << j;
            EXPECT_NEAR(p.runTrims, 3 * trims, 1e-3) << j;
            // Counting starts one loop before the ring's own start, at -N, so number 0 falls on
            // the start of the middle loop and the three loops together carry 3 N.
            EXPECT_NEAR(g.runCountStarts()[j], -N, 1e-3f) << j;
            EXPECT_NEAR(g.runCounts()[j], 3 * N, 1e-3f) << j;
        }
        // Texel 5's zw and texel 6 of a run piece hold the run, beside its trims.
        const float* t = g.edgeTableData().data() + 16 * 4 * 5 + 5 * 4;
        EXPECT_FLOAT_EQ(t[0], prims[5].trimStart);
        EXPECT_FLOAT_EQ(t[1], prims[5].trimEnd);
        EXPECT_FLOAT_EQ(t[2], prims[5].runStart);
        EXPECT_FLOAT_EQ(t[3], prims[5].runLength);
        EXPECT_FLOAT_EQ(t[4], prims[5].runTrim);
        EXPECT_FLOAT_EQ(t[5], prims[5].runTrims);
        EXPECT_FLOAT_EQ(t[6], g.runCountStarts()[5]);
        EXPECT_FLOAT_EQ(t[7], g.runCounts()[5]);
    }
    {
        // A side bent twice by 10 degrees: one run of three pieces between two real corners.
        const float a = 0.17453293f;
        // The angle a is 10 degrees. The pieces measure 200, 100 and 100 px, so the run is 400 px
        // long and carries 400 / 40 = 10 periods.
        Ring bent{{100, 100}, {300, 100}, {300 + 100 * std::cos(a), 100 + 100 * std::sin(a)}};
        bent.push_back({bent[2].x + 100 * std::cos(2 * a), bent[2].y + 100 * std::sin(2 * a)});
        bent.push_back({100, 400});
        const SliceGeom g = build({bent}, 0, P);
        const auto& prims = g.primitives();
        ASSERT_EQ(prims.size(), 5u);
        ASSERT_EQ(g.sideLengths()[0].size(), 3u);
        // The three pieces of the bent side come first in the ring, so the expected run totals can
        // be summed from primitives 0 to 2.
        const float run = prims[0].length + prims[1].length + prims[2].length;
        const float trims = prims[0].trimStart + prims[0].trimEnd + prims[1].trimStart + prims[1].trimEnd +
                            prims[2].trimStart + prims[2].trimEnd;
        float s = 0, t = 0;
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(prims[j].side, 0);
            // s and t hold the length and the trims of the pieces before j, which is where piece j
            // starts within the run.
            EXPECT_NEAR(prims[j].runStart, s, 1e-3f);
            EXPECT_NEAR(prims[j].runLength, run, 1e-3f);
            EXPECT_NEAR(prims[j].runTrim, t, 1e-5f);
            EXPECT_NEAR(prims[j].runTrims, trims, 1e-5f);
            // At the two bends the trim is tan(5 degrees), about 0.0875. The third piece ends at a
            // real corner, whose trim is left open here.
            EXPECT_NEAR(prims[j].trimEnd, j < 2 ? std::tan(a / 2) : prims[j].trimEnd, 1e-5f) << "mitres kept";
            // All pieces of a run store the count start and count of the whole run, not their own
            // share of it.
            EXPECT_NEAR(g.runCountStarts()[j], 0.0f, 1e-4f);
            EXPECT_NEAR(g.runCounts()[j], std::floor(run / P + 0.5f), 1e-4f);
            s += prims[j].length;
            t += prims[j].trimStart + prims[j].trimEnd;
        }
        // The outer ends of the run are real corners, so the first piece is shallow only at its
        // end and the last only at its start.
        EXPECT_EQ(prims[0].flags & (kShallowStart | kShallowEnd), kShallowEnd);
        EXPECT_EQ(prims[1].flags & (kShallowStart | kShallowEnd), kShallowStart | kShallowEnd);
        EXPECT_EQ(prims[2].flags & (kShallowStart | kShallowEnd), kShallowStart);
        // Pieces outside runs keep their run fields empty.
        const float* t3 = g.edgeTableData().data() + 16 * 4 * 3 + 5 * 4;
        // Floats 0 and 1 are the piece's own trims and may hold values, so the check begins at 2.
        for (int i = 2; i < 8; ++i) EXPECT_EQ(t3[i], 0.0f) << i;
    }
}

// A random outline: star-shaped (simple) or free (self-intersecting).
Ring randomRing(std::mt19937& rng, bool simple) {
    std::uniform_real_distribution<float> unit(0, 1);
    const int n = 3 + int(rng() % 40);
    const float cx = 150 + 700 * unit(rng), cy = 150 + 500 * unit(rng);
    const float scale = 5 + 200 * unit(rng);
    Ring ring;
    std::vector<float> angles(size_t(n), 0.0f);
    for (float& a : angles) a = 6.2831853f * unit(rng);
    // With the angles in order the outline goes once around its centre; left unsorted, its edges
    // can cross.
    if (simple) std::sort(angles.begin(), angles.end());
    for (float a : angles) {
        // Radii vary from 0.2 to 1.2 times the scale, which gives deep notches and very short
        // edges.
        const float r = scale * (0.2f + unit(rng));
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // The midpoint of the first edge adds a vertex that does not turn.
    if (unit(rng) < 0.3f) // some collinear runs and repeated points
        ring.insert(ring.begin() + 1, Vec2{(ring[0].x + ring[1].x) / 2, (ring[0].y + ring[1].y) / 2});
    // Repeats the first point at the end, which makes a closing edge of no length.
    if (unit(rng) < 0.3f) ring.push_back(ring.front());
    return ring;
}

// Checks one built geometry piece by piece. The ASSERT lines leave only this function and not the
// test, so the caller looks at HasFailure afterwards.
void checkInvariants(const SliceGeom& g, const std::string& what) {
    const auto& prims = g.primitives();
    ASSERT_LE(prims.size(), kMaxPrimitives) << what;
    ASSERT_EQ(g.counts().size(), prims.size());
    ASSERT_EQ(g.unitBounds().size(), g.units().size());
    const float P = g.period();
    for (size_t j = 0; j < prims.size(); ++j) {
        const Primitive& p = prims[j];
        const Primitive& next = prims[size_t(p.next)];
        const int ring = g.primitiveRings()[j];
        const float N = g.ringPeriods()[size_t(ring)];
        // Counts are floats that grow along the ring, so the tolerance grows with N.
        const float tol = 1e-4f * std::max(1.0f, N);
        // The links must agree in both directions, as the walk along the ring and the corner
        // checks use either one.
        ASSERT_EQ(prims[size_t(next.prev)].next, p.next) << what;
        EXPECT_TRUE(test::near(p.b, next.a, 0.021f))
            << what << ": pieces join end to start (a straight piece of 0.02 px or less is left out) at " << j
            << " gap " << p.b.x - next.a.x << "," << p.b.y - next.a.y;
        EXPECT_GE(p.length, 0.001f);
        // The inner extent is measured from the chord, so it can never be less than the piece's
        // own bulge.
        EXPECT_TRUE(std::isfinite(p.innerExtent) && p.innerExtent >= p.bulge - 1e-4f) << what;
        EXPECT_LE(std::fabs(p.trimStart), 6.0f);
        if (p.isArc) {
            // Both ends of an arc have to lie on its circle, within a tolerance that grows with
            // the radius.
            EXPECT_NEAR(std::hypot(p.a.x - p.centre.x, p.a.y - p.centre.y), p.radius,
                        2e-3f * std::max(1.0f, p.radius));
            EXPECT_NEAR(std::hypot(p.b.x - p.centre.x, p.b.y - p.centre.y), p.radius,
                        2e-3f * std::max(1.0f, p.radius));
        }
        const UnitBounds& box = g.unitBounds()[size_t(p.unit)];
        EXPECT_TRUE(p.a.x >= box.minX && p.a.x <= box.maxX && p.a.y >= box.minY && p.a.y <= box.maxY) << what;

        // Continuity of place and pattern number along the ring.
        const bool last = p.next == p.ringFirst;
        // Place and pattern number are added in double, so the sum itself brings in no float
        // rounding.
        const double endS = double(p.s0) + p.length;
        const double endC = double(g.countStarts()[j]) + g.counts()[j];
        if (!last) {
            EXPECT_NEAR(next.s0, endS, 1e-3 * std::max(1.0, endS)) << what;
            EXPECT_NEAR(g.countStarts()[size_t(p.next)], endC, tol) << what << " at " << j;
        } else {
            EXPECT_NEAR(p.ringLength, endS, 1e-3 * std::max(1.0, endS)) << what;
            // endC is 0 when all sides round to no periods, while N is then 1, hence the same
            // floor here.
            EXPECT_NEAR(std::max(1.0, endC), N, tol) << what << ": the ring closes on N";
        }
        if (j == size_t(p.ringFirst)) {
            EXPECT_EQ(g.countStarts()[j], 0.0f);
        }
        // Whole numbers wherever two sides meet.
        if (last || next.side != p.side) {
            // At a corner the pattern must be between two periods, so the sum has to be whole
            // there, though pieces within a side may end on fractions.
            EXPECT_NEAR(endC, std::round(endC), tol)
                << what << ": side " << p.side << " ends on a whole number";
        }
        // A side's count is its length over P, rounded.
        if (last || next.side != p.side) {
            const double L = g.sideLengths()[size_t(ring)][size_t(p.side)];
            double sideCount = 0;
            // Piece j is the last of its side, so the scan from the ring's first piece up to j has
            // met all pieces of that side.
            for (size_t k = size_t(p.ringFirst); k <= j; ++k)
                if (prims[k].side == p.side && g.primitiveRings()[k] == ring) sideCount += g.counts()[k];
            // A side of 0.001 px or less is expected to carry nothing, whatever the period.
            EXPECT_NEAR(sideCount, L > 0.001 ? std::floor(L / P + 0.5) : 0.0, tol) << what;
        }
    }
}

// Inner extents by the defining formula, all pairs.
void checkInnerExtents(const SliceGeom& g, const std::string& what) {
    const auto& prims = g.primitives();
    size_t first = 0;
    while (first < prims.size()) {
        size_t end = first;
        float bulge = 0;
        // Finds the end of the unit and its largest bulge in one pass; end moves on inside the max
        // call.
        while (end < prims.size() && prims[end].unit == prims[first].unit)
            bulge = std::max(bulge, prims[end++].bulge);
        for (size_t i = first; i < end; ++i) {
            const Primitive& p = prims[i];
            const double dx = double(p.b.x) - p.a.x, dy = double(p.b.y) - p.a.y;
            const double len = std::max(std::hypot(dx, dy), 0.0001);
            // Starting at 0 leaves out points on the outer side of the chord. For the top side of
            // a 100 x 30 rectangle the far corners give 30 * 100 / 100 = 30.
            double reach = 0;
            // Looking at the start points is enough, because each piece ends where another one
            // starts.
            for (size_t k = first; k < end; ++k)
                reach = std::max(
                    reach,
                    ((prims[k].a.x - double(p.a.x)) * -dy + (prims[k].a.y - double(p.a.y)) * dx) / len);
            // The unit's largest bulge is added, not that of the piece itself, since an arc
            // anywhere in the unit can stand out past its chord by that much.
            EXPECT_NEAR(p.innerExtent, bulge + reach, 1e-3 * std::max(1.0, reach))
                << what << " primitive " << i;
        }
        first = end;
    }
}

TEST(PatternPeriods, RandomOutlinesKeepEveryInvariant) {
    std::mt19937 rng(20261213);
    const float radii[] = {0, 3, 20, 80, 400};
    for (int trial = 0; trial < 300; ++trial) {
        // One trial in three uses free outlines and every second one is joined, so six trials in a
        // row cover all combinations.
        const bool simple = trial % 3 != 0;
        const int count = 1 + int(rng() % 4);
        std::vector<Ring> rings;
        for (int i = 0; i < count; ++i) rings.push_back(randomRing(rng, simple));
        const float radius = radii[rng() % 5];
        // Periods from 2.0 to 101.9 in steps of 0.1, from many per side to none on the small
        // shapes.
        const float period = 2.0f + float(rng() % 1000) / 10.0f;
        const int joinMode = trial % 2 == 0 ? 2 : 0;
        const std::string what = "trial " + std::to_string(trial) + " radius " + std::to_string(radius) +
                                 " period " + std::to_string(period) + (joinMode ? " joined" : "");
        const SliceGeom g = build(rings, radius, period, joinMode);
        checkInvariants(g, what);
        checkInnerExtents(g, what);
        if (HasFailure()) break; // one bad shape tells the story
    }
}

} // namespace
} // namespace fx

namespace fx {
namespace {

TEST(EdgeTable, PacksSixteenTexelsPerPrimitive) {
    const SliceGeom g = build({test::rectCorners(100, 100, 200, 130)}, 0, 40);
    ASSERT_EQ(g.edgeTableRows(), 1u);
    // A row is 256 texels of four floats, room for 16 primitives of 16 texels.
    ASSERT_EQ(g.edgeTableData().size(), 256u * 4u);
    const float* t = g.edgeTableData().data() + 16 * 4 * 1; // primitive 1: the right side
    // The right side comes after the 100 px top with its 3 periods, so it starts at 100 and at
    // count 3, and its own 30 px carry 1. The trims are 1 because a right-angled corner takes
    // tan(45 degrees) off each end.
    const float expected[] = {
        200, 100, 200, 130, // a, b
        100, 30,  3,   1,   // s0, length, count at start, count
        0,   2,   3,   0,   // prev, next, flags, no neighbours yet
        260, 8,   1,   4,   // ring length, N, side, sides
        0,   0,   0,   1,   // straight: no centre, no radius, turn 1
        1,   1,   0,   0,   // trims
        0,   0,   0,   0,   0, 0, 0, 0,
    };
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_NEAR(t[i], expected[i], 1e-4) << "float " << i;
    // Floats 32 to 63 are texels 8 to 15, the neighbour slots. An empty slot is -1 because 0 is a
    // valid primitive number.
    for (size_t i = 32; i < 64; ++i) EXPECT_EQ(t[i], -1.0f) << "empty neighbour slot " << i;
    EXPECT_EQ(g.edgeTableData()[4 * 16 * 4], 0.0f) << "beyond the last primitive";

    // An arc half carries its radius in texel 4.
    const SliceGeom round = build({test::rectCorners(100, 100, 200, 130)}, 10, 40);
    // Float 4 * 4 + 2 is the third value of texel 4 in primitive 0, the radius that marks a piece
    // as an arc when it is above zero.
    EXPECT_NEAR(round.edgeTableData()[4 * 4 + 2], 10, 1e-4);
}

TEST(EdgeTable, RowsInUse) {
    struct Case {
        const char* what;
        std::vector<Ring> rings;
        size_t primitives, rows;
    };
    std::vector<Ring> five;
    // Squares of 50 px with 50 px between them, so each ring adds exactly four primitives.
    for (int i = 0; i < 5; ++i) five.push_back(test::rectCorners(10.0f + 100 * i, 10, 60.0f + 100 * i, 60));
    std::vector<Ring> four(five.begin(), five.begin() + 4);
    // Sixteen primitives sit right on the row limit, and the four of the next square must open a
    // second row.
    const Case cases[] = {
        {"16 primitives fill one row", four, 16, 1},
        {"20 primitives need two", five, 20, 2},
    };
    for (const Case& c : cases) {
        const SliceGeom g = build(c.rings, 0, 40);
        EXPECT_EQ(g.primitives().size(), c.primitives) << c.what;
        EXPECT_EQ(g.edgeTableRows(), c.rows) << c.what;
    }
    // With a default request and no slices, both build steps still have to run and leave a table
    // of valid size.
    SliceGeom none;
    GeomRequest zero;
    none.buildOutlines(zero, nullptr);
    none.buildEdgeTable(40);
    EXPECT_EQ(none.primitives().size(), 0u);
    EXPECT_EQ(none.edgeTableRows(), 1u) << "no primitives still upload one row";
}

} // namespace
} // namespace fx
