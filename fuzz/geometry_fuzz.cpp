// libFuzzer target for the slice geometry: fuzzed slice sets (non-finite and
// huge coordinates, thousands of slices, self-intersecting and repeated
// points, slivers) and fuzzed requests through selection, outlines, joins,
// band quads, cell grids and tables. Every limit must hold and the tables
// must agree with each other; grids must not depend on the worker count.
// Sizes stay within what the preset reader can hand over (4096 slices of at
// most 256 points), so each input takes bounded time.
#include "fuzz/fuzz_bytes.h"
#include "geometry/outlines.h"
#include "geometry/slice_geom.h"
#include "slices/slice_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using fuzz::Bytes;
using fx::GeomRequest;
using fx::SliceGeom;
using fx::SliceSet;

constexpr size_t kMaxSlices = 4096;
constexpr size_t kMaxSlicePoints = 256;
constexpr size_t kMaxUnits = 1024;

[[noreturn]] void broken(const char* what, size_t at) {
    std::fprintf(stderr, "geometry fuzz: %s (at %zu)\n", what, at);
    std::abort();
}

void expect(bool ok, const char* what, size_t at = 0) {
    if (!ok) broken(what, at);
}

bool whole(float v) {
    return std::isfinite(v) && v >= 0.0f && v == std::floor(v);
}

const float kSpecial[] = {0.0f,
                          -0.0f,
                          1e-30f,
                          0.05f,
                          1e6f,
                          -1e6f,
                          1e30f,
                          -1e30f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};

// The typical value, one from lo .. hi, a special one, or any bits.
float value(Bytes& in, float typical, float lo, float hi) {
    switch (in.below(4)) {
    case 0:
        return typical;
    case 1:
        return in.between(lo, hi);
    case 2:
        return kSpecial[in.below(sizeof kSpecial / sizeof kSpecial[0])];
    default:
        return in.rawFloat();
    }
}

// A small count, or any 32-bit value now and then.
int32_t count(Bytes& in, uint32_t values, int32_t offset = 0) {
    const uint8_t b = in.byte();
    return b < 250 ? int32_t(b % values) + offset : in.integral<int32_t>();
}

const char* const kNames[] = {"Slice", "Left", "CENTER", "right", "Wall Left", "Floor", "", "L\xc3\xa9 ft"};
const char* const kFilters[] = {"", " Left ; CENTER ,", ",;, ", "wall", "LEFT", "\xc3\xa9", "slice;floor"};

std::string filter(Bytes& in) {
    const uint8_t b = in.byte();
    if (b < 250) return kFilters[b % (sizeof kFilters / sizeof kFilters[0])];
    std::string s(in.below(33), ' ');
    in.copy(s.data(), s.size());
    return s;
}

int32_t renderSize(Bytes& in, int32_t typical) {
    switch (in.below(3)) {
    case 0:
        return typical;
    case 1:
        return int32_t(in.below(2049)); // 0 .. 2048
    default:
        return int32_t(in.integral<uint16_t>() % 16387) - 2; // what GL viewports allow, and a little less
    }
}

GeomRequest makeRequest(Bytes& in) {
    GeomRequest r;
    const int32_t layouts[] = {0, 1, 2, -1, 7};
    r.layout = layouts[in.below(5)];
    r.screen = count(in, 5);
    r.sliceFrom = count(in, 14, -1);
    r.sliceTo = count(in, 14, -1);
    r.nameFilter = filter(in);
    r.gridColumns = count(in, 67, 4);
    r.gridRows = count(in, 67, 2);
    r.gridGap = value(in, 0.0f, 0.0f, 300.0f);
    r.joinMode = (in.byte() & 1) ? 2 : 0;
    r.cornerRadius = value(in, 0.0f, 0.0f, 400.0f);
    r.periodPx = value(in, 40.0f, 0.0f, 400.0f);
    r.innerReach = value(in, 60.0f, 0.0f, 2000.0f);
    r.outerReach = value(in, 16.0f, 0.0f, 400.0f);
    r.renderWidth = renderSize(in, 1920);
    r.renderHeight = renderSize(in, 1080);
    return r;
}

// A slice set holds only what the reader keeps: finite coordinates and sizes
// below 1000000 in magnitude. Larger finite values are pulled to that bound;
// NaN and infinities stay, since the outline stage must still drop them.
float asRead(float v) {
    constexpr float kBound = 999999.0f;
    return std::isfinite(v) ? std::clamp(v, -kBound, kBound) : v;
}

