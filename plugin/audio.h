// Reduction of the host's audio spectrum (the "Audio FFT" buffer) to three
// levels and 32 logarithmic bands, once per frame. Allocates nothing.
#pragma once

#include <cstddef>

namespace fx {

struct AudioLevels {
    float bass = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
    float bands[32] = {};
    bool live = false;
};

// `v` holds the n element values as the host wrote them; only magnitudes count
// and element 0 is never read.
AudioLevels reduceSpectrum(const float* v, size_t n);

} // namespace fx
