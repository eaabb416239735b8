// The band stage on a thread of its own. The thread shares the geometry and
// its end state with the owner through one shared record, so that a thread
// left running at teardown can never reach freed memory.
#include "geometry/band_worker.h"

#include "platform/module_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace fx {

struct BandWorker::State {
    SliceGeom geometry;
    std::atomic<bool> cancel{false};
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    bool done = false;
    Outcome outcome = Outcome::Failed;
    double seconds = 0.0;
};

BandWorker::BandWorker() : state_(std::make_shared<State>()) {}

BandWorker::~BandWorker() {
    stop(kStopWait);
}

SliceGeom& BandWorker::geometry() {
    return state_->geometry;
}

void BandWorker::run(std::shared_ptr<State> s, float innerReach, float outerReach, float periodPx,
                     std::function<void()> beforeBuild) {
    Outcome outcome = Outcome::Failed;
    const auto t0 = std::chrono::steady_clock::now();
    try {
        if (beforeBuild) beforeBuild();
        if (!s->geometry.buildBands(innerReach, outerReach, &s->cancel)) {
            outcome = Outcome::Cancelled;
        } else {
            s->geometry.buildEdgeTable(periodPx);
            outcome = Outcome::Built;
        }
    } catch (...) {
        // Out of memory on a huge layout: the owner keeps what it shows.
    }
    std::lock_guard<std::mutex> lock(s->mutex);
    s->outcome = s->cancel.load() && outcome == Outcome::Built ? Outcome::Cancelled : outcome;
    s->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s->done = true;
    s->ended.notify_all();
}

bool BandWorker::start(float innerReach, float outerReach, float periodPx) {
    if (busy()) return false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->done = false;
        state_->outcome = Outcome::Failed;
    }
    state_->cancel.store(false);
    running_ =
        platform::startModuleThread([state = state_, innerReach, outerReach, periodPx, hook = beforeBuild_] {
            run(state, innerReach, outerReach, periodPx, hook);
        });
    return running_;
}

bool BandWorker::finished() const {
    if (!busy()) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->done;
}

bool BandWorker::waitFinished(std::chrono::milliseconds wait) const {
    if (!busy()) return true;
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->ended.wait_for(lock, wait, [&] { return state_->done; });
}

void BandWorker::cancel() {
    if (busy()) state_->cancel.store(true);
}

BandWorker::Outcome BandWorker::collect() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ended.wait(lock, [&] { return state_->done; });
    running_ = false;
    lastBuildSeconds_ = state_->seconds;
    return state_->outcome;
}

bool BandWorker::stop(std::chrono::milliseconds wait) {
    if (!busy()) return true;
    cancel();
    if (waitFinished(wait)) {
        collect();
        return true;
    }
    // The thread keeps its own reference to the state; a fresh one serves
    // from here on.
    running_ = false;
    state_ = std::make_shared<State>();
    return false;
}

} // namespace fx
