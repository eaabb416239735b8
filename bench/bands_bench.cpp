// Timings of the band stage (quads, neighbour lists, cell grids, instances)
// on plain and crowded layouts: the product with one grid worker and with
// two, and the earlier algorithm (bench/reference_bands.cpp) with one, all in
// the same run. Prints ms per build, the ratios, whether the product's tables
// equal the reference's byte for byte, and the longest cell list. Asserts
// nothing. A plain program: builds take up to seconds, the variants are
// interleaved round by round, each measured in a process of its own.
//
//   bands_bench [--rounds N] [--case TEXT]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "bench/reference_bands.h"
#include "geometry/slice_geom.h"
#include "slices/slice_set.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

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
            s.points = {k * w + 4,   j * h + 4,   (k + 1) * w, j * h + 4,
                        (k + 1) * w, (j + 1) * h, k * w + 4,   (j + 1) * h};
            set.slices.push_back(std::move(s));
        }
    return set;
}

// The bench unit: one contour of 8192 points, crowded by a 1.5 px jitter.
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
            set.slices.push_back(
                contour(120.0f + 240.0f * float(k), 67.5f + 135.0f * float(j), 55, 128, 1.5f));
    return set;
}

struct Case {
    const char* name;
    fx::SliceSet (*layout)();
    float inner, outer; // reaches before quantisation
};

// A typical style (both reaches well above the line width), a slice-filling
// style, and very wide reaches.
const Case kCases[] = {
    {"1024 rectangle units", rectangles, 40.0f, 12.0f},
    {"8192-primitive unit", oneCrowdedUnit, 40.0f, 12.0f},
    {"8192-primitive unit, filling", oneCrowdedUnit, 100000.0f, 12.0f},
    {"8192-primitive unit, 400/100", oneCrowdedUnit, 400.0f, 100.0f},
    {"64 complex units", manyCrowdedUnits, 40.0f, 12.0f},
};

enum Variant { kProduct1, kProduct2, kReference1 };

fx::SliceGeom& outlinesOf(const Case& c) {
    static std::map<const Case*, fx::SliceGeom> built;
    auto it = built.find(&c);
    if (it == built.end()) {
        const fx::SliceSet set = c.layout();
        fx::GeomRequest request;
        request.renderWidth = kW;
        request.renderHeight = kH;
        it = built.emplace(&c, fx::SliceGeom()).first;
        it->second.buildOutlines(request, &set);
    }
    return it->second;
}

double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Builds of one variant, repeated for at least 20 ms: wall and process CPU
// seconds (all threads) per build.
std::pair<double, double> timeBuilds(const Case& c, Variant variant, fx::reference::BandTables& reference) {
    fx::SliceGeom& geom = outlinesOf(c);
    const float rin = fx::quantiseReach(c.inner), rout = fx::quantiseReach(c.outer);
    geom.setGridWorkers(variant == kProduct2 ? 2 : 1);
    const double w0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    int builds = 0;
    do {
        if (variant == kReference1)
            fx::reference::buildBands(geom, rin, rout, 1, reference);
        else
            geom.buildBands(rin, rout);
        ++builds;
    } while (seconds(CLOCK_MONOTONIC) - w0 < 0.02);
    return {(seconds(CLOCK_MONOTONIC) - w0) / builds, (seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) / builds};
}

