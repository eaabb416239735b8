// fx::SliceGeom: turns a slice set and the slice parameters into units,
// rings, primitives and pattern numbers (the CPU side of a rebuild). It holds
// no GL objects and includes no GL header; uploads live with the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/geom_request.h"
#include "geometry/primitive.h"

namespace fx {

struct SliceSet;

constexpr size_t kMaxPrimitives = 8192;
constexpr size_t kUnitTableFloats = 4096; // 1024 units, one RGBA texel each
constexpr size_t kMaxNeighbours = 32;
// Edge table: RGBA float texels, 256 per row, 16 per primitive, 512 rows.
constexpr size_t kEdgeTableWidth = 256;
constexpr size_t kEdgeTableMaxRows = 512;
constexpr size_t kEdgeTexelsPerPrimitive = 16;

class SliceGeom {
public:
    // Stage 1 of a rebuild. `set` may be null (no slice set published yet).
    void buildOutlines(const GeomRequest& request, const SliceSet* set);

    // CPU half of stage 3: the pattern numbers for a period of `periodPx`,
    // packed with the primitives and their neighbour lists into the edge
    // table rows. Never changes the primitives; uploading is the caller's.
    void buildEdgeTable(float periodPx);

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

    // Pattern numbers of the last buildEdgeTable: per primitive its count at
    // start and its count, per ring its period total.
    const std::vector<float>& countStarts() const { return countStarts_; }
    const std::vector<float>& counts() const { return counts_; }
    const std::vector<float>& ringPeriods() const { return ringPeriods_; }
    float period() const { return period_; }

    // The edge table rows in use, 4 floats per texel, zero-padded to whole
    // rows: what a sub-image upload of edgeTableRows() rows sends.
    const std::vector<float>& edgeTableData() const { return edgeTable_; }
    size_t edgeTableRows() const { return edgeTable_.size() / (4 * kEdgeTableWidth); }

    size_t bandInstanceCount() const { return bandInstanceCount_; }
    const std::vector<float>& unitTableCopy() const { return unitTable_; }
    bool unitTableDirty() const { return unitTableDirty_; }

private:
    void addRing(const Ring& ring, float cornerRadius, int32_t unit, UnitBounds& box);
    void clear();
    void packEdgeTable();

    std::vector<Unit> units_;
    std::vector<UnitBounds> unitBounds_;
    std::vector<Primitive> primitives_;
    std::vector<int32_t> primitiveRings_;
    std::vector<std::vector<float>> sideLengths_;
    std::vector<std::vector<int32_t>> neighbours_;
    std::vector<float> countStarts_;
    std::vector<float> counts_;
    std::vector<float> ringPeriods_;
    float period_ = 0.0f;
    std::vector<float> edgeTable_;
    size_t bandInstanceCount_ = 0;
    std::vector<float> unitTable_ = std::vector<float>(kUnitTableFloats, 0.0f);
    bool unitTableDirty_ = true;
};

// How far each primitive's unit reaches inside its line, plus the unit's
// largest bulge; `count` primitives from `first`, all of one unit.
void computeInnerExtents(Primitive* first, size_t count);

} // namespace fx
