// fx::SliceGeom: turns a slice set and the slice parameters into units,
// rings, primitives and pattern numbers (the CPU side of a rebuild). It holds
// no GL objects and includes no GL header; uploads live with the renderer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/band_scratch.h"
#include "geometry/geom_request.h"
#include "geometry/primitive.h"
#include "shaders/glsl_shared.h"

namespace fx {

struct SliceSet;

constexpr size_t kMaxPrimitives = 8192;
constexpr size_t kUnitTableFloats = 4096; // 1024 units, one RGBA texel each
// Edge table rows (its width, the neighbour slots and the gap groups are in
// shaders/glsl_shared.h, shared with the shaders).
constexpr size_t kEdgeTableMaxRows = 512;
// Cell grids of complex units: two grid texels per unit; cell and list tables
// kCellListWidth texels wide.
constexpr size_t kGridTableFloats = 8192;
constexpr size_t kMaxCells = 1048576;
// Cells a unit's grid aims at: its box is cut into squares of this many.
constexpr double kGridCells = 49152.0;
// Entries a list table may hold before a grid is refused (8192 rows of 2048):
// crowded units with huge reaches would otherwise list every primitive in
// every cell.
constexpr size_t kMaxListEntries = size_t(2048) * 8192;
static_assert(kMaxCellList >= kMaxPrimitives, "the shader must read every cell list whole");
constexpr size_t kBandInstanceFloats = 16;
// A band quad is drawn as a strip of this many vertices: its rectangle cut by
// two slanted ends is a convex polygon of up to six corners.
constexpr int32_t kBandStripVertices = 6;
constexpr int32_t kMaxGridWorkers = 8;

class SliceGeom {
public:
    // A primitive's band quad in its own frame: origin at `a`, x along the
    // chord, y along the left normal (towards the solid side). The first four
    // fields are its bounding rectangle. Mitred ends slant: the quad also
    // keeps to fromCut + fromLean * across <= along <= toCut + toLean *
    // across; the defaults cut nothing, so a box of four fields is a plain
    // rectangle.
    struct QuadBox {
        float fromAlong = 0.0f;
        float toAlong = 0.0f;
        float fromAcross = 0.0f;
        float toAcross = 0.0f;
        float fromCut = -std::numeric_limits<float>::infinity();
        float fromLean = 0.0f;
        float toCut = std::numeric_limits<float>::infinity();
        float toLean = 0.0f;
    };

    // Empties outlines, units, primitives and every table copy.
    void reset() { clear(); }

    // Stage 1 of a rebuild. `set` may be null (no slice set published yet).
    void buildOutlines(const GeomRequest& request, const SliceSet* set);

    // CPU half of stage 3: the pattern numbers for a period of `periodPx`,
    // packed with the primitives and their neighbour lists into the edge
    // table rows. Never changes the primitives; uploading is the caller's.
    void buildEdgeTable(float periodPx);

    // Stage 2: band quads, neighbour lists, cell grids of complex units, band
    // instances and band area, for quantised reaches in px. CPU only; the
    // caller uploads the instances and the grid tables. `cancel`, when given,
    // is polled between units and grid rows: once it is set the stage stops
    // and answers false, leaving tables that must not be used.
    bool buildBands(float innerReach, float outerReach, const std::atomic<bool>* cancel = nullptr);

    // Stage 1's results (units, bounds, primitives, rings, side lengths) as
    // `other` holds them, for a band stage built apart from `other`; the band
    // and edge stages must follow before the tables are used.
    void copyOutlinesFrom(const SliceGeom& other);

    // True when a unit has enough primitives that one of them could collect
    // more candidates than a neighbour list holds: the band stage may then
    // build cell grids, its costly part.
    bool mayBuildCellGrids() const;

    // The cell grid of one complex unit (primitives first .. end - 1):
    // appends cells and list entries, writes the unit's grid texels, tightens
    // its QuadBoxes in `boxes` and empties its neighbour lists. False, with
    // nothing touched, when no grid can be built.
    bool gridUnit(uint64_t first, uint64_t end, std::vector<QuadBox>& boxes);

    // Grid worker threads: 0 chooses by grid size and hardware; n >= 1 forces
    // n workers (at most 8, never more than grid rows), whatever the size.
    void setGridWorkers(int32_t workers) { forcedWorkers_ = workers; }
    // Cells a grid aims at (kGridCells unless a test asks for coarser or
    // finer grids: fuzzing walks the same paths far faster on small grids).
    void setGridCells(double cells) { gridCells_ = cells > 1.0 ? cells : kGridCells; }
    // The most workers any grid of the last buildBands ran on (0: no grid).
    int32_t lastGridWorkers() const { return lastGridWorkers_; }

    // The unit table copy holds four floats per unit (centre x, centre y, half
    // width, half height), written with the outlines; dirty until uploaded.
    void clearUnitTableDirty() { unitTableDirty_ = false; }
    void markUnitTableDirty() { unitTableDirty_ = true; }