// One measurement in a process of its own, as a rebuild runs in the plug-in:
// the variants' memory use cannot warm or cool each other's heap (the earlier
// algorithm's timing depends on it by a factor of two). One build first, so
// that what is timed is a rebuild, then the timed builds.
bool timeIsolated(const Case& c, Variant variant, std::pair<double, double>& result) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(fds[0]);
        fx::reference::BandTables reference;
        timeBuilds(c, variant, reference);
        const std::pair<double, double> r = timeBuilds(c, variant, reference);
        const bool written = write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    const bool read = ::read(fds[0], &result, sizeof result) == ssize_t(sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Builds both once more and compares every table the band stage writes.
bool sameTables(const Case& c, size_t& longestList, size_t& cells, size_t& entries) {
    fx::SliceGeom& geom = outlinesOf(c);
    geom.setGridWorkers(0);
    const float rin = fx::quantiseReach(c.inner), rout = fx::quantiseReach(c.outer);
    geom.buildBands(rin, rout);
    fx::reference::BandTables ref;
    fx::reference::buildBands(geom, rin, rout, 0, ref);
    longestList = 0;
    for (size_t k = 1; k < geom.cellTable().size(); k += 2)
        longestList = std::max(longestList, size_t(geom.cellTable()[k]));
    cells = geom.cellTable().size() / 2;
    entries = geom.listTable().size();
    std::vector<float> boxes, refBoxes;
    for (const auto& q : geom.quadBoxes())
        boxes.insert(boxes.end(), {q.fromAlong, q.toAlong, q.fromAcross, q.toAcross, q.fromCut, q.fromLean,
                                   q.toCut, q.toLean});
    for (const auto& q : ref.quadBoxes)
        refBoxes.insert(refBoxes.end(), {q.fromAlong, q.toAlong, q.fromAcross, q.toAcross, q.fromCut,
                                         q.fromLean, q.toCut, q.toLean});
    return sameBytes(boxes, refBoxes) && geom.neighbours() == ref.neighbours &&
           geom.neighbourGaps() == ref.neighbourGaps && sameBytes(geom.bandInstances(), ref.bandInstances) &&
           geom.bandArea() == ref.bandArea && geom.complexUnitCount() == ref.complexUnits &&
           sameBytes(geom.gridTable(), ref.gridTable) && sameBytes(geom.cellTable(), ref.cellTable) &&
           sameBytes(geom.listTable(), ref.listTable);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: bands_bench [--rounds N] [--case TEXT]\n");
            return 2;
        }
    }
    // Variants interleaved round by round, so that a loaded machine slows
    // all of them alike; medians over the rounds.
    std::map<std::pair<const Case*, int>, std::vector<double>> wall, cpu;
    for (int r = 0; r < rounds; ++r)
        for (const Case& c : kCases) {
            if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
            for (Variant v : {kReference1, kProduct1, kProduct2}) {
                std::pair<double, double> m;
                if (!timeIsolated(c, v, m)) {
                    std::fprintf(stderr, "bands_bench: a measuring process failed\n");
                    return 1;
                }
                wall[{&c, v}].push_back(m.first);
                cpu[{&c, v}].push_back(m.second);
            }
        }
    std::printf(
        "buildBands, median ms per rebuild over %d interleaved rounds, each measured in a process of its\n"
        "own (wall; process CPU in brackets), hardware threads %u; ratios within this run:\n",
        rounds, std::thread::hardware_concurrency());
    std::printf("  %-30s %17s %17s %17s %9s %8s  %-9s %7s %9s %7s\n", "layout", "reference", "1 worker",
                "2 workers", "1w / ref", "1w / 2w", "tables", "cells", "entries", "longest");
    for (const Case& c : kCases) {
        if (!wall.count({&c, kReference1})) continue;
        const double ref = median(wall[{&c, kReference1}]), one = median(wall[{&c, kProduct1}]),
                     two = median(wall[{&c, kProduct2}]);
        size_t longest = 0, cells = 0, entries = 0;
        const bool same = sameTables(c, longest, cells, entries);
        std::printf("  %-30s %8.2f (%6.2f) %8.2f (%6.2f) %8.2f (%6.2f) %9.3f %7.2fx  %-9s %7zu %9zu %7zu\n",
                    c.name, ref * 1e3, median(cpu[{&c, kReference1}]) * 1e3, one * 1e3,
                    median(cpu[{&c, kProduct1}]) * 1e3, two * 1e3, median(cpu[{&c, kProduct2}]) * 1e3,
                    one / ref, one / two, same ? "identical" : "DIFFER", cells, entries, longest);
    }
    return 0;
}
