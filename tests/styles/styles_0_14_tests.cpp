// Properties of styles 0 to 14 seen in rendered pixels of small layouts, plus
// two that hold for every style (one owner per pixel, nothing beyond the
// outer reach). Each test looks for the mistake a wrong body would make, not
// for exact pixel values: those change whenever a style is retuned.
#include "tests/styles/style_test_support.h"

#include "geometry/slice_geom.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

namespace fx::styletest {
namespace {

using fx::host::Image;

// An L: five convex corners and one concave corner at (160, 120).
const Points kEll = {{20, 20}, {300, 20}, {300, 120}, {160, 120}, {160, 220}, {20, 220}};

class Styles : public StyleFixture {};

// Stripes fill the corner triangles of the top-left and bottom-right quadrants
// (y up: x and y of opposite signs) and nothing of the other two.
TEST_F(Styles, HazardCornersStripeOnlyTwoOppositeQuadrants) {
    const Points slice = rectXYWH(40, 30, 240, 140); // centre (160, 100)
    make({slice}, 320, 200);
    set("Style", 4);
    set("Frame Only", 1);
    set("Glow", 0);
    const Image img = frameAt(0.5);
    // Index 0: top-left, 1: top-right, 2: bottom-left, 3: bottom-right (image rows run down).
    std::array<int, 4> count{};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Away from the frame line and from the two axes through the centre.
            if (depthOf(slice, x, y) < 12.0f || std::abs(x + 0.5f - 160.0f) < 2 ||
                std::abs(y + 0.5f - 100.0f) < 2)
                continue;
            if (drawn(img.at(x, y))) ++count[(x >= 160 ? 1 : 0) + (y >= 100 ? 2 : 0)];
        }
    EXPECT_GT(count[0], 300) << "top-left has stripes";
    EXPECT_GT(count[3], 300) << "bottom-right has stripes";
    EXPECT_EQ(count[1], 0) << "top-right stays empty";
    EXPECT_EQ(count[2], 0) << "bottom-left stays empty";
}

// "Fire & Ice" burns warm on the slice's left and cold on its right; plain
// "Fire", sharing the body, is warm on both.
TEST_F(Styles, FireAndIceSplitsTheSliceByHue) {
    struct Case {
        float style;
        bool rightIsCold;
    };
    const Points slice = rectXYWH(30, 30, 300, 140); // centre x 180, half width 150
    for (const Case c : {Case{1, false}, Case{22, true}}) {
        SCOPED_TRACE(c.style);
        make({slice}, 360, 200);
        set("Style", c.style);
        set("Frame Only", 1);
        set("Glow", 0);
        const Image img = frameAt(1.0);
        double red[2] = {0, 0}, blue[2] = {0, 0};
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float rel = (x + 0.5f - 180.0f) / 150.0f;
                if (std::abs(rel) < 0.4f) continue; // the blend and the top and bottom middles
                const uint8_t* px = img.at(x, y);
                red[rel > 0] += px[0];
                blue[rel > 0] += px[2];
            }
        ASSERT_GT(red[0] + blue[0], 5000.0) << "flames on the left";
        ASSERT_GT(red[1] + blue[1], 5000.0) << "flames on the right";
        EXPECT_GT(red[0], 2.0 * blue[0]) << "left is warm";
        if (c.rightIsCold)
            EXPECT_GT(blue[1], 2.0 * red[1]) << "right is cold";
        else
            EXPECT_GT(red[1], 2.0 * blue[1]) << "right is warm";
    }
}