    // Units in their final order, holding only the rings that were accepted
    // (cleaned and oriented: solid side on the left).
    const std::vector<Unit>& units() const { return units_; }
    const std::vector<UnitBounds>& unitBounds() const { return unitBounds_; }
    const std::vector<Primitive>& primitives() const { return primitives_; }
    // Per primitive: its ring, numbered across all units in build order.
    const std::vector<int32_t>& primitiveRings() const { return primitiveRings_; }
    // Per ring: one length per side.
    const std::vector<std::vector<float>>& sideLengths() const { return sideLengths_; }
    // Per primitive; filled by the band stage, empty after buildOutlines.
    const std::vector<std::vector<int32_t>>& neighbours() const { return neighbours_; }
    // Per primitive, beside each neighbour: the gap S between the two pieces
    // (chord distance less both bulges), a lower bound of their distance.
    // The band stage keeps it with the neighbour lists; the edge table packs
    // bounds from it that let a fragment stop its neighbour search early.
    const std::vector<std::vector<float>>& neighbourGaps() const { return neighbourGaps_; }

    // Pattern numbers of the last buildEdgeTable: per primitive its count at
    // start and its count, per ring its period total.
    const std::vector<float>& countStarts() const { return countStarts_; }
    const std::vector<float>& counts() const { return counts_; }
    const std::vector<float>& ringPeriods() const { return ringPeriods_; }
    // Per primitive of a run (Primitive::runStart): the pattern number where
    // its run starts, on this primitive's count scale, and the run's count.
    const std::vector<float>& runCountStarts() const { return runCountStarts_; }
    const std::vector<float>& runCounts() const { return runCounts_; }
    float period() const { return period_; }

    // The edge table rows in use, 4 floats per texel, zero-padded to whole
    // rows: what a sub-image upload of edgeTableRows() rows sends.
    const std::vector<float>& edgeTableData() const { return edgeTable_; }
    size_t edgeTableRows() const { return edgeTable_.size() / (4 * kEdgeTableWidth); }

    size_t bandInstanceCount() const { return bandInstanceCount_; }
    // Results of the last buildBands.
    const std::vector<QuadBox>& quadBoxes() const { return quadBoxes_; }
    const std::vector<float>& bandInstances() const { return bandInstances_; }
    // Quad area within the view of the last buildOutlines (all of it when
    // that view was empty), px^2.
    double bandArea() const { return bandArea_; }
    // The view size of the last buildOutlines (or copyOutlinesFrom).
    int32_t viewWidth() const { return viewWidth_; }
    int32_t viewHeight() const { return viewHeight_; }
    int32_t complexUnitCount() const { return complexUnits_; }
    const std::vector<float>& gridTable() const { return gridTable_; }
    const std::vector<float>& cellTable() const { return cellTable_; } // 2 floats per cell
    const std::vector<float>& listTable() const { return listTable_; } // 1 float per entry
    const std::vector<float>& unitTableCopy() const { return unitTable_; }
    bool unitTableDirty() const { return unitTableDirty_; }

private:
    void addRing(const Ring& ring, float cornerRadius, int32_t unit, UnitBounds& box);
    // The run fields of the `n` primitives of one ring, from their flags and trims.
    static void layOutRuns(Primitive* ring, size_t n);
    void clear();
    // What follows new outlines: empty neighbour lists, the instance count and
    // a zeroed, dirty unit table copy.
    void outlinesDone();
    void packEdgeTable();
    void clearBands();
    void resetNeighbours(size_t count);
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    std::vector<Unit> units_;
    std::vector<UnitBounds> unitBounds_;
    std::vector<Primitive> primitives_;
    std::vector<int32_t> primitiveRings_;
    std::vector<std::vector<float>> sideLengths_;
    std::vector<std::vector<int32_t>> neighbours_;
    std::vector<std::vector<float>> neighbourGaps_;
    std::vector<float> countStarts_;
    std::vector<float> counts_;
    std::vector<float> ringPeriods_;
    std::vector<float> runCountStarts_;
    std::vector<float> runCounts_;
    float period_ = 0.0f;
    int32_t viewWidth_ = 0;
    int32_t viewHeight_ = 0;
    std::vector<float> edgeTable_;
    size_t bandInstanceCount_ = 0;
    std::vector<QuadBox> quadBoxes_;
    std::vector<float> bandInstances_;
    double bandArea_ = 0.0;
    int32_t complexUnits_ = 0;
    std::vector<float> gridTable_ = std::vector<float>(kGridTableFloats, 0.0f);
    std::vector<float> cellTable_;
    std::vector<float> listTable_;
    int32_t forcedWorkers_ = 0;
    double gridCells_ = kGridCells;
    int32_t lastGridWorkers_ = 0;
    std::vector<float> unitTable_ = std::vector<float>(kUnitTableFloats, 0.0f);
    bool unitTableDirty_ = true;
    // Set only for the duration of a band stage.
    const std::atomic<bool>* cancel_ = nullptr;
    detail::BandScratch scratch_;
};

// The reach a band stage is built for: the smallest power of 1.25 not below
// max(reach, 2), in single precision; NaN counts as 2.
float quantiseReach(float reach);

// How far each primitive's unit reaches inside its line, plus the unit's
// largest bulge; `count` primitives from `first`, all of one unit.
void computeInnerExtents(Primitive* first, size_t count);

} // namespace fx
