// Corner fitting and primitive construction on the worked shapes: the square
// with three radii, the spike, the L shape, plus bounds and inner extents.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/corners.h"
#include "geometry/slice_geom.h"
#include "geometry_test_util.h"

namespace fx {
namespace {

constexpr float kPi = 3.14159265358979f;

SliceGeom build(const std::vector<Ring>& rings, float radius, int joinMode = 0) {
    const SliceSet set = test::setOf(rings);
    GeomRequest r = test::request();
    r.cornerRadius = radius;
    r.joinMode = joinMode;
    SliceGeom geom;
    geom.buildOutlines(r, &set);
    return geom;
}

TEST(Primitives, SquareWithoutRadius) {
    const SliceGeom g = build({test::rectCorners(100, 100, 200, 200)}, 0);
    ASSERT_EQ(g.primitives().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Primitive& p = g.primitives()[i];
        EXPECT_FALSE(p.isArc);
        EXPECT_FLOAT_EQ(p.length, 100);
        EXPECT_FLOAT_EQ(p.s0, 100.0f * float(i));
        EXPECT_EQ(p.side, int(i));
        EXPECT_EQ(p.flags, kConvexStart | kConvexEnd) << i;
        EXPECT_NEAR(p.trimStart, 1.0f, 1e-6f);
        EXPECT_NEAR(p.trimEnd, 1.0f, 1e-6f);
        EXPECT_EQ(p.prev, int((i + 3) % 4));
        EXPECT_EQ(p.next, int((i + 1) % 4));
        EXPECT_FLOAT_EQ(p.ringLength, 400);
        EXPECT_EQ(p.ringFirst, 0);
        EXPECT_EQ(p.turn, 1.0f);
        EXPECT_EQ(p.radius, 0.0f);
        EXPECT_EQ(p.bulge, 0.0f);
        EXPECT_NEAR(p.innerExtent, 100.0f, 1e-4f);
    }
    EXPECT_TRUE(test::near(g.primitives()[0].a, Vec2{100, 100}, 0));
    ASSERT_EQ(g.sideLengths().size(), 1u);
    EXPECT_EQ(g.sideLengths()[0], (std::vector<float>{100, 100, 100, 100}));
}

TEST(Primitives, SquareWithRadiusTen) {
    const SliceGeom g = build({test::rectCorners(100, 100, 200, 200)}, 10);
    const auto& prims = g.primitives();
    ASSERT_EQ(prims.size(), 12u);
    const float arcHalf = 10 * kPi / 4;
    for (size_t i = 0; i < 12; ++i) {
        const Primitive& p = prims[i];
        EXPECT_EQ(p.side, int(i / 3)) << i;
        // Each side: the second half of its start arc, the straight piece, the first half of its end arc.
        EXPECT_EQ(p.isArc, i % 3 != 1) << i;
        if (p.isArc) {
            EXPECT_NEAR(p.length, arcHalf, 1e-4f);
            EXPECT_NEAR(p.radius, 10, 1e-4f);
            EXPECT_EQ(p.turn, 1.0f);
            EXPECT_NEAR(p.bulge, 10 * (1 - std::cos(kPi / 8)), 1e-4f);
            EXPECT_EQ(p.trimStart, 0.0f);
            EXPECT_EQ(p.trimEnd, 0.0f);
        } else {
            EXPECT_NEAR(p.length, 80, 1e-4f);
            EXPECT_EQ(p.trimStart, 0.0f);
            EXPECT_EQ(p.trimEnd, 0.0f);
        }
        EXPECT_EQ(p.flags & (kArcStart | kArcEnd), kArcStart | kArcEnd) << i;
        EXPECT_EQ(p.flags & (kConvexStart | kConvexEnd), kConvexStart | kConvexEnd) << i;
    }
    // Side 0 starts at the midpoint of the lower-left arc.
    const Vec2 centre{110, 110};
    EXPECT_TRUE(test::near(prims[0].centre, centre, 1e-4f));
    EXPECT_TRUE(test::near(prims[0].a, Vec2{110 - 10 * std::sqrt(0.5f), 110 - 10 * std::sqrt(0.5f)}, 1e-4f));
    EXPECT_TRUE(test::near(prims[0].b, Vec2{110, 100}, 1e-4f));
    for (float len : g.sideLengths()[0]) EXPECT_NEAR(len, 80 + 5 * kPi, 1e-3f);
    EXPECT_NEAR(prims[0].ringLength, 4 * (80 + 5 * kPi), 1e-3f);
}

TEST(Primitives, SquareWithRadiusEighty) {
    const SliceGeom g = build({test::rectCorners(100, 100, 200, 200)}, 80);
    const auto& prims = g.primitives();
    ASSERT_EQ(prims.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(prims[i].isArc) << i;
        EXPECT_EQ(prims[i].side, int(i / 2));
        EXPECT_NEAR(prims[i].radius, 50, 1e-4f) << "tangent length capped at half the side";
        EXPECT_NEAR(prims[i].length, 50 * kPi / 4, 1e-3f);
    }
    // The four arcs meet at the side midpoints: a circle of radius 50.
    EXPECT_TRUE(test::near(prims[0].b, Vec2{150, 100}, 1e-3f));
    EXPECT_TRUE(test::near(prims[1].a, Vec2{150, 100}, 1e-3f));
    const UnitBounds& box = g.unitBounds()[0];
    EXPECT_LE(box.minX, 100.001f);
    EXPECT_GE(box.maxY, 199.999f);
}

TEST(Primitives, SpikeTipStaysSharpWithClampedTrims) {
    // Tip angle 2·atan(5/200): the outline turns by about 3.09 rad there.
    const Ring spike{{0, 100}, {10, 100}, {5, 300}};
    const SliceGeom g = build({spike}, 10);
    const auto& prims = g.primitives();
    int tipEnds = 0, tipStarts = 0;
    for (const Primitive& p : prims) {
        if (test::near(p.b, Vec2{5, 300}, 1e-4f)) {
            ++tipEnds;
            EXPECT_FALSE(p.isArc);
            EXPECT_EQ(p.trimEnd, 6.0f);
            EXPECT_EQ(p.flags & kArcEnd, 0);
            EXPECT_NE(p.flags & kConvexEnd, 0);
        }
        if (test::near(p.a, Vec2{5, 300}, 1e-4f)) {
            ++tipStarts;
            EXPECT_EQ(p.trimStart, 6.0f);
            EXPECT_EQ(p.flags & kArcStart, 0);
        }
    }
    EXPECT_EQ(tipEnds, 1);
    EXPECT_EQ(tipStarts, 1);
    // The two base corners still get arcs.
    EXPECT_EQ(std::count_if(prims.begin(), prims.end(), [](const Primitive& p) { return p.isArc; }), 4);
}

TEST(Primitives, LShapeConcaveCorner) {
    const Ring l{{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}};
    const SliceGeom g = build({l}, 0);
    const auto& prims = g.primitives();
    ASSERT_EQ(prims.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const bool endsAtConcave = i == 2, startsAtConcave = i == 3;
        EXPECT_EQ((prims[i].flags & kConvexEnd) != 0, !endsAtConcave) << i;
        EXPECT_EQ((prims[i].flags & kConvexStart) != 0, !startsAtConcave) << i;
        EXPECT_NEAR(prims[i].trimEnd, endsAtConcave ? -1.0f : 1.0f, 1e-6f) << i;
        EXPECT_NEAR(prims[i].trimStart, startsAtConcave ? -1.0f : 1.0f, 1e-6f) << i;
    }
    // Inner extents: the bottom side sees the whole height, the inner top edge
    // (100,40)->(40,40) looks down into 40 px of the unit.
    EXPECT_NEAR(prims[0].innerExtent, 100, 1e-4f);
    EXPECT_NEAR(prims[2].innerExtent, 40, 1e-4f);

    // With a radius the concave corner turns right: an arc with turn -1.
    const SliceGeom round = build({l}, 10);
    const auto concave = std::find_if(round.primitives().begin(), round.primitives().end(),
                                      [](const Primitive& p) { return p.isArc && p.turn < 0; });
    ASSERT_NE(concave, round.primitives().end());
    EXPECT_TRUE(test::near(concave->centre, Vec2{50, 50}, 1e-3f)) << "centre outside the solid";
}

TEST(Primitives, HoleRingsRunClockwiseWithTheirOwnRing) {
    // A frame of four bars joined: ring 0 counter-clockwise, the hole clockwise.
    const std::vector<Ring> bars{test::rectCorners(100, 100, 400, 150), test::rectCorners(100, 350, 400, 400),
                                 test::rectCorners(100, 150, 150, 350),
                                 test::rectCorners(350, 150, 400, 350)};
    const SliceGeom g = build(bars, 0, 2);
    ASSERT_EQ(g.units().size(), 1u);
    ASSERT_EQ(g.units()[0].rings.size(), 2u);
    EXPECT_NEAR(ringArea(g.units()[0].rings[0]), 300.0 * 300.0, 1.0);
    EXPECT_NEAR(ringArea(g.units()[0].rings[1]), -200.0 * 200.0, 1.0);
    ASSERT_EQ(g.primitives().size(), 8u);
    EXPECT_EQ(g.sideLengths().size(), 2u);
    EXPECT_EQ(g.primitiveRings()[3], 0);
    EXPECT_EQ(g.primitiveRings()[4], 1);
    EXPECT_EQ(g.primitives()[4].ringFirst, 4);
    EXPECT_EQ(g.primitives()[7].next, 4);
    for (const Primitive& p : g.primitives()) {
        EXPECT_EQ(p.unit, 0);
        EXPECT_EQ(p.flags & (kConvexStart | kConvexEnd), 0 + (p.ringFirst == 0 ? 3 : 0))
            << "hole corners are concave as seen from the solid side";
    }
    // A hole edge looks away from the hole: 50 px of bar behind it; an outer edge sees all 300.
    EXPECT_NEAR(g.primitives()[4].innerExtent, 50, 0.05);
    EXPECT_NEAR(g.primitives()[0].innerExtent, 300, 0.05);
}

TEST(Primitives, UnitBoundsGrowByBulge) {
    const SliceGeom g =
        build({test::rectCorners(100, 100, 200, 200), test::rectCorners(300, 100, 400, 150)}, 10);
    ASSERT_EQ(g.unitBounds().size(), 2u);
    const float bulge = 10 * (1 - std::cos(kPi / 8));
    const UnitBounds& b = g.unitBounds()[1];
    // The arc-half end points at the corners' midpoints lie inside the square;
    // its straight end points lie on it, and each grows by its bulge.
    EXPECT_NEAR(b.minX, 300 - bulge, 1e-3f);
    EXPECT_NEAR(b.maxX, 400 + bulge, 1e-3f);
    EXPECT_NEAR(b.minY, 100 - bulge, 1e-3f);
    EXPECT_NEAR(b.maxY, 150 + bulge, 1e-3f);
    for (const Primitive& p : g.primitives())
        if (p.unit == 1) {
            EXPECT_GE(p.innerExtent, bulge);
        }
}

TEST(FitCorners, TooFlatAndTooTightCornersStaySharp) {
    struct Case {
        const char* what;
        Ring ring;
        float radius;
        size_t arcs;
    };
    const Case cases[] = {
        {"radius at or below 0.05 px", test::rectCorners(0, 0, 100, 100), 0.05f, 0},
        {"arc tighter than 0.5 px", test::rectCorners(0, 0, 0.8f, 100), 400, 0},
        {"a flat vertex (turn 0.02 rad) gets no arc",
         {{0, 0}, {100, 0}, {200, 2}, {200, 100}, {0, 100}},
         10,
         8},
        {"NaN radius", test::rectCorners(0, 0, 100, 100), std::nanf(""), 0},
        {"fewer than three points", {{0, 0}, {1, 1}}, 10, 0},
    };
    for (const Case& c : cases) {
        const std::vector<OutlinePiece> pieces = fitCorners(c.ring, c.radius);
        EXPECT_EQ(size_t(std::count_if(pieces.begin(), pieces.end(),
                                       [](const OutlinePiece& p) { return p.isArc; })),
                  c.arcs)
            << c.what;
    }
}

} // namespace
} // namespace fx
