// What the stage sweep measures on one rendered frame (or a pair of them).
// Pure functions of pixels: no GL, no plug-in, so they are tested on
// synthetic pictures. Images are RGBA8, rows top-down, colour premultiplied
// (Frame Only: the frame over transparent black); "brightness" is the largest
// colour channel, what a person sees of the frame over black.
#pragma once

#include "host/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fx::sweep {

int brightness(const uint8_t* px);

// Distance in px from every pixel centre to the nearest pixel inside any of
// the shapes; 0 inside. A shape is a list of rings (render px, y up) filled
// even-odd, so holes stay out.
struct DistanceField {
    int32_t width = 0, height = 0;
    std::vector<float> d; // rows top-down like the images
    float at(int32_t x, int32_t y) const { return d[static_cast<size_t>(y) * width + x]; }
};
using Shape = std::vector<std::vector<float>>;
DistanceField outsideDistance(const std::vector<Shape>& shapes, int32_t width, int32_t height);

// Pixels brighter than `level` further than `limit` px outside every slice.
struct Outside {
    int64_t count = 0;
    float farthest = 0;     // px beyond the slice edge
    int32_t x = -1, y = -1; // the farthest one, image coordinates
};
Outside measureOutside(const host::Image& img, const DistanceField& field, float limit = 6.0f,
                       int level = 128);

// Share of lit pixels (either frame brighter than 16 or alpha above 16) whose
// largest channel difference exceeds `jump` (a quarter of full scale).
struct Change {
    double share = 0; // 0..1
    int64_t changed = 0, lit = 0;
    int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1; // box of the changed pixels
};
Change measureChange(const host::Image& a, const host::Image& b, int jump = 64);

// Owners read from the owner-id diagnostic: -1 none, -2 more than one, else
// the primitive number.
std::vector<int32_t> decodeOwners(const host::Image& owners);

// The seam ratio: on the boundaries between owning primitives (and between an
// owner and no owner: a band's end), per 16 x 16 px cell and pair of owners,
// the mean colour jump across the boundary against the typical jump along it
// and next to it (the larger of the two, at least 4 levels). A smooth picture
// scores about 1; a hard cut scores its contrast over 4.
struct Seam {
    double ratio = 0;
    double across = 0;      // mean jump of the worst cell, levels
    int32_t x = -1, y = -1; // centre of the worst cell
    int32_t ownerA = -1, ownerB = -1;
    int64_t cells = 0;  // cells measured
    bool usable = true; // false when the owner map does not fit the frame (reduced layer)
};
Seam measureSeams(const host::Image& img, const std::vector<int32_t>& owners, int cell = 16,
                  int minPairs = 6);

// Peak of a frame: 99th percentile of the brightness (and of alpha) over the
// pixels brighter than 8, and the brightest pixel.
struct Peak {
    int p99 = 0, alphaP99 = 0, max = 0;
    int64_t lit = 0, aboveHalf = 0;
};
Peak measurePeak(const host::Image& img);

// Equal slices: crops of the same size around each slice's box, compared
// with a reference crop. Exact: the share of lit pixels whose largest channel
// differs by more than a quarter of full scale; coverage: the relative
// difference of lit pixel counts (for styles that vary with position on purpose).
struct Box {
    int32_t x0, y0, x1, y1; // image coordinates, x1/y1 exclusive
};
struct Sameness {
    double exact = 0;       // worst share over the crops
    double coverage = 0;    // worst relative coverage difference
    int32_t x = -1, y = -1; // centre of the worst crop (exact)
    int32_t compared = 0;
};
Sameness measureSameness(const host::Image& img, const std::vector<Box>& crops, size_t reference);

} // namespace fx::sweep
