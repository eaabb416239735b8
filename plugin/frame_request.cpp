// Selection, layout, period and reaches of a frame's geometry request.
#include "plugin/frame_request.h"

#include "plugin/params.h"
#include "shaders/glsl_shared.h"
#include "shaders/style_table.h"

#include <algorithm>

namespace fx {

// Copies the selection and grid values across, rounding the whole-number ones, then derives the
// period and the two reaches from the style row.
GeomRequest makeGeomRequest(const float* v, const std::string& nameFilter, const StylePreset& row,
                            int32_t renderWidth, int32_t renderHeight) {
    GeomRequest r;
    r.layout = roundAway(v[kSlices]);
    r.screen = roundAway(v[kScreen]);
    r.sliceFrom = roundAway(v[kSliceFrom]);
    r.sliceTo = roundAway(v[kSliceTo]);
    r.nameFilter = nameFilter;
    r.gridColumns = roundAway(v[kGridColumns]);
    r.gridRows = roundAway(v[kGridRows]);
    r.gridGap = v[kGridGap];
    r.joinMode = v[kJoinBorders] > 0.5f ? 2 : 0;
    r.cornerRadius = v[kCornerRadius];

    const float S = v[kSize], T = v[kThickness], H = v[kEffectHeight], E = v[kEnergy], A = v[kAudioReact];
    const float C = v[kCornerSize], I = v[kInset], D = v[kDetail];
    // Glow at or below 0.001 adds no reach, however large its size is; otherwise a size of 10 adds
    // 22 to both reaches.
    const float g = v[kGlow] > 0.001f ? v[kGlowSize] : 0.0f;
    const float w = std::max(kLineHalfWidthMin, kLineHalfWidthPerSize * S * T);
    r.periodPx = stylePeriodPx(row, S, H, D);
    if (row.fillsSlice == 1) {
        // A style that fills the slice skips the sum below and takes a reach meant to exceed any
        // slice.
        r.innerReach = 100000.0f;
    } else {
        // Adds up how far each part extends inwards. With E and A both 1, the height part is (0.35
        // + 0.8) * 1.8 = 2.07 times H, scaled by heightDepth.
        r.innerReach = 4.0f * w + I + row.sizeDepth * S * std::max(1.0f, T) +
                       row.heightDepth * (0.35f * E + 0.8f) * H * (1.0f + 0.8f * A) +
                       2.0f * row.cornerDepth * std::max(4.0f * S, C) + 2.2f * g + 4.0f;
    }
    r.outerReach = 2.2f * g + 3.0f + w;
    r.renderWidth = renderWidth;
    r.renderHeight = renderHeight;
    return r;
}

} // namespace fx
