// RGBA8 images for the headless host: a generated test card, PNG reading and
// writing. Rows run top to bottom here; GL's bottom-up order is the callers'
// concern at upload and read-back. No colour management, no other formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fx::host {

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes, first row at the top

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* at(int32_t x, int32_t y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* at(int32_t x, int32_t y) const {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

// A deterministic opaque card: colour bars, a grey ramp, a grid, and a red
// square in the top-left corner so a flipped or mirrored image is obvious.
Image makeTestCard(int32_t width, int32_t height);

bool loadPng(const std::string& path, Image& image, std::string* error = nullptr);
bool savePng(const std::string& path, const Image& image, std::string* error = nullptr);

} // namespace fx::host
