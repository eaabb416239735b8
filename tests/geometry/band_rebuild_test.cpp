// Repeated band stages: a rebuild works in the buffers the previous one grew
// (nothing allocated), a cancelled stage stops and leaves nothing behind that
// the next one could pick up, a geometry given copied outlines builds the
// same tables as the original, and neighbour lists carry their distances.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "band_test_util.h"

namespace {

// Allocations counted while a test asks for it; the whole binary goes through here.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* allocate(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace fx {
namespace {

using test::buildAll;
using test::rectCorners;
using test::wiggly;

void expectSameBandTables(const SliceGeom& a, const SliceGeom& b, const char* what) {
    EXPECT_EQ(a.bandInstances(), b.bandInstances()) << what;
    EXPECT_EQ(a.gridTable(), b.gridTable()) << what;
    EXPECT_EQ(a.cellTable(), b.cellTable()) << what;
    EXPECT_EQ(a.listTable(), b.listTable()) << what;
    EXPECT_EQ(a.neighbours(), b.neighbours()) << what;
    EXPECT_EQ(a.neighbourGaps(), b.neighbourGaps()) << what;
    EXPECT_EQ(a.complexUnitCount(), b.complexUnitCount()) << what;
    EXPECT_EQ(a.bandArea(), b.bandArea()) << what;
}

TEST(BandRebuild, ARebuildAllocatesNothingOnceTheBuffersHaveGrown) {
    struct Case {
        const char* what;
        std::vector<Ring> layout;
        float inner, outer;
    };
    const Case cases[] = {
        {"plain units with neighbour lists",
         {rectCorners(100, 100, 300, 200), test::regularPolygon(600, 400, 150, 40)},
         30,
         12},
        {"a complex unit and a plain one",
         {wiggly(400, 400, 200, 900), rectCorners(800, 100, 950, 200)},
         30,
         12},
    };
    for (const Case& c : cases) {
        SliceGeom g;
        g.setGridWorkers(1); // worker threads allocate their own stacks
        buildAll(g, c.layout, c.inner, c.outer);
        const float rin = quantiseReach(c.inner), rout = quantiseReach(c.outer);
        // A smaller reach first: the buffers must not depend on the last build's sizes alone.
        g.buildBands(rin / 2, rout);
        g.buildBands(rin, rout);
        gAllocations = 0;
        gCounting = true;
        const bool built = g.buildBands(rin, rout);
        gCounting = false;
        EXPECT_TRUE(built) << c.what;
        EXPECT_EQ(gAllocations.load(), 0) << c.what;
    }
}

TEST(BandRebuild, ACancelledStageStopsAndTheNextOneStartsClean) {
    const std::vector<Ring> rings = {wiggly(300, 300, 200, 900), wiggly(700, 400, 120, 500, 0.3f, 3.0f)};
    SliceGeom fresh;
    buildAll(fresh, rings, 30, 12);
    ASSERT_EQ(fresh.complexUnitCount(), 2);

    SliceGeom g;
    buildAll(g, rings, 30, 12);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(g.buildBands(quantiseReach(30), quantiseReach(12), &stop));
    EXPECT_TRUE(g.buildBands(quantiseReach(30), quantiseReach(12)));
    g.buildEdgeTable(20.0f);
    expectSameBandTables(g, fresh, "after a cancelled stage");
    EXPECT_EQ(g.edgeTableData(), fresh.edgeTableData());

    // Cancelled from another thread while the grid workers run.
    g.setGridWorkers(2);
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::atomic<bool> cancel{false};
        std::thread canceller([&] { cancel = true; });
        const bool done = g.buildBands(quantiseReach(30), quantiseReach(12), &cancel);
        canceller.join();
        if (done) expectSameBandTables(g, fresh, "a stage the cancel came too late for");
    }
    EXPECT_TRUE(g.buildBands(quantiseReach(30), quantiseReach(12)));
    expectSameBandTables(g, fresh, "after cancels from another thread");
}

TEST(BandRebuild, CopiedOutlinesBuildTheSameTables) {
    // The last rectangle crosses the view's right edge: the band area counts
    // only what is in the view the outlines were built for.
    const std::vector<Ring> rings = {wiggly(300, 300, 200, 900), rectCorners(700, 100, 900, 300),
                                     rectCorners(test::kW - 50, 400, test::kW + 50, 500)};
    SliceGeom original;
    buildAll(original, rings, 30, 12);
    SliceGeom copy;
    // Stale contents first, for another view: the copy must replace them entirely.
    GeomRequest stale = test::request();
    stale.renderWidth = 2 * test::kW;
    stale.renderHeight = 2 * test::kH;
    buildAll(copy, {rectCorners(10, 10, 50, 50)}, 8, 8, stale);
    copy.copyOutlinesFrom(original);
    EXPECT_EQ(copy.viewWidth(), test::kW);
    EXPECT_EQ(copy.viewHeight(), test::kH);
    EXPECT_TRUE(copy.unitTableDirty());
    EXPECT_EQ(copy.primitives().size(), original.primitives().size());
    ASSERT_TRUE(copy.buildBands(quantiseReach(30), quantiseReach(12)));
    copy.buildEdgeTable(20.0f);
    expectSameBandTables(copy, original, "copied outlines");
    EXPECT_EQ(copy.edgeTableData(), original.edgeTableData());
}

TEST(BandRebuild, NeighbourListsCarryTheirDistances) {
    // A bar 20 px high: each long side sees both short ones at 0 and the
    // other long side at 20.
    SliceGeom g;
    buildAll(g, {rectCorners(100, 100, 500, 120)}, 16, 16);
    ASSERT_EQ(g.primitives().size(), 4u);
    const std::vector<std::vector<int32_t>> lists = {{1, 3, 2}, {0, 2}, {1, 3, 0}, {0, 2}};
    const std::vector<std::vector<float>> distances = {{0, 0, 20}, {0, 0}, {0, 0, 20}, {0, 0}};
    EXPECT_EQ(g.neighbours(), lists);
    EXPECT_EQ(g.neighbourGaps(), distances);
}

} // namespace
} // namespace fx
