// Styles at rounded corners: what a style draws at a corner belongs to the corner whether it is sharp or
// rounded, so the picture changes continuously as "Corner Radius" leaves 0, and the patterns of the two
// sides meet without a cut where their territories meet behind the arc.
#include "tests/styles/style_test_support.h"

#include <algorithm>
#include <array>

namespace fx::styletest {
namespace {

using fx::host::Image;

// A rectangle and an L (one concave corner) on a small stage.
std::vector<Points> stage() {
    return {rectXYWH(30, 30, 220, 150),
            {{290, 30}, {470, 30}, {470, 210}, {400, 210}, {400, 100}, {290, 100}}};
}

// Share of the pixels lit in either image whose colour or alpha changes by more than a quarter of full
// scale: how much of the picture a step of a setting visibly changes.
double changedShare(const Image& a, const Image& b) {
    int lit = 0;
    int changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            if (p[3] <= 32 && q[3] <= 32) continue;
            ++lit;
            int most = 0;
            for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(p[c] - q[c]));
            changed += most > 64;
        }
    return lit ? static_cast<double>(changed) / lit : 0.0;
}

class Corners : public StyleFixture {
protected:
    Image render(const std::vector<Points>& slices, int style, float radius, double time) {
        make(slices, 500, 240);
        set("Style", static_cast<float>(style));
        set("Frame Only", 1);
        set("Corner Radius", radius);
        return frameAt(time);
    }
};

// Chamfers, corner blocks, brackets, rings, filigree and flames stay when the corners are rounded by 1 px,
// and nothing else of these styles jumps either. The styles left out still draw the shapes of a corner's
// second side (bolts, drips, blocks, dashes, stars, ribbons) only at sharp corners, so those shapes are
// cut where the corner turns round: they join this table as that is mended.
TEST_F(Corners, StylesChangeLittleWhenCornersStartToRound) {
    const std::vector<Points> slices = stage();
    const std::array<int, 20> styles{1,  2,  4,  6,  9,  11, 13, 14, 15, 17,
                                     18, 19, 20, 21, 22, 24, 25, 26, 27, 29};
    for (int style : styles) {
        const Image sharp = render(slices, style, 0.0f, 1.0);
        const Image round = render(slices, style, 1.0f, 1.0);
        EXPECT_LE(changedShare(sharp, round), 0.02) << "style " << style;
    }
}

// Mean change across the bisector of the rectangle's top left corner against the mean change along it,
// from `from` to `to` px behind the arc centre at (c, c): the two sides' territories meet on that line.
double bisectorSeam(const Image& img, int c, int from, int to) {
    double across = 0;
    double along = 0;
    for (int k = c + from; k < c + to; ++k) {
        const uint8_t* top = img.at(k + 1, k);
        const uint8_t* left = img.at(k, k + 1);
        const uint8_t* next = img.at(k + 2, k + 1);
        for (int ch = 0; ch < 4; ++ch) {
            across += std::abs(top[ch] - left[ch]);
            along += std::abs(top[ch] - next[ch]);
        }
    }
    return across / std::max(along, 1.0);
}

// Where two sides' territories meet behind a rounded corner, the flames and fogs of both sides blend, as at a
// sharp one, and blocks, stars and drips are drawn whole from both owners: every piece of the corner draws
// its own shapes, seen from all of them. Electric Blue's bolts are drawn from one side each: they still end
// on that line.
TEST_F(Corners, PatternsMeetUncutBehindRoundedCorners) {
    struct Case {
        const char* name;
        int style;
        float radius;
    };
    const std::array<Case, 6> cases{{
        {"Fire", 1, 16.0f},
        {"Purple Flame", 9, 16.0f},
        {"Toxic Slime", 7, 16.0f},
        {"Fire & Ice", 22, 16.0f},
        {"Pixel Blocks", 12, 20.0f},
        {"Stars", 28, 20.0f},
    }};
    for (const Case& c : cases) {
        double worst = 0;
        for (double time : {0.5, 1.0, 1.5, 2.0}) {
            const Image img = render({rectXYWH(30, 30, 220, 150)}, c.style, c.radius, time);
            worst = std::max(worst, bisectorSeam(img, 30 + static_cast<int>(c.radius), 3, 40));
        }
        EXPECT_LE(worst, 3.0) << c.name;
    }
}

// Mean change across the vertical line x = c + 0.5 against the mean change along it, over rows y0 to y1.
double verticalSeam(const Image& img, int c, int y0, int y1) {
    double across = 0;
    double along = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* a = img.at(c, y);
        const uint8_t* b = img.at(c + 1, y);
        const uint8_t* next = img.at(c, y + 1);
        for (int ch = 0; ch < 4; ++ch) {
            across += std::abs(a[ch] - b[ch]);
            along += std::abs(a[ch] - next[ch]);
        }
    }
    return across / std::max(along, 1.0);
}

// In a small square all four sides' flames reach the middle. Every owner there blends the same sides by
// the same weights, so nothing cuts where the second side an owner would see switches corners (the
// middle of each side) nor on the diagonals where ownership passes. (Electric Blue's fog blends so too,
// but its bolts are one side's shapes.)
TEST_F(Corners, FlamesOfEverySideNearAPixelBlendAlike) {
    const std::array<int, 3> styles{1, 9, 22};
    for (int style : styles) {
        double worst = 0;
        for (double time : {0.5, 1.0, 1.5, 2.0}) {
            const Image img = render({rectXYWH(30, 30, 90, 90)}, style, 0.0f, time);
            worst = std::max({worst, verticalSeam(img, 74, 40, 72), bisectorSeam(img, 30, 3, 44)});
        }
        EXPECT_LE(worst, 3.0) << "style " << style;
    }
}

// A deep band of chevrons on a short side beside the shallow stripes of a long one ends a little short of
// the corner's mitre, where the two sides' territories meet, instead of being cut through by it.
TEST_F(Corners, ChevronBandsEndShortOfTheMitre) {
    for (double time : {0.5, 1.0, 1.5, 2.0}) {
        make({rectXYWH(40, 40, 460, 360)}, 1280, 720);
        set("Style", 10);
        set("Frame Only", 1);
        const Image img = frameAt(time);
        int lit = 0;
        for (int k = 70; k < 110; ++k) { // deeper than the long side's band, within the short side's
            const uint8_t* px = img.at(40 + k, 40 + k);
            lit += std::max({px[0], px[1], px[2]}) > 128;
        }
        EXPECT_EQ(lit, 0) << "at " << time << " s";
    }
}

} // namespace
} // namespace fx::styletest
