// The soak loop. Parameters are set by name, in the host's real units, the way
// the host's own parameter panel would; frames come back checked only for
// success (pictures are other tests' business).
#include "host/soak.h"

#include "host/process_memory.h"

#include <algorithm>
#include <chrono>

namespace fx::host {
namespace {

// Makes and destroys plug-in instances over and over to expose growth: a cycle instantiates,
// renders frames under changing parameters and deinstantiates, while runSoak() compares live
// objects around it and samples resident memory between cycles. The host must be started
// beforehand, or the first instantiate() fails. One error string serves the run; Setter writes it
// only while it is empty, so an earlier reason survives. The first failure ends the run, and
// residentGrowthPer100() turns the samples into a rate.
struct Setter {
    PluginHost& host;
    PluginInstance& instance;
    std::string* error;

    bool set(const char* name, float value) const {
        const int32_t index = host.description().find(name);
        if (index >= 0 && instance.setParam(static_cast<uint32_t>(index), value)) return true;
        if (error->empty()) *error = std::string("cannot set ") + name;
        return false;
    }
    bool setText(const char* name, const std::string& text) const {
        const int32_t index = host.description().find(name);
        if (index >= 0 && instance.setText(static_cast<uint32_t>(index), text)) return true;
        if (error->empty()) *error = std::string("cannot set ") + name;
        return false;
    }
};

// One instance's life. Style, slice mode and joining move every frame, so the
// outlines, band quads, edge tables and programs are rebuilt as in a show.
bool oneCycle(PluginHost& host, const SoakOptions& options, int cycle, std::string& error) {
    auto instance = host.instantiate(options.width, options.height, {}, &error);
    if (!instance) return false;
    const Setter p{host, *instance, &error};
    // Layouts rotate by cycle: with three of them, cycle 7 loads number 1. With none, the
    // parameter is left alone.
    if (!options.layouts.empty() &&
        !p.setText("Preset File", options.layouts[static_cast<size_t>(cycle) % options.layouts.size()]))
        return false;
    // Every style the plug-in offers: as many as its "Style" option lists.
    const PluginDescription& description = host.description();
    const int32_t styleParam = description.find("Style");
    const size_t styleOptions =
        styleParam < 0 ? 0 : description.params[static_cast<size_t>(styleParam)].elements.size();
    // At least 1, so the modulo below cannot divide by zero when the option lists nothing.
    const int styles = std::max(1, static_cast<int>(styleOptions));
    for (int frame = 0; frame < options.framesPerCycle; ++frame) {
        // Runs on across cycles, so short cycles still reach all combinations' later steps. With
        // 10 frames a cycle, cycle 2 frame 3 is step 23: Slices 2, Join Borders 1, Corner Radius
        // 24, Effect Height 110.
        const int step = cycle * options.framesPerCycle + frame;
        if (!p.set("Style", static_cast<float>(step % styles)) ||
            !p.set("Slices", static_cast<float>(step % 3)) ||
            !p.set("Join Borders", static_cast<float>(step / 3 % 2)) ||
            !p.set("Corner Radius", static_cast<float>(step % 4) * 8.0f) ||
            !p.set("Effect Height", 20.0f + static_cast<float>(step % 5) * 30.0f))
            return false;
        // Pressed half-way: the worker re-reads the file while frames go on.
        if (frame == options.framesPerCycle / 2 &&
            (!p.set("Reload Slices", 1.0f) || !p.set("Reload Slices", 0.0f)))
            return false;
        if (!instance->processFrame().succeeded()) {
            error = "a frame failed in cycle " + std::to_string(cycle);
            return false;
        }
    }
    // Explicit, because the destructor would discard the result.
    if (!instance->deinstantiate()) {
        error = "deinstantiate failed in cycle " + std::to_string(cycle);
        return false;
    }
    return true;
}

} // namespace

// Uses two samples, the first at or after fromCycle and the last: 50 MB at cycle 20 and 53 MB at
// cycle 70 give 6 MB per 100 cycles. With fewer than two distinct cycles it returns 0.
double SoakResult::residentGrowthPer100(int fromCycle) const {
    const SoakSample* first = nullptr;
    for (const SoakSample& s : samples) {
        if (s.cycle >= fromCycle) {
            first = &s;
            break;
        }
    }
    if (!first || samples.back().cycle <= first->cycle) return 0.0;
    const SoakSample& last = samples.back();
    return static_cast<double>(last.residentBytes - first->residentBytes) * 100.0 /
           static_cast<double>(last.cycle - first->cycle);
}

// progress may be empty, but liveObjects is called unconditionally and must be set.
SoakResult runSoak(PluginHost& host, const SoakOptions& options, const std::function<int32_t()>& liveObjects,
                   const std::function<void(const SoakSample&)>& progress) {
    SoakResult result;
    const auto t0 = std::chrono::steady_clock::now();
    auto sample = [&](int cycle) {
        result.samples.push_back({cycle, liveObjects(), residentBytes()});
        if (progress) progress(result.samples.back());
    };
    sample(0);
    int done = 0;
    while (done < options.cycles) {
        const int32_t before = liveObjects();
        if (!oneCycle(host, options, done, result.error)) break;
        // oneCycle() has destroyed its instance by now, so the counts should match; a difference
        // in either direction is tallied and the run goes on.
        if (liveObjects() != before) ++result.cyclesLeavingObjects;
        ++done;
        // Skips the restart and the periodic sample after the last cycle, which the final sample
        // below records.
        if (done == options.cycles) break;
        // start() runs only if stop() succeeded. stop() gives no reason, hence the text filled in
        // below.
        if (options.restartEvery > 0 && done % options.restartEvery == 0 &&
            (!host.stop() || !host.start(&result.error))) {
            if (result.error.empty())
                result.error = "deinitialise failed after cycle " + std::to_string(done);
            break;
        }
        if (options.sampleEvery > 0 && done % options.sampleEvery == 0) sample(done);
    }
    sample(done);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return result;
}

} // namespace fx::host
