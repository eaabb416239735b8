// The table's two conversions: a "Style" value to its row, and a row's period.
#include "shaders/style_table.h"

#include <algorithm>
#include <cmath>

namespace fx {

int32_t styleIndex(float styleValue) {
    if (!(styleValue > 0.0f)) // negative, zero and NaN
        return 0;
    if (styleValue >= float(kStyleCount - 1)) return kStyleCount - 1;
    return std::clamp(int32_t(std::round(styleValue)), 0, kStyleCount - 1);
}

float stylePeriodPx(const StylePreset& row, float size, float effectHeight, float detail) {
    const float base =
        row.periodFactor > 0.0f ? row.periodFactor * size : std::max(0.45f * effectHeight, 3.0f * size);
    const float period = detail * base;
    return period > 2.0f ? period : 2.0f; // NaN lands on the floor too
}

} // namespace fx
