// Timings of the outline stage (selection, joining, corners, primitives,
// inner extents) and of the pattern numbers, on crowded layouts. Prints each
// time as a fraction of a 16 ms frame; asserts nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "geometry/slice_geom.h"
#include "slices/slice_set.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

// Eight floats make four corners, stored as flat x, y pairs that go round the rectangle, with no
// repeat of the first corner at the end.
fx::Slice rectSlice(float x0, float y0, float x1, float y1) {
    fx::Slice s;
    s.name = "Slice";
    s.points = {x0, y0, x1, y0, x1, y1, x0, y1};
    return s;
}

fx::SliceSet rectangles(bool touching) {
    fx::SliceSet set;
    set.compWidth = kW;
    set.compHeight = kH;
    // Cells are 1920 / 32 = 60 by 1080 / 32 = 33.75, both exact in a float, so with no gap the
    // right edge of one slice equals the left edge of the next bit for bit.
    const float w = kW / 32.0f, h = kH / 32.0f;
    // The gap moves only the left and top edges, which leaves slices of 56 by 29.75 with 4 between
    // neighbours.
    const float gap = touching ? 0.0f : 4.0f;
    for (int j = 0; j < 32; ++j)
        for (int k = 0; k < 32; ++k)
            set.slices.push_back(rectSlice(k * w + gap, j * h + gap, (k + 1) * w, (j + 1) * h));
    return set;
}

// Wavy closed contours of 256 points each, 16 of them.
fx::SliceSet contours() {
    fx::SliceSet set;
    set.compWidth = kW;
    set.compHeight = kH;
    for (int i = 0; i < 16; ++i) {
        const float cx = 240.0f + 480.0f * float(i % 4), cy = 135.0f + 270.0f * float(i / 4);
        fx::Slice s;
        s.name = "Contour";
        for (int k = 0; k < 256; ++k) {
            const float a = 6.2831853f * float(k) / 256.0f;
            // Seven lobes of 20 plus 8 on odd points keep r between 80 and 128, inside the half
            // spacing of 135, so contours never meet. With 256 points the odd and even alternation
            // also holds across the closing edge.
            const float r = 100.0f + 20.0f * std::sin(7.0f * a) + 8.0f * float(k % 2);
            s.points.push_back(cx + r * std::cos(a));
            s.points.push_back(cy + r * std::sin(a));
        }
        set.slices.push_back(std::move(s));
    }
    return set;
}

// Takes the sum over all iterations: 0.8 s over 100 iterations is 8 ms a build, reported as 0.5.
void report(benchmark::State& state, double seconds) {
    const double perBuild = seconds / double(state.iterations());
    state.counters["frame_fraction"] = perBuild / 0.016;
}

void runOutlines(benchmark::State& state, const fx::SliceSet& set, int joinMode, float radius) {
    fx::GeomRequest request;
    request.renderWidth = kW;
    request.renderHeight = kH;
    request.joinMode = joinMode;
    request.cornerRadius = radius;
    // One geometry object serves the whole loop, so after the first pass the times are those of
    // rebuilding into a used object.
    fx::SliceGeom geom;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        geom.buildOutlines(request, &set);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(geom.primitives().data());
    }
    state.counters["units"] = double(geom.units().size());
    state.counters["primitives"] = double(geom.primitives().size());
    report(state, seconds);
}

void BM_Outlines1024Rectangles(benchmark::State& state) {
    const fx::SliceSet set = rectangles(false);
    // Join mode 0 and no corner radius. The touching run below changes both the gap and the join
    // mode, so the two times do not isolate the cost of joining.
    runOutlines(state, set, 0, 0.0f);
}
BENCHMARK(BM_Outlines1024Rectangles)->Unit(benchmark::kMillisecond);

void BM_Outlines1024TouchingJoined(benchmark::State& state) {
    const fx::SliceSet set = rectangles(true);
    runOutlines(state, set, 2, 0.0f);
}
BENCHMARK(BM_Outlines1024TouchingJoined)->Unit(benchmark::kMillisecond);

void BM_Outlines16Contours256Radius20(benchmark::State& state) {
    const fx::SliceSet set = contours();
    runOutlines(state, set, 0, 20.0f);
}
BENCHMARK(BM_Outlines16Contours256Radius20)->Unit(benchmark::kMillisecond);

// The heaviest single unit the limits allow: one ring of 8192 primitives,
// all on its hull, which is the worst case of the inner extents.
void BM_OutlinesOneRingAtTheLimit(benchmark::State& state) {
    fx::SliceSet set;
    set.compWidth = kW;
    set.compHeight = kH;
    fx::Slice s;
    // At radius 500 the 8192 chords are only about 0.38 long each.
    for (int k = 0; k < 8192; ++k) {
        const float a = 6.2831853f * float(k) / 8192.0f;
        s.points.push_back(960.0f + 500.0f * std::cos(a));
        s.points.push_back(540.0f + 500.0f * std::sin(a));
    }
    set.slices.push_back(std::move(s));
    runOutlines(state, set, 0, 0.0f);
}
BENCHMARK(BM_OutlinesOneRingAtTheLimit)->Unit(benchmark::kMillisecond);

void BM_PatternNumbers8192(benchmark::State& state) {
    fx::GeomRequest request;
    request.layout = 1;
    request.gridColumns = 64;
    request.gridRows = 64;
    request.gridGap = 4;
    request.cornerRadius = 3;
    request.renderWidth = kW;
    request.renderHeight = kH;
    fx::SliceGeom geom;
    // Built once before the loop, so the timing below covers buildEdgeTable alone. The grid comes
    // from the request, hence no slice set.
    geom.buildOutlines(request, nullptr);
    double seconds = 0.0;
    float period = 10.0f;
    for (auto _ : state) {
        // Runs from 10 to 40.25 in quarter steps and starts over, so no iteration sees the period
        // of the one before it and a result kept from the last call cannot answer the next.
        period = period > 40.0f ? 10.0f : period + 0.25f;
        const auto t0 = std::chrono::steady_clock::now();
        geom.buildEdgeTable(period);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(geom.counts().data());
    }
    state.counters["primitives"] = double(geom.primitives().size());
    report(state, seconds);
}
BENCHMARK(BM_PatternNumbers8192)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
