// Frame trace of live band rebuilds: the real effect through the headless
// host on one free contour of 256 points, "Size" swept from 1 to 200 over
// 120 frames (every step of a reach across a power of 1.25 rebuilds the
// bands). Prints per frame the render thread's geometry work (the update with
// its uploads, plus the unit table upload of the band draw) in thread CPU
// time, so that a loaded machine's preemption does not count, and the band
// stages run on the worker, then the maximum. Asserts nothing. The frames are drawn on the software
// renderer, so the default view is small: the geometry work does not depend
// on it, the time to run does.
//
//   rebuild_trace [--size WxH] [--points N] [--frames N] [--style N]
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/trellan.h"
#include "slices/slice_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

double gClock = 1000.0;
double benchClock() {
    return gClock;
}

double threadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// One free contour around the middle of the composition: a slow wave and a
// 1-in-2 jitter, so that its pieces crowd each other once the reaches grow.
std::string contourLayout(int points, int w, int h) {
    std::ostringstream x;
    x << "<XmlState name=\"trace\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize width=\""
      << w << "\" height=\"" << h << "\"/><screens><Screen name=\"S\"><layers>\n"
      << "<Polygon uniqueId=\"1\"><InputContour closed=\"1\"><points>\n";
    const double r = 0.36 * std::min(w, h);
    for (int k = 0; k < points; ++k) {
        const double a = 6.283185307179586 * k / points;
        const double rr = r * (1.0 + 0.12 * std::sin(5.0 * a)) + ((k % 2) ? 3.0 : 0.0);
        x << "<v x=\"" << 0.5 * w + rr * std::cos(a) << "\" y=\"" << 0.5 * h + rr * std::sin(a) << "\"/>\n";
    }
    x << "</points></InputContour></Polygon>\n</layers></Screen></screens></ScreenSetup></XmlState>\n";
    return x.str();
}

} // namespace

int main(int argc, char** argv) {
    int w = 640, h = 360, points = 256, frames = 120, style = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--size")
            std::sscanf(v.c_str(), "%dx%d", &w, &h);
        else if (a == "--points")
            points = std::max(3, std::atoi(v.c_str()));
        else if (a == "--frames")
            frames = std::max(2, std::atoi(v.c_str()));
        else if (a == "--style")
            style = std::atoi(v.c_str());
        else {
            std::fprintf(stderr, "usage: rebuild_trace [--size WxH] [--points N] [--frames N] [--style N]\n");
            return 2;
        }
    }
    std::string error;
    auto context = fx::host::GlContext::create({}, &error);
    if (!context) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    fx::setTimeSource(&benchClock);
    fx::setGeometryWorkClock(&threadCpu);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "trellan-rebuild-trace.xml";
    std::ofstream(file) << contourLayout(points, w, h);
    fx::SliceSource& source = fx::SliceSource::instance();
    const uint64_t begun = source.scansBegun();
    source.setPresetPath(file.string());
    source.start();
    source.waitForScan(begun, std::chrono::seconds(5));

    fx::host::PluginHost host(&plugMain);
    if (!host.start()) return 1;
    std::unique_ptr<fx::host::PluginInstance> inst = host.instantiate(w, h);
    auto index = [&](const char* name) { return static_cast<uint32_t>(host.description().find(name)); };
    if (!inst || !inst->setText(index("Preset File"), file.string())) return 1;
    inst->setParam(index("Style"), static_cast<float>(style));
    const fx::Trellan& effect = *static_cast<fx::Trellan*>(static_cast<ffgl::Instance*>(inst->handle()));
    const fx::SliceGeomGpu& geom = effect.geometryGpu();

    auto frame = [&] {
        gClock += 1.0 / 60.0;
        const auto t0 = std::chrono::steady_clock::now();
        inst->processFrame();
        inst->readPixels(); // waits for the frame to finish
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    auto geometryMs = [&] { return 1e3 * (geom.lastUpdateSeconds() + geom.lastUnitUploadSeconds()); };

    // Set-up: the programs and the first set, built in the frame (nothing older to show).
    inst->setParam(index("Size"), 1.0f);
    const double setupFrame = frame();
    std::printf("rebuild trace: %d-point contour, %dx%d, style %d, Size 1 -> 200 over %d frames\n", points, w,
                h, style, frames);
    std::printf(
        "geometry ms: render-thread CPU time of the geometry update and its uploads plus the unit table\n"
        "upload; worker ms: wall time of the band stage on the worker whose set this frame shows;\n"
        "frame ms: the whole frame, drawn on the software renderer.\n");
    std::printf("set-up frame: geometry %.3f ms (the first set, built in the frame), frame %.1f ms\n\n",
                geometryMs(), setupFrame);
    std::printf("%5s %7s %-14s %12s %11s %8s %9s %10s\n", "frame", "Size", "reach key", "geometry ms",
                "worker ms", "shown", "frame ms", "table MB");

    double maxMs = 0.0;
    int maxFrame = 0;
    std::vector<double> all;
    int64_t shownBefore = geom.counters().setsShown;
    for (int i = 0; i < frames; ++i) {
        const float size = 1.0f + 199.0f * static_cast<float>(i) / static_cast<float>(frames - 1);
        inst->setParam(index("Size"), size);
        const double frameMs = frame();
        const double ms = geometryMs();
        const bool shown = geom.counters().setsShown != shownBefore;
        shownBefore = geom.counters().setsShown;
        all.push_back(ms);
        if (ms > maxMs) maxMs = ms, maxFrame = i;
        char worker[32] = "";
        if (shown && geom.counters().backgroundBuilds > 0)
            std::snprintf(worker, sizeof worker, "%.1f", 1e3 * geom.lastBackgroundBuildSeconds());
        // What a new set sent: instances, cell and list tables, edge rows.
        char tables[32] = "";
        if (shown) {
            const fx::SliceGeom& g = geom.geometry();
            const double bytes = 4.0 * double(g.bandInstances().size() + g.cellTable().size() +
                                              g.listTable().size() + g.edgeTableData().size());
            std::snprintf(tables, sizeof tables, "%.2f", bytes / 1e6);
        }
        char reach[32] = "";
        if (const auto& key = geom.reachKey())
            std::snprintf(reach, sizeof reach, "%.2f|%.2f", double(key->inner), double(key->outer));
        std::printf("%5d %7.2f %-14s %12.3f %11s %8s %9.1f %10s\n", i, static_cast<double>(size), reach, ms,
                    worker, shown ? "new set" : "", frameMs, tables);
    }
    std::sort(all.begin(), all.end());
    const fx::SliceGeomGpu::Counters& c = geom.counters();
    std::printf("\nrender-thread geometry work per frame: max %.3f ms (frame %d), median %.3f ms\n", maxMs,
                maxFrame, all[all.size() / 2]);
    std::printf("band stages %lld (%lld on the worker, %lld dropped), sets shown %lld, outline builds %lld\n",
                static_cast<long long>(c.bandBuilds), static_cast<long long>(c.backgroundBuilds),
                static_cast<long long>(c.droppedBuilds), static_cast<long long>(c.setsShown),
                static_cast<long long>(c.outlineBuilds));
    inst.reset();
    host.stop();
    std::filesystem::remove(file);
    fx::setTimeSource(nullptr);
    fx::setGeometryWorkClock(nullptr);
    return 0;
}