// "Pixel Blocks" takes its six fixed block colours in colour mode Style, and
// the slot colours in pairs in any other mode.
TEST_F(Styles, PixelBlocksColourSources) {
    using Rgb = std::array<int, 3>;
    struct Case {
        const char* what;
        float mode;
        std::vector<Rgb> palette;
        size_t minDistinct;
    };
    const std::vector<Rgb> fixed = {{33, 232, 255}, {255, 43, 214}, {255, 209, 0},
                                    {48, 255, 97},  {255, 138, 0},  {255, 48, 48}};
    const Case cases[] = {
        // The preset's slot colours match the first three fixed ones: only
        // more than three distinct colours tell the fixed six from the slots.
        {"Style", 0, fixed, 5},
        {"Colors A+B (red, blue)", 2, {{255, 0, 0}, {0, 0, 255}, {128, 0, 128}}, 3},
        {"White", 9, {{255, 255, 255}}, 1},
    };
    const Points slice = rectXYWH(20, 20, 280, 160);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make({slice}, 320, 200);
        set("Style", 12);
        set("Colors", c.mode);
        setColour("Color A", 0.0f, 1.0f, 1.0f);
        setColour("Color B", 2.0f / 3.0f, 1.0f, 1.0f);
        set("Frame Only", 1);
        set("Glow", 0);
        set("Hot Core", 0);
        const Image img = frameAt(0.7);
        size_t opaque = 0, matched = 0;
        std::set<size_t> seen;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* px = img.at(x, y);
                if (px[3] < 255 || std::max({px[0], px[1], px[2]}) < 16) continue; // edges and the dark marks
                ++opaque;
                for (size_t k = 0; k < c.palette.size(); ++k) {
                    const Rgb& q = c.palette[k];
                    if (std::abs(px[0] - q[0]) <= 4 && std::abs(px[1] - q[1]) <= 4 &&
                        std::abs(px[2] - q[2]) <= 4) {
                        ++matched;
                        seen.insert(k);
                        break;
                    }
                }
            }
        ASSERT_GT(opaque, 500u) << "blocks were drawn";
        // Pixels where two overlapping blocks' edges meet show mixtures.
        EXPECT_GT(static_cast<double>(matched), 0.9 * static_cast<double>(opaque));
        EXPECT_GE(seen.size(), c.minDistinct);
    }
}

// "Pixel Blocks" in slices too small or thin for its two rows: the blocks shrink into each side's own half
// instead of vanishing (the 24 px slice), crossing into the opposite side's half, where they are cut, or
// piling up in the middle (short sides whose block row lies deeper than they are long). A large Size keeps
// them inside the outline.
TEST_F(Styles, PixelBlocksFitSmallAndThinSlices) {
    struct Case {
        const char* what;
        Points slice;
        float size;
    };
    const Case cases[] = {
        {"24 px square", rectXYWH(40, 40, 24, 24), 10},
        {"12 px strip", rectXYWH(20, 60, 280, 12), 10},
        {"crowd panel 100 x 65", rectXYWH(40, 30, 100, 65), 10},
        {"Size 150", rectXYWH(20, 20, 280, 160), 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make({c.slice}, 320, 200);
        set("Style", 12);
        set("Size", c.size);
        set("Frame Only", 1);
        set("Glow", 0);
        const Image img = frameAt(2.0);
        const float hm = 0.5f * std::min(c.slice[2].x - c.slice[0].x, c.slice[2].y - c.slice[0].y);
        int bright = 0, middle = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* px = img.at(x, y);
                if (std::max({px[0], px[1], px[2]}) < 128) continue;
                ++bright;
                if (depthOf(c.slice, x, y) > hm - 1.0f) ++middle;
            }
        EXPECT_GT(bright, 40) << "blocks light the slice";
        EXPECT_EQ(middle, 0) << "no block reaches the middle, where the opposite side owns the pixels";
        EXPECT_EQ(drawnOutside(img, {c.slice}, 3.0f), 0);
    }
}

// "Shattered Glass" at the start of a cycle shows only a dot at the new impact
// point, over the last cycle's cracks, which fade out; 0.4 s later its cracks
// have grown, but no farther than the spread 2.5 x 3 x 0.08 x the longer half
// size, plus the cracks' wiggle. The new cycle's pixels are those not drawn
// just before the cycle began.
TEST_F(Styles, ShatteredGlassGrowsFromTheImpactDot) {
    const Points slice = rectXYWH(20, 20, 320, 200); // centre (180, 120), half sizes 160, 100
    make({slice}, 360, 240);
    set("Style", 14);
    set("Frame Only", 1);
    set("Glow", 0);
    const Image before = frameAt(4.99);
    auto fresh = [&](const Image& img) {
        std::vector<std::pair<float, float>> at;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (depthOf(slice, x, y) > 12.0f && drawn(img.at(x, y)) && !drawn(before.at(x, y)))
                    at.push_back({x + 0.5f, y + 0.5f});
        return at;
    };

    const auto dot = fresh(frameAt(5.01));
    ASSERT_FALSE(dot.empty()) << "the impact dot";
    EXPECT_LT(dot.size(), 40u) << "no cracks yet";
    float cx = 0, cy = 0;
    for (auto [x, y] : dot) cx += x, cy += y;
    cx /= static_cast<float>(dot.size());
    cy /= static_cast<float>(dot.size());
    for (auto [x, y] : dot) EXPECT_LT(std::hypot(x - cx, y - cy), 4.0f) << x << "," << y;
    // The impact lies within (-0.3 .. 0.1) x 160 and (-0.2 .. 0.2) x 100 of the centre, y up.
    EXPECT_GE(cx - 180.0f, -0.3f * 160 - 2);
    EXPECT_LE(cx - 180.0f, 0.1f * 160 + 2);
    EXPECT_LE(std::abs(120.0f - cy), 0.2f * 100 + 2);

    const float spread = 2.5f * 0.24f * 160.0f, wiggle = 1.2f * 10.0f;
    const auto cracks = fresh(frameAt(5.4));
    float farthest = 0;
    for (auto [x, y] : cracks) farthest = std::max(farthest, std::hypot(x - cx, y - cy));
    EXPECT_GT(cracks.size(), 200u);
    EXPECT_GT(farthest, 0.5f * spread) << "the cracks grew";
    EXPECT_LT(farthest, spread + wiggle + 3.0f) << "but not past the spread";
}

