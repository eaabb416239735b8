// The effect's frame pipeline under real OpenGL, driven through plugMain by
// the headless host: exactly one owner per pixel, what the frame layer may
// and may not draw, the base layer, the reduced layer and its release, the
// rebuild keys seen from the effect, and bad input that must still give a frame.
#include "host/plugin_host.h"
#include "plugin/params.h"
#include "plugin/trellan.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"
#include "slices/slice_source.h"
#include "tests/ffgl/long_band_build.h"
#include "tests/styles/style_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

namespace fs = std::filesystem;
using fx::styletest::Points;
using fx::styletest::publishLayout;
using fx::styletest::rectXYWH;
using fx::styletest::star;

Points rotated(float cx, float cy, float hw, float hh, float angle) {
    Points p;
    for (auto [dx, dy] : Points{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}})
        p.push_back({cx + dx * std::cos(angle) - dy * std::sin(angle),
                     cy + dx * std::sin(angle) + dy * std::cos(angle)});
    return p;
}

// Hundreds of short pieces: makes a complex unit with cell grids.
Points wiggly(float cx, float cy, float r, int n, float amp) {
    Points p;
    for (int i = 0; i < n; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float rr = r + amp * std::sin(17.0f * t);
        p.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
    }
    return p;
}

class Pipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("trellan-pipeline-" + std::to_string(::getpid()));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void SetUp() override {
        fs::create_directories(dir);
        host = std::make_unique<fx::host::PluginHost>(&plugMain);
        ASSERT_TRUE(host->start());
        liveAtStart = fx::liveGlObjects();
    }
    void TearDown() override {
        inst.reset();
        fx::setOwnerDiagnostics(false);
        ASSERT_TRUE(host->stop());
        EXPECT_EQ(fx::liveGlObjects(), liveAtStart) << "GL objects left after deinstantiate";
    }

    std::string useLayout(const std::vector<Points>& slices, int compW, int compH) {
        return publishLayout(dir / ("layout-" + std::to_string(++layouts) + ".xml"), slices, compW, compH);
    }

    void make(int w, int h, const std::string& layout) {
        inst = host->instantiate(w, h);
        ASSERT_TRUE(inst);
        ASSERT_TRUE(inst->setText(index("Preset File"), layout));
    }
    // Electric Blue with the tallest effect over the full frame of a large
    // viewport: far past the cost budget.
    void makeCostly() {
        make(4096, 3072, "");
        set("Slices", 2);
        set("Style", 0);
        set("Effect Height", 1500);
        set("Energy", 2);
    }
    static void expectSingleOwners(const fx::host::Image& img) {
        size_t owned = 0, multiple = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int count = (img.at(x, y)[3] + 16) / 32;
                if (count == 1) ++owned;
                if (count > 1 && ++multiple <= 3) ADD_FAILURE() << count << " owners at " << x << "," << y;
            }
        EXPECT_GT(owned, 1000u) << "bands were drawn";
        EXPECT_EQ(multiple, 0u);
    }
    uint32_t index(const char* name) const { return static_cast<uint32_t>(host->description().find(name)); }
    void set(const char* name, float v) { ASSERT_TRUE(inst->setParam(index(name), v)) << name; }
    fx::Trellan& effect() { return *static_cast<fx::Trellan*>(static_cast<ffgl::Instance*>(inst->handle())); }
    fx::host::Image frame(const fx::host::FrameOptions& o = {}) {
        fx::host::FrameResult r = inst->processFrame(o);
        EXPECT_TRUE(r.succeeded());
        for (const std::string& p : r.stateProblems) ADD_FAILURE() << p;
        return inst->readPixels();
    }

    static inline fs::path dir;
    int layouts = 0;
    std::unique_ptr<fx::host::PluginHost> host;
    std::unique_ptr<fx::host::PluginInstance> inst;
    int32_t liveAtStart = 0;
};

TEST(LayerScale, CostRule) {
    EXPECT_EQ(fx::layerScale(2.0, 2e7), 0.70) << "s = 0.707";
    EXPECT_EQ(fx::layerScale(1.0, 2e7), 1.0) << "at the budget";
    EXPECT_EQ(fx::layerScale(1.0, 2e7 * 1.0001), 1.0) << "s just below 1";
    EXPECT_LT(fx::layerScale(1.0, 2e7 / 0.81 * 1.001), 1.0);
    EXPECT_EQ(fx::layerScale(10.0, 1e9), 0.4) << "never below 0.4";
    EXPECT_EQ(fx::layerScale(0.0, 1e9), 1.0);
    EXPECT_EQ(fx::layerScale(2.0, std::numeric_limits<double>::quiet_NaN()), 1.0);
}

