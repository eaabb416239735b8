// What every style shares over time, seen in rendered pixels: the reveal
// fader reaches the whole frame continuously at either end of its travel,
// and the effect clock's wrap shows in no pattern.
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

using fx::host::Image;

double totalAlpha(const Image& img) {
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) sum += img.at(x, y)[3];
    return sum;
}

class StyleClock : public StyleFixture {};

// Rectangles and a star with sharp convex and concave corners, then the
// same with corner arcs: in every reveal mode the frame at "Reveal" 0.999 is
// the whole frame but for a sliver, and at 0.002 next to nothing. The glow
// is on: what lies past a side's end shows with that end.
TEST_F(StyleClock, RevealReachesTheWholeFrameContinuously) {
    const std::vector<Points> slices = {rectXYWH(20, 20, 160, 110), star(290, 85, 75, 32, 5),
                                        rectXYWH(40, 160, 300, 70)};
    for (float radius : {0.0f, 16.0f})
        for (float mode : {0.0f, 1.0f, 2.0f}) {
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", corner radius " +
                         std::to_string(static_cast<int>(radius)));
            make(slices, 400, 260);
            set("Style", 11); // two plain glowing lines
            set("Frame Only", 1);
            set("Reveal Mode", mode);
            set("Corner Radius", radius);
            auto at = [&](float reveal) {
                set("Reveal", reveal);
                return totalAlpha(frame());
            };
            const double whole = at(1.0f);
            ASSERT_GT(whole, 1e5);
            EXPECT_GT(at(0.999f), 0.985 * whole) << "just below the top";
            EXPECT_LT(at(0.002f), 0.01 * whole) << "just above the bottom";
        }
}

// "From Middle" reveals every ring by length along it: at "Reveal" r about
// the share r of the whole frame shows, on straight sides and curves alike
// (at sharp corners up to 0.12 more: lines inside a corner are shorter
// than the side, and what lies past a side's end shows with it). A circle
// drawn as a polygon of 64 points (one run without corners), a 12-gon whose
// "Corner Radius" turns it all into arcs, and a U whose corners are arcs.
TEST_F(StyleClock, FromMiddleRevealsEveryRingByLength) {
    Points circle, twelve;
    for (int i = 0; i < 64; ++i)
        circle.push_back(
            {160 + 100 * std::cos(6.2831853f * i / 64), 120 + 100 * std::sin(6.2831853f * i / 64)});
    for (int i = 0; i < 12; ++i)
        twelve.push_back(
            {160 + 100 * std::cos(6.2831853f * i / 12), 120 + 100 * std::sin(6.2831853f * i / 12)});
    const Points u = {{30, 20},  {100, 20}, {100, 150}, {220, 150},
                      {220, 20}, {290, 20}, {290, 220}, {30, 220}};
    struct Case {
        const char* what;
        Points slice;
        float radius;
    };
    const Case cases[] = {{"rectangle", rectXYWH(30, 30, 260, 180), 0},
                          {"polygon circle", circle, 0},
                          {"12-gon of arcs", twelve, 150},
                          {"U with rounded corners", u, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make({c.slice}, 320, 240);
        set("Style", 11); // two plain glowing lines
        set("Frame Only", 1);
        set("Glow", 0);
        set("Reveal Mode", 1);
        set("Corner Radius", c.radius);
        auto at = [&](float reveal) {
            set("Reveal", reveal);
            return totalAlpha(frame());
        };
        const double whole = at(1.0f);
        ASSERT_GT(whole, 1e5);
        for (float reveal : {0.25f, 0.5f, 0.75f}) {
            const double share = at(reveal) / whole;
            EXPECT_GT(share, reveal - 0.07) << "at reveal " << reveal;
            EXPECT_LT(share, reveal + 0.12) << "at reveal " << reveal;
        }
    }
}

// Effect time wraps at kEffectTimeWrap. Every pattern that runs with it
// makes a whole number of cycles per wrap, so the frame just before the
// wrap is the frame just before time 0 would be: for every style the frame
// at wrap - 0.25 s matches the one at -0.25 s (a time the clock never shows,
// but where every pattern formula is as good as anywhere). Marching and
// colour cycling stand still, so only effect time differs.
TEST_F(StyleClock, EveryStyleRepeatsExactlyOncePerWrapOfEffectTime) {
    const std::vector<Points> slices = {rectXYWH(16, 16, 150, 100), star(250, 70, 60, 26, 5)};
    make(slices, 320, 140);
    set("Frame Only", 1);
    set("Speed", 0);
    set("Color Speed", 0);
    set("Audio React", 0);
    frame();
    // The effect's clock, set so that the next frame, one 1/60 s step on, shows effect time `at`.
    fx::AnimationState& anim = const_cast<fx::AnimationState&>(
        static_cast<fx::Trellan*>(static_cast<ffgl::Instance*>(inst->handle()))->animation());
    auto frameAtEffectTime = [&](double at) {
        const double step = 1.0 / 60.0;
        anim.effectTime = at - step;
        return frameAt(elapsed() + step);
    };
    for (int style = 0; style < fx::kStyleCount; ++style) {
        SCOPED_TRACE(style);
        set("Style", static_cast<float>(style));
        frameAtEffectTime(0.5); // the style's geometry is in place
        const Image before = frameAtEffectTime(fx::kEffectTimeWrap - 0.25);
        const Image early = frameAtEffectTime(-0.25);
        int differ = 0, drawnPixels = 0;
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                const uint8_t* a = before.at(x, y);
                const uint8_t* b = early.at(x, y);
                drawnPixels += drawn(a);
                int most = 0;
                for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(a[c] - b[c]));
                differ += most > 8;
            }
        EXPECT_GT(drawnPixels, 1000);
        EXPECT_LT(drawnPixels, before.width * before.height * 19 / 20)
            << "the frame layer alone, not the input";
        EXPECT_LE(differ, drawnPixels / 500) << differ << " of " << drawnPixels << " pixels differ";
    }
}

} // namespace
} // namespace fx::styletest