void addPoint(fx::Slice& s, float x, float y) {
    if (s.points.size() + 2 > 2 * kMaxSlicePoints) return;
    s.points.push_back(asRead(x));
    s.points.push_back(asRead(y));
}

// One slice, or many from one shape: rectangles, wiggly rings, stars that
// cross themselves, copies in a row, runs of repeated points, raw points.
void addSlices(Bytes& in, SliceSet& set) {
    fx::Slice s;
    s.name = std::string(kNames[in.below(sizeof kNames / sizeof kNames[0])]) + " " +
             std::to_string(set.slices.size() + 1);
    s.screen = count(in, 4, 1);
    s.enabled = in.byte() != 255;
    const uint32_t shape = in.below(6);
    if ((shape == 3 || shape == 4) && set.slices.empty()) return;
    switch (shape) {
    case 0: {
        const float x = value(in, 100.0f, -100.0f, 2000.0f), y = value(in, 100.0f, -100.0f, 1200.0f);
        const float w = value(in, 400.0f, -10.0f, 2000.0f), h = value(in, 300.0f, -10.0f, 1200.0f);
        addPoint(s, x, y);
        addPoint(s, x + w, y);
        addPoint(s, x + w, y + h);
        addPoint(s, x, y + h);
        break;
    }
    case 1:
    case 2: {
        const float cx = value(in, 960.0f, 0.0f, 2000.0f), cy = value(in, 540.0f, 0.0f, 1200.0f);
        const float r = value(in, 300.0f, 0.0f, 800.0f);
        const uint8_t nb = in.byte();
        const int n = nb == 0 ? 200 : 3 + (nb - 1) % int(kMaxSlicePoints - 2);
        const float wave = in.between(0.0f, 0.5f);
        const float jitter = in.between(0.0f, 8.0f);
        // A star visits every step-th corner and crosses itself.
        const int step = shape == 2 ? 2 + int(in.below(6)) : 1;
        for (int k = 0; k < n; ++k) {
            const float a = 6.2831853f * float((k * step) % n) / float(n);
            const float rr = r * (1.0f + wave * std::sin(5.0f * a)) + ((k % 2) ? jitter : 0.0f);
            addPoint(s, cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        break;
    }
    case 3: {
        const fx::Slice base = set.slices.back();
        // A few copies mostly; an eighth of the counts reach past 1024 slices,
        // whose joins cost the union of hundreds of crossing outlines.
        const uint16_t v = in.integral<uint16_t>();
        const size_t copies = (v & 0xE000) == 0xE000 ? 1 + v % 1100 : 1 + v % 16;
        const float dx = value(in, 10.0f, -50.0f, 50.0f), dy = value(in, 0.0f, -50.0f, 50.0f);
        for (size_t c = 1; c <= copies && set.slices.size() < kMaxSlices; ++c) {
            fx::Slice copy = base;
            for (size_t i = 0; i + 1 < copy.points.size(); i += 2) {
                copy.points[i] += dx * float(c);
                copy.points[i + 1] += dy * float(c);
            }
            set.slices.push_back(std::move(copy));
        }
        return;
    }
    case 4: {
        const fx::Slice& base = set.slices.back();
        const int repeats = 2 + int(in.below(3));
        const float wobble = in.between(0.0f, 0.1f);
        for (size_t i = 0; i + 1 < base.points.size(); i += 2)
            for (int k = 0; k < repeats; ++k)
                addPoint(s, base.points[i] + wobble * float(k), base.points[i + 1]);
        break;
    }
    default: {
        // Raw values, an odd count included.
        const uint32_t values = in.below(2 * kMaxSlicePoints + 1);
        for (uint32_t i = 0; i < values; ++i) s.points.push_back(asRead(value(in, 0.0f, -100.0f, 2100.0f)));
        break;
    }
    }
    set.slices.push_back(std::move(s));
}

SliceSet makeSet(Bytes& in) {
    SliceSet set;
    set.compWidth = asRead(value(in, 1920.0f, 0.0f, 4000.0f));
    set.compHeight = asRead(value(in, 1080.0f, 0.0f, 4000.0f));
    set.screenCount = 4;
    set.generation = 1;
    while (!in.empty() && set.slices.size() < kMaxSlices) addSlices(in, set);
    return set;
}

void checkSelection(const SliceSet& set, const GeomRequest& r) {
    const std::vector<size_t> chosen = fx::selectSlices(set, r.screen, r.sliceFrom, r.sliceTo, r.nameFilter);
    for (size_t k = 0; k < chosen.size(); ++k) {
        expect(chosen[k] < set.slices.size(), "chosen slice out of range", k);
        expect(k == 0 || chosen[k] > chosen[k - 1], "chosen slices not in document order", k);
        expect(set.slices[chosen[k]].enabled, "a disabled slice was chosen", k);
        expect(r.screen <= 0 || set.slices[chosen[k]].screen == r.screen,
               "a slice of another screen was chosen", k);
    }
}

// Units, rings and primitives as stage 1 leaves them.
void checkOutlines(const SliceGeom& g) {
    const auto& prims = g.primitives();
    const size_t n = prims.size();
    expect(g.units().size() <= kMaxUnits, "more than 1024 units");
    expect(g.unitBounds().size() == g.units().size(), "a box per unit");
    expect(n <= fx::kMaxPrimitives, "more than 8192 primitives");
    expect(g.primitiveRings().size() == n, "a ring per primitive");
    for (const fx::UnitBounds& b : g.unitBounds())
        expect(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
                   std::isfinite(b.maxY),
               "unit box not finite");
    size_t first = 0;
    while (first < n) {
        // A ring: consecutive primitives sharing ringFirst, linked in a cycle.
        size_t end = first + 1;
        while (end < n && prims[end].ringFirst == prims[first].ringFirst) ++end;
        expect(prims[first].ringFirst == int32_t(first), "ring does not start at its first primitive", first);
        expect(end - first > 2, "a ring of two pieces or fewer", first);
        const int32_t ring = g.primitiveRings()[first];
        expect(ring >= 0 && size_t(ring) < g.sideLengths().size(), "ring number out of range", first);
        for (size_t j = first; j < end; ++j) {
            const fx::Primitive& p = prims[j];
            expect(g.primitiveRings()[j] == ring, "ring number changes within a ring", j);
            expect(p.unit == prims[first].unit, "unit changes within a ring", j);
            expect(p.prev == int32_t(j == first ? end - 1 : j - 1) &&
                       p.next == int32_t(j + 1 == end ? first : j + 1),
                   "ring links", j);
            expect(p.side >= 0 && size_t(p.side) < g.sideLengths()[size_t(ring)].size(), "side out of range",
                   j);
            const float values[] = {p.a.x,        p.a.y,      p.b.x,        p.b.y,    p.s0,
                                    p.ringLength, p.centre.x, p.centre.y,   p.radius, p.bulge,
                                    p.trimStart,  p.trimEnd,  p.innerExtent};
            for (float v : values) expect(std::isfinite(v), "primitive value not finite", j);
            expect(std::isfinite(p.length) && p.length > 0.0f, "primitive length", j);
        }
        first = end;
    }
    // Units are consecutive runs in unit order.
    for (size_t j = 0; j < n; ++j) {
        expect(prims[j].unit >= 0 && size_t(prims[j].unit) < g.units().size(), "unit out of range", j);
        expect(j == 0 || prims[j].unit >= prims[j - 1].unit, "primitives of a unit not consecutive", j);
    }
}

struct GridBlock {
    size_t unit, first, cells;
};

// Band quads, neighbour lists, cell grids and band instances of stage 2.
void checkBands(const SliceGeom& g) {
    const auto& prims = g.primitives();
    const size_t n = prims.size();
    expect(g.bandInstanceCount() == n && g.quadBoxes().size() == n && g.neighbours().size() == n &&
               g.neighbourGaps().size() == n,
           "per-primitive tables");
    expect(g.bandInstances().size() == n * fx::kBandInstanceFloats, "band instance size");
    expect(std::isfinite(g.bandArea()) && g.bandArea() >= 0.0, "band area");
    for (size_t i = 0; i < n; ++i) {
        const SliceGeom::QuadBox& q = g.quadBoxes()[i];
        expect(std::isfinite(q.fromAlong) && std::isfinite(q.toAlong) && std::isfinite(q.fromAcross) &&
                   std::isfinite(q.toAcross),
               "quad box not finite", i);
        const float* rec = g.bandInstances().data() + i * fx::kBandInstanceFloats;
        for (size_t k = 0; k < fx::kBandInstanceFloats; ++k)
            expect(std::isfinite(rec[k]), "band instance not finite", i);
        expect(rec[4] == float(i) && rec[5] == float(prims[i].unit), "band instance index or unit", i);
        const std::vector<int32_t>& near = g.neighbours()[i];
        expect(near.size() <= fx::kMaxNeighbours, "more than 32 neighbours", i);
        expect(g.neighbourGaps()[i].size() == near.size(), "a gap per neighbour", i);
        for (int32_t k : near)
            expect(k >= 0 && size_t(k) < n && size_t(k) != i && prims[size_t(k)].unit == prims[i].unit,
                   "neighbour out of its unit", i);
    }

    // Grid table: two texels per unit, zero unless the unit is complex.
    const std::vector<float>& grid = g.gridTable();
    const std::vector<float>& cells = g.cellTable();
    const std::vector<float>& list = g.listTable();
    expect(grid.size() == fx::kGridTableFloats, "grid table size");
    expect(cells.size() % 2 == 0 && cells.size() / 2 <= fx::kMaxCells, "cell table size");
    expect(list.size() <= fx::kMaxListEntries, "list table size");
    std::vector<GridBlock> blocks;
    for (size_t u = 0; u < kMaxUnits; ++u) {
        const float* t = grid.data() + u * 8;
        if (!(t[2] > 0.0f)) {
            expect(std::all_of(t, t + 8, [](float v) { return v == 0.0f; }),
                   "grid texels of a unit without a grid", u);
            continue;
        }
        expect(u < g.units().size(), "grid of a unit that does not exist", u);
        expect(std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]), "grid origin or scale", u);
        expect(whole(t[3]) && t[3] >= 1.0f && whole(t[4]) && t[4] >= 1.0f && whole(t[5]),
               "grid columns, rows or first cell", u);
        expect(t[6] == 0.0f && t[7] == 0.0f, "grid padding", u);
        blocks.push_back({u, size_t(t[5]), size_t(t[3]) * size_t(t[4])});
    }
    expect(blocks.size() == size_t(g.complexUnitCount()), "complex unit count");
    // Blocks tile the cell table in unit order.
    size_t next = 0;
    for (const GridBlock& b : blocks) {
        expect(b.first == next, "cell blocks do not tile the cell table", b.unit);
        next += b.cells;
    }
    expect(next == cells.size() / 2, "cells outside every unit's block");
    for (const GridBlock& b : blocks) {
        for (size_t c = b.first; c < b.first + b.cells; ++c) {
            const float from = cells[2 * c], listed = cells[2 * c + 1];
            expect(whole(from) && whole(listed) && size_t(from) + size_t(listed) <= list.size(),
                   "cell list out of the list table", c);
            for (size_t e = size_t(from); e < size_t(from) + size_t(listed); ++e)
                expect(whole(list[e]) && size_t(list[e]) < n && size_t(prims[size_t(list[e])].unit) == b.unit,
                       "list entry out of its unit", e);
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (grid[size_t(prims[i].unit) * 8 + 2] > 0.0f)
            expect(g.neighbours()[i].empty(), "a gridded primitive kept its list", i);
}

// Pattern numbers and the packed edge table of stage 3.
void checkEdgeTable(const SliceGeom& g) {
    const auto& prims = g.primitives();
    const size_t n = prims.size();
    const size_t rows = std::min(fx::kEdgeTableMaxRows, std::max<size_t>(1, (n + 15) / 16));
    expect(g.edgeTableRows() == rows && g.edgeTableData().size() == rows * fx::kEdgeTableWidth * 4,
           "edge table rows");
    expect(g.countStarts().size() == n && g.counts().size() == n, "pattern numbers per primitive");
    for (size_t j = 0; j < n; ++j)
        expect(std::isfinite(g.countStarts()[j]) && g.countStarts()[j] >= 0.0f &&
                   std::isfinite(g.counts()[j]) && g.counts()[j] >= 0.0f,
               "pattern count", j);
    for (float periods : g.ringPeriods())
        expect(std::isfinite(periods) && periods >= 1.0f, "ring period total");
    for (float v : g.edgeTableData()) expect(std::isfinite(v), "edge table value not finite");
    for (size_t j = 0; j < n; ++j) {
        const float* t = g.edgeTableData().data() + j * fx::kEdgeTexelsPerPrimitive * 4;
        const std::vector<int32_t>& near = g.neighbours()[j];
        expect(t[8] == float(prims[j].prev) && t[9] == float(prims[j].next), "edge table links", j);
        expect(t[11] == float(near.size()), "edge table neighbour count", j);
        // Search bounds per group of fx::kGapGroup slots (texel 7): never
        // negative, never falling from one listed group to the next, zero
        // past the list.
        const float* bounds = t + 28;
        const size_t groups = (near.size() + fx::kGapGroup - 1) / fx::kGapGroup;
        for (size_t k = 0; k < fx::kMaxNeighbours / fx::kGapGroup; ++k) {
            expect(bounds[k] >= 0.0f && (k < groups || bounds[k] == 0.0f), "edge table search bound", j);
            expect(k == 0 || k >= groups || bounds[k] >= bounds[k - 1], "edge table search bounds fall", j);
        }
        // Run fields (texel 5's zw, texel 6) are zero off runs; on a run the
        // run has a length and a count.
        if ((prims[j].flags & (fx::kShallowStart | fx::kShallowEnd)) == 0)
            expect(t[22] == 0.0f && t[23] == 0.0f && t[24] == 0.0f && t[25] == 0.0f && t[26] == 0.0f &&
                       t[27] == 0.0f,
                   "run fields off a run", j);
        else
            expect(t[22] >= 0.0f && t[23] >= 0.0f && t[27] >= 0.0f, "run start, length or count", j);
        for (size_t k = 0; k < fx::kMaxNeighbours; ++k)
            expect(t[32 + k] == (k < near.size() ? float(near[k]) : -1.0f), "edge table neighbour slot", j);
    }
}

void checkAll(const SliceGeom& g) {
    checkOutlines(g);
    checkBands(g);
    checkEdgeTable(g);
    expect(g.unitTableCopy().size() == fx::kUnitTableFloats, "unit table size");
}

bool sameBoxes(const std::vector<SliceGeom::QuadBox>& a, const std::vector<SliceGeom::QuadBox>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const SliceGeom::QuadBox& x, const SliceGeom::QuadBox& y) {
            return x.fromAlong == y.fromAlong && x.toAlong == y.toAlong && x.fromAcross == y.fromAcross &&
                   x.toAcross == y.toAcross && x.fromCut == y.fromCut && x.fromLean == y.fromLean &&
                   x.toCut == y.toCut && x.toLean == y.toLean;
        });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const GeomRequest request = makeRequest(in);
    const bool noSet = in.byte() == 255;
    // Most inputs grid on a coarse grid: the same code paths (longer lists,
    // the list cap) at a fiftieth of the cost; the top byte values ask for
    // the product's full grid.
    const uint8_t workerByte = in.byte();
    const int32_t workers = int32_t(workerByte % 9);
    const double gridCells = workerByte >= 243 ? fx::kGridCells : 1024.0;
    const float reaches[2] = {value(in, 100.0f, 0.0f, 2000.0f), value(in, 8.0f, 0.0f, 400.0f)};
    const float period = value(in, 25.0f, 0.0f, 400.0f);
    const SliceSet set = makeSet(in);

    checkSelection(set, request);
    SliceGeom g;
    g.setGridWorkers(workers);
    g.setGridCells(gridCells);
    g.buildOutlines(request, noSet ? nullptr : &set);
    g.buildBands(fx::quantiseReach(request.innerReach), fx::quantiseReach(request.outerReach));
    g.buildEdgeTable(request.periodPx);
    checkAll(g);

    // Only the grids' worker split differs: the tables must not. Compared
    // for a grid or two.
    if (workers != 1 && g.complexUnitCount() > 0 && g.complexUnitCount() <= 2) {
        SliceGeom single;
        single.setGridWorkers(1);
        single.setGridCells(gridCells);
        single.buildOutlines(request, noSet ? nullptr : &set);
        single.buildBands(fx::quantiseReach(request.innerReach), fx::quantiseReach(request.outerReach));
        expect(single.gridTable() == g.gridTable() && single.cellTable() == g.cellTable() &&
                   single.listTable() == g.listTable() && sameBoxes(single.quadBoxes(), g.quadBoxes()),
               "grid tables depend on the worker count");
    }

    // A style change keeps the outlines and rebuilds bands and edge table.
    g.buildBands(fx::quantiseReach(reaches[0]), fx::quantiseReach(reaches[1]));
    g.buildEdgeTable(period);
    checkAll(g);
    return 0;
}
