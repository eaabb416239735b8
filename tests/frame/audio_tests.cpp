// The spectrum reduction: levels, the logarithmic band edges and what never counts.
#include "plugin/audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LevelCase {
    const char* what;
    float fill;
    float bass, mid, high, band0, band31;
};

TEST(AudioSpectrum, LevelsAndBandsOfFlatSpectra) {
    // A flat spectrum makes the gains visible: 0.1 comes out as 0.2, 0.4 and 0.8, so bass, mid and
    // high are scaled by 2, 4 and 8. With 0.5 the products are 1, 2 and 4, and the result stops at
    // 1.
    const LevelCase cases[] = {
        {"all zero", 0.0f, 0, 0, 0, 0, 0},
        {"all 0.5 saturates", 0.5f, 1, 1, 1, 1, 1},
        {"all 0.1", 0.1f, 0.2f, 0.4f, 0.8f, 0.2f, 0.8f},
        {"negative counts by magnitude", -0.1f, 0.2f, 0.4f, 0.8f, 0.2f, 0.8f},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> v(2048, c.fill);
        fx::AudioLevels a = fx::reduceSpectrum(v.data(), v.size());
        EXPECT_TRUE(a.live);
        EXPECT_NEAR(a.bass, c.bass, 1e-6f);
        EXPECT_NEAR(a.mid, c.mid, 1e-6f);
        EXPECT_NEAR(a.high, c.high, 1e-6f);
        EXPECT_NEAR(a.bands[0], c.band0, 1e-6f);
        EXPECT_NEAR(a.bands[31], c.band31, 1e-6f);
    }
}

// Which elements each band reads: a spike on one element lights exactly the
// bands whose range holds it.
TEST(AudioSpectrum, BandEdges) {
    struct Edge {
        int band, first, last;
    };
    // The ranges are inclusive and hold for 2048 elements. Low bands are narrower than one
    // element, so neighbours share one: bands 4 and 5 both read element 2.
    const Edge edges[] = {{0, 1, 1},      {3, 1, 1},      {4, 2, 2},     {5, 2, 2},
                          {8, 5, 5},      {9, 6, 7},      {15, 24, 29},  {16, 30, 36},
                          {24, 164, 202}, {30, 588, 726}, {31, 727, 899}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.band);
        // Probes both ends of the range and the element just outside each end. For band 0 the
        // outside element is 0, which must stay dark too.
        for (int k : {e.first - 1, e.first, e.last, e.last + 1}) {
            std::vector<float> v(2048, 0.0f);
            v[static_cast<size_t>(k)] = 0.01f;
            fx::AudioLevels a = fx::reduceSpectrum(v.data(), v.size());
            const bool inside = k >= e.first && k <= e.last;
            EXPECT_EQ(a.bands[e.band] > 0.0f, inside) << "element " << k;
        }
    }
}

TEST(AudioSpectrum, ElementZeroAndHighBinsNeverCount) {
    std::vector<float> v(2048, 0.0f);
    v[0] = 1.0f;
    // Element 900 is the first one past the top band, whose range ends at 899.
    for (size_t k = 900; k < v.size(); ++k) v[k] = 1.0f;
    fx::AudioLevels a = fx::reduceSpectrum(v.data(), v.size());
    EXPECT_EQ(a.bass, 0.0f);
    EXPECT_EQ(a.mid, 0.0f);
    EXPECT_EQ(a.high, 0.0f);
    for (float b : a.bands) EXPECT_EQ(b, 0.0f);
    EXPECT_TRUE(a.live);
}

TEST(AudioSpectrum, ShortBuffersCutTheRanges) {
    // Ten elements reach only into the bass range: 0.25 times the bass gain of 2 gives 0.5, while
    // mid and high find nothing to average and stay 0.
    std::vector<float> v(10, 0.25f);
    fx::AudioLevels a = fx::reduceSpectrum(v.data(), v.size());
    EXPECT_NEAR(a.bass, 0.5f, 1e-6f) << "mean over elements 1..9 only";
    EXPECT_EQ(a.mid, 0.0f);
    EXPECT_EQ(a.high, 0.0f);
    EXPECT_TRUE(a.live);
    EXPECT_GT(a.bands[31], 0.0f) << "N = n for short buffers";

    // With two elements the bass still comes from element 1, but the result is not live and the
    // bands stay dark.
    fx::AudioLevels two = fx::reduceSpectrum(v.data(), 2);
    EXPECT_FALSE(two.live);
    EXPECT_NEAR(two.bass, 0.5f, 1e-6f);
    for (float b : two.bands) EXPECT_EQ(b, 0.0f);

    // The only element is number 0, which does not count, so even the bass is 0.
    fx::AudioLevels one = fx::reduceSpectrum(v.data(), 1);
    EXPECT_FALSE(one.live);
    EXPECT_EQ(one.bass, 0.0f);
    EXPECT_FALSE(fx::reduceSpectrum(nullptr, 2048).live);
}

} // namespace
