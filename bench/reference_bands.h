// The band stage as it was before the kept buffers, compact records and
// background builds: quads, neighbour candidates, cell grids and instances,
// kept verbatim (the mitred quad shapes, which those changes left alone, are
// shared) so the bench can time it in the same run as the product and check
// that both produce the same tables byte for byte. Bench only.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/slice_geom.h"

namespace fx::reference {

struct BandTables {
    std::vector<SliceGeom::QuadBox> quadBoxes;
    std::vector<std::vector<int32_t>> neighbours;
    std::vector<std::vector<float>> neighbourGaps;
    std::vector<float> bandInstances;
    double bandArea = 0.0;
    int32_t complexUnits = 0;
    std::vector<float> gridTable;
    std::vector<float> cellTable;
    std::vector<float> listTable;
    int32_t lastGridWorkers = 0;
};

// The band stage over the primitives and unit bounds of `outlines` (built by
// buildOutlines); `workers` as SliceGeom::setGridWorkers.
void buildBands(const SliceGeom& outlines, float innerReach, float outerReach, int32_t workers,
                BandTables& out);

} // namespace fx::reference
