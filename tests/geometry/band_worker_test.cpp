// The band stage on its own thread: a build there gives the tables an inline
// build gives, one build at a time, and how a build ended (built, cancelled,
// failed) reaches the owner; a stop that times out leaves the thread with the
// geometry it works on and hands the owner a fresh one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "band_test_util.h"
#include "geometry/band_worker.h"
#include "thread_test_util.h"

namespace fx {
namespace {

using namespace std::chrono_literals;
using test::Gate;

const std::vector<Ring>& crowded() {
    static const std::vector<Ring> rings = {test::wiggly(300, 300, 200, 900),
                                            test::rectCorners(700, 100, 900, 300)};
    return rings;
}

void fillOutlines(SliceGeom& g) {
    const SliceSet set = test::setOf(crowded());
    g.buildOutlines(test::request(), &set);
}

TEST(BandWorker, ABuildOnTheWorkerGivesTheInlineTables) {
    SliceGeom inline_;
    test::buildAll(inline_, crowded(), 30, 12);
    BandWorker worker;
    fillOutlines(worker.geometry());
    ASSERT_TRUE(worker.start(quantiseReach(30), quantiseReach(12), 20.0f));
    EXPECT_TRUE(worker.busy());
    EXPECT_FALSE(worker.start(1, 1, 1)) << "one build at a time";
    ASSERT_TRUE(worker.waitFinished(20s));
    EXPECT_TRUE(worker.finished());
    EXPECT_EQ(worker.collect(), BandWorker::Outcome::Built);
    EXPECT_FALSE(worker.busy());
    const SliceGeom& g = worker.geometry();
    EXPECT_EQ(g.bandInstances(), inline_.bandInstances());
    EXPECT_EQ(g.cellTable(), inline_.cellTable());
    EXPECT_EQ(g.listTable(), inline_.listTable());
    EXPECT_EQ(g.edgeTableData(), inline_.edgeTableData());
}

TEST(BandWorker, CancelledAndFailedBuildsSayHowTheyEnded) {
    struct Case {
        const char* what;
        bool cancel, throws;
        BandWorker::Outcome outcome;
    };
    const Case cases[] = {
        {"cancelled while held at its start", true, false, BandWorker::Outcome::Cancelled},
        {"a stage that throws", false, true, BandWorker::Outcome::Failed},
    };
    for (const Case& c : cases) {
        BandWorker worker;
        fillOutlines(worker.geometry());
        Gate gate;
        worker.setBeforeBuild([&] {
            gate.hold();
            if (c.throws) throw std::runtime_error("out of memory, say");
        });
        ASSERT_TRUE(worker.start(quantiseReach(30), quantiseReach(12), 20.0f));
        ASSERT_TRUE(gate.waitArrived());
        EXPECT_FALSE(worker.finished()) << c.what;
        if (c.cancel) worker.cancel();
        gate.open();
        EXPECT_EQ(worker.collect(), c.outcome) << c.what;
        // The outlines survive for the next build.
        worker.setBeforeBuild(nullptr);
        ASSERT_TRUE(worker.start(quantiseReach(30), quantiseReach(12), 20.0f));
        EXPECT_EQ(worker.collect(), BandWorker::Outcome::Built) << c.what;
    }
}

TEST(BandWorker, AStopThatTimesOutLeavesTheThreadItsOwnGeometry) {
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        BandWorker worker;
        fillOutlines(worker.geometry());
        worker.setBeforeBuild([gate, ended] {
            gate->hold();
            ended->store(true);
        });
        ASSERT_TRUE(worker.start(quantiseReach(30), quantiseReach(12), 20.0f));
        ASSERT_TRUE(gate->waitArrived());
        EXPECT_FALSE(worker.stop(20ms)) << "held: it cannot stop in time";
        EXPECT_FALSE(worker.busy());
        EXPECT_TRUE(worker.geometry().primitives().empty()) << "a fresh geometry serves from here on";
        // A new build on the fresh geometry works beside the detached one.
        worker.setBeforeBuild(nullptr);
        fillOutlines(worker.geometry());
        ASSERT_TRUE(worker.start(quantiseReach(16), quantiseReach(16), 20.0f));
        EXPECT_EQ(worker.collect(), BandWorker::Outcome::Built);
    }
    // The worker is gone; the detached build still runs to its end on the
    // geometry it owns (sanitizers see any use after free here).
    gate->open();
    for (int i = 0; i < 2000 && !ended->load(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(ended->load());
    std::this_thread::sleep_for(100ms);
}

} // namespace
} // namespace fx