// Scale and side stay in double: a scale of 0.45 held as a float (0.449999988)
// would round a 1050 px side down to 472 px.
TEST(LayerScale, LayerSidesRoundTheExactScale) {
    struct Case {
        double cost, area;
        double scale;
        int32_t side, expected;
    };
    // s = sqrt(2e7 / total): 0.47 steps down to 0.45, 0.64 to 0.60, 0.7071 to 0.70.
    const Case cases[] = {
        {1.0, 2e7 / (0.47 * 0.47), 0.45, 1050, 473}, // 472.5 rounds away from zero
        {1.0, 2e7 / (0.47 * 0.47), 0.45, 1920, 864},
        {1.0, 2e7 / (0.66 * 0.66), 0.65, 1050, 683}, // 0.65 as a float is 0.649999976
        {1.0, 2e7 / (0.64 * 0.64), 0.60, 1085, 651},
        {2.0, 2e7, 0.70, 1080, 756},
        {10.0, 1e9, 0.40, 1, 1}, // never below one pixel
    };
    for (const Case& c : cases) {
        const double s = fx::layerScale(c.cost, c.area);
        EXPECT_EQ(s, c.scale) << c.area;
        EXPECT_EQ(fx::layerSide(c.side, s), c.expected) << c.side << " px at " << c.scale;
    }
}

// The unload child's band-build steps (tests/ffgl/unload_child.cpp) must
// leave a band stage running on the worker when it lets go of the module.
TEST_F(Pipeline, TheUnloadChildsStepsLeaveABandBuildRunning) {
    make(fx::test::kLongBuildWidth, fx::test::kLongBuildHeight, "");
    ASSERT_EQ(fx::test::startLongBandBuild(*host, *inst, dir / "long-band-build.xml"), "");
    EXPECT_TRUE(effect().geometryGpu().buildRunning());
    ASSERT_TRUE(effect().geometryGpu().waitForBuild(std::chrono::seconds(120)));
    frame();
    EXPECT_GT(effect().geometryGpu().counters().backgroundBuilds, 0);
    EXPECT_EQ(effect().geometryGpu().geometry().complexUnitCount(), 16) << "every ring has a cell grid";
    std::printf("band build on the worker: %.2f s, %zu primitives\n",
                effect().geometryGpu().lastBackgroundBuildSeconds(),
                effect().geometryGpu().geometry().primitives().size());
}

// A host may set parameters, texts and spectrum values on a thread of its
// own while frames run (ThreadSanitizer runs this case): every frame still
// draws, and the values the host set last are the ones the stores hold.
TEST_F(Pipeline, AHostThreadSetsParametersDuringFrames) {
    make(96, 64, useLayout({rectXYWH(10, 10, 60, 40)}, 96, 64));
    const uint32_t size = index("Size"), style = index("Style"), hue = index("Color A"),
                   reveal = index("Reveal"), filter = index("Name Filter"), reload = index("Reload Slices"),
                   audio = index("Audio FFT");
    std::atomic<bool> done{false};
    std::thread hostThread([&] {
        for (int i = 0; !done.load(); ++i) {
            inst->setParam(size, 1.0f + float(i % 50));
            inst->setParam(style, float(i % 2));
            inst->setParam(hue, float(i % 10) / 10.0f);
            inst->setParam(reveal, 0.5f + float(i % 2) * 0.5f);
            inst->setParam(reload, float(i % 2));
            inst->setText(filter, i % 2 ? "S1" : "");
            inst->setFftElement(audio, uint32_t(i % 2048), float(i % 7) / 7.0f);
        }
        inst->setParam(size, 12.0f);
        inst->setText(filter, "");
    });
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(inst->processFrame().succeeded()) << "frame " << i;
    done.store(true);
    hostThread.join();
    EXPECT_EQ(effect().value(fx::kSize), 12.0f);
    EXPECT_EQ(effect().readText(fx::kNameFilter), "");
    EXPECT_TRUE(inst->processFrame().succeeded());
}

