// The style table: names fit to be option labels and looked up, a few rows by
// value, the style index rule and the pattern period formula.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shaders/style_table.h"

namespace fx {
namespace {

// An unknown name is recorded as a failure, yet the function still returns row 0, so the caller
// never indexes the table with -1. EXPECT is used because ASSERT needs a function returning void.
const StylePreset& named(const char* name) {
    const int32_t n = styleNumber(name);
    EXPECT_GE(n, 0) << name;
    return stylePresets[n < 0 ? 0 : n];
}

// The names are the "Style" option's labels, joined with '|', and the tool finds a style by its name.
TEST(StylePresets, NamesAreDistinctLabelsAndFindTheirRow) {
    for (int32_t i = 0; i < kStyleCount; ++i) {
        const std::string name = stylePresets[i].name;
        EXPECT_FALSE(name.empty()) << i;
        // A bar inside a name would split it into two labels once the names are joined, and shift
        // the styles after it.
        EXPECT_EQ(name.find('|'), std::string::npos) << name;
        EXPECT_EQ(styleNumber(name), i)
            << name << ": found as itself, not as an earlier row of the same name";
    }
    // A miss gives -1, the negative value that named() tests for.
    EXPECT_EQ(styleNumber("Nope"), -1);
    EXPECT_EQ(styleNumber("fire"), -1) << "exact names only";
}

// Rows are found by name, so reordering the table leaves these checks intact; renaming one of
// these styles does not.
TEST(StylePresets, RowsByValue) {
    const StylePreset& fire = named("Fire");
    EXPECT_EQ(fire.colours[0], 0xFF5A00u);
    EXPECT_EQ(fire.colours[1], 0xFFC000u);
    EXPECT_EQ(fire.colours[2], 0xD01000u);
    EXPECT_EQ(fire.periodFactor, 0.0f);
    EXPECT_EQ(fire.heightDepth, 1.3f);

    const StylePreset& electric = named("Electric Blue");
    EXPECT_EQ(electric.cost, 2.11f);
    EXPECT_EQ(electric.sizeDepth, 2.0f);

    const StylePreset& gold = named("Gold Ornament");
    EXPECT_EQ(gold.cornerDepth, 1.8f);
    EXPECT_EQ(gold.fillsSlice, 1);
    const StylePreset& led = named("LED Rainbow");
    EXPECT_EQ(led.gradient, 1);
    EXPECT_EQ(led.periodFactor, 1.4f);
    EXPECT_EQ(named("Ink Splatter").colours[2], 0x000000u);
    EXPECT_EQ(named("Stars").sizeDepth, 6.0f);

    // The totals cover the whole table: adding a style with gradient or fillsSlice set changes
    // them even though the lookups above still pass.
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
    // The upper cases are derived from the row count, so they move along when a style is added.
    // With 30 rows last is 29, lastValue - 0.5f is 28.5 and rounds up to 29, and lastValue + 2 is
    // 31 and is clamped to 29.
    constexpr int32_t last = kStyleCount - 1;
    constexpr float lastValue = static_cast<float>(last);
    const Case cases[] = {{0, 0},
                          {-3, 0},
                          {0.49f, 0},
                          {0.5f, 1},
                          {2.5f, 3},
                          {lastValue - 0.5f, last},
                          {lastValue, last},
                          {lastValue + 2, last},
                          {1e9f, last},
                          {std::nanf(""), 0},
                          {INFINITY, last},
                          {-INFINITY, 0}};
    // NaN compares false with everything, so it needs its own defined result, 0, before any
    // conversion to an integer.
    for (const Case& c : cases) EXPECT_EQ(styleIndex(c.value), c.index) << c.value;
}

TEST(StylePresets, PeriodFollowsSizeOrEffectHeight) {
    struct Case {
        const char* what;
        const char* style;
        float size, height, detail, period;
    };
    // Fire's 36 comes from the height, as 3 x 10 is only 30; at size 20 the size part gives 60 and
    // wins. Neon Octagon is 4 x 10 x 0.5 = 20 at half detail, and 4 x 1 x 0.25 = 1 is raised to 2.
    // A NaN detail must also end at 2, not spread into the result.
    const Case cases[] = {
        {"Fire follows the effect height", "Fire", 10, 80, 1, 36},
        {"Fire with a large size: 3 x Size wins", "Fire", 20, 80, 1, 60},
        {"Neon Octagon: 4 x Size", "Neon Octagon", 10, 80, 1, 40},
        {"Detail scales", "Neon Octagon", 10, 80, 0.5f, 20},
        {"LED Rainbow", "LED Rainbow", 10, 80, 2, 28},
        {"never below 2 px", "Neon Octagon", 1, 80, 0.25f, 2},
        {"NaN detail lands on the floor", "Neon Octagon", 10, 80, std::nanf(""), 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(stylePeriodPx(named(c.style), c.size, c.height, c.detail), c.period, 1e-4) << c.what;
}

} // namespace
} // namespace fx