// "Shattered Glass" changes continuously across a new cycle: frames 1/50 s
// apart differ in few lit pixels by more than a quarter of full scale, at the
// cycle's start (the old cracks no longer vanish in one frame), while they
// fade and when they are gone. The spreading of the new cracks is what moves.
TEST_F(Styles, ShatteredGlassCrossfadesItsCycles) {
    const Points slice = rectXYWH(20, 20, 320, 200);
    make({slice}, 360, 240);
    set("Style", 14);
    set("Frame Only", 1);
    for (double at : {4.99, 5.6, 6.24, 9.99}) {
        SCOPED_TRACE(at);
        const Image a = frameAt(at), b = frameAt(at + 0.02);
        int lit = 0, changed = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const uint8_t *p = a.at(x, y), *q = b.at(x, y);
                if (std::max(p[3], q[3]) <= 32) continue;
                ++lit;
                int most = 0;
                for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(p[c] - q[c]));
                changed += most > 64;
            }
        ASSERT_GT(lit, 2000);
        EXPECT_LE(changed, lit / 50) << changed << " of " << lit << " lit pixels changed";
    }
}

// The screen-space patterns of "Ice Cracks" and "Honeycomb" zoom with "Size"
// about the slice's box centre: a step of 1 % moves the cells under a band far
// from the screen's origin by a few px, not by 1 % of their distance from it,
// so few lit pixels change by more than a quarter of full scale.
TEST_F(Styles, ScreenPatternsBarelyMoveWhenSizeSteps) {
    const Points slice = rectXYWH(420, 300, 320, 200);
    make({slice}, 760, 520);
    for (int style : {8, 13}) {
        SCOPED_TRACE(style);
        set("Style", static_cast<float>(style));
        set("Frame Only", 1);
        set("Size", 50);
        const Image a = frameAt(2.0);
        set("Size", 50.5f);
        const Image b = frameAt(2.0);
        int lit = 0, changed = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const uint8_t *p = a.at(x, y), *q = b.at(x, y);
                if (std::max(p[3], q[3]) <= 32) continue;
                ++lit;
                int most = 0;
                for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(p[c] - q[c]));
                changed += most > 64;
            }
        ASSERT_GT(lit, 2000);
        EXPECT_LE(changed, lit / 20) << changed << " of " << lit << " lit pixels changed";
    }
}

// Nothing but soft glow leaves the slice: no pixel brighter than half scale
// lies more than 6 px outside it. "Electric Blue" at the largest effect
// heights swings its bolts by up to 1.15 x 0.19 of the height off lines only
// 0.06 and 0.16 of it deep, also when "Audio React" raises the height.
TEST_F(Styles, ElectricBlueBoltsStayInsideTheSlice) {
    struct Case {
        const char* what;
        float height, react, level;
    };
    const Case cases[] = {{"effect height 400", 400, 0, 0},
                          {"effect height 1500", 1500, 0, 0},
                          {"audio react 2, loud", 400, 2, 0.5f}};
    const std::vector<Points> slices = {rectXYWH(40, 40, 420, 200), rectXYWH(40, 280, 420, 30)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(slices, 500, 340);
        set("Style", 0);
        set("Frame Only", 1);
        set("Effect Height", c.height);
        set("Audio React", c.react);
        if (c.level > 0) {
            ASSERT_TRUE(inst->setFft(index("Audio FFT"), std::vector<float>(2048, c.level)));
        }
        for (double at : {0.3, 0.9, 1.7}) {
            const Image img = frameAt(at);
            int bright = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const uint8_t* px = img.at(x, y);
                    if (std::max({px[0], px[1], px[2]}) < 128) continue;
                    float out = std::numeric_limits<float>::max();
                    for (const Points& s : slices) out = std::min(out, mitreOutside(s, x, y));
                    if (out > 6.0f && ++bright <= 3)
                        ADD_FAILURE() << out << " px outside at " << x << "," << y;
                }
            EXPECT_EQ(bright, 0) << "at " << at << " s";
        }
    }
}

