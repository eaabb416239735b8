// Band quads, neighbour lists, complex units, cell grids and the table
// copies of the band stage, on small worked layouts. The ownership
// properties over many generated layouts are in ownership_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "band_test_util.h"
#include "thread_test_util.h"

namespace fx {
namespace {

using test::buildAll;
using test::edgeTexel;
using test::rectCorners;
using test::wiggly;

TEST(Bands, RectangleGetsAdjacentSidesAsNeighboursAndNoGrid) {
    SliceGeom g;
    buildAll(g, {rectCorners(100, 100, 500, 400)}, 16.0f, 16.0f);
    const float q = quantiseReach(16.0f);
    EXPECT_NEAR(q, std::pow(1.25f, 13.0f), 1e-3f);
    ASSERT_EQ(g.primitives().size(), 4u);
    const std::vector<std::vector<int32_t>> expected = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};
    EXPECT_EQ(g.neighbours(), expected);
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(edgeTexel(g, 16 * j + 2, 3), 2.0f);
        EXPECT_EQ(edgeTexel(g, 16 * j + 8, 0), float(expected[j][0]));
        EXPECT_EQ(edgeTexel(g, 16 * j + 8, 1), float(expected[j][1]));
        EXPECT_EQ(edgeTexel(g, 16 * j + 8, 2), -1.0f);
        // Convex right angles: both ends reach the outer reach beyond the
        // corner, and slant along the corner's bisector 1.5 px beyond it.
        const SliceGeom::QuadBox& b = g.quadBoxes()[j];
        const float len = j % 2 == 0 ? 400.0f : 300.0f;
        EXPECT_FLOAT_EQ(b.fromAlong, -(q + 1.5f));
        EXPECT_FLOAT_EQ(b.toAlong, len + q + 1.5f);
        EXPECT_FLOAT_EQ(b.fromAcross, -(q + 1.5f));
        EXPECT_FLOAT_EQ(b.toAcross, q + 1.5f);
        EXPECT_FLOAT_EQ(b.fromCut, -1.5f);
        EXPECT_FLOAT_EQ(b.fromLean, 1.0f);
        EXPECT_FLOAT_EQ(b.toCut, len + 1.5f);
        EXPECT_FLOAT_EQ(b.toLean, -1.0f);
    }
    EXPECT_EQ(g.complexUnitCount(), 0);
    EXPECT_TRUE(std::all_of(g.gridTable().begin(), g.gridTable().end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(g.cellTable().empty());
    EXPECT_TRUE(g.listTable().empty());

    // Instances carry the quad as the vertex shader reads it back.
    const std::vector<float>& in = g.bandInstances();
    ASSERT_EQ(in.size(), 4 * kBandInstanceFloats);
    const float h = q + 1.5f;
    const float first[kBandInstanceFloats] = {
        100, 100, 500, 100, 0, 0, 0, h, h, h, h, 0, -1.5f - h, -1.5f + h, 401.5f + h, 401.5f - h};
    for (size_t k = 0; k < kBandInstanceFloats; ++k) EXPECT_NEAR(in[k], first[k], 1e-4f) << "float " << k;
    // Each quad is its rectangle less two corner triangles with legs 2h - 1.5.
    const double cut = (2.0 * h - 1.5) * (2.0 * h - 1.5);
    EXPECT_NEAR(g.bandArea(), 2 * ((400 + 2.0 * h) * 2 * h - cut) + 2 * ((300 + 2.0 * h) * 2 * h - cut), 0.5);
}

TEST(Bands, ConvexAndConcaveCornersExtendByTheirOwnReach) {
    // L shape; the corner at (250, 250) is concave, the unit far deeper and
    // wider there than the inner reach.
    const Ring l = {{100, 100}, {500, 100}, {500, 250}, {250, 250}, {250, 500}, {100, 500}};
    SliceGeom g;
    buildAll(g, {l}, 40.0f, 10.0f);
    const float rin = quantiseReach(40.0f), rout = quantiseReach(10.0f);
    ASSERT_EQ(g.primitives().size(), 6u);
    const Primitive& concaveIn = g.primitives()[2];  // (500, 250) -> (250, 250)
    const Primitive& concaveOut = g.primitives()[3]; // (250, 250) -> (250, 500)
    EXPECT_FLOAT_EQ(concaveIn.trimEnd, -1.0f);
    EXPECT_FLOAT_EQ(concaveOut.trimStart, -1.0f);
    EXPECT_FLOAT_EQ(g.quadBoxes()[2].toAlong, 250.0f + rin + 1.5f);
    EXPECT_FLOAT_EQ(g.quadBoxes()[3].fromAlong, -(rin + 1.5f));
    // Convex ends of the same pieces, and of the bottom side.
    EXPECT_FLOAT_EQ(g.quadBoxes()[2].fromAlong, -(rout + 1.5f));
    EXPECT_FLOAT_EQ(g.quadBoxes()[0].toAlong, 400.0f + rout + 1.5f);
    EXPECT_FLOAT_EQ(g.quadBoxes()[0].toAcross, rin + 1.5f);
}

// The reduced layer is chosen from the band area: only quads in the view may
// count, or slices far outside the composition would soften the picture.
TEST(Bands, BandAreaCountsOnlyWhatLiesInTheView) {
    const float w = float(test::kW), h = float(test::kH);
    auto area = [](const std::vector<Ring>& rings) {
        SliceGeom g;
        buildAll(g, rings, 40.0f, 12.0f);
        return g.bandArea();
    };
    const Ring inside = rectCorners(300, 200, 500, 400);
    std::vector<Ring> withFarSlices = {inside};
    for (int k = 0; k < 40; ++k) {
        const float x = k % 2 ? -3000.0f - 250.0f * float(k) : w + 2000.0f + 250.0f * float(k);
        withFarSlices.push_back(rectCorners(x, h + 1500.0f, x + 200.0f, h + 1700.0f));
    }
    const double alone = area({inside});
    EXPECT_GT(alone, 0.0);
    EXPECT_NEAR(area(withFarSlices), alone, 1e-6 * alone) << "slices outside the view add nothing";
    // A rectangle centred on the right edge of the view: its quads are
    // symmetric about that edge, so half of their area is in view.
    EXPECT_NEAR(area({rectCorners(w - 100, 200, w + 100, 400)}), 0.5 * alone, 1.0);
    // Across the corner of the view: a quarter.
    EXPECT_NEAR(area({rectCorners(w - 100, h - 100, w + 100, h + 100)}), 0.25 * alone, 1.0);
}

TEST(Bands, CrowdedContourMakesAComplexUnitWithAGrid) {
    SliceGeom g;
    buildAll(g, {test::rectCorners(20, 20, 120, 90), wiggly(500, 400, 150, 400)}, 16.0f, 16.0f);
    ASSERT_EQ(g.units().size(), 2u);
    EXPECT_EQ(g.complexUnitCount(), 1);
    for (size_t j = 0; j < g.primitives().size(); ++j) {
        const bool crowded = g.primitives()[j].unit == 1;
        EXPECT_EQ(edgeTexel(g, 16 * j + 2, 3), crowded ? 0.0f : 2.0f) << "primitive " << j;
        EXPECT_EQ(g.neighbours()[j].empty(), crowded);
    }
    EXPECT_EQ(g.gridTable()[2], 0.0f) << "the rectangle has no grid";
    const float* t = g.gridTable().data() + 8;
    EXPECT_GT(t[2], 0.0f);
    const float s = 1.0f / t[2];
    EXPECT_GE(s, 1.0f);
    const float columns = t[3], rows = t[4];
    EXPECT_EQ(t[5], 0.0f) << "first cell of the first complex unit";
    EXPECT_EQ(g.cellTable().size(), size_t(columns * rows) * 2);
    EXPECT_LE(columns * rows, float(fx::kGridCells) * 1.05f);
    // Every cell's range lies in the list; lists hold primitives of the unit.
    for (size_t c = 0; c < g.cellTable().size(); c += 2) {
        ASSERT_LE(size_t(g.cellTable()[c] + g.cellTable()[c + 1]), g.listTable().size());
    }
    for (float j : g.listTable()) ASSERT_EQ(g.primitives()[size_t(j)].unit, 1);
}

// Distance from q to a primitive's piece (segment or arc half).
float pieceDistance(const Primitive& p, Vec2 q) {
    if (p.isArc) {
        const float vx = q.x - p.centre.x, vy = q.y - p.centre.y;
        const float sx = p.a.x - p.centre.x, sy = p.a.y - p.centre.y, ex = p.b.x - p.centre.x,
                    ey = p.b.y - p.centre.y;
        if (p.turn * (sx * vy - sy * vx) >= 0 && p.turn * (vx * ey - vy * ex) >= 0)
            return std::fabs(std::hypot(vx, vy) - p.radius);
        return std::min(std::hypot(q.x - p.a.x, q.y - p.a.y), std::hypot(q.x - p.b.x, q.y - p.b.y));
    }
    const float abx = p.b.x - p.a.x, aby = p.b.y - p.a.y;
    const float t = std::clamp(
        ((q.x - p.a.x) * abx + (q.y - p.a.y) * aby) / std::max(abx * abx + aby * aby, 1e-8f), 0.0f, 1.0f);
    return std::hypot(q.x - p.a.x - abx * t, q.y - p.a.y - aby * t);
}

// Points along a piece, arcs along their curve.
std::vector<Vec2> piecePoints(const Primitive& p, int n) {
    std::vector<Vec2> out;
    const float sx = p.a.x - p.centre.x, sy = p.a.y - p.centre.y, ex = p.b.x - p.centre.x,
                ey = p.b.y - p.centre.y;
    const float sweep = std::atan2(sx * ey - sy * ex, sx * ex + sy * ey);
    for (int k = 0; k <= n; ++k) {
        const float t = float(k) / float(n);
        if (!p.isArc) {
            out.push_back({p.a.x + (p.b.x - p.a.x) * t, p.a.y + (p.b.y - p.a.y) * t});
            continue;
        }
        const float c = std::cos(sweep * t), s = std::sin(sweep * t);
        out.push_back({p.centre.x + sx * c - sy * s, p.centre.y + sx * s + sy * c});
    }
    return out;
}

// Texel 7 bounds, per group of eight neighbour slots, the distance of
// that group's and every later neighbour: the edge field stops searching
// once the bound rules out a nearer one, so a bound too large loses pixels.
TEST(Bands, GapBoundsNeverExceedTheDistanceOfLaterNeighbours) {
    GeomRequest rounded = test::request();
    rounded.cornerRadius = 40.0f;
    struct Case {
        const char* what;
        std::vector<Ring> rings;
        GeomRequest request;
    };
    const Case cases[] = {
        {"24-gon", {test::regularPolygon(500, 400, 150, 24)}, test::request()},
        {"rounded rectangle and heptagon",
         {rectCorners(100, 100, 300, 220), test::regularPolygon(650, 400, 120, 7)},
         rounded},
    };
    for (const Case& c : cases) {
        SliceGeom g;
        buildAll(g, c.rings, 120.0f, 20.0f, c.request);
        ASSERT_EQ(g.complexUnitCount(), 0) << c.what;
        int groups = 0, positive = 0;
        for (size_t j = 0; j < g.primitives().size(); ++j) {
            const std::vector<int32_t>& list = g.neighbours()[j];
            const std::vector<float>& gaps = g.neighbourGaps()[j];
            ASSERT_EQ(gaps.size(), list.size()) << c.what;
            for (size_t k = 0; k < list.size(); ++k) {
                // A gap is a lower bound of the distance between the two pieces.
                const Primitive& o = g.primitives()[size_t(list[k])];
                float nearest = 1e30f;
                for (const Vec2& q : piecePoints(o, 200))
                    nearest = std::min(nearest, pieceDistance(g.primitives()[j], q));
                EXPECT_LE(gaps[k], nearest + 1e-3f)
                    << c.what << ", primitive " << j << ", neighbour " << list[k];
            }
            for (size_t group = 0; kGapGroup * group < list.size(); ++group) {
                const float bound = edgeTexel(g, 16 * j + 7, int(group));
                const float smallest =
                    *std::min_element(gaps.begin() + std::ptrdiff_t(kGapGroup * group), gaps.end());
                EXPECT_EQ(bound, smallest) << c.what << ", primitive " << j << ", group " << group;
                ++groups;
                positive += bound > 0.0f;
            }
        }
        EXPECT_GT(groups, 2 * int(g.primitives().size())) << c.what << ": lists of several groups";
        EXPECT_GT(positive, int(g.primitives().size())) << c.what << ": bounds that can stop a search";
    }
}

TEST(Bands, EdgeTableRowsFollowThePrimitiveCount) {
    SliceGeom empty;
    empty.buildEdgeTable(10.0f);
    EXPECT_EQ(empty.edgeTableRows(), 1u);

    SliceGeom g;
    buildAll(g, {test::regularPolygon(500, 400, 200, 17)}, 8.0f, 8.0f);
    ASSERT_EQ(g.primitives().size(), 17u);
    EXPECT_EQ(g.edgeTableRows(), 2u);
}

// gridUnit on one rectangle unit with quads flat on their chords: the world
// box is then exactly the rectangle.
struct FlatGrid {
    SliceGeom g;
    std::vector<SliceGeom::QuadBox> boxes;
    bool built = false;

    FlatGrid(float w, float h, int32_t workers = 0) {
        const SliceSet set = test::setOf({rectCorners(100, 100, 100 + w, 100 + h)});
        g.buildOutlines(test::request(), &set);
        for (const Primitive& p : g.primitives()) boxes.push_back({0.0f, p.length, 0.0f, 0.0f});
        g.setGridWorkers(workers);
        built = g.gridUnit(0, g.primitives().size(), boxes);
    }
    float texel(int k) const { return g.gridTable()[size_t(k)]; }
};

TEST(CellGrid, CellSizeFollowsTheQuadExtent) {
    struct Case {
        float w, h;
        float cellSize;
        float columns, rows;
    };
    const Case cases[] = {
        {30, 20, 1, 32, 22},      // small: 1 px cells, the 1 px margins included
        {1022, 766, 4, 256, 192}, // E.x * E.y = 49152 * 16
    };
    for (const Case& c : cases) {
        FlatGrid grid(c.w, c.h);
        ASSERT_TRUE(grid.built) << c.w;
        EXPECT_FLOAT_EQ(grid.texel(0), 99.0f);
        EXPECT_FLOAT_EQ(grid.texel(1), 99.0f);
        EXPECT_FLOAT_EQ(grid.texel(2), 1.0f / c.cellSize);
        EXPECT_EQ(grid.texel(3), c.columns);
        EXPECT_EQ(grid.texel(4), c.rows);
        EXPECT_EQ(grid.texel(5), 0.0f);
        EXPECT_EQ(grid.g.cellTable().size(), size_t(c.columns * c.rows) * 2);
        EXPECT_EQ(grid.g.complexUnitCount(), 1);
    }
}

TEST(CellGrid, WorkerCountFollowsGridSizeAndHardware) {
    const int32_t hardware = std::clamp(int32_t(std::thread::hardware_concurrency()), 1, 8);
    FlatGrid large(139, 139); // 141 x 141 = 19881 cells
    ASSERT_TRUE(large.built);
    EXPECT_EQ(large.g.lastGridWorkers(), std::min(141, hardware));
    FlatGrid small(61, 61); // 63 x 63 = 3969 cells
    ASSERT_TRUE(small.built);
    EXPECT_EQ(small.g.lastGridWorkers(), 1);
    FlatGrid forced(61, 61, 8);
    EXPECT_EQ(forced.g.lastGridWorkers(), 8);
    FlatGrid fewRows(2000, 3, 8); // never more workers than rows
    ASSERT_TRUE(fewRows.built);
    EXPECT_EQ(fewRows.g.lastGridWorkers(), int32_t(fewRows.texel(4)));
}

TEST(CellGrid, TablesAreTheSameForAnyWorkerCount) {
    const std::vector<Ring> rings = {wiggly(300, 300, 200, 900), wiggly(700, 400, 120, 500, 0.3f, 3.0f)};
    SliceGeom one;
    one.setGridWorkers(1);
    buildAll(one, rings, 30.0f, 12.0f);
    ASSERT_EQ(one.complexUnitCount(), 2);
    ASSERT_EQ(one.lastGridWorkers(), 1);
    for (int32_t workers : {2, 3, 8}) {
        SliceGeom many;
        many.setGridWorkers(workers);
        buildAll(many, rings, 30.0f, 12.0f);
        EXPECT_EQ(many.lastGridWorkers(), workers);
        EXPECT_EQ(many.gridTable(), one.gridTable()) << workers;
        EXPECT_EQ(many.cellTable(), one.cellTable()) << workers;
        EXPECT_EQ(many.listTable(), one.listTable()) << workers;
        EXPECT_EQ(many.bandInstances(), one.bandInstances()) << workers;
        EXPECT_EQ(many.edgeTableData(), one.edgeTableData()) << workers;
    }
}

#if defined(__linux__)
TEST(CellGrid, NoWorkerThreadOutlivesTheBuild) {
    const size_t before = test::threadCount();
    SliceGeom g;
    g.setGridWorkers(8);
    buildAll(g, {wiggly(500, 400, 200, 800)}, 30.0f, 12.0f);
    ASSERT_EQ(g.lastGridWorkers(), 8);
    EXPECT_EQ(test::threadCount(), before);
}
#endif

TEST(CellGrid, CellBudgetFallsBackToTruncatedListsAndLaterUnitsStillFit) {
    // 23 large crowded units of about 49 600 cells each: the 22nd would pass
    // 1048576 cells. A small crowded unit after them still fits.
    std::vector<Ring> rings;
    for (int i = 0; i < 23; ++i) rings.push_back(wiggly(150.0f + 30.0f * float(i), 400, 130, 300));
    rings.push_back(test::regularPolygon(500, 100, 10, 100));
    SliceGeom g;
    buildAll(g, rings, 16.0f, 16.0f);
    ASSERT_EQ(g.units().size(), 24u);
    EXPECT_EQ(g.complexUnitCount(), 22);
    EXPECT_LE(g.cellTable().size() / 2, kMaxCells);
    for (size_t u = 0; u < 24; ++u) {
        const bool gridded = u < 21 || u == 23;
        EXPECT_EQ(g.gridTable()[8 * u + 2] > 0.0f, gridded) << "unit " << u;
    }
    for (size_t j = 0; j < g.primitives().size(); ++j) {
        const int32_t u = g.primitives()[j].unit;
        if (u == 21 || u == 22) {
            ASSERT_EQ(g.neighbours()[j].size(), kMaxNeighbours) << j;
            EXPECT_TRUE(std::is_sorted(g.neighbours()[j].begin(), g.neighbours()[j].end()) ||
                        g.neighbours()[j].size() == kMaxNeighbours);
        }
    }
    // The small unit's cells start where the 21 large grids end.
    EXPECT_EQ(g.gridTable()[8 * 23 + 5] * 1.0,
              double(g.cellTable().size() / 2) - g.gridTable()[8 * 23 + 3] * g.gridTable()[8 * 23 + 4]);
}

TEST(CellGrid, RefusesUnitsWithoutPrimitivesOrArea) {
    SliceGeom g;
    const SliceSet set = test::setOf({rectCorners(100, 100, 200, 200)});
    g.buildOutlines(test::request(), &set);
    std::vector<SliceGeom::QuadBox> boxes(g.primitives().size());
    EXPECT_FALSE(g.gridUnit(0, 0, boxes));
    EXPECT_FALSE(g.gridUnit(2, 1, boxes));
    EXPECT_FALSE(g.gridUnit(0, 99, boxes));
    // All-zero quads of a single primitive: a point, no area.
    EXPECT_FALSE(g.gridUnit(0, 1, boxes));
    EXPECT_EQ(g.complexUnitCount(), 0);
    EXPECT_TRUE(g.cellTable().empty());
}

// Bad input: nothing crashes, nothing non-finite reaches the tables and the
// cell and list budgets hold.
void expectSaneTables(const SliceGeom& g, const char* what) {
    for (float v : g.bandInstances()) ASSERT_TRUE(std::isfinite(v)) << what;
    for (float v : g.gridTable()) ASSERT_TRUE(std::isfinite(v)) << what;
    for (float v : g.edgeTableData()) ASSERT_TRUE(std::isfinite(v)) << what;
    EXPECT_TRUE(std::isfinite(g.bandArea())) << what;
    EXPECT_LE(g.cellTable().size() / 2, kMaxCells) << what;
    EXPECT_LE(g.listTable().size(), kMaxListEntries) << what;
}

TEST(BandsBadInput, DegenerateShapesAndReaches) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // 1200 pieces within about a pixel: a comb whose teeth alternate between
    // x = 0.5 and 1.2 (an area just above the 1 px^2 an outline needs).
    Ring comb;
    for (int k = 0; k <= 1200; ++k)
        comb.push_back({300.0f + ((k % 2) ? 1.2f : 0.5f), 300.0f + 1.5f * float(k) / 1200.0f});
    comb.push_back({300.0f, 301.5f});
    comb.push_back({300.0f, 300.0f});
    const Ring tiny = {{500, 500}, {500.06f, 500}, {500.06f, 500.06f}, {500, 500.06f}};
    const Ring crowded = wiggly(500, 400, 5, 400, 0.5f, 0.3f);
    struct Case {
        std::vector<Ring> layout;
        float inner, outer;
    };
    // Huge reaches make every cell list every primitive until the list
    // budget refuses the grid; a few such cases suffice.
    const Case cases[] = {
        {{comb}, nan, nan},
        {{comb}, 3.0f, inf},
        {{crowded}, 1e30f, 1e30f},
        {{crowded}, -5.0f, 0.0f},
        {{rectCorners(10, 10, 20, 20), wiggly(500, 400, 150, 600)}, 100000.0f, 40.0f},
        {{tiny}, nan, inf},
        {{tiny}, -5.0f, 1e30f},
    };
    for (const Case& c : cases) {
        SliceGeom g;
        buildAll(g, c.layout, c.inner, c.outer);
        expectSaneTables(g, "bad reach");
    }
    // Unquantised values straight into the stage as well.
    SliceGeom g;
    buildAll(g, {comb}, 16.0f, 16.0f);
    EXPECT_GT(g.primitives().size(), 1000u);
    EXPECT_EQ(g.complexUnitCount(), 1);
    for (const float r : {nan, -1.0f, 0.0f}) {
        g.buildBands(r, r);
        g.buildEdgeTable(8.0f);
        expectSaneTables(g, "raw reach");
    }
}

// The outlines write every unit's box into the unit table copy, and mark it
// for upload; a copy of the outlines carries the same table.
TEST(Bands, UnitTableHoldsTheBoxOfEveryUnit) {
    SliceGeom g;
    buildAll(g, {rectCorners(100, 100, 200, 300), rectCorners(400, 50, 460, 70)}, 8.0f, 8.0f);
    ASSERT_EQ(g.unitBounds().size(), 2u);
    EXPECT_TRUE(g.unitTableDirty()) << "new outlines must be uploaded";
    const std::vector<float>& table = g.unitTableCopy();
    ASSERT_EQ(table.size(), kUnitTableFloats);
    const std::vector<float> tall = {150, 200, 50, 100}, flat = {430, 60, 30, 10};
    const std::vector<float> first(table.begin(), table.begin() + 4),
        second(table.begin() + 4, table.begin() + 8);
    EXPECT_TRUE((first == tall && second == flat) || (first == flat && second == tall))
        << first[0] << "," << first[1] << " / " << second[0] << "," << second[1];
    EXPECT_TRUE(std::all_of(table.begin() + 8, table.end(), [](float v) { return v == 0.0f; }))
        << "texels beyond the last unit stay 0";
    g.clearUnitTableDirty();
    SliceGeom copy;
    copy.copyOutlinesFrom(g);
    EXPECT_EQ(copy.unitTableCopy(), table);
    EXPECT_TRUE(copy.unitTableDirty());
}

} // namespace
} // namespace fx
