// The geometry request of one frame, assembled from parameter values (by table
// row, in their own units) and the chosen style's preset row. Shared by the
// effect and the tools that show what the effect would build.
#pragma once

#include "geometry/geom_request.h"

#include <cstdint>
#include <string>

namespace fx {

struct StylePreset;

GeomRequest makeGeomRequest(const float* values, const std::string& nameFilter, const StylePreset& row,
                            int32_t renderWidth, int32_t renderHeight);

} // namespace fx
