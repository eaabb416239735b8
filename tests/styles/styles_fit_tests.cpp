// Styles whose pieces hang on corners and side middles, over outlines that have neither (a circle) and over
// slices too shallow for their usual depths (an LED strip): the pieces must still be there, spread round
// the ring, and on the strip more than glow.
#include "shaders/style_table.h"
#include "tests/styles/style_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace fx::styletest {
namespace {

constexpr int kHazardCorners = styleNumber("Hazard Corners"), kViewfinder = styleNumber("Viewfinder"),
              kGoldOrnament = styleNumber("Gold Ornament"), kRivets = styleNumber("Rivets");
static_assert(std::min({kHazardCorners, kViewfinder, kGoldOrnament, kRivets}) >= 0,
              "every name is in the style table");

class FittedPieces : public StyleFixture {
protected:
    // The frame layer alone, no glow, so every drawn pixel is the body's own.
    void bare(int style) {
        set("Style", static_cast<float>(style));
        set("Frame Only", 1);
        set("Glow", 0);
    }
};

// 64 points on a circle: no vertex turns enough to be a corner, so the ring is one side.
constexpr float kCx = 160.0f, kCy = 160.0f, kR = 120.0f;
std::vector<Points> circle() {
    return {star(kCx, kCy, kR, kR, 32)};
}

// Solid pixels deeper than the frame line, per quarter of the circle (right/left x below/above).
std::vector<int> deepSolidPerQuarter(const fx::host::Image& img, const Points& ring) {
    std::vector<int> n(4, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (img.at(x, y)[3] < 160 || depthOf(ring, x, y) < 10.0f) continue;
            ++n[(x + 0.5f < kCx ? 1 : 0) + (y + 0.5f < kCy ? 2 : 0)];
        }
    return n;
}

TEST_F(FittedPieces, RingPiecesAreSpreadOverEveryQuarterOfACircle) {
    for (const int style : {kViewfinder, kGoldOrnament, kRivets}) {
        SCOPED_TRACE(stylePresets[style].name);
        make(circle(), 320, 320);
        bare(style);
        const std::vector<int> n = deepSolidPerQuarter(frameAt(1.0), circle()[0]);
        const int most = *std::max_element(n.begin(), n.end());
        EXPECT_GE(most, 40);
        for (const int q : n)
            EXPECT_GE(q, most / 2) << "quarters " << n[0] << " " << n[1] << " " << n[2] << " " << n[3];
    }
}

// The stripes lie in two opposite quarters, as patches along the outline: none reaches the axes through
// the centre, where they would end on hard lines.
TEST_F(FittedPieces, HazardStripesOnACircleKeepClearOfTheAxes) {
    make(circle(), 320, 320);
    bare(kHazardCorners);
    const fx::host::Image img = frameAt(1.0);
    int nearAxes = 0, topLeft = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (img.at(x, y)[3] < 64 || depthOf(circle()[0], x, y) < 10.0f) continue;
            const float dx = x + 0.5f - kCx, dy = y + 0.5f - kCy;
            nearAxes += std::abs(dx) < 12.0f || std::abs(dy) < 12.0f;
            topLeft += dx < 0.0f && dy < 0.0f;
        }
    EXPECT_EQ(nearAxes, 0);
    EXPECT_GE(topLeft, 200);
}

// A 12 px strip is shallower than the usual inset and depths: each style still draws solid pixels there,
// not only a hairline cut by the opposite side.
TEST_F(FittedPieces, A12PxStripKeepsSolidPieces) {
    const std::vector<Points> strip = {rectXYWH(20, 100, 280, 12)};
    for (const int style : {kHazardCorners, kViewfinder, kGoldOrnament, kRivets}) {
        SCOPED_TRACE(stylePresets[style].name);
        make(strip, 320, 212);
        bare(style);
        const fx::host::Image img = frameAt(1.0);
        int solid = 0;
        for (int y = 100; y < 112; ++y)
            for (int x = 20; x < 300; ++x) solid += img.at(x, y)[3] >= 200;
        EXPECT_GE(solid, 60);
    }
}

} // namespace
} // namespace fx::styletest
