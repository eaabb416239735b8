// Test card and PNG files through stb (PNG only). The stb implementations are
// compiled here and nowhere else.
#include "host/image.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace fx::host {

// Makes, reads and writes RGBA8 pictures in one layout: four bytes a pixel, rows packed from the
// top. The card is painted in layers, first bars or ramp, then grid, then marker, so a later layer
// covers an earlier one. Loading asks stb for four channels and saving passes a stride of width *
// 4, so both fit that layout.
Image makeTestCard(int32_t width, int32_t height) {
    Image image;
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    // The fill also settles alpha at 255, as the loops write only the first three bytes of a
    // pixel.
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    static const uint8_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                       {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
    const int32_t barHeight = std::max(1, height * 2 / 3);
    const int32_t grid = std::max(4, std::min(width, height) / 8);
    const int32_t marker = std::max(2, std::min(width, height) / 10);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.at(x, y);
            if (y < barHeight) {
                // At width 640, x = 80 picks bar 1 and x = 639 picks bar 7.
                const uint8_t* bar = bars[std::min(7, x * 8 / width)];
                p[0] = bar[0];
                p[1] = bar[1];
                p[2] = bar[2];
            } else {
                // Climbs from 0 at the left edge to 255 at the right; a one-pixel width takes 128
                // instead of dividing by zero.
                const auto ramp = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 128);
                p[0] = p[1] = p[2] = ramp;
            }
            if (x % grid == 0 || y % grid == 0) p[0] = p[1] = p[2] = 128;
            if (x < marker && y < marker) {
                p[0] = 255;
                p[1] = 0;
                p[2] = 0;
            }
        }
    }
    return image;
}

bool loadPng(const std::string& path, Image& image, std::string* error) {
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot read");
        return false;
    }
    image.width = w;
    image.height = h;
    // Copied, because the stb buffer is freed next.
    image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

bool savePng(const std::string& path, const Image& image, std::string* error) {
    // The size test keeps the writer from reading beyond a short buffer.
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        if (error) *error = path + ": empty image";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        if (error) *error = path + ": cannot write";
        return false;
    }
    return true;
}

} // namespace fx::host
