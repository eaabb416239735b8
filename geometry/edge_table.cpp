// Packs primitives, pattern numbers and neighbour lists into the edge table
// layout the edge-field shader reads: 16 RGBA texels per primitive. CPU
// only; the texture upload belongs to the renderer.
#include <algorithm>
#include <limits>

#include "geometry/slice_geom.h"

namespace fx {

void SliceGeom::packEdgeTable() {
    const size_t count = std::min(primitives_.size(), kMaxPrimitives);
    const size_t perRow = kEdgeTableWidth / kEdgeTexelsPerPrimitive;
    const size_t rows = std::min(kEdgeTableMaxRows, std::max<size_t>(1, (count + perRow - 1) / perRow));
    edgeTable_.assign(rows * kEdgeTableWidth * 4, 0.0f);
    for (size_t j = 0; j < count; ++j) {
        const Primitive& p = primitives_[j];
        const size_t ring = size_t(primitiveRings_[j]);
        const int32_t* near = j < neighbours_.size() ? neighbours_[j].data() : nullptr;
        const size_t listed = j < neighbours_.size() ? std::min(neighbours_[j].size(), kMaxNeighbours) : 0;
        float* t = edgeTable_.data() + j * kEdgeTexelsPerPrimitive * 4;
        const float head[6][4] = {
            {p.a.x, p.a.y, p.b.x, p.b.y},
            {p.s0, p.length, countStarts_[j], counts_[j]},
            {float(p.prev), float(p.next), float(p.flags), float(listed)},
            {p.ringLength, ringPeriods_[ring], float(p.side), float(sideLengths_[ring].size())},
            {p.centre.x, p.centre.y, p.isArc ? p.radius : 0.0f, p.turn},
            {p.trimStart, p.trimEnd, 0.0f, 0.0f},
        };
        std::copy(&head[0][0], &head[0][0] + 24, t);
        // Texel 5's zw and texel 6: the run of a piece between shallow
        // vertices (zero elsewhere).
        if ((p.flags & (kShallowStart | kShallowEnd)) != 0) {
            const float run[6] = {p.runStart, p.runLength,        p.runTrim,
                                  p.runTrims, runCountStarts_[j], runCounts_[j]};
            std::copy(run, run + 6, t + 5 * 4 + 2);
            // Texel 4's xy, the centre of an arc, are free on straight pieces.
            if (!p.isArc) {
                t[4 * 4 + 0] = float(p.runCornerStart);
                t[4 * 4 + 1] = float(p.runCornerEnd);
            }
        }
        // Texel 7: per group of eight slots, the smallest gap of the group
        // and every later one. A fragment whose own distance is r can lose
        // only to a neighbour within 2r of its primitive, so it stops at the
        // first group whose bound exceeds that. Gaps that are not known
        // bound nothing (0).
        float* bounds = t + 7 * 4;
        const std::vector<float>* gaps = j < neighbourGaps_.size() ? &neighbourGaps_[j] : nullptr;
        float suffix = std::numeric_limits<float>::max();
        for (size_t k = listed; k-- > 0;) {
            const float gap = gaps && k < gaps->size() ? (*gaps)[k] : 0.0f;
            suffix = std::min(suffix, gap >= 0.0f ? gap : 0.0f); // NaN bounds nothing as well
            if (k % kGapGroup == 0) bounds[k / kGapGroup] = suffix;
        }
        // 8 to 15 hold the 32 neighbour slots.
        float* slots = t + 8 * 4;
        for (size_t k = 0; k < kMaxNeighbours; ++k) slots[k] = k < listed ? float(near[k]) : -1.0f;
    }
}

} // namespace fx
