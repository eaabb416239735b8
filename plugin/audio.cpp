// Levels and bands from the host's spectrum. Band edges are integer parts of
// exact powers of N, so N^1 must come out as N itself.
#include "plugin/audio.h"

#include <algorithm>
#include <cmath>

namespace fx {
namespace {

// Mean of |v[k]| for k in [a, b) cut to the elements that exist; summed and
// divided in double, then narrowed.
float meanAbs(const float* v, size_t n, size_t a, size_t b) {
    b = std::min(b, n);
    if (a >= b) return 0.0f;
    double sum = 0.0;
    for (size_t k = a; k < b; ++k) sum += std::fabs(static_cast<double>(v[k]));
    return static_cast<float>(sum / static_cast<double>(b - a));
}

float atMost1(float x) {
    return std::min(x, 1.0f);
}

} // namespace

AudioLevels reduceSpectrum(const float* v, size_t n) {
    AudioLevels out;
    if (!v || n <= 1) return out;
    out.bass = atMost1(2.0f * meanAbs(v, n, 1, 12));
    out.mid = atMost1(4.0f * meanAbs(v, n, 12, 120));
    out.high = atMost1(8.0f * meanAbs(v, n, 120, 700));
    if (n <= 2) return out;

    const double N = n <= 900 ? static_cast<double>(n) : 900.0;
    for (int e = 0; e < 32; ++e) {
        auto lo = static_cast<size_t>(std::pow(N, e / 32.0));
        auto hi = static_cast<size_t>(e + 1 == 32 ? N : std::pow(N, (e + 1) / 32.0));
        size_t first = lo == 0 ? 1 : lo;
        size_t end = std::min(std::max(hi, lo + 1), n);
        if (first >= end) continue;
        float gain = std::pow(4.0f, static_cast<float>(e) / 31.0f);
        out.bands[e] = atMost1(2.0f * gain * meanAbs(v, n, first, end));
    }
    out.live = true;
    return out;
}

} // namespace fx
