// The stage sweep's measures on synthetic pictures: a seam must score high
// where a person sees a cut and low on smooth or busy pictures without one;
// the other measures must count exactly what they claim.
#include "tools/sweep/metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using fx::host::Image;
using namespace fx::sweep;

Image paint(int w, int h, const std::function<int(int, int)>& level) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = std::max(0, std::min(255, level(x, y)));
            uint8_t* p = img.at(x, y);
            p[0] = p[1] = p[2] = p[3] = static_cast<uint8_t>(v);
        }
    return img;
}

std::vector<int32_t> ownerMap(int w, int h, const std::function<int32_t(int, int)>& owner) {
    std::vector<int32_t> ids(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ids[static_cast<size_t>(y) * w + x] = owner(x, y);
    return ids;
}

int noise(int x, int y) {
    uint32_t n = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    n = (n ^ (n >> 13)) * 1274126177u;
    return static_cast<int>((n ^ (n >> 16)) & 255u);
}

struct SeamCase {
    const char* name;
    std::function<int(int, int)> level;
    std::function<int32_t(int, int)> owner;
    bool seam;
};

TEST(SweepSeams, HardCutsScoreHighSmoothAndBusyPicturesLow) {
    auto vertical = [](int x, int) { return x < 32 ? 0 : 1; };
    auto diagonal = [](int x, int y) { return x > y ? 0 : 1; };
    const SeamCase cases[] = {
        {"hard cut, 200 against 20", [](int x, int y) { return (x < 32 ? 200 : 20) + y / 8; }, vertical,
         true},
        {"faint cut, 40 against 20 (a halo cut off)",
         [](int x, int y) { return (x < 32 ? 40 : 20) + y / 16; }, vertical, true},
        {"diagonal cut (a corner's bisector)", [](int x, int y) { return x > y ? 180 : 60; }, diagonal, true},
        {"smooth ramp across the boundary", [](int x, int y) { return 3 * x + y; }, vertical, false},
        {"steep ramp across the boundary", [](int x, int) { return 20 * (x - 20); }, vertical, false},
        {"radial glow over a diagonal boundary",
         [](int x, int y) {
             return static_cast<int>(255.0 * std::exp(-((x - 40) * (x - 40) + (y - 30) * (y - 30)) / 600.0));
         },
         diagonal, false},
        {"busy noise across the boundary", [](int x, int y) { return noise(x, y); }, vertical, false},
        {"a thin line lying along the boundary (a crack, a spark)",
         [](int x, int y) { return (x == 30 || x == 31 ? 220 : 20) + y / 8; }, vertical, false},
        {"a stripe cut where it crosses the boundary",
         [](int x, int y) { return y >= 16 && y < 48 && x < 32 ? 220 : 20; }, vertical, true},
        {"an owned glow ending on the band's edge", [](int x, int y) { return x < 40 ? 120 + y / 8 : 0; },
         [](int x, int) { return x < 40 ? 3 : -1; }, true},
        {"an owned glow fading out before the band's edge",
         [](int x, int) { return x < 40 ? 3 * (40 - x) : 0; }, [](int x, int) { return x < 40 ? 3 : -1; },
         false},
    };
    for (const SeamCase& c : cases) {
        const Image img = paint(64, 64, c.level);
        const Seam s = measureSeams(img, ownerMap(64, 64, c.owner));
        ASSERT_TRUE(s.usable) << c.name;
        EXPECT_GT(s.cells, 0) << c.name;
        if (c.seam)
            EXPECT_GT(s.ratio, 3.0) << c.name;
        else
            EXPECT_LT(s.ratio, 2.0) << c.name;
    }
}

TEST(SweepSeams, OverlapsAreSkippedAndAnUnfittingOwnerMapIsRefused) {
    const Image img = paint(32, 32, [](int x, int) { return x < 16 ? 200 : 0; });
    // Two owners everywhere (bands of two units): no boundary to measure.
    EXPECT_EQ(measureSeams(img, ownerMap(32, 32, [](int, int) { return -2; })).cells, 0);
    // Lit pixels without owners: the frame was drawn reduced and upscaled.
    EXPECT_FALSE(measureSeams(img, ownerMap(32, 32, [](int, int) { return -1; })).usable);
    EXPECT_FALSE(measureSeams(img, std::vector<int32_t>(10, 0)).usable);
}

TEST(SweepOwners, DecodesCountsAndNumbers) {
    Image img;
    img.width = 4;
    img.height = 1;
    img.rgba = {0, 0, 0, 0, /**/ 44, 1, 0, 32, /**/ 1, 0, 0, 32, /**/ 9, 9, 0, 64};
    const std::vector<int32_t> ids = decodeOwners(img);
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, 299, 0, -2}));
}

