// Styles 15 to 29 seen in their rendered pixels over small layouts: what the
// slice-filling patterns may draw and where, the equaliser's bars and their
// audio and glow, the long axis of portrait slices, the stars at the ends of a
// side, the ink without a frame line and at concave corners, the speed lines
// on sides of every direction.
// Colours and exact shapes are left to the shaders; these check geometry.
#include "shaders/style_table.h"
#include "tests/styles/style_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace fx::styletest {
namespace {

// Style numbers as the style table has them.
constexpr int kMarbleSwirl = styleNumber("Marble Swirl"), kNeonSwirl = styleNumber("Neon Swirl"),
              kBurstRing = styleNumber("Burst Ring"), kNeonChevrons = styleNumber("Neon Chevrons"),
              kSpeedLines = styleNumber("Speed Lines"), kLedRainbow = styleNumber("LED Rainbow"),
              kEqBars = styleNumber("EQ Bars"), kRivets = styleNumber("Rivets"),
              kInkSplatter = styleNumber("Ink Splatter"), kNeonLines = styleNumber("Neon Lines"),
              kStars = styleNumber("Stars"), kNeonTriangles = styleNumber("Neon Triangles");
static_assert(std::min({kMarbleSwirl, kNeonSwirl, kBurstRing, kNeonChevrons, kSpeedLines, kLedRainbow,
                        kEqBars, kRivets, kInkSplatter, kNeonLines, kStars, kNeonTriangles}) >= 0,
              "every name is in the style table");

// The styles that fill the whole inside of the slice with a pattern.
const int kSliceFillers[] = {kMarbleSwirl, kBurstRing, kNeonChevrons, kSpeedLines,
                             kEqBars,      kNeonLines, kNeonTriangles};

class Styles15To29 : public StyleFixture {
protected:
    // The frame layer alone, no glow, so every drawn pixel is the body's own.
    void bare(int style) {
        set("Style", static_cast<float>(style));
        set("Frame Only", 1);
        set("Glow", 0);
    }
    // The same value on every element of the host's spectrum buffer.
    void spectrum(float level) {
        ASSERT_TRUE(inst->setFft(index("Audio FFT"), std::vector<float>(2048, level)));
    }

    static int drawnIn(const fx::host::Image& img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += drawn(img.at(x, y));
        return n;
    }
};

// Slice-filling patterns are cut at the slice edge; with the glow off, nothing
// but the frame line's anti-aliasing may show outside it.
TEST_F(Styles15To29, SliceFillersDrawNothingOutsideTheSlice) {
    const Points slice = rectXYWH(40, 30, 240, 140);
    for (int s : kSliceFillers) {
        SCOPED_TRACE(stylePresets[s].name);
        make({slice}, 320, 200);
        bare(s);
        set("Effect Height", 120); // tall patterns would reach far past the edge if uncut
        const fx::host::Image img = frameAt(0.3);
        int inside = 0, outside = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (!drawn(img.at(x, y))) continue;
                const float d = depthOf(slice, x, y);
                if (d > 0) ++inside;
                if (d < -1.5f && ++outside <= 3)
                    ADD_FAILURE() << "drawn " << -d << " px outside at " << x << "," << y;
            }
        EXPECT_GT(inside, 2000) << "the pattern fills the slice";
        EXPECT_EQ(outside, 0);
    }
}

// On a circle or an ellipse the unit box reaches past the outline, and the
// long-axis patterns are cut at the frame line, not at the slice edge: between
// the line and the edge nothing of theirs shows. The line's own depth is read
// where no pattern reaches, at the top of the outline.
TEST_F(Styles15To29, LongAxisPatternsStopAtTheFrameLineOnRoundOutlines) {
    auto oval = [](float cx, float cy, float rx, float ry) {
        Points ring;
        for (int i = 0; i < 96; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 96.0f;
            ring.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        return ring;
    };
    const Points shapes[] = {oval(160, 160, 130, 130), oval(160, 160, 140, 80)};
    for (int s : {kNeonChevrons, kNeonTriangles})
        for (const Points& slice : shapes) {
            SCOPED_TRACE(std::string(stylePresets[s].name) +
                         (&slice == shapes ? " on a circle" : " on an ellipse"));
            make({slice}, 320, 320);
            bare(s);
            set("Colors", 9); // white: alpha alone tells the shapes
            const fx::host::Image img = frameAt(0.9);
            int top = 0;
            while (top < 160 && img.at(160, top)[3] < 128) ++top;
            const float lineDepth = depthOf(slice, 160, top);
            ASSERT_LT(top, 160);
            int between = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const float d = depthOf(slice, x, y);
                    if (d > 0.5f && d < lineDepth - 2.0f && img.at(x, y)[3] >= 128 && ++between <= 3)
                        ADD_FAILURE() << "drawn at depth " << d << " at " << x << "," << y;
                }
            EXPECT_EQ(between, 0);
        }
}

