// The style rows: their order and names (which are the "Style" option labels),
// a few rows by value, the style index rule and the pattern period formula.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shaders/style_presets.h"

namespace fx {
namespace {

// The separator is added only once joined holds text, so the string starts without a bar. One
// comparison then catches a renamed, moved, added or dropped row.
TEST(StylePresets, NamesInStyleOrder) {
    std::string joined;
    for (const StylePreset& row : stylePresets) joined += (joined.empty() ? "" : "|") + std::string(row.name);
    EXPECT_EQ(
        joined,
        "Electric Blue|Fire|Neon Octagon|Cyan HUD|Hazard Corners|Tech Blocks|Magenta Double|Toxic Slime|"
        "Ice Cracks|Purple Flame|Chevron Stripes|Rainbow Glow|Pixel Blocks|Honeycomb|Shattered Glass|"
        "Marble Swirl|Neon Swirl|Burst Ring|Neon Chevrons|Viewfinder|Gold Ornament|Speed Lines|Fire & Ice|"
        "LED Rainbow|EQ Bars|Rivets|Ink Splatter|Neon Lines|Stars|Neon Triangles");
}

// Rows are addressed by position here, and NamesInStyleOrder pins what each position means: 20 is
// Gold Ornament, 23 LED Rainbow, 26 Ink Splatter and 28 Stars. Moving a row means changing both
// tests.
TEST(StylePresets, RowsByValue) {
    const StylePreset& fire = stylePresets[1];
    EXPECT_EQ(fire.colours[0], 0xFF5A00u);
    EXPECT_EQ(fire.colours[1], 0xFFC000u);
    EXPECT_EQ(fire.colours[2], 0xD01000u);
    EXPECT_EQ(fire.periodFactor, 0.0f);
    EXPECT_EQ(fire.heightDepth, 1.3f);

    const StylePreset& electric = stylePresets[0];
    EXPECT_EQ(electric.cost, 2.11f);
    EXPECT_EQ(electric.sizeDepth, 2.0f);

    EXPECT_EQ(stylePresets[20].cornerDepth, 1.8f);
    EXPECT_EQ(stylePresets[20].fillsSlice, 1);
    EXPECT_EQ(stylePresets[23].gradient, 1);
    EXPECT_EQ(stylePresets[23].periodFactor, 1.4f);
    EXPECT_EQ(stylePresets[26].colours[2], 0x000000u);
    EXPECT_EQ(stylePresets[28].sizeDepth, 6.0f);

    // With flags of 0 or 1 the sums count the rows that set them, so a new style that sets one
    // must raise the expected total.
    int gradients = 0, fills = 0;
    for (const StylePreset& row : stylePresets) {
        gradients += row.gradient;
        fills += row.fillsSlice;
        EXPECT_GT(row.cost, 0.0f) << row.name;
    }
    EXPECT_EQ(gradients, 2) << "Rainbow Glow and LED Rainbow";
    EXPECT_EQ(fills, 12);
}

TEST(StylePresets, StyleIndex) {
    struct Case {
        float value;
        int32_t index;
    };
    // Halves round up, not to even: 2.5 gives 3 and 28.5 gives 29. Results stay within 0 to 29,
    // infinities land on the nearer end, and NaN gives 0.
    const Case cases[] = {{0, 0},   {-3, 0},  {0.49f, 0}, {0.5f, 1},          {2.5f, 3},      {28.5f, 29},
                          {29, 29}, {31, 29}, {1e9f, 29}, {std::nanf(""), 0}, {INFINITY, 29}, {-INFINITY, 0}};
    for (const Case& c : cases) EXPECT_EQ(styleIndex(c.value), c.index) << c.value;
}

TEST(StylePresets, PeriodFollowsSizeOrEffectHeight) {
    struct Case {
        const char* what;
        int row;
        float size, height, detail, period;
    };
    // Fire has periodFactor 0 and takes the larger of two lengths: at height 80 it expects 36,
    // above 3 x 10 = 30, while size 20 gives 60. The others multiply factor, size and detail: LED
    // Rainbow is 1.4 x 10 x 2 = 28. Neon Octagon at size 1 and detail 0.25 would be 1, so the
    // floor of 2 applies.
    const Case cases[] = {
        {"Fire follows the effect height", 1, 10, 80, 1, 36},
        {"Fire with a large size: 3 x Size wins", 1, 20, 80, 1, 60},
        {"Neon Octagon: 4 x Size", 2, 10, 80, 1, 40},
        {"Detail scales", 2, 10, 80, 0.5f, 20},
        {"LED Rainbow", 23, 10, 80, 2, 28},
        {"never below 2 px", 2, 1, 80, 0.25f, 2},
        {"NaN detail lands on the floor", 2, 10, 80, std::nanf(""), 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(stylePeriodPx(stylePresets[c.row], c.size, c.height, c.detail), c.period, 1e-4) << c.what;
}

} // namespace
} // namespace fx
