// The band programs through the real entry under OpenGL: every style's own
// program draws exactly what the all-styles program draws, a style change keeps
// the previous style on screen until the new program is linked (or draws the
// new one at once where the driver has no parallel compilation), each program
// is built once per GL lifetime, and a program that fails to build shows the
// input unchanged without leaking or being rebuilt on every frame. The driver's
// parallel compilation is played by the test (CompileControl), so every path
// runs on any driver.
#include "plugin/trellan.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"
#include "tests/render/gl_test_support.h"
#include "tests/styles/style_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using fx::Trellan;
using fx::styletest::Points;
using fx::styletest::rectXYWH;
using fx::styletest::star;

Points diamond(float cx, float cy, float rx, float ry) {
    return {{cx, cy - ry}, {cx + rx, cy}, {cx, cy + ry}, {cx - rx, cy}};
}

// Band programs compiled: fragment sources of one style or of the broken body
// below (the frame driver's blit and the upscale are not counted).
int bandCompiles = 0;
PFNGLSHADERSOURCEPROC realShaderSource = nullptr;
void APIENTRY countShaderSource(GLuint shader, GLsizei count, const GLchar* const* texts,
                                const GLint* lengths) {
    for (GLsizei i = 0; i < count; ++i) {
        const std::string text = texts[i];
        if (text.find("#define FX_STYLE_NUMBER") != std::string::npos ||
            text.find("undefinedThing") != std::string::npos)
            ++bandCompiles;
    }
    realShaderSource(shader, count, texts, lengths);
}

struct CompileCounter {
    CompileCounter() : real(fx::gl.shaderSource), swap(fx::gl.shaderSource, &countShaderSource) {
        realShaderSource = real;
        bandCompiles = 0;
    }
    PFNGLSHADERSOURCEPROC real;
    fx::test::TableSwap<PFNGLSHADERSOURCEPROC> swap;
};

const char* allStylesBody(int32_t) {
    return fx::shaders::stylePassFragmentBody();
}

constexpr int32_t kBrokenStyle = 5;
const char* brokenFiveBody(int32_t style) {
    return style == kBrokenStyle ? "out vec4 oCol;\nvoid main() { oCol = vec4(undefinedThing); }\n"
                                 : fx::shaders::styleFragmentBody(style);
}

struct Difference {
    int largest = 0;
    size_t bytes = 0;
};
Difference compare(const fx::host::Image& a, const fx::host::Image& b) {
    Difference d;
    if (a.rgba.size() != b.rgba.size()) return {256, a.rgba.size()};
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        const int diff = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        d.largest = std::max(d.largest, diff);
        d.bytes += diff ? 1 : 0;
    }
    return d;
}

class StylePrograms : public fx::styletest::StyleFixture {
protected:
    void SetUp() override {
        StyleFixture::SetUp();
        liveAtStart = fx::liveGlObjects();
    }
    void TearDown() override {
        other.reset();
        fx::setStyleBodySource(nullptr);
        StyleFixture::TearDown();
        EXPECT_EQ(fx::liveGlObjects(), liveAtStart) << "GL objects left after deinstantiate";
    }

    // Clocks and flicker still: any two frames of one style and layout agree.
    void makeStill(int w, int h) {
        make({rectXYWH(20, 20, 150, 100), diamond(260, 80, 50, 45)}, w, h);
        for (const char* name : {"Speed", "Animation Speed", "Color Speed"}) set(name, 0);
    }
    Trellan& effect() { return *static_cast<Trellan*>(static_cast<ffgl::Instance*>(inst->handle())); }
    fx::host::Image card() const { return fx::host::makeTestCard(inst->width(), inst->height()); }

    std::unique_ptr<fx::host::PluginInstance> other;
    int32_t liveAtStart = 0;
};