// "Center Clear" leaves an oval in the middle free, except in the two styles
// whose centre is the point of the picture.
TEST_F(Styles15To29, CenterClearLeavesTheOvalFreeExceptBurstRingAndEqBars) {
    const Points slice = rectXYWH(40, 30, 240, 140);
    const float cx = 160, cy = 100, hx = 120, hy = 70;
    // Pixels whose oval radius is below 0.7: "Center Clear" 0.9 clears every one
    // of them completely (its soft edge starts at 0.95 x 0.9 - 0.12 = 0.735).
    // Speed lines dart in far enough to cross that oval.
    auto ovalDrawn = [&](const fx::host::Image& img) {
        int n = 0, all = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float ex = (x + 0.5f - cx) / hx, ey = (y + 0.5f - cy) / hy;
                if (std::hypot(ex, ey) >= 0.7f) continue;
                ++all;
                n += drawn(img.at(x, y));
            }
        EXPECT_GT(all, 12000);
        return n;
    };
    for (int s : kSliceFillers) {
        SCOPED_TRACE(stylePresets[s].name);
        const bool keepsCentre = s == kBurstRing || s == kEqBars;
        for (float clear : {0.0f, 0.9f}) {
            SCOPED_TRACE(clear);
            make({slice}, 320, 200);
            bare(s);
            set("Center Clear", clear);
            if (s == kEqBars) { // full-height bars, so they cross the oval
                set("Audio React", 1);
                spectrum(0.5f);
            }
            const int n = ovalDrawn(frameAt(0.3));
            if (clear == 0.0f || keepsCentre)
                EXPECT_GT(n, 150) << "the pattern reaches the middle";
            else
                EXPECT_EQ(n, 0) << "the oval stays free";
        }
    }
}

// The equaliser over a 280 x 160 slice with "Size" 10 and "Inset" 6: 14 bars
// of 20 px, standing on the slice bottom. A bar's level is measured at its
// centre column as the top of its peak cap above the slice bottom:
// inset + 0.92 x (160 - 2 x inset) x level + 0.86 x size. The thinnest frame
// line keeps a full bar's cap clear of the line along the top.
class EqBars : public Styles15To29 {
protected:
    static constexpr int kLeft = 20, kTop = 20, kW = 280, kH = 160;
    static constexpr float kInset = 6, kSize = 10;
    static constexpr int kBars = 14;

    void makeBars() {
        make({rectXYWH(kLeft, kTop, kW, kH)}, 320, 200);
        bare(kEqBars);
        set("Size", kSize);
        set("Inset", kInset);
        set("Thickness", 0.2f);
    }
    // Px from the slice bottom to the highest drawn pixel of bar b, looking
    // below the top frame line only (at depth inset + 0.36 px, 0.6 px wide).
    static float barTop(const fx::host::Image& img, int b) {
        const int x = kLeft + kW * (2 * b + 1) / (2 * kBars);
        for (int y = kTop + static_cast<int>(kInset) + 2; y < kTop + kH; ++y)
            if (img.at(x, y)[3] > 64) return static_cast<float>(kTop + kH - y);
        return 0;
    }
    static float expectedTop(float level) {
        return kInset + 0.92f * (kH - 2 * kInset) * std::clamp(level, 0.03f, 1.0f) + 0.86f * kSize;
    }
    // The spectrum band a constant buffer value gives (the host side's reduction).
    static float band(int e, float value) { return std::min(2.0f * std::pow(4.0f, e / 31.0f) * value, 1.0f); }
};

