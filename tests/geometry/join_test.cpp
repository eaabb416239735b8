// "Join Borders": touching slices merge, distant ones stay apart, enclosed
// space becomes a hole, units come out left to right; failures give nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/join.h"
#include "geometry/slice_geom.h"
#include "geometry_test_util.h"

namespace fx {
namespace {

SliceGeom joined(const std::vector<Ring>& rings, int joinMode = 2) {
    const SliceSet set = test::setOf(rings);
    GeomRequest r = test::request();
    r.joinMode = joinMode;
    SliceGeom geom;
    geom.buildOutlines(r, &set);
    return geom;
}

struct Box {
    float minX, minY, maxX, maxY;
};

Box boxOf(const Ring& ring) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Vec2& p : ring) {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

TEST(JoinBorders, MergesWhatTouchesAndKeepsTheRestApart) {
    struct Case {
        const char* what;
        std::vector<Ring> slices;
        std::vector<size_t> ringsPerUnit; // in unit order
        std::vector<double> outerAreas;
    };
    const Case cases[] = {
        {"shared edge: one unit, one ring",
         {test::rectCorners(10, 10, 110, 110), test::rectCorners(110, 10, 210, 110)},
         {1},
         {20000}},
        {"overlap: one ring of the union",
         {test::rectCorners(10, 10, 110, 110), test::rectCorners(60, 60, 160, 160)},
         {1},
         {17500}},
        {"a gap under a pixel closes",
         {test::rectCorners(10, 10, 110, 110), test::rectCorners(110.6f, 10, 210, 110)},
         {1},
         {20000}},
        {"3 px apart: two units",
         {test::rectCorners(10, 10, 110, 110), test::rectCorners(113, 10, 213, 110)},
         {1, 1},
         {10000, 10000}},
        {"a slice inside another leaves no trace",
         {test::rectCorners(0, 0, 300, 300), test::rectCorners(100, 100, 150, 150)},
         {1},
         {90000}},
        {"four bars enclose a hole",
         {test::rectCorners(100, 100, 400, 150), test::rectCorners(100, 350, 400, 400),
          test::rectCorners(100, 150, 150, 350), test::rectCorners(350, 150, 400, 350)},
         {2},
         {90000}},
        {"clockwise input is joined like counter-clockwise",
         {Ring{{10, 10}, {10, 110}, {110, 110}, {110, 10}}, test::rectCorners(110, 10, 210, 110)},
         {1},
         {20000}},
    };
    for (const Case& c : cases) {
        const SliceGeom g = joined(c.slices);
        ASSERT_EQ(g.units().size(), c.ringsPerUnit.size()) << c.what;
        for (size_t u = 0; u < g.units().size(); ++u) {
            ASSERT_EQ(g.units()[u].rings.size(), c.ringsPerUnit[u]) << c.what;
            EXPECT_NEAR(ringArea(g.units()[u].rings[0]), c.outerAreas[u], 2.0) << c.what << ", unit " << u;
            for (size_t r = 1; r < g.units()[u].rings.size(); ++r)
                EXPECT_LT(ringArea(g.units()[u].rings[r]), 0.0) << c.what << ": holes run clockwise";
        }
    }
}

TEST(JoinBorders, BordersStayWhereTheOutlinesHadThem) {
    const SliceGeom g = joined({test::rectCorners(10, 10, 110, 110), test::rectCorners(110, 10, 210, 60)});
    ASSERT_EQ(g.units().size(), 1u);
    const Box b = boxOf(g.units()[0].rings[0]);
    EXPECT_NEAR(b.minX, 10, 0.02);
    EXPECT_NEAR(b.minY, 10, 0.02);
    EXPECT_NEAR(b.maxX, 210, 0.02);
    EXPECT_NEAR(b.maxY, 110, 0.02);
    EXPECT_EQ(g.units()[0].rings[0].size(), 6u) << "an L-like outline, no leftover seam points";
}

TEST(JoinBorders, UnitsRunLeftToRightThenTopToBottom) {
    // Document order: right, left-low, middle, left-high (same left edge as left-low).
    const SliceGeom g =
        joined({test::rectCorners(600, 10, 700, 110), test::rectCorners(10, 10, 110, 110),
                test::rectCorners(300, 300, 400, 400), test::rectCorners(10.3f, 200, 110, 300)});
    ASSERT_EQ(g.units().size(), 4u);
    const float expectedMinX[] = {10.3f, 10, 300, 600};
    const float expectedMaxY[] = {300, 110, 400, 110};
    for (size_t u = 0; u < 4; ++u) {
        const Box b = boxOf(g.units()[u].rings[0]);
        EXPECT_NEAR(b.minX, expectedMinX[u], 0.02) << u;
        EXPECT_NEAR(b.maxY, expectedMaxY[u], 0.02) << u;
        EXPECT_NEAR(g.unitBounds()[u].minX, expectedMinX[u], 0.02) << u;
    }
    for (const Primitive& p : g.primitives()) {
        const UnitBounds& b = g.unitBounds()[size_t(p.unit)];
        EXPECT_TRUE(p.a.x >= b.minX && p.a.x <= b.maxX && p.a.y >= b.minY && p.a.y <= b.maxY)
            << "primitives carry the number of the unit they were sorted into";
    }

    // Without joining the selection order stands.
    const SliceGeom plain =
        joined({test::rectCorners(600, 10, 700, 110), test::rectCorners(10, 10, 110, 110)}, 0);
    EXPECT_NEAR(plain.unitBounds()[0].minX, 600, 1e-4);
}

TEST(JoinBorders, SortToleratesIntransitiveKeys) {
    // minX 0, 0.4, 0.8: neighbours compare by height, the ends by x. A library
    // sort may run out of bounds on such keys; ours must simply finish.
    std::vector<Unit> units;
    for (int i = 0; i < 200; ++i) {
        const float x = 0.4f * float(i % 3), y = float((i * 37) % 101);
        units.push_back(Unit{{test::rectCorners(x, y, x + 5, y + 5)}});
    }
    units.push_back(Unit{}); // an empty unit sorts last
    sortUnits(units);
    ASSERT_EQ(units.size(), 201u);
    EXPECT_TRUE(units.back().rings.empty());
}

TEST(JoinBorders, FailureInsideTheJoinYieldsNoUnits) {
    // A finite but absurd coordinate cannot be represented by the joining's fixed point.
    const std::vector<Ring> rings{test::rectCorners(10, 10, 110, 110),
                                  test::rectCorners(1e20f, 10, 2e20f, 110)};
    EXPECT_TRUE(joinOutlines(rings).empty());
    const SliceGeom g = joined(rings);
    EXPECT_TRUE(g.units().empty());
    EXPECT_TRUE(g.primitives().empty());

    // Without joining the same slices still build, with finite numbers.
    const SliceGeom plain = joined(rings, 0);
    EXPECT_EQ(plain.units().size(), 2u);
    for (const Primitive& p : plain.primitives())
        EXPECT_TRUE(std::isfinite(p.length) && std::isfinite(p.innerExtent) && std::isfinite(p.s0));
}

Ring wavyRing(float cx, float cy, float r, int points, int step) {
    Ring ring;
    for (int k = 0; k < points; ++k) {
        const float a = 6.2831853f * float((k * step) % points) / float(points);
        const float rr = r * (1.0f + 0.2f * std::sin(5.0f * a));
        ring.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return ring;
}

TEST(JoinBorders, OutlinesCrossingWithoutEndAreNotJoined) {
    // Hundreds of self-crossing stars on top of each other: the library would
    // take minutes. The join is refused at once, like a failed one.
    std::vector<Ring> stars;
    for (int c = 0; c < 300; ++c) stars.push_back(wavyRing(960.0f + 2.0f * float(c), 540.0f, 300.0f, 200, 3));
    EXPECT_FALSE(joinWithinBudget(stars));
    EXPECT_TRUE(joinOutlines(stars).empty());

    // A single star crosses itself a few hundred times and still joins.
    EXPECT_TRUE(joinWithinBudget({stars[0]}));
    EXPECT_FALSE(joinOutlines({stars[0]}).empty());
}

TEST(JoinBorders, DenseLayoutsStayWithinTheJoinBudget) {
    // 1024 touching circles of 64 points, and 1024 touching quads: far more
    // than a stage has, well inside the budget.
    std::vector<Ring> circles, quads;
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col) {
            circles.push_back(wavyRing(30.0f * float(col), 30.0f * float(row), 15.0f, 64, 1));
            quads.push_back(test::rectCorners(20.0f * float(col), 20.0f * float(row), 20.0f * float(col + 1),
                                              20.0f * float(row + 1)));
        }
    EXPECT_TRUE(joinWithinBudget(circles));
    EXPECT_FALSE(joinOutlines(circles).empty());
    EXPECT_TRUE(joinWithinBudget(quads));
    ASSERT_EQ(joinOutlines(quads).size(), 1u);

    // A point that is not finite cannot be joined at all.
    quads[5][2].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(joinWithinBudget(quads));
    EXPECT_TRUE(joinOutlines(quads).empty());
}

TEST(JoinBorders, GridCellsWithoutGapMergeIntoOne) {
    GeomRequest r = test::request(1);
    r.gridColumns = 8;
    r.gridRows = 4;
    r.joinMode = 2;
    SliceGeom g;
    g.buildOutlines(r, nullptr);
    ASSERT_EQ(g.units().size(), 1u);
    EXPECT_EQ(g.units()[0].rings[0].size(), 4u);
    r.gridGap = 10;
    g.buildOutlines(r, nullptr);
    EXPECT_EQ(g.units().size(), 32u);
}

} // namespace
} // namespace fx
