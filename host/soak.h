// Instance cycles through the protocol, to find what a long show leaks. Each
// cycle instantiates, draws a few small frames while the style, the slice mode
// and the layout change, presses "Reload Slices" and deinstantiates; every so
// many cycles the host deinitialises the module and initialises it again.
// Measures only (live GL objects through the caller's counter, resident
// memory); what counts as a leak is the caller's call.
#pragma once

#include "host/plugin_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fx::host {

struct SoakOptions {
    int cycles = 100;
    int width = 64;
    int height = 36;
    int framesPerCycle = 3;
    int restartEvery = 100;           // deinitialise and initialise after so many cycles; 0: never
    int sampleEvery = 100;            // cycles between samples
    std::vector<std::string> layouts; // "Preset File" texts, one per cycle in turn; none: automatic search
};

struct SoakSample {
    int cycle = 0; // cycles completed when taken
    int32_t liveObjects = 0;
    int64_t residentBytes = 0;
};

struct SoakResult {
    std::string error; // the first step that failed; empty when all succeeded
    // Before the first cycle, after every sampleEvery cycles, and after the last.
    std::vector<SoakSample> samples;
    // Cycles after whose deinstantiate the live objects differed from before its instantiate.
    int cyclesLeavingObjects = 0;
    double seconds = 0.0;

    bool ok() const { return error.empty(); }
    // Resident growth in bytes per 100 cycles, from the first sample at or past
    // `fromCycle` (a warm-up: caches that fill once are not leaks) to the last.
    double residentGrowthPer100(int fromCycle) const;
};

// `host` started, the GL context current and fx::loadGl() true. `progress`, when
// given, sees every sample as it is taken.
SoakResult runSoak(PluginHost& host, const SoakOptions& options, const std::function<int32_t()>& liveObjects,
                   const std::function<void(const SoakSample&)>& progress = {});

} // namespace fx::host