// With "Audio React" on, every bar stands at its band times "Audio React",
// never below 3 % nor above the full height, and holds still while the
// spectrum does.
TEST_F(EqBars, BarsFollowTheirBandTimesAudioReact) {
    struct Case {
        const char* what;
        float value, react;
    };
    const Case cases[] = {
        {"silence: the 3 % floor", 0.0f, 1.0f}, {"loud: full height", 0.5f, 1.0f},
        {"rising bands", 0.06f, 1.0f},          {"react doubles the band", 0.03f, 2.0f},
        {"react halves the band", 0.12f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeBars();
        set("Audio React", c.react);
        spectrum(c.value);
        const fx::host::Image early = frameAt(0.2);
        const fx::host::Image late = frameAt(0.9);
        for (int b = 0; b < kBars; ++b) {
            const float want = expectedTop(band(b * 32 / kBars, c.value) * c.react);
            EXPECT_NEAR(barTop(late, b), want, 2.5f) << "bar " << b;
            EXPECT_NEAR(barTop(early, b), barTop(late, b), 1.0f) << "bar " << b << " holds still";
        }
    }
}

// Without "Audio React" the spectrum is ignored and noise moves the bars.
TEST_F(EqBars, WithoutAudioReactNoiseMovesTheBars) {
    makeBars();
    set("Audio React", 0);
    spectrum(0.5f); // would stand every bar at full height if it were read
    const fx::host::Image a = frameAt(0.4), b = frameAt(1.9);
    int moved = 0, belowFull = 0;
    for (int bar = 0; bar < kBars; ++bar) {
        const float ta = barTop(a, bar), tb = barTop(b, bar);
        moved += std::abs(ta - tb) > 3.0f;
        belowFull += ta < expectedTop(1.0f) - 5.0f;
        // Noise levels run from 0.1 to 1.
        EXPECT_GE(ta, expectedTop(0.1f) - 2.5f) << "bar " << bar;
    }
    EXPECT_GE(moved, 3) << "bars move over time";
    EXPECT_GE(belowFull, 3) << "the spectrum is not what sets them";
}

// However narrow the slice, the equaliser keeps six bars: a 48 px slice with
// "Size" 10 would otherwise get two. Counted as drawn runs across one row of
// full-height bars, half way up a segment; the side frame lines may merge
// with the outer bars.
TEST_F(EqBars, AtLeastSixBarsInANarrowSlice) {
    const int left = 100, top = 20, w = 48, h = 160;
    make({rectXYWH(left, top, w, h)}, 320, 200);
    bare(kEqBars);
    set("Size", 10);
    set("Inset", 0);
    set("Audio React", 1);
    spectrum(0.5f);
    const fx::host::Image img = frameAt(1.0);
    const int y = top + h - 8 * 6 - 4; // 8 px segments from the bottom: a segment's middle
    int runs = 0;
    bool in = false;
    for (int x = left - 4; x < left + w + 4; ++x) {
        const bool d = img.at(x, y)[3] > 64;
        runs += d && !in;
        in = d;
    }
    EXPECT_GE(runs, 6);
    EXPECT_LE(runs, 8);
}

// A bar's glow reaches past the edge of its column: above a shorter neighbour it fades on into that
// column instead of ending at the edge in a step. Every column edge but the box's ends is looked at, in
// rows clear of the frame line, with the glow on, at three moments of the noise.
TEST_F(EqBars, GlowRunsOnAcrossColumnEdges) {
    makeBars();
    set("Glow", 1);
    set("Audio React", 0);
    const auto level = [](const uint8_t* px) { return std::max({px[0], px[1], px[2]}); };
    int rows = 0, steps = 0;
    for (double t : {0.4, 1.1, 1.9}) {
        const fx::host::Image img = frameAt(t);
        for (int b = 1; b < kBars; ++b) {
            const int edge = kLeft + kW * b / kBars; // first px of bar b's column
            for (int y = kTop + 12; y < kTop + kH - 12; ++y) {
                const int l2 = level(img.at(edge - 2, y)), l1 = level(img.at(edge - 1, y));
                const int r0 = level(img.at(edge, y)), r1 = level(img.at(edge + 1, y));
                ++rows;
                steps += std::abs(r0 - l1) > std::max(std::abs(l1 - l2), std::abs(r1 - r0)) + 24;
            }
        }
    }
    ASSERT_GT(rows, 1000);
    EXPECT_LE(steps, rows / 200) << steps << " of " << rows << " rows step at a column edge";
}

// A portrait slice runs the long-axis patterns vertically: its picture is the
// one of the same slice lying down, turned by a quarter. Colours aside (they
// follow the outline's start), alpha must match pixel for pixel.
TEST_F(Styles15To29, PortraitSlicesRunTheLongAxisPatternsVertically) {
    // Both slices centred on (160, 160) of a 320 x 320 frame: portrait pixel
    // (x, y) lies where the landscape one (319 - y, x) lies after the turn.
    const Points landscape = rectXYWH(40, 100, 240, 120), portrait = rectXYWH(100, 40, 120, 240);
    for (int s : {kNeonChevrons, kNeonTriangles}) {
        SCOPED_TRACE(stylePresets[s].name);
        fx::host::Image img[2];
        for (int i = 0; i < 2; ++i) {
            make({i == 0 ? landscape : portrait}, 320, 320);
            bare(s);
            set("Colors", 9); // white: alpha alone tells the shapes
            img[i] = frameAt(0.9);
        }
        int compared = 0, differ = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x) {
                const int p = img[1].at(x, y)[3], l = img[0].at(319 - y, x)[3];
                if (p == 0 && l == 0) continue;
                ++compared;
                differ += std::abs(p - l) > 40;
            }
        EXPECT_GT(compared, 3000);
        EXPECT_LT(differ, compared / 50) << differ << " of " << compared << " pixels differ";
    }
}

