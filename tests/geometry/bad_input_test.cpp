// Bad and extreme input: degenerate outlines, non-finite values, huge grids,
// empty sets and the primitive limit. Nothing may crash and nothing
// non-finite may reach the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/slice_geom.h"
#include "geometry_test_util.h"

namespace fx {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Reads countStarts() and counts() at each primitive's index, so the caller must have run
// buildEdgeTable first; after buildOutlines alone counts() is empty. The ASSERT macros return from
// this helper only: the first bad value ends the check for that geometry, and the calling test
// carries on with its next case.
void expectFinite(const SliceGeom& g, const std::string& what) {
    for (size_t j = 0; j < g.primitives().size(); ++j) {
        const Primitive& p = g.primitives()[j];
        const float values[] = {p.a.x,        p.a.y,        p.b.x,      p.b.y,         p.length,
                                p.s0,         p.ringLength, p.centre.x, p.centre.y,    p.radius,
                                p.bulge,      p.trimStart,  p.trimEnd,  p.innerExtent, g.countStarts()[j],
                                g.counts()[j]};
        for (float v : values) ASSERT_TRUE(std::isfinite(v)) << what << ", primitive " << j;
        // Strictly greater than zero: a piece of length 0 is finite but still counts as a failure,
        // so repeated points must not leave empty pieces behind.
        ASSERT_GT(p.length, 0.0f) << what;
    }
    for (const UnitBounds& b : g.unitBounds())
        ASSERT_TRUE(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
                    std::isfinite(b.maxY))
            << what;
    for (float n : g.ringPeriods()) ASSERT_TRUE(std::isfinite(n) && n >= 1.0f) << what;
}

// The size checks come first, so unitBounds()[0] is read only when there is exactly one unit. The
// box is compared exactly, without a tolerance.
bool isFullFrame(const SliceGeom& g) {
    if (g.units().size() != 1 || g.primitives().size() != 4) return false;
    const UnitBounds& b = g.unitBounds()[0];
    return b.minX == 0 && b.minY == 0 && b.maxX == float(test::kW) && b.maxY == float(test::kH);
}

TEST(BadInput, DegenerateOutlines) {
    const Ring square = test::rectCorners(100, 100, 200, 200);
    struct Case {
        const char* what;
        std::vector<Ring> slices;
        size_t units;   // without joining
        bool fullFrame; // fell back to the full frame (without joining)
    };
    // Areas decide most rows. The symmetric bow tie's cross products are -10000 and +10000, which
    // cancel; the lopsided one sums to -20000 + 10000, an area of 5000 px^2, and stays a unit. The
    // zero area sliver covers only 0.25 px^2 (50 x 0.01 / 2). Where a non-finite slice is skipped,
    // the square beside it remains, hence one unit and no full frame.
    const Case cases[] = {
        {"collinear points only", {Ring{{0, 0}, {50, 50}, {100, 100}, {25, 25}}}, 1, true},
        {"zero area", {Ring{{10, 10}, {60, 10}, {60, 10.01f}, {10, 10}}}, 1, true},
        {"every point repeated",
         {Ring{square[0], square[0], square[1], square[1], square[2], square[2], square[3], square[3],
               square[0]}},
         1,
         false},
        {"symmetric bow tie (area 0)", {Ring{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}, 1, true},
        {"lopsided bow tie", {Ring{{0, 0}, {200, 100}, {200, 0}, {0, 50}}}, 1, false},
        {"1e6-px coordinates", {test::rectCorners(1e6f, 1e6f, 1e6f + 100, 1e6f + 100), square}, 2, false},
        {"NaN point skips its slice", {Ring{{kNaN, 0}, {100, 0}, {100, 100}}, square}, 1, false},
        {"infinite point skips its slice", {Ring{{kInf, 0}, {100, 0}, {100, 100}}, square}, 1, false},
        {"a slice of three nearly equal points", {Ring{{5, 5}, {5.01f, 5}, {5, 5.01f}}}, 1, true},
    };
    for (const Case& c : cases) {
        for (int join : {0, 2}) {
            for (float radius : {0.0f, 30.0f}) {
                const SliceSet set = test::setOf(c.slices);
                GeomRequest r = test::request();
                r.joinMode = join;
                r.cornerRadius = radius;
                // A new geometry for each combination, so no result can lean on tables from the
                // case before.
                SliceGeom g;
                g.buildOutlines(r, &set);
                // The edge table is built straight after the outlines, with no buildBands between
                // them, so it has to cope without band data.
                g.buildEdgeTable(40);
                const std::string what =
                    std::string(c.what) + (join ? ", joined" : "") + ", radius " + std::to_string(radius);
                expectFinite(g, what);
                // Joining may merge units, so the expected counts bind only in mode 0; the
                // finiteness check above covers both modes.
                if (join == 0) {
                    EXPECT_EQ(g.units().size(), c.units) << what;
                    // isFullFrame wants exactly four primitives, a number that rounded corners can
                    // change, so only sharp corners are compared.
                    if (radius == 0) {
                        EXPECT_EQ(isFullFrame(g), c.fullFrame) << what;
                    }
                }
            }
        }
    }
}

TEST(BadInput, OddRequests) {
    const SliceSet set = test::setOf({test::rectCorners(100, 100, 200, 200)});
    struct Case {
        const char* what;
        GeomRequest request;
        size_t units;
        size_t primitives;
    };
    // Starts from the shared test request and replaces only the render size; the cases below then
    // change single fields.
    auto req = [](int layout, int w, int h) {
        GeomRequest r = test::request(layout);
        r.renderWidth = w;
        r.renderHeight = h;
        return r;
    };
    GeomRequest nanGap = req(1, 1000, 800);
    nanGap.gridGap = kNaN;
    nanGap.gridColumns = 2;
    nanGap.gridRows = 1;
    GeomRequest nanRadius = req(0, 1000, 800);
    nanRadius.cornerRadius = kNaN;
    GeomRequest infRadius = req(0, 1000, 800);
    infRadius.cornerRadius = kInf;
    GeomRequest tinyGrid = req(1, 1, 1);
    tinyGrid.gridColumns = 4;
    tinyGrid.gridRows = 2;
    // The expected 64 units with 256 primitives match 64 columns by one row, four sides each.
    GeomRequest hugeGrid = req(1, 1000, 800);
    hugeGrid.gridColumns = 1 << 30;
    hugeGrid.gridRows = -5;
    // For the infinite radius, the 100 px square allows at most 50 px per corner. The straight
    // sides then vanish, and two arc halves at each of four corners leave 8 primitives instead of
    // 12.
    const Case cases[] = {
        {"zero render size: a unit without rings", req(2, 0, 0), 1, 0},
        {"negative render size mirrors the slice but stays finite", req(0, -100, -100), 1, 4},
        {"a 4 x 2 grid in a 1-px viewport: units without rings", tinyGrid, 8, 0},
        {"NaN gap counts as none", nanGap, 2, 8},
        {"NaN radius gives sharp corners", nanRadius, 1, 4},
        {"infinite radius is capped by half the sides", infRadius, 1, 8},
        {"huge grid counts clamp", hugeGrid, 64, 256},
        {"huge viewport", req(2, 1 << 30, 1 << 30), 1, 4},
    };
    for (const Case& c : cases) {
        for (int join : {0, 2}) {
            GeomRequest r = c.request;
            r.joinMode = join;
            SliceGeom g;
            g.buildOutlines(r, &set);
            // The NaN goes in as the argument here, and expectFinite then requires every count
            // derived from it to be finite.
            g.buildEdgeTable(kNaN);
            const std::string what = std::string(c.what) + (join ? ", joined" : "");
            expectFinite(g, what);
            if (join == 0) {
                EXPECT_EQ(g.units().size(), c.units) << what;
                EXPECT_EQ(g.primitives().size(), c.primitives) << what;
            }
            // Runs for joined builds too: a unit that has no rings must carry an all-zero box, not
            // leftover or extreme bounds.
            for (size_t u = 0; u < g.units().size(); ++u) {
                if (g.units()[u].rings.empty()) {
                    const UnitBounds& b = g.unitBounds()[u];
                    EXPECT_TRUE(b.minX == 0 && b.minY == 0 && b.maxX == 0 && b.maxY == 0) << what;
                }
            }
        }
    }
}

TEST(BadInput, PrimitiveLimitDropsWholeRings) {
    // 1024 grid cells with rounded corners: 12 primitives each, so only 682 fit in 8192.
    GeomRequest r = test::request(1);
    // 64 x 64 asks for 4096 cells, but the build is expected to stop at 1024 units.
    r.gridColumns = 64;
    r.gridRows = 64;
    r.gridGap = 4;
    r.cornerRadius = 2;
    SliceGeom g;
    g.buildOutlines(r, nullptr);
    g.buildEdgeTable(10);
    // Units outlive their dropped rings, so unit indices stay stable. The assertion also guards
    // the fixed indices up to 1023 used below.
    ASSERT_EQ(g.units().size(), 1024u);
    // 682 x 12 = 8184. The 8 places left are too few for another ring of 12, and no partial ring
    // may fill them.
    EXPECT_EQ(g.primitives().size(), 682u * 12u);
    EXPECT_EQ(g.units()[681].rings.size(), 1u);
    EXPECT_TRUE(g.units()[682].rings.empty());
    const UnitBounds& dropped = g.unitBounds()[1023];
    EXPECT_TRUE(dropped.minX == 0 && dropped.maxX == 0 && dropped.minY == 0 && dropped.maxY == 0);
    EXPECT_EQ(g.primitives().back().unit, 681);
    EXPECT_EQ(g.bandInstanceCount(), g.primitives().size());
    expectFinite(g, "grid at the limit");
}

// One geometry is built twice, from two slices and then from none, so anything kept from the first
// build shows up as a wrong size.
TEST(BadInput, RebuildClearsTheLastBuild) {
    SliceGeom g;
    const SliceSet many =
        test::setOf({test::rectCorners(10, 10, 50, 50), test::rectCorners(100, 10, 150, 50)});
    g.buildOutlines(test::request(), &many);
    g.buildEdgeTable(20);
    ASSERT_EQ(g.units().size(), 2u);
    const SliceSet empty;
    g.buildOutlines(test::request(), &empty);
    EXPECT_TRUE(isFullFrame(g));
    EXPECT_EQ(g.sideLengths().size(), 1u);
    // One list per primitive of the new outline: four, where the two rectangles before had eight.
    EXPECT_EQ(g.neighbours().size(), 4u);
    EXPECT_TRUE(g.unitTableDirty());
    EXPECT_EQ(g.unitTableCopy().size(), kUnitTableFloats);
    EXPECT_TRUE(g.counts().empty()) << "pattern numbers wait for the next edge table build";
}

} // namespace
} // namespace fx
