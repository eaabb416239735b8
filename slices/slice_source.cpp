// The slice source service and its file choice. File work runs on the worker
// with no lock held; the lock covers only hand-over fields and publication.
// Nothing is logged: a failed pass keeps the last good set and tries again.
#include "slices/slice_source.h"

#include "platform/files.h"
#include "platform/module_thread.h"
#include "slices/preset_reader.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace fx {

namespace {

const char* const kHostFolders[] = {"Resolume Arena", "Resolume Arena 7", "Resolume Avenue"};
const char* const kPreferenceFolders[] = {"Preferences", "preferences"};
const char kIndexFile[] = "AdvancedOutput.xml";
const char kPresetsFolder[] = "Presets";
const char kAdvancedOutputFolder[] = "Advanced Output";
const char kPresetExt[] = ".xml";

constexpr auto kWakeInterval = std::chrono::seconds(1);
constexpr auto kStopWait = std::chrono::seconds(3);

} // namespace

PresetChoice PresetLocator::choose(const std::string& requestedPath, const std::string& documentsRoot) {
    if (!requestedPath.empty()) return PresetChoice{requestedPath, files::fileStamp(requestedPath)};

    std::string hostFolder;
    std::string indexPath;
    int64_t indexStamp = 0;
    for (const char* host : kHostFolders) {
        const std::string folder = files::joinPath(documentsRoot, host);
        for (const char* prefs : kPreferenceFolders) {
            const std::string candidate = files::joinPath(files::joinPath(folder, prefs), kIndexFile);
            const int64_t stamp = files::fileStamp(candidate);
            if (stamp != 0) {
                indexPath = candidate;
                indexStamp = stamp;
                break;
            }
        }
        if (indexStamp != 0) {
            hostFolder = folder;
            break;
        }
    }
    if (indexStamp == 0) return PresetChoice{};

    const std::string presetFolder =
        files::joinPath(files::joinPath(hostFolder, kPresetsFolder), kAdvancedOutputFolder);
    PresetChoice chosen;
    if (indexPath != indexPath_ || indexStamp != indexStamp_) {
        std::string resolved = indexPath;
        std::string text;
        SliceSet index;
        if (files::readFileLimited(indexPath, files::kPresetReadLimit, text) && parseSliceSet(text, index)) {
            // A preferences file carries no screens and names the preset in use; a
            // name with a path in it is not ours to follow.
            if (index.screenCount == 0 && !index.presetFile.empty() &&
                index.presetFile.find_first_of("/\\:") == std::string::npos) {
                const std::string candidate = files::joinPath(presetFolder, index.presetFile + kPresetExt);
                if (files::fileStamp(candidate) != 0) resolved = candidate;
            }
            indexPath_ = indexPath;
            indexStamp_ = indexStamp;
            resolvedPath_ = resolved;
        }
        chosen.path = resolved;
    } else {
        chosen.path = resolvedPath_;
    }
    chosen.stamp = files::fileStamp(chosen.path);

    if (chosen.path == indexPath) {
        // No preset named: the most recently written of the index file and the saved presets.
        for (const std::string& name : files::listFiles(presetFolder, kPresetExt)) {
            std::string path = files::joinPath(presetFolder, name);
            const int64_t stamp = files::fileStamp(path);
            if (stamp > chosen.stamp) {
                chosen.path = std::move(path);
                chosen.stamp = stamp;
            }
        }
    }
    return chosen;
}

bool sameSlices(const SliceSet& a, const SliceSet& b) {
    if (a.slices.size() != b.slices.size() || !(a.compWidth == b.compWidth) ||
        !(a.compHeight == b.compHeight) || a.sourcePath != b.sourcePath)
        return false;
    for (size_t i = 0; i < a.slices.size(); ++i) {
        const Slice& x = a.slices[i];
        const Slice& y = b.slices[i];
        if (x.name != y.name || x.screen != y.screen || x.enabled != y.enabled ||
            x.points.size() != y.points.size())
            return false;
        for (size_t k = 0; k < x.points.size(); ++k) {
            if (!(x.points[k] == y.points[k])) return false;
        }
    }
    return true;
}

struct SliceSource::State {
    mutable std::mutex mutex;
    mutable std::condition_variable wake;
    // The worker runs detached and keeps the module loaded until it ends, so
    // the host may unload the plug-in whether or not stop saw it leave.
    bool running = false;
    bool stopRequested = false;
    bool started = false;
    // Each start begins a new run; a worker detached by a timed-out stop sees the
    // number change and leaves after its pass instead of running beside the new one.
    uint64_t runId = 0;
    std::shared_ptr<const SliceSet> current = std::make_shared<const SliceSet>();
    std::string requestedPath;
    bool reloadRequested = false;
    uint32_t generationCounter = 1;
    std::string lastPath;
    int64_t lastStamp = -1;
    std::string documentsRoot;
    bool documentsOverridden = false;
    uint64_t scansBegun = 0;
    uint64_t scansEnded = 0;
    std::function<void()> passHook;