TEST(SweepOutside, CountsOnlyBrightPixelsBeyondTheLimit) {
    // A 20 x 20 slice in a 100 x 100 frame; y up in render px.
    const std::vector<Shape> shapes = {{{40, 40, 60, 40, 60, 60, 40, 60}}};
    const DistanceField field = outsideDistance(shapes, 100, 100);
    EXPECT_EQ(field.at(50, 50), 0.0f);
    EXPECT_NEAR(field.at(70, 50), 10.0f, 0.75f);
    EXPECT_NEAR(field.at(50, 29), 10.0f, 0.75f);
    Image img = paint(100, 100, [](int x, int y) {
        if (x == 70 && y == 50) return 200; // 10 px out: counted
        if (x == 64 && y == 50) return 255; // 4 px out: soft glow may be there
        if (x == 90 && y == 90) return 100; // far, but dim
        return 0;
    });
    const Outside o = measureOutside(img, field);
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(o.x, 70);
    EXPECT_NEAR(o.farthest, 10.0f, 0.75f);
    // A hole stays outside: a ring with a hole in it.
    const std::vector<Shape> framed = {{{10, 10, 90, 10, 90, 90, 10, 90}, {30, 30, 30, 70, 70, 70, 70, 30}}};
    EXPECT_NEAR(outsideDistance(framed, 100, 100).at(50, 50), 20.0f, 0.75f);
}

TEST(SweepChange, IsTheShareOfLitPixelsThatJump) {
    const Image a = paint(10, 10, [](int x, int) { return x < 5 ? 200 : 0; }); // 50 lit
    Image b = a;
    b.at(0, 0)[0] = 100;                // a jump of 100: changed
    b.at(1, 0)[1] = 160;                // a jump of 40: not
    b.at(9, 9)[0] = b.at(9, 9)[3] = 90; // newly lit and changed
    const Change c = measureChange(a, b);
    EXPECT_EQ(c.lit, 51);
    EXPECT_EQ(c.changed, 2);
    EXPECT_NEAR(c.share, 2.0 / 51.0, 1e-9);
    EXPECT_EQ(measureChange(a, a).changed, 0);
}

TEST(SweepSameness, EqualCropsMatchAndATurnedPatternDoesNot) {
    // Three panels of 20 x 20 side by side; the third has its bar turned.
    Image img = paint(60, 20, [](int x, int y) {
        const int lx = x % 20;
        if (x < 40) return lx >= 8 && lx < 12 ? 220 : 0;
        return y >= 8 && y < 12 ? 220 : 0;
    });
    const std::vector<Box> panels = {{0, 0, 20, 20}, {20, 0, 40, 20}, {40, 0, 60, 20}};
    const Sameness two = measureSameness(img, {panels[0], panels[1]}, 0);
    EXPECT_EQ(two.exact, 0.0);
    EXPECT_EQ(two.coverage, 0.0);
    const Sameness three = measureSameness(img, panels, 0);
    EXPECT_GT(three.exact, 0.5);
    EXPECT_EQ(three.x, 50);
    EXPECT_EQ(three.coverage, 0.0); // the same lit area: only the exact comparison sees the turn
}

TEST(SweepPeak, PercentileOfLitPixels) {
    const Image img = paint(100, 1, [](int x, int) { return x < 10 ? 0 : (x == 99 ? 250 : 100); });
    const Peak p = measurePeak(img);
    EXPECT_EQ(p.lit, 90);
    EXPECT_EQ(p.max, 250);
    EXPECT_EQ(p.p99, 250);
    EXPECT_EQ(p.aboveHalf, 1);
    const Peak dim = measurePeak(paint(100, 1, [](int x, int) { return x < 50 ? 60 : 0; }));
    EXPECT_EQ(dim.p99, 60);
    EXPECT_EQ(dim.aboveHalf, 0);
}

} // namespace
