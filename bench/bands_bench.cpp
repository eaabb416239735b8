// Timings of the band stage (quads, neighbour lists, cell grids, instances)
// on plain and crowded layouts, with the grid workers forced to one and left
// to the default; prints each time as a fraction of a 16 ms frame and the
// speed-up of the default over one worker. Asserts nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "geometry/slice_geom.h"
#include "slices/slice_set.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr float kInnerReach = 40.0f; // a typical style: both reaches well above the line width
constexpr float kOuterReach = 12.0f;

fx::Slice contour(float cx, float cy, float r, int points, float jitter) {
    fx::Slice s;
    s.name = "Contour";
    for (int k = 0; k < points; ++k) {
        const float a = 6.2831853f * float(k) / float(points);
        const float rr = r * (1.0f + 0.1f * std::sin(7.0f * a)) + ((k % 2) ? jitter : 0.0f);
        s.points.push_back(cx + rr * std::cos(a));
        s.points.push_back(cy + rr * std::sin(a));
    }
    return s;
}

fx::SliceSet rectangles() {
    fx::SliceSet set;
    set.compWidth = kW;
    set.compHeight = kH;
    const float w = kW / 32.0f, h = kH / 32.0f;
    for (int j = 0; j < 32; ++j)
        for (int k = 0; k < 32; ++k) {
            fx::Slice s;
            s.points = {k * w + 4, j * h + 4, (k + 1) * w, j * h + 4, (k + 1) * w, (j + 1) * h, k * w + 4, (j + 1) * h};
            set.slices.push_back(std::move(s));
        }
    return set;
}

fx::SliceSet oneCrowdedUnit() {
    fx::SliceSet set;
    set.compWidth = kW;
    set.compHeight = kH;
    set.slices.push_back(contour(960, 540, 450, 8192, 1.5f));
    return set;
}

fx::SliceSet manyCrowdedUnits() {
    fx::SliceSet set;
    set.compWidth = kW;
    set.compHeight = kH;
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            set.slices.push_back(contour(120.0f + 240.0f * float(k), 67.5f + 135.0f * float(j), 55, 128, 1.5f));
    return set;
}

// Per layout and worker setting: seconds per build of the last run.
std::map<std::string, double>& results() {
    static std::map<std::string, double> r;
    return r;
}

void runBands(benchmark::State& state, const char* name, const fx::SliceSet& set) {
    const int32_t workers = int32_t(state.range(0));
    fx::GeomRequest request;
    request.renderWidth = kW;
    request.renderHeight = kH;
    fx::SliceGeom geom;
    geom.buildOutlines(request, &set);
    geom.setGridWorkers(workers);
    const float rin = fx::quantiseReach(kInnerReach), rout = fx::quantiseReach(kOuterReach);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        geom.buildBands(rin, rout);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(geom.bandInstances().data());
    }
    const double perBuild = seconds / double(state.iterations());
    state.counters["frame_fraction"] = perBuild / 0.016;
    state.counters["primitives"] = double(geom.primitives().size());
    state.counters["complex_units"] = double(geom.complexUnitCount());
    state.counters["cells"] = double(geom.cellTable().size() / 2);
    state.counters["list_entries"] = double(geom.listTable().size());
    state.counters["workers"] = double(geom.lastGridWorkers());
    results()[std::string(name) + (workers == 1 ? "|1" : "|default")] = perBuild;
}

void BM_Bands1024Rectangles(benchmark::State& state) {
    static const fx::SliceSet set = rectangles();
    runBands(state, "1024 rectangle units", set);
}
BENCHMARK(BM_Bands1024Rectangles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BandsOneComplexUnit8192(benchmark::State& state) {
    static const fx::SliceSet set = oneCrowdedUnit();
    runBands(state, "one complex unit, 8192 primitives", set);
}
BENCHMARK(BM_BandsOneComplexUnit8192)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bands64ComplexUnits(benchmark::State& state) {
    static const fx::SliceSet set = manyCrowdedUnits();
    runBands(state, "64 complex units", set);
}
BENCHMARK(BM_Bands64ComplexUnits)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nbuildBands, ms per build (16 ms frame), hardware threads %u:\n", std::thread::hardware_concurrency());
    for (const char* name : {"1024 rectangle units", "one complex unit, 8192 primitives", "64 complex units"}) {
        const auto one = results().find(std::string(name) + "|1");
        const auto def = results().find(std::string(name) + "|default");
        if (one == results().end() || def == results().end()) continue;
        std::printf("  %-36s 1 worker %8.2f ms   default %8.2f ms   speed-up %.2fx\n", name, one->second * 1e3,
                    def->second * 1e3, one->second / def->second);
    }
    return 0;
}