// The heart of the band design: every pixel inside the drawn bands has exactly
// one owner, whatever the outline: joined holes, arcs, crowded contours that
// make cell grids, and frames drawn at reduced resolution.
TEST_F(Pipeline, ExactlyOneOwnerPerPixel) {
    struct Case {
        const char* what;
        std::vector<Points> slices;
        float joinBorders, cornerRadius, style;
    };
    const Case cases[] = {
        {"rectangles", {rectXYWH(20, 20, 150, 120), rectXYWH(270, 30, 90, 180)}, 0, 0, 29},
        {"rotated and star", {rotated(100, 150, 80, 45, 0.4f), star(320, 120, 70, 30, 5)}, 0, 0, 11},
        {"joined bars with a hole",
         {rectXYWH(40, 40, 300, 30), rectXYWH(40, 170, 300, 30), rectXYWH(40, 40, 30, 160),
          rectXYWH(310, 40, 30, 160)},
         1,
         0,
         29},
        {"corner radii", {rectXYWH(20, 30, 150, 150), star(310, 130, 80, 40, 6)}, 0, 25, 29},
        {"crowded contour", {wiggly(200, 128, 100, 600, 9)}, 0, 0, 11},
    };
    // Owners are counted per unit: the slices of a case stay far enough apart
    // that no two units' bands meet.
    fx::setOwnerDiagnostics(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inst.reset();
        make(400, 256, useLayout(c.slices, 400, 256));
        set("Style", c.style);
        set("Join Borders", c.joinBorders);
        set("Corner Radius", c.cornerRadius);
        set("Glow Size", 6);
        expectSingleOwners(frame());
    }
}

// Heavy settings on a large frame: the layer is drawn at reduced resolution,
// and its fragments must still have exactly one owner each.
TEST_F(Pipeline, ExactlyOneOwnerPerPixelAtReducedResolution) {
    fx::setOwnerDiagnostics(true);
    makeCostly();
    expectSingleOwners(frame());
    const double s = fx::layerScale(fx::stylePresets[0].cost, effect().geometryGpu().geometry().bandArea());
    EXPECT_LT(s, 1.0) << "the frame was reduced";
}

// Frame Only on: the frame layer alone over transparent black. Far from every
// outline nothing may be drawn, and premultiplied output keeps alpha at least
// as large as every colour channel.
TEST_F(Pipeline, FrameLayerStaysInItsBandsAndStaysPremultiplied) {
    make(320, 200, useLayout({rectXYWH(60, 50, 200, 100)}, 320, 200));
    set("Frame Only", 1);
    for (float style : {11.0f, 29.0f}) {
        set("Style", style);
        set("Glow", 1);
        set("Glow Size", 4);
        fx::host::Image img = frame();
        size_t drawn = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* px = img.at(x, y);
                EXPECT_GE(px[3], std::max({px[0], px[1], px[2]})) << x << "," << y;
                if (px[3] > 0) ++drawn;
            }
        EXPECT_GT(drawn, 200u) << "style " << style;
        // Outer reach: 2.2 x glow size + 3 + line half width, well under 20 px.
        for (auto [x, y] : {std::pair{20, 20}, {300, 180}, {160, 15}, {30, 100}})
            EXPECT_EQ(img.at(x, y)[3], 0) << "style " << style << " at " << x << "," << y;
    }
}

TEST_F(Pipeline, BaseLayerAndReveal) {
    make(160, 90, useLayout({rectXYWH(20, 20, 120, 50)}, 160, 90));
    const fx::host::Image card = fx::host::makeTestCard(160, 90);
    set("Reveal", 0); // nothing but the base
    EXPECT_EQ(frame().rgba, card.rgba) << "Source Mix 1 shows the input";
    set("Source Mix", 0);
    fx::host::Image img = frame();
    EXPECT_TRUE(std::all_of(img.rgba.begin(), img.rgba.end(), [](uint8_t b) { return b == 0; }))
        << "Source Mix 0";
    set("Source Mix", 1);
    set("Frame Only", 1);
    img = frame();
    EXPECT_TRUE(std::all_of(img.rgba.begin(), img.rgba.end(), [](uint8_t b) { return b == 0; }))
        << "Frame Only";
    // Frame Only clears to transparent black; the host's clear colour comes back all the same.
    fx::host::FrameOptions checked;
    checked.checkGlState = true;
    frame(checked);
}