// Equal slices look alike: on a grid of 64 equal square panels, "Neon
// Chevrons" and "Neon Triangles" run the same way in every one. The panels,
// 100 px in a 1920 x 1080 composition shown at 1280 x 720, have half sizes of
// 33.33 px whose rounding differs from panel to panel; a square's long axis
// must not hang on it. Panel origins lie 80 px apart, so their pixels match.
TEST_F(Styles15To29, EqualSquarePanelsLookAlike) {
    std::vector<Points> panels;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            panels.push_back(rectXYWH(100.0f + 120.0f * i, 60.0f + 120.0f * j, 100, 100));
    const std::string layout = useLayout(panels, 1920, 1080);
    for (int s : {kNeonChevrons, kNeonTriangles}) {
        SCOPED_TRACE(stylePresets[s].name);
        inst.reset();
        inst = host->instantiate(1280, 720);
        ASSERT_TRUE(inst);
        ASSERT_TRUE(inst->setText(index("Preset File"), layout));
        frames = 0;
        clock = 0.0;
        set("Flicker", 0);
        bare(s);
        const fx::host::Image img = frameAt(0.9);
        // Panel (i, j) covers 66.67 + 80 i .. 133.33 + 80 i across, 40 + 80 j .. 106.67 + 80 j down.
        auto alpha = [&](int i, int j, int x, int y) { return img.at(62 + 80 * i + x, 36 + 80 * j + y)[3]; };
        int unlike = 0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                int differ = 0, lit = 0;
                for (int y = 0; y < 76; ++y)
                    for (int x = 0; x < 76; ++x) {
                        lit += alpha(0, 0, x, y) > 64;
                        differ += std::abs(alpha(i, j, x, y) - alpha(0, 0, x, y)) > 64;
                    }
                ASSERT_GT(lit, 500);
                if (differ > lit / 50 && ++unlike <= 3)
                    ADD_FAILURE() << "panel " << i << "," << j << ": " << differ << " of " << lit
                                  << " differ";
            }
        EXPECT_EQ(unlike, 0);
    }
}

