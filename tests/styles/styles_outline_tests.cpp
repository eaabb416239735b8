// Styles on outlines that are not plain rectangles: curves given as many short
// edges, thin strips and star arms whose territories meet far from any
// corner, and thin bars. Each test measures the picture fault it guards
// against (a pattern-less curve, a seam, slime outside the slice), not exact
// pixel values.
#include "tests/styles/style_test_support.h"

#include <array>
#include <numeric>

namespace fx::styletest {
namespace {

using fx::host::Image;

constexpr float kPi = 3.14159265f;

Points ellipse(float cx, float cy, float rx, float ry, int points) {
    Points p;
    for (int i = 0; i < points; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(points);
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

// Mean change of all four channels between image rows r and r + 1 over columns x0 .. x1 - 1.
double rowStep(const Image& img, int r, int x0, int x1) {
    double sum = 0;
    for (int x = x0; x < x1; ++x) {
        const uint8_t* a = img.at(x, r);
        const uint8_t* b = img.at(x, r + 1);
        for (int c = 0; c < 4; ++c) sum += std::abs(a[c] - b[c]);
    }
    return sum / (x1 - x0);
}

// How many times larger the change across the border between rows `border - 1`
// and `border` is than the mean change between neighbouring rows within 8 rows of
// it: a seam is a jump many times the flames' own gradient.
double seamRatio(const Image& img, int border, int x0, int x1) {
    double beside = 0;
    int rows = 0;
    for (int r = border - 8; r < border + 7; ++r)
        if (r != border - 1) beside += rowStep(img, r, x0, x1), ++rows;
    return rowStep(img, border - 1, x0, x1) / std::max(beside / rows, 0.5);
}

class Outlines : public StyleFixture {
protected:
    Image frameOnly(const Points& slice, int w, int h, float style, double time) {
        make({slice}, w, h);
        set("Style", style);
        set("Frame Only", 1);
        set("Glow", 0);
        return frameAt(time);
    }
};

// A round screen of 64 short edges: "Electric Blue" crawls with fog and bolts all
// round it instead of drawing a plain ring. (Corner pieces on such a ring hang at its
// quarters: styles_fit_tests.)
TEST_F(Outlines, CurvesCarryTheirPattern) {
    const Points circle = ellipse(160, 160, 130, 130, 64);
    const float apothem = 130.0f * std::cos(kPi / 64);
    const Image img = frameOnly(circle, 320, 320, 0, 1.0);
    // Alpha along a circle 20 px inside the outline: a pattern varies, a plain ring does not.
    std::vector<double> alpha;
    for (int i = 0; i < 720; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 720.0f, r = apothem - 20.0f;
        alpha.push_back(
            img.at(static_cast<int>(160 + r * std::cos(a)), static_cast<int>(160 + r * std::sin(a)))[3]);
    }
    const double mean = std::accumulate(alpha.begin(), alpha.end(), 0.0) / static_cast<double>(alpha.size());
    double var = 0;
    for (double v : alpha) var += (v - mean) * (v - mean);
    EXPECT_GT(std::sqrt(var / static_cast<double>(alpha.size())), 20.0) << "fog and bolts along the circle";
}

// Where the territories of two sides that share no corner meet, the styles that
// fill the slice blend both sides: no seam along the middle of a 90 px strip, nor
// along the axis of a star's arm (the arm at angle 0 runs along image row 160).
TEST_F(Outlines, NoSeamWhereOppositeSidesMeet) {
    struct Case {
        const char* what;
        float style;
        bool strip;
    };
    const Case cases[] = {
        {"Fire, strip", 1, true},        {"Purple Flame, strip", 9, true},  {"Fire & Ice, strip", 22, true},
        {"Toxic Slime, strip", 7, true}, {"Electric Blue, strip", 0, true}, {"Fire, star", 1, false},
        {"Fire & Ice, star", 22, false}, {"Toxic Slime, star", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.strip) {
            const Image img = frameOnly(rectXYWH(20, 40, 560, 90), 600, 170, c.style, 1.0);
            EXPECT_LT(seamRatio(img, 85, 60, 540), 3.0);
        } else {
            // Columns where the arm is more than 20 px wide each side of its axis.
            const Image img = frameOnly(star(160, 160, 150, 60, 5), 320, 320, c.style, 1.0);
            EXPECT_LT(seamRatio(img, 160, 215, 250), 2.0);
        }
    }
}

// "Toxic Slime" on thin bars stays inside them and fills them: its smooth union
// swells past the slime layer beside each drip, and the drips of the far side
// hang through the bar.
TEST_F(Outlines, ToxicSlimeStaysInsideThinBars) {
    struct Case {
        const char* what;
        Points bar;
        int w, h;
    };
    const Case cases[] = {
        {"900 x 36", rectXYWH(30, 30, 900, 36), 960, 96},
        {"36 x 400", rectXYWH(30, 30, 36, 400), 96, 460},
    };
    for (const Case& c : cases)
        for (double time : {0.6, 1.7}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(time));
            const Image img = frameOnly(c.bar, c.w, c.h, 7, time);
            size_t outside = 0, inside = 0, holes = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const float depth = depthOf(c.bar, x, y);
                    const uint8_t* px = img.at(x, y);
                    if (depth < -0.5f && drawn(px) && ++outside <= 3)
                        ADD_FAILURE() << "drawn " << -depth << " px outside at " << x << "," << y;
                    // Inside the inset the slime layers of both long sides cover the bar.
                    if (depth > 6) ++inside, holes += px[3] < 250;
                }
            EXPECT_EQ(outside, 0u);
            EXPECT_GT(inside, 1000u);
            EXPECT_EQ(holes, 0u);
        }
}

} // namespace
} // namespace fx::styletest