// The band program of a frame holds one body with the style number folded in;
// the all-styles program chooses at run time. Same pixels, to the last bit,
// for every style, over straight sides, sharp and rounded corners, with glow,
// on frames spread over 9 s of animation. The thin bar and the crowded star (a
// unit with a cell grid) have sides facing across the slice, where the rival
// styles' own programs find the rival in the ownership walk and the all-styles
// program walks again.
TEST_F(StylePrograms, EveryStyleProgramDrawsExactlyWhatTheAllStylesProgramDraws) {
    fx::test::CompileControl control(false);
    const std::vector<Points> layout = {rectXYWH(16, 16, 140, 90), diamond(250, 70, 60, 50),
                                        rectXYWH(190, 140, 110, 40), star(85, 158, 40, 12, 20)};
    make(layout, 320, 200);
    fx::setStyleBodySource(&allStylesBody);
    other = host->instantiate(320, 200);
    fx::setStyleBodySource(nullptr);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->setText(index("Preset File"), inst->getText(index("Preset File"))));
    auto both = [&](const char* name, float v) {
        set(name, v);
        ASSERT_TRUE(other->setParam(index(name), v)) << name;
    };
    both("Flicker", 0.3f); // the flicker hash is part of the common finish: compare it too
    both("Corner Radius", 14);
    both("Glow Size", 6);
    for (int32_t style = 0; style < fx::kStyleCount; ++style) {
        both("Style", static_cast<float>(style));
        for (int k = 0; k < 3; ++k) {
            clock += 0.1;
            ASSERT_TRUE(inst->processFrame().succeeded());
            ASSERT_TRUE(other->processFrame().succeeded());
            const fx::host::Image own = inst->readPixels(), all = other->readPixels();
            const Difference d = compare(own, all);
            EXPECT_EQ(d.largest, 0) << fx::stylePresets[style].name << " frame " << k << ": " << d.bytes
                                    << " bytes differ";
            if (k == 0) {
                EXPECT_NE(own.rgba, card().rgba) << fx::stylePresets[style].name << " drew something";
            }
        }
    }
    EXPECT_EQ(effect().geometryGpu().geometry().complexUnitCount(), 1) << "the star walks a cell list";
    const auto& all = *static_cast<Trellan*>(static_cast<ffgl::Instance*>(other->handle()));
    EXPECT_EQ(all.programBuildsStarted(), 1) << "one body for every style: one program";
    EXPECT_EQ(effect().programBuildsStarted(), fx::kStyleCount);
}

// Without parallel compilation the program is built at the switch and the
// switch frame already shows the new style; the first frame draws at once.
TEST_F(StylePrograms, WithoutParallelCompilationTheSwitchFrameShowsTheNewStyle) {
    fx::test::CompileControl control(false);
    makeStill(320, 200);
    set("Style", 2);
    const fx::host::Image neon = frame();
    set("Style", 11);
    const fx::host::Image rainbow = frame();
    EXPECT_NE(neon.rgba, card().rgba) << "the first frame draws the style";
    EXPECT_NE(rainbow.rgba, neon.rgba);
    EXPECT_EQ(effect().shownStyle(), 11);
    EXPECT_EQ(effect().programState(11), Trellan::ProgramState::ready);

    inst.reset();
    makeStill(320, 200);
    set("Style", 11);
    EXPECT_EQ(frame().rgba, rainbow.rgba) << "as a fresh instance draws it";
}

