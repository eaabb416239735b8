// The process-wide slice source: finds the host's Advanced Output file, watches
// it from one worker thread and publishes immutable SliceSets by shared pointer.
// Per-frame calls only take a lock briefly; no caller ever waits for the disk.
#pragma once

#include "slices/slice_set.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace fx {

// A file the search settled on and its stamp (0: missing or nothing chosen).
struct PresetChoice {
    std::string path;
    int64_t stamp = 0;
};

// Chooses the file to read: the requested path, or the automatic search under
// a Documents root. Keeps the index-file resolution cache between calls, so one
// locator belongs to one thread at a time.
class PresetLocator {
public:
    PresetChoice choose(const std::string& requestedPath, const std::string& documentsRoot);

private:
    std::string indexPath_;
    int64_t indexStamp_ = -1;
    std::string resolvedPath_;
};

// The publication rule: two sets are equal when everything drawn from them is.
// isRect, screenCount and presetFile are derived or informative and take no part.
bool sameSlices(const SliceSet& a, const SliceSet& b);

class SliceSource {
public:
    // The one service of the process: created on first use, never destroyed, so
    // a worker left running after a timed-out stop never outlives it.
    static SliceSource& instance();
    // The service when instance() has made it, else null; never makes it.
    static SliceSource* existing();

    // Separate services exist only for tests and tools; the plug-in uses instance().
    SliceSource();
    ~SliceSource();
    SliceSource(const SliceSource&) = delete;
    SliceSource& operator=(const SliceSource&) = delete;

    // Starts the worker once; every frame calls it and after the first it does nothing.
    void start();
    // Ends the worker, waiting at most 3 seconds before leaving it detached.
    void stop();
    // The trimmed "Preset File" text; a changed path wakes the worker at once.
    void setPresetPath(const std::string& path);
    // "Reload Slices": the next pass re-reads the file even if it looks unchanged.
    void requestReload();
    // The published set; never null.
    std::shared_ptr<const SliceSet> current() const;

    // Searches under root instead of the user's Documents folder ("" restores it).
    // Lets tests and the trellan tool point the service at a folder of their own.
    void setDocumentsRoot(const std::string& root);
    // Passes begun so far. Take it before a change, then waitForScan(it, ...) waits
    // for a pass that began after the change to end; false on timeout.
    uint64_t scansBegun() const;
    bool waitForScan(uint64_t begunBefore, std::chrono::milliseconds timeout) const;
    // True while a worker thread is in its loop.
    bool isRunning() const;
    // Runs on the worker at the start of every pass (null: nothing). Lets tests
    // stand in for a disk that hangs.
    void setPassHook(std::function<void()> hook);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace fx