// Patterns that run on past a corner or deeper than a side is long stay
// inside the slice, so with the glow off nothing is drawn outside any
// outline: "Neon Swirl" ribbons over sharp star tips, an L with its concave
// corner and a plain rectangle, also at "Size" 200; "LED Rainbow" rows, deeper than a thin bar is
// thick and than its ends are long, also at "Size" 50, where every row lies
// deeper than a 30 px strip's ends are long (and the ends carry no pattern
// period, so a row of theirs would run along its whole line).
TEST_F(Styles15To29, RibbonsAndDashRowsStayInsideTheSlice) {
    struct Case {
        int style;
        std::vector<Points> slices;
        int width, height;
        double times[2];
        float size; // 0: the default
    };
    const Case cases[] = {
        {kNeonSwirl,
         {star(120, 130, 100, 42, 5),
          rectXYWH(250, 30, 130, 90),
          {{250, 150}, {380, 150}, {380, 190}, {300, 190}, {300, 240}, {250, 240}}},
         400,
         260,
         {0.5, 1.7},
         0},
        {kLedRainbow,
         {rectXYWH(30, 20, 900, 36), rectXYWH(30, 90, 500, 24), rectXYWH(600, 90, 24, 110)},
         960,
         220,
         {0.3, 1.1},
         0},
        {kLedRainbow, {rectXYWH(30, 60, 600, 30), rectXYWH(30, 150, 600, 20)}, 660, 220, {0.3, 1.1}, 50},
        // Tubes thicker than the effect height lets them swing.
        {kNeonSwirl, {rectXYWH(40, 30, 300, 200), rectXYWH(380, 30, 200, 200)}, 620, 260, {0.5, 1.7}, 200},
    };
    for (const Case& c : cases) {
        make(c.slices, c.width, c.height);
        bare(c.style);
        if (c.size > 0) set("Size", c.size);
        for (double at : c.times) {
            SCOPED_TRACE("style " + std::to_string(c.style) + " at " + std::to_string(at));
            EXPECT_EQ(drawnOutside(frameAt(at), c.slices, 1.5f), 0);
        }
    }
}

// Sides shorter than about twice the ribbons' depth (small slices, the ends
// of a strip, a small star) still carry thin waves: no part of the inside is
// filled solid, as it is when the waves' phase runs away into noise.
TEST_F(Styles15To29, NeonSwirlKeepsThinWavesOnShortSides) {
    const std::vector<Points> slices = {rectXYWH(20, 20, 80, 50), rectXYWH(140, 20, 140, 90),
                                        rectXYWH(20, 130, 600, 90), star(420, 70, 65, 26, 5)};
    make(slices, 640, 240);
    bare(kNeonSwirl);
    for (double at : {0.5, 1.7}) {
        SCOPED_TRACE(at);
        const fx::host::Image img = frameAt(at);
        for (const Points& slice : slices) EXPECT_EQ(solidTiles(img, slice, 12, 2.0f), 0) << slice[0].x;
    }
}

// Every ribbon makes a whole number of waves around the outline, so it runs
// on unbroken where the ring starts. With rounded corners the ring starts in
// the middle of a corner arc; there, as at the other three corners, a tube
// that reaches the arc's middle line from one side goes on across it.
TEST_F(Styles15To29, NeonSwirlRunsOnAcrossTheRingStart) {
    const float left = 40, top = 30, right = 280, bottom = 170, radius = 60;
    make({rectXYWH(left, top, right - left, bottom - top)}, 320, 200);
    bare(kNeonSwirl);
    set("Corner Radius", radius);
    set("Effect Height", 30); // ribbons within the corner arcs' reach
    struct Corner {
        float cx, cy, dx, dy; // arc centre, direction of the arc's middle
    };
    const float h = 0.70710678f;
    const Corner corners[] = {{left + radius, top + radius, -h, -h},
                              {right - radius, top + radius, h, -h},
                              {right - radius, bottom - radius, h, h},
                              {left + radius, bottom - radius, -h, h}};
    auto alpha = [](const fx::host::Image& img, float x, float y) {
        return img.at(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)))[3] / 255.0f;
    };
    int crossings = 0;
    for (double at : {0.5, 1.3, 2.1, 2.9}) {
        const fx::host::Image img = frameAt(at);
        for (const Corner& c : corners) {
            // Walk the arc's middle line from 40 px to 2 px inside the outline, looking 1 px to either side.
            int ends = 0;
            for (float r = radius - 40; r < radius - 2; r += 0.5f)
                for (float side : {-1.0f, 1.0f}) {
                    const float x = c.cx + c.dx * r, y = c.cy + c.dy * r, nx = -c.dy * side, ny = c.dx * side;
                    if (alpha(img, x + nx, y + ny) < 0.5f) continue;
                    ++crossings;
                    float across = 0;
                    for (float t = -2; t <= 2; t += 0.5f)
                        across = std::max(across, alpha(img, x + c.dx * t - nx, y + c.dy * t - ny));
                    ends += across < 0.2f;
                }
            EXPECT_EQ(ends, 0) << "a tube ends at the middle of the corner at " << c.cx << "," << c.cy
                               << ", time " << at;
        }
    }
    EXPECT_GT(crossings, 40) << "ribbons cross the corners";
}

