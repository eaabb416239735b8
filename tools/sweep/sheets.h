// Contact sheets of the stage sweep: small tiles of every render, and per
// fixture and case one labelled mosaic of all styles, faults written on the
// tile and the worst place boxed.
#pragma once

#include "host/image.h"
#include "tools/sweep/metrics.h"

#include <string>
#include <vector>

namespace fx::sweep {

// The slices' box grown by `margin`, in image coordinates, within the frame.
Box stageBox(const std::vector<std::vector<float>>& rings, int32_t width, int32_t height, int32_t margin);

// The crop scaled down (box filter) to fit maxW x maxH, keeping its aspect.
host::Image thumbnail(const host::Image& img, const Box& crop, int32_t maxW, int32_t maxH);

struct SheetRow {
    int style;
    std::string fixture, check, where;
    double value;
    bool fault;
};

// Reads DIR/tiles/<fixture>/<case>/<style>.png and writes DIR/sheets/<fixture>_<case>.png
// for the base render of every fixture and for every other case with a fault.
void writeSheets(const std::string& dir, const std::vector<SheetRow>& rows);

} // namespace fx::sweep
