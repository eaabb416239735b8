// The soak: a long show's worth of instance cycles through the real plugMain
// in the headless host (instantiate, frames with style, slice-mode and layout
// changes, a reload, deinstantiate; deinitialise and initialise every 100
// cycles), on small frames. Prints live GL objects and resident memory every
// 100 cycles and the growth per 100 cycles after a warm-up; asserts nothing.
// Built for Linux (bench/) and for Windows (run under Wine).
//
//   soak [--cycles 1000] [--size 64x36] [--frames 3] [--warmup 100] [--sample-every 100]
//        [--restart-every 100] [--layout FILE]...
#include "host/gl_context.h"
#include "host/soak.h"
#include "render/gl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Parses name/value options into a SoakOptions and settles the layout list, falling back to a
// built-in pair. A GL context is created and its functions loaded before a PluginHost is started
// on the entry point declared here. runSoak then drives that host and hands samples to a callback
// that prints them as table rows; the returned result feeds the closing summary. Set-up failures
// and a failed run return 1, while growth in objects or memory is just printed and leaves the exit
// code at 0.
extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

namespace fs = std::filesystem;

// A second layout to switch to: rectangles in a row and one free contour.
std::string rowLayout() {
    std::ostringstream x;
    x << "<XmlState name=\"soak\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize "
         "width=\"1920\" "
         "height=\"1080\"/><screens><Screen name=\"S\"><layers>\n";
    for (int i = 0; i < 6; ++i) {
        // Rectangles are 280 wide with a gap of 30: i = 0 spans 40 to 320, and i = 5 spans 1590 to
        // 1870, still inside the 1920 canvas. A seventh would start at 1900 and run past the edge.
        const int x0 = 40 + i * 310, x1 = x0 + 280;
        x << "<Slice uniqueId=\"" << i << "\"><InputRect><v x=\"" << x0 << "\" y=\"100\"/><v x=\"" << x1
          << "\" y=\"100\"/><v x=\"" << x1 << "\" y=\"500\"/><v x=\"" << x0
          << "\" y=\"500\"/></InputRect></Slice>\n";
    }
    // Id 9 stays clear of slice ids 0 to 5, and the contour starts at y 600, below the rectangles
    // that end at 500.
    x << "<Polygon uniqueId=\"9\"><InputContour><points><v x=\"300\" y=\"600\"/><v x=\"900\" y=\"650\"/>"
         "<v x=\"700\" y=\"1000\"/><v x=\"350\" y=\"900\"/></points></InputContour></Polygon>\n";
    x << "</layers></Screen></screens></ScreenSetup></XmlState>\n";
    return x.str();
}

double mib(int64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    fx::host::SoakOptions options;
    options.cycles = 1000;
    int warmup = 100;
    std::vector<std::string> layouts;
    // Options are read in pairs, so a last argument without a value is ignored, and an unknown
    // name is skipped together with its value. atoi gives 0 for text that is not a number, which
    // the clamps then raise to 1 where zero makes no sense.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--cycles")
            options.cycles = std::max(1, std::atoi(v.c_str()));
        else if (a == "--size")
            std::sscanf(v.c_str(), "%dx%d", &options.width, &options.height);
        else if (a == "--frames")
            options.framesPerCycle = std::max(1, std::atoi(v.c_str()));
        else if (a == "--warmup")
            warmup = std::max(0, std::atoi(v.c_str()));
        else if (a == "--sample-every")
            options.sampleEvery = std::max(1, std::atoi(v.c_str()));
        else if (a == "--restart-every")
            options.restartEvery = std::max(0, std::atoi(v.c_str()));
        else if (a == "--layout")
            layouts.push_back(v);
    }
    const fs::path dir = fs::temp_directory_path() / "trellan-soak";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A single --layout replaces both built-in layouts rather than adding to them.
    if (layouts.empty()) {
        layouts.push_back(TRELLAN_STAGE_XML);
        const fs::path row = dir / "row.xml";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed on.
        std::ofstream(row, std::ios::binary | std::ios::trunc) << rowLayout();
        layouts.push_back(row.u8string());
    }
    options.layouts = layouts;

    std::string error;
    auto context = fx::host::GlContext::create({}, &error);
    // loadGl runs only once a context exists, because of the short circuit.
    if (!context || !fx::loadGl()) {
        std::fprintf(stderr, "soak: no usable GL context: %s\n", error.c_str());
        return 1;
    }
    // Declared after the context, so it is destroyed before it on every return.
    fx::host::PluginHost host(&plugMain);
    if (!host.start(&error)) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 1;
    }
    std::printf("soak: %d cycles of %d frames at %dx%d, %zu layouts, deinitialise every %d cycles\n",
                options.cycles, options.framesPerCycle, options.width, options.height, layouts.size(),
                options.restartEvery);
    std::printf("%8s %14s %14s\n", "cycles", "live GL objs", "resident MiB");
    const fx::host::SoakResult result =
        fx::host::runSoak(host, options, &fx::liveGlObjects, [](const fx::host::SoakSample& s) {
            std::printf("%8d %14d %14.1f\n", s.cycle, s.liveObjects, mib(s.residentBytes));
            // Flushed per row so that progress shows during a long run even when the output goes
            // to a pipe or file.
            std::fflush(stdout);
        });
    // Stopping the host and removing the directory come before the result check, so a failed run
    // is cleaned up too.
    host.stop();
    fs::remove_all(dir, ec);
    if (!result.ok()) {
        std::fprintf(stderr, "soak: %s\n", result.error.c_str());
        return 1;
    }
    // front and back need at least one sample, so they are read after the error exit above.
    const fx::host::SoakSample& first = result.samples.front();
    const fx::host::SoakSample& last = result.samples.back();
    std::printf("live GL objects: %d at the start, %d at the end; cycles that left objects behind: %d\n",
                first.liveObjects, last.liveObjects, result.cyclesLeavingObjects);
    std::printf("resident: %.1f MiB at the start, %.1f MiB at the end; growth after cycle %d: %.1f KiB per "
                "100 cycles\n",
                mib(first.residentBytes), mib(last.residentBytes), warmup,
                result.residentGrowthPer100(warmup) / 1024.0);
    // The last sample's cycle number serves as the cycle count: 50 s ending at cycle 1000 prints
    // 50.0 ms per cycle.
    std::printf("time: %.1f s, %.1f ms per cycle\n", result.seconds, 1000.0 * result.seconds / last.cycle);
    return 0;
}