// Corner markers of "Cyan HUD" and "Tech Blocks" (found by their black
// holes, which nothing else in these styles draws) sit in convex corners,
// sharp or rounded, and not in a concave corner.
TEST_F(Styles, CornerMarkersOnlyAtConvexCorners) {
    struct Case {
        const char* what;
        Points slice;
        float cornerRadius;
        Points convex, concave;
    };
    const Case cases[] = {
        {"rectangle", rectXYWH(30, 30, 260, 180), 0, {{30, 30}, {290, 30}, {290, 210}, {30, 210}}, {}},
        {"L shape", kEll, 0, {{20, 20}, {300, 20}, {300, 120}, {160, 220}, {20, 220}}, {{160, 120}}},
        // Measured from the arcs' midpoints, 30 (1 - 1/sqrt 2) px inside the corners.
        {"rounded rectangle",
         rectXYWH(30, 30, 260, 180),
         30,
         {{38.8f, 38.8f}, {281.2f, 38.8f}, {281.2f, 201.2f}, {38.8f, 201.2f}},
         {}},
    };
    for (float style : {3.0f, 5.0f})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", style " + std::to_string(static_cast<int>(style)));
            make({c.slice}, 320, 240);
            set("Style", style);
            set("Frame Only", 1);
            set("Glow", 0);
            set("Corner Radius", c.cornerRadius);
            const Image img = frameAt(0.3);
            std::vector<std::pair<float, float>> black;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const uint8_t* px = img.at(x, y);
                    if (px[3] >= 200 && std::max({px[0], px[1], px[2]}) <= 20)
                        black.push_back({x + 0.5f, y + 0.5f});
                }
            auto near = [&](Vec2 v, float r) {
                return std::count_if(black.begin(), black.end(),
                                     [&](auto b) { return std::hypot(b.first - v.x, b.second - v.y) < r; });
            };
            size_t atConvex = 0;
            for (auto v : c.convex) {
                const auto n = near(v, 60);
                EXPECT_GE(n, 5) << "marker at " << v.x << "," << v.y;
                atConvex += static_cast<size_t>(n);
            }
            for (auto v : c.concave) EXPECT_EQ(near(v, 55), 0) << "no marker in the concave corner";
            EXPECT_EQ(black.size(), atConvex) << "no marker anywhere else";
        }
}

// "Neon Octagon" takes its chamfer from 0.8 x the box's half size. On a star
// that is longer than the star's sides; on a U it cuts across the arms, into
// pixels the inner sides own. Cut to what the sides allow, and taken from the
// box only for three- and four-sided slices, the tubes and their glow stay
// whole: the glow has no hard step anywhere away from a drawn line (a gap in
// it would show one).
TEST_F(Styles, NeonOctagonLeavesNoGapsInTheGlow) {
    struct Case {
        const char* what;
        Points slice;
    };
    const Case cases[] = {
        {"star", star(200, 150, 140, 58, 5)},
        {"U", {{20, 20}, {120, 20}, {120, 180}, {280, 180}, {280, 20}, {380, 20}, {380, 280}, {20, 280}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make({c.slice}, 400, 300);
        set("Style", 2);
        set("Frame Only", 1);
        const Image img = frameAt(0.5);
        auto alpha = [&](int x, int y) { return static_cast<int>(img.at(x, y)[3]); };
        int steps = 0;
        for (int y = 3; y < img.height - 3; ++y)
            for (int x = 3; x < img.width - 3; ++x)
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (std::abs(alpha(x, y) - alpha(x + dx, y + dy)) <= 30) continue;
                    bool nearLine = false;
                    for (int j = -2; j <= 2; ++j)
                        for (int i = -2; i <= 2; ++i) nearLine = nearLine || alpha(x + i, y + j) > 200;
                    if (!nearLine && ++steps <= 3) ADD_FAILURE() << "a step in the glow at " << x << "," << y;
                }
        EXPECT_EQ(steps, 0);
    }
}

// Slices thinner than these styles' depth (LED strips, a small panel, a large Size) get the picture
// shrunk to fit: it stays bright (the 99th percentile of the lit pixels above half scale; at full
// depth only glow was left of it) and nothing bright lies more than 6 px outside, where the far
// side's ticks and the connectors' round ends reached before.
TEST_F(Styles, ThinSlicesKeepTheirPictureInside) {
    struct Case {
        const char* what;
        Points slice;
        float size;
    };
    const Case cases[] = {{"12 px strip", rectXYWH(20, 94, 360, 12), 10},
                          {"20 px strip", rectXYWH(20, 90, 360, 20), 10},
                          {"24 px slice", rectXYWH(188, 88, 24, 24), 10},
                          {"30 px strip at Size 200", rectXYWH(20, 85, 360, 30), 200}};
    for (float style : {2.0f, 3.0f, 5.0f, 6.0f})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", style " + std::to_string(static_cast<int>(style)));
            make({c.slice}, 400, 200);
            set("Style", style);
            set("Frame Only", 1);
            set("Size", c.size);
            const Image img = frameAt(0.5);
            std::vector<int> lit;
            int bright = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const uint8_t* px = img.at(x, y);
                    const int v = std::max({px[0], px[1], px[2]});
                    if (v > 8) lit.push_back(v);
                    if (v >= 128 && mitreOutside(c.slice, x, y) > 6.0f && ++bright <= 3)
                        ADD_FAILURE()
                            << "bright " << mitreOutside(c.slice, x, y) << " px outside at " << x << "," << y;
                }
            ASSERT_GT(lit.size(), 50u);
            std::sort(lit.begin(), lit.end());
            EXPECT_GE(lit[lit.size() * 99 / 100], 128);
            EXPECT_EQ(bright, 0);
        }
}