// "Stars": the first and last star of every side are 1.6 times larger and
// moved 0.5 of their size inwards, so near the corners stars reach about
// twice as deep past the star row as in the middle of a side.
TEST_F(Styles15To29, StarsAtTheEndsOfASideAreLargerAndFurtherIn) {
    const Points slice = rectXYWH(10, 10, 300, 200);
    const float inset = 6, size = 6;
    const float row = inset + 2.4f * size; // depth of the star row
    make({slice}, 320, 220);
    bare(kStars);
    set("Inset", inset);
    set("Size", size);
    const fx::host::Image img = frameAt(0.5);
    float corner = 0, middle = 0;
    for (int y = 110; y < 210; ++y) // the lower half: the bottom side and the lower ends of the others
        for (int x = 10; x < 310; ++x) {
            if (!drawn(img.at(x, y))) continue;
            const float d = depthOf(slice, x, y);
            if (x < 10 + 45 || x >= 310 - 45) corner = std::max(corner, d);
            if (x >= 110 && x < 210) middle = std::max(middle, d);
        }
    // Middle stars have radii of at most 2 sizes. Larger end stars alone would
    // reach at most 1.6 times as deep past the row; moved inwards, about 2.
    EXPECT_GT(middle, row + 1.2f * size);
    EXPECT_LT(middle, row + 2.0f * size + 2.0f);
    EXPECT_GT(corner - row, 1.7f * (middle - row)) << "corner reach " << corner << ", middle " << middle;
}

// "Stars": end stars keep inside the outline however large they grow: at
// sharp tips, where moving them inwards aims them across the tip, at
// right-angled corners with a large "Size" and no inset, and in bars thinner
// than the star row is deep.
TEST_F(Styles15To29, StarsStayInsideTheSlice) {
    struct Case {
        const char* what;
        std::vector<Points> slices;
        float size, inset, thickness;
    };
    const Case cases[] = {
        {"stars, default size", {star(110, 120, 100, 42, 5), star(300, 120, 90, 30, 4)}, 10, 6, 1},
        {"stars, large size", {star(110, 120, 100, 42, 5), star(300, 120, 90, 30, 4)}, 16, 0, 1.5f},
        {"a long spike", {{{20, 40}, {380, 120}, {20, 200}}}, 10, 0, 1},
        {"rectangles, large size", {rectXYWH(20, 20, 170, 200), rectXYWH(220, 40, 160, 120)}, 22, 0, 1.4f},
        {"thin bars",
         {rectXYWH(20, 20, 360, 24), rectXYWH(40, 70, 16, 160), rectXYWH(120, 90, 240, 30)},
         10,
         6,
         1},
        // A star squeezed to nothing must not leave its wide tube behind: a disc round a point.
        {"a thin strip, large size", {rectXYWH(20, 80, 360, 30)}, 100, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.slices, 400, 240);
        bare(kStars);
        set("Size", c.size);
        set("Inset", c.inset);
        set("Thickness", c.thickness);
        EXPECT_EQ(drawnOutside(frameAt(0.4), c.slices, 1.0f), 0);
    }
}

// "Ink Splatter" has no frame line: with a low ink edge the ring where a line
// would run shows gaps, where a lined style ("Rivets") is closed all round.
TEST_F(Styles15To29, InkSplatterDrawsNoFrameLine) {
    const Points slice = rectXYWH(30, 30, 260, 140);
    const float inset = 6, size = 12;
    const float lineDepth = inset + 0.6f * std::max(0.16f * size, 0.6f);
    struct Case {
        int style;
        bool lined;
    };
    for (const Case c : {Case{kInkSplatter, false}, Case{kRivets, true}}) {
        SCOPED_TRACE(c.style);
        make({slice}, 320, 200);
        bare(c.style);
        set("Inset", inset);
        set("Size", size);
        set("Effect Height", 4); // the lowest ink: its ragged edge dips below the line's depth
        const fx::host::Image img = frameAt(0.7);
        int ring = 0, gaps = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (std::abs(depthOf(slice, x, y) - lineDepth) < 0.5f) {
                    ++ring;
                    gaps += !drawn(img.at(x, y));
                }
        ASSERT_GT(ring, 600);
        if (c.lined)
            EXPECT_EQ(gaps, 0) << "a frame line closes the ring";
        else
            EXPECT_GT(gaps, ring / 20) << "no line under the ink";
        // The ink never reaches out of the slice.
        EXPECT_EQ(drawnIn(img, 0, 0, 320, 25), 0);
    }
}