TEST_F(Pipeline, RepeatedFramesRebuildAndUploadNothing) {
    make(200, 120, useLayout({rectXYWH(20, 20, 160, 80), star(100, 60, 40, 20, 5)}, 200, 120));
    frame();
    const fx::SliceGeomGpu::Counters first = effect().geometryGpu().counters();
    EXPECT_EQ(first.outlineBuilds, 1);
    for (int i = 0; i < 3; ++i) frame();
    const fx::SliceGeomGpu::Counters again = effect().geometryGpu().counters();
    EXPECT_EQ(again.outlineBuilds, first.outlineBuilds);
    EXPECT_EQ(again.bandBuilds, first.bandBuilds);
    EXPECT_EQ(again.edgeTableBuilds, first.edgeTableBuilds);
    EXPECT_EQ(again.instanceUploads, first.instanceUploads);
    EXPECT_EQ(again.edgeTableUploads, first.edgeTableUploads);
    EXPECT_EQ(again.unitTableUploads, first.unitTableUploads);
    set("Detail", 2); // a new period only
    frame();
    const fx::SliceGeomGpu::Counters period = effect().geometryGpu().counters();
    EXPECT_EQ(period.outlineBuilds, first.outlineBuilds);
    EXPECT_EQ(period.edgeTableBuilds, first.edgeTableBuilds + 1);
}

TEST_F(Pipeline, ReducedLayerIsMadeAndReleased) {
    makeCostly();
    // The reduced layer binds and clears a target of its own: the host's state must come back.
    fx::host::FrameOptions checked;
    checked.checkGlState = true;
    checked.viewport = fx::host::GlViewport{0, 0, 4096, 3072};
    frame(checked);
    const double s = fx::layerScale(fx::stylePresets[0].cost, effect().geometryGpu().geometry().bandArea());
    ASSERT_LT(s, 1.0) << "band area " << effect().geometryGpu().geometry().bandArea();
    ASSERT_TRUE(effect().layerTargetAlive());
    EXPECT_EQ(effect().layerWidth(), std::lround(4096 * s));
    EXPECT_EQ(effect().layerHeight(), std::lround(3072 * s));

    // A small viewport from now on: cheap frames, all at full size.
    fx::host::FrameOptions small;
    small.viewport = fx::host::GlViewport{0, 0, 64, 48};
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(inst->processFrame(small).succeeded());
    EXPECT_TRUE(effect().layerTargetAlive()) << "kept for 120 full-size frames";
    ASSERT_TRUE(inst->processFrame(small).succeeded());
    EXPECT_FALSE(effect().layerTargetAlive()) << "released on the 121st";
}

TEST_F(Pipeline, StyleNumbersBeyondTheListClamp) {
    make(160, 100, useLayout({rectXYWH(20, 20, 120, 60)}, 160, 100));
    set("Animation Speed", 0);
    set("Speed", 0);
    set("Color Speed", 0);
    set("Flicker", 0);
    set("Style", static_cast<float>(fx::kStyleCount - 1));
    const fx::host::Image last = frame();
    set("Style", 77);
    EXPECT_EQ(frame().rgba, last.rgba) << "77 draws as the last style";
}

// Hosts send nonsense and odd sizes; a frame always comes back and the
// host's state is always restored.
TEST_F(Pipeline, BadInputStillGivesAFrame) {
    fx::host::FrameOptions o;
    o.checkGlState = true;
    make(64, 64, useLayout({rectXYWH(5, 5, 50, 50)}, 64, 64));
    EXPECT_FALSE(inst->setParam(index("Size"), std::numeric_limits<float>::quiet_NaN()));
    set("Grid Gap", 1e30f);
    frame(o);
    o.viewport = fx::host::GlViewport{0, 0, 1, 1};
    frame(o);
    o.viewport = fx::host::GlViewport{0, 0, 16384, 16384};
    frame(o);

    inst.reset();
    make(64, 64, useLayout({}, 64, 64));
    frame(o);
    inst.reset();
    make(64, 64, useLayout({rectXYWH(5, 5, 0, 30), {{1, 1}, {2, 2}, {3, 3}}}, 64, 64));
    frame(o);
}

} // namespace
