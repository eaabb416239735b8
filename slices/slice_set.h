// The slices of one Advanced Output file, as the reader leaves them and the
// geometry consumes them. Immutable once published; shared by pointer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fx {

struct Slice {
    std::string name;   // first "Name" parameter, or "<Tag> <n>"
    int32_t screen = 0; // 1-based screen the slice belongs to
    bool enabled = true;
    bool isRect = false;
    std::vector<float> points; // x0, y0, x1, y1, ... composition px; closing point not repeated
};

struct SliceSet {
    std::vector<Slice> slices;
    float compWidth = 0.0f;
    float compHeight = 0.0f;
    int32_t screenCount = 0;
    std::string presetFile;
    std::string sourcePath;
    uint32_t generation = 0;
};

} // namespace fx
