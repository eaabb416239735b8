// Helpers for tests of threaded builds: a gate that holds a build at its
// start until the test opens it, and the number of threads of this process.
// Test-only; nothing here is used by the plug-in.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#if defined(__linux__)
#include <filesystem>
#endif

namespace fx::test {

class Gate {
public:
    // Called on the held thread: counts the arrival, then waits until open.
    void hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitArrived(int count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= count; });
    }
    int arrived() {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrived_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrived_ = 0;
};

#if defined(__linux__)
inline size_t threadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}
#endif

} // namespace fx::test