// Speed Lines dart in from the outline on sides of every direction: the band just inside each side is lit
// about as much as on any other side, and as on the sides of an upright square. Started at the unit box's
// edge, the lines of slanted sides began outside the slice and barely reached in, and a square turned by
// 45 degrees got lines at its corners only.
TEST_F(Styles15To29, SpeedLinesStartOnSidesOfEveryDirection) {
    struct Case {
        const char* what;
        Points poly;
    };
    const Case cases[] = {
        {"upright square", {{98, 38}, {222, 38}, {222, 162}, {98, 162}}},
        {"triangle", {{160, 16}, {300, 184}, {20, 184}}},
        {"square at 45 degrees", {{160, 12}, {248, 100}, {160, 188}, {72, 100}}},
    };
    float upright = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make({c.poly}, 320, 200);
        bare(kSpeedLines);
        const size_t n = c.poly.size();
        std::vector<int> band(n), lit(n);
        for (double t : {0.5, 0.9, 1.3, 1.7}) { // the lines are struck anew 12 times a second
            const fx::host::Image img = frameAt(t);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    // Past the frame line, and away from the corners where two sides' bands meet.
                    const float d = depthOf(c.poly, x, y);
                    if (d < 11 || d > 17) continue;
                    size_t side = 0;
                    float best = 1e9f;
                    for (size_t k = 0; k < n; ++k) {
                        const float sd =
                            outlineDistance({c.poly[k], c.poly[(k + 1) % n]}, x + 0.5f, y + 0.5f);
                        if (sd < best) best = sd, side = k;
                    }
                    const Vec2 a = c.poly[side], b = c.poly[(side + 1) % n];
                    const float along = ((x + 0.5f - a.x) * (b.x - a.x) + (y + 0.5f - a.y) * (b.y - a.y)) /
                                        ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
                    if (along < 0.2f || along > 0.8f) continue;
                    ++band[side];
                    lit[side] += img.at(x, y)[3] > 64;
                }
        }
        float lo = 1, hi = 0;
        for (size_t k = 0; k < n; ++k) {
            ASSERT_GT(band[k], 400) << "side " << k;
            const float share = static_cast<float>(lit[k]) / static_cast<float>(band[k]);
            lo = std::min(lo, share);
            hi = std::max(hi, share);
        }
        if (upright == 0) upright = lo;
        EXPECT_GT(hi, 0.1f);
        EXPECT_GE(lo, 0.5f * hi) << "the least lit side against the most";
        EXPECT_GE(lo, 0.5f * upright) << "the least lit side against an upright square's";
    }
}

// At a sharp concave corner the ink measures its depth from the corner itself, as it does when the corner
// is rounded by a single px: both ink alike. Measured by the two sides' lines, the ink ran deeper in the
// corner's wedge and was cut where the wedge met the facing side. The stem of a T, so the ink reaches the
// middle of it.
TEST_F(Styles15To29, InkSplatterAtAConcaveCornerInksAsWhenRounded) {
    const Points tee = {{10, 10},   {310, 10},  {310, 100}, {210, 100},
                        {210, 195}, {110, 195}, {110, 100}, {10, 100}};
    std::vector<fx::host::Image> imgs;
    for (float radius : {0.0f, 1.0f}) {
        make({tee}, 320, 200);
        bare(kInkSplatter);
        set("Corner Radius", radius);
        set("Size", 6);
        set("Effect Height", 30); // the ink's edge runs about 28 px in
        imgs.push_back(frameAt(0.7));
    }
    int wedge = 0, differ = 0;
    for (int y = 10; y < 100; ++y)
        for (int x = 110; x < 210; ++x) { // above the stem, past the ends of both corners' sides
            ++wedge;
            differ += (imgs[0].at(x, y)[3] > 127) != (imgs[1].at(x, y)[3] > 127);
        }
    EXPECT_LE(differ, wedge / 50) << differ << " of " << wedge;
}

} // namespace
} // namespace fx::styletest
