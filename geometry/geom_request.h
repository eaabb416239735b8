// What one geometry rebuild is given: the slice parameters, the period and
// reaches of the chosen style, and the viewport size that defines render px.
// Plain values only; it neither reads parameters nor knows the slice source.
#pragma once

#include <cstdint>
#include <string>

namespace fx {

struct GeomRequest {
    int32_t layout = 0; // 0 Advanced Output, 1 Grid, anything else Full Frame
    int32_t screen = 0; // 0 = all screens
    int32_t sliceFrom = 0;
    int32_t sliceTo = 0; // 0 or less = no upper limit
    std::string nameFilter;
    int32_t gridColumns = 0;
    int32_t gridRows = 0;
    float gridGap = 0.0f; // px
    int32_t joinMode = 0; // 2 = join touching outlines
    float cornerRadius = 0.0f;
    float periodPx = 0.0f;
    float innerReach = 0.0f;
    float outerReach = 0.0f;
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
};

} // namespace fx