    // Worker side. Only one pass runs at a time, even across a restart that
    // overlaps a detached worker; render threads never take this lock.
    std::mutex scanMutex;
    PresetLocator locator;

    void scan();
    void scanSafely();
    static void workerMain(std::shared_ptr<State> self, uint64_t run);
};

void SliceSource::State::scan() {
    std::string requested;
    std::string root;
    bool force = false;
    bool rootOverridden = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        requested = requestedPath;
        force = reloadRequested;
        reloadRequested = false;
        root = documentsRoot;
        rootOverridden = documentsOverridden;
    }

    const std::string documents = requested.empty() && !rootOverridden ? files::documentsFolder() : root;
    const PresetChoice choice = locator.choose(requested, documents);

    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!force && choice.path == lastPath && choice.stamp == lastStamp) return;
    }

    auto fresh = std::make_shared<SliceSet>();
    if (!choice.path.empty() && choice.stamp != 0) {
        std::string text;
        if (!files::readFileLimited(choice.path, files::kPresetReadLimit, text) ||
            !parseSliceSet(text, *fresh))
            return; // keep the last good set; lastPath/lastStamp unchanged so the next pass retries
        fresh->sourcePath = choice.path;
    }

    std::lock_guard<std::mutex> lock(mutex);
    lastPath = choice.path;
    lastStamp = choice.stamp;
    if (sameSlices(*fresh, *current)) return;
    fresh->generation = ++generationCounter;
    current = std::move(fresh);
}

void SliceSource::State::scanSafely() {
    std::lock_guard<std::mutex> scanning(scanMutex);
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++scansBegun;
        hook = passHook;
    }
    try {
        if (hook) hook();
        scan();
    } catch (...) {
        // A failed pass (out of memory on a huge file, say) keeps the published set.
    }
    std::lock_guard<std::mutex> lock(mutex);
    ++scansEnded;
    wake.notify_all();
}

void SliceSource::State::workerMain(std::shared_ptr<State> self, uint64_t run) {
    State& s = *self;
    s.scanSafely();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        if (s.stopRequested || s.runId != run) break;
        const auto deadline = std::chrono::steady_clock::now() + kWakeInterval;
        s.wake.wait_until(lock, deadline,
                          [&] { return s.reloadRequested || s.stopRequested || s.runId != run; });
        if (s.stopRequested || s.runId != run) break;
        lock.unlock();
        s.scanSafely();
        lock.lock();
    }
    if (s.runId == run) s.running = false;
    s.wake.notify_all();
}

namespace {
std::atomic<SliceSource*> gService{nullptr};
} // namespace

SliceSource& SliceSource::instance() {
    // Deliberately leaked: a worker detached at unload may still touch it.
    static SliceSource* const service = [] {
        auto* made = new SliceSource();
        gService.store(made);
        return made;
    }();
    return *service;
}

SliceSource* SliceSource::existing() {
    return gService.load();
}

SliceSource::SliceSource() : state_(std::make_shared<State>()) {}

SliceSource::~SliceSource() {
    // The worker owns a reference to the state, so even a detached one stays safe.
    stop();
}

void SliceSource::start() {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.started) return;
    s.stopRequested = false;
    s.started = true;
    const uint64_t run = ++s.runId;
    // No worker: started stays set, so start does not retry until stop.
    s.running = platform::startModuleThread([self = state_, run] { State::workerMain(self, run); });
}

void SliceSource::stop() {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.started) return;
    s.stopRequested = true;
    s.wake.notify_all();
    // A worker still in its pass after this is left to finish it; it sees the
    // stop (or a newer run) and leaves without touching anything of the host's.
    s.wake.wait_for(lock, kStopWait, [&] { return !s.running; });
    s.started = false;
}

void SliceSource::setPresetPath(const std::string& path) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (path == s.requestedPath) return;
    s.requestedPath = path;
    s.reloadRequested = true;
    s.wake.notify_all();
}

void SliceSource::requestReload() {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.reloadRequested = true;
    s.wake.notify_all();
}

std::shared_ptr<const SliceSet> SliceSource::current() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->current;
}

void SliceSource::setDocumentsRoot(const std::string& root) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.documentsRoot = root;
    s.documentsOverridden = !root.empty();
}

uint64_t SliceSource::scansBegun() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->scansBegun;
}

bool SliceSource::waitForScan(uint64_t begunBefore, std::chrono::milliseconds timeout) const {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    // Passes run one at a time, so the pass numbered begunBefore + 1 began after the caller's change.
    return s.wake.wait_for(lock, timeout, [&] { return s.scansEnded > begunBefore; });
}

bool SliceSource::isRunning() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->running;
}

void SliceSource::setPassHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->passHook = std::move(hook);
}

} // namespace fx
