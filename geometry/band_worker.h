// A band stage off the render thread: one fx::SliceGeom that the band stage
// and the edge table are built on by a thread of its own, one build at a
// time, which the owner can cancel and must collect. Knows nothing of GL,
// rebuild keys or which build is wanted; the owner decides that. The thread
// is a module thread (platform/module_thread.h): a build left running at
// teardown, or by a host that unloads the plug-in without tearing it down,
// keeps the code it runs loaded until it ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "geometry/slice_geom.h"

namespace fx {

class BandWorker {
public:
    enum class Outcome { Built, Cancelled, Failed };

    BandWorker();
    // Stops a running build as stop(kStopWait) does.
    ~BandWorker();
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    // Longest wait for a build to stop when the worker is torn down.
    static constexpr std::chrono::milliseconds kStopWait{3000};

    // The geometry builds run on. Only while no build runs (!busy()): the
    // owner fills its outlines before start, and takes the result after
    // collect, by swapping it out if it likes.
    SliceGeom& geometry();

    // Starts the band stage and then the edge table on geometry(), on a new
    // thread. False, with nothing started, when a build is already running or
    // no thread can be made (the owner then builds on the calling thread).
    bool start(float innerReach, float outerReach, float periodPx);

    // A build was started and has not been collected.
    bool busy() const { return running_; }
    // The running build has returned: collect() will not wait.
    bool finished() const;
    // Blocks until the running build has returned, at most `wait`; true when
    // it has (or none runs).
    bool waitFinished(std::chrono::milliseconds wait) const;
    // Asks the running build to stop at its next unit or grid row.
    void cancel();
    // Waits for the build to return (however long it takes) and says how it
    // ended. Only while busy().
    Outcome collect();
    // Seconds the last collected build ran on its thread.
    double lastBuildSeconds() const { return lastBuildSeconds_; }

    // Cancels a running build and waits for it at most `wait`. One that does
    // not stop in time is left to end on its own thread, with the geometry
    // it works on, which it owns from then on; geometry() is then a new, empty
    // one. Answers whether the build stopped in time (true when none ran).
    bool stop(std::chrono::milliseconds wait);

    // Runs on the worker thread before every build: lets tests hold a build
    // in progress. Empty by default.
    void setBeforeBuild(std::function<void()> hook) { beforeBuild_ = std::move(hook); }

private:
    struct State;
    static void run(std::shared_ptr<State> state, float innerReach, float outerReach, float periodPx,
                    std::function<void()> beforeBuild);

    std::shared_ptr<State> state_;
    bool running_ = false;
    std::function<void()> beforeBuild_;
    double lastBuildSeconds_ = 0.0;
};

} // namespace fx