// Two slices far apart, so no two units' bands meet: a rectangle and a star
// with concave corners. Glow Size 4 keeps the outer reaches small.
const Points kRect = rectXYWH(20, 20, 150, 110);
const Points kStar = star(300, 140, 80, 35, 5);

// Every style's band geometry (its reach, its period, whether it fills the
// slice) gives each pixel exactly one owner.
TEST_F(Styles, EveryStyleHasOneOwnerPerPixel) {
    fx::setOwnerDiagnostics(true);
    make({kRect, kStar}, 400, 256);
    set("Glow Size", 4);
    const int step = static_cast<int>(std::lround(fx::shaders::kOwnerStep * 255.0));
    for (int style = 0; style < fx::kStyleCount; ++style) {
        SCOPED_TRACE(style);
        set("Style", static_cast<float>(style));
        const Image img = frame();
        size_t owned = 0, multiple = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int count = (img.at(x, y)[3] + step / 2) / step;
                if (count == 1) ++owned;
                if (count > 1 && ++multiple <= 3) ADD_FAILURE() << count << " owners at " << x << "," << y;
            }
        EXPECT_GT(owned, 3000u) << "bands were drawn";
        EXPECT_EQ(multiple, 0u);
    }
}

// Frame Only on, so the frame layer is all there is: no style draws anything
// farther outside its slice than the outer reach (glow 2.2 x size + 3 + the
// line half width, rounded up to the band's power of 1.25), and output stays
// premultiplied.
TEST_F(Styles, EveryStyleStaysWithinItsOuterReach) {
    make({kRect, kStar}, 400, 256);
    set("Frame Only", 1);
    set("Glow", 1);
    set("Glow Size", 4);
    // The band quads end 1.5 px past the quantised outer reach at convex
    // corners; half a pixel more for pixel centres.
    const float reach = fx::quantiseReach(2.2f * 4 + 3 + 1.6f) + 2.0f;
    std::vector<float> outside(400 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 400; ++x)
            outside[static_cast<size_t>(y * 400 + x)] =
                std::min(mitreOutside(kRect, x, y), mitreOutside(kStar, x, y));
    for (int style = 0; style < fx::kStyleCount; ++style) {
        SCOPED_TRACE(style);
        set("Style", static_cast<float>(style));
        const Image img = frameAt(0.5 + 0.1 * style);
        size_t shown = 0, beyond = 0, unpremultiplied = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* px = img.at(x, y);
                if (!drawn(px) && px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
                ++shown;
                if (px[3] < std::max({px[0], px[1], px[2]})) ++unpremultiplied;
                if (outside[static_cast<size_t>(y * 400 + x)] > reach && ++beyond <= 3)
                    ADD_FAILURE() << "drawn at " << x << "," << y << ", "
                                  << outside[static_cast<size_t>(y * 400 + x)] << " px outside";
            }
        EXPECT_GT(shown, 500u) << "the style drew";
        EXPECT_EQ(beyond, 0u);
        EXPECT_EQ(unpremultiplied, 0u);
    }
}

} // namespace
} // namespace fx::styletest