// With parallel compilation a frame never waits: until the new program is
// linked the whole frame is the style shown before, its geometry and uniforms
// included, and before any program the base alone.
TEST_F(StylePrograms, WithParallelCompilationThePreviousStyleStaysUntilTheNewProgramIsLinked) {
    fx::test::CompileControl control(true);
    control.hold(true);
    makeStill(320, 200);
    set("Style", 11);
    EXPECT_EQ(frame().rgba, card().rgba) << "nothing linked yet: the base layer only";
    EXPECT_EQ(effect().programState(11), Trellan::ProgramState::building);
    EXPECT_EQ(effect().shownStyle(), -1);
    EXPECT_EQ(frame().rgba, card().rgba);

    control.hold(false);
    const fx::host::Image rainbow = frame();
    EXPECT_NE(rainbow.rgba, card().rgba);
    EXPECT_EQ(effect().shownStyle(), 11);

    // Neon Octagon fills the slice: a different reach, so its own bands.
    const int64_t bands = effect().geometryGpu().counters().bandBuilds;
    control.hold(true);
    set("Style", 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame().rgba, rainbow.rgba) << "frame " << i << ": all of it the previous style";
        EXPECT_EQ(effect().geometryGpu().counters().bandBuilds, bands) << "with the previous style's bands";
    }
    EXPECT_EQ(effect().programState(2), Trellan::ProgramState::building);
    EXPECT_EQ(effect().shownStyle(), 11);
    EXPECT_GT(control.completionQueries(), 0) << "completion is polled, never waited for";

    control.hold(false);
    const fx::host::Image neon = frame();
    EXPECT_NE(neon.rgba, rainbow.rgba);
    EXPECT_EQ(effect().shownStyle(), 2);
    EXPECT_GT(effect().geometryGpu().counters().bandBuilds, bands);

    // A build still under way when the host tears down is released with the rest
    // (the fixture counts the GL objects after deinstantiate).
    control.hold(true);
    set("Style", 28);
    EXPECT_EQ(frame().rgba, neon.rgba);
    EXPECT_EQ(effect().programState(28), Trellan::ProgramState::building);

    inst.reset();
    control.hold(false);
    makeStill(320, 200);
    set("Style", 2);
    EXPECT_EQ(frame().rgba, neon.rgba) << "as a fresh instance draws it";
}

// Back and forth: a style chosen and left before a frame builds nothing, a
// style left while building is picked up again later, and no program is made
// twice however often the styles change.
TEST_F(StylePrograms, EachProgramIsBuiltOnceHoweverOftenTheStyleChanges) {
    fx::test::CompileControl control(true);
    CompileCounter counter;
    makeStill(320, 200);
    set("Style", 11);
    set("Style", 2);
    set("Style", 11); // within one frame's worth of calls
    const fx::host::Image rainbow = frame();
    EXPECT_EQ(effect().programState(2), Trellan::ProgramState::none);
    EXPECT_EQ(effect().programBuildsStarted(), 1);

    control.hold(true);
    set("Style", 2);
    EXPECT_EQ(frame().rgba, rainbow.rgba);
    set("Style", 11);
    EXPECT_EQ(frame().rgba, rainbow.rgba) << "back to a built style: drawn at once";
    EXPECT_EQ(effect().programState(2), Trellan::ProgramState::building) << "the other build runs on";
    control.hold(false);
    for (int i = 0; i < 6; ++i) {
        set("Style", i % 2 ? 11 : 2);
        frame();
        EXPECT_EQ(effect().shownStyle(), i % 2 ? 11 : 2);
    }
    EXPECT_EQ(effect().programBuildsStarted(), 2);
    EXPECT_EQ(bandCompiles, 2) << "each program made once";

    // A new GL lifetime starts empty and builds again, once.
    ASSERT_TRUE(inst->deinstantiate());
    inst.reset();
    makeStill(320, 200);
    set("Style", 2);
    frame();
    frame();
    EXPECT_EQ(bandCompiles, 3);
}

// A program that does not build: that style shows the input unchanged, other
// styles still draw, the failure is remembered (no compile per frame) and
// nothing is left behind after deinstantiate.
TEST_F(StylePrograms, AStyleWhoseProgramFailsShowsTheInputUnchanged) {
    for (bool parallel : {true, false}) {
        SCOPED_TRACE(parallel ? "parallel compilation" : "no extension");
        fx::test::CompileControl control(parallel);
        CompileCounter counter;
        fx::setStyleBodySource(&brokenFiveBody);
        makeStill(320, 200);
        fx::setStyleBodySource(nullptr);
        set("Style", kBrokenStyle);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(frame().rgba, card().rgba) << "pass-through, frame " << i;
        EXPECT_EQ(effect().programState(kBrokenStyle), Trellan::ProgramState::failed);
        EXPECT_EQ(bandCompiles, 1) << "not retried on every frame";

        set("Style", 11);
        EXPECT_NE(frame().rgba, card().rgba) << "another style still draws";
        set("Style", kBrokenStyle);
        EXPECT_EQ(frame().rgba, card().rgba) << "and the broken one passes the input through again";
        EXPECT_EQ(bandCompiles, 2);
        inst.reset();
    }
}

} // namespace
