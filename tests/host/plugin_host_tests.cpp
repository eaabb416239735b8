// The headless host against a recording fake effect: protocol order, the
// description it reads, what a frame hands the plug-in and reads back, the
// GL-state harness catching each leak, and plug-ins that answer badly.
#include "fake_plugin.h"
#include "host/plugin_host.h"
#include "render/gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using fx::host::FrameOptions;
using fx::host::PluginHost;
using fx::test::fakeBehaviour;
using fx::test::fakeLog;
using fx::test::Leak;

// Drives the host against an in-process fake and compares what the fake logged with what the host
// was asked to do. A test starts the host, instantiates at a viewport size, sends parameters and
// inputs, runs frames, then looks at the log, the frame result or the pixels. The fake's behaviour
// and log are global, as is the GL context, so SetUp resets the fake and GL errors are drained on
// both sides of a test. An instance has to be gone before its host stops; the tests' local
// instances are destroyed when the body returns, ahead of TearDown.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx::test::resetFake();
        fx::drainGlErrors();
        host = std::make_unique<PluginHost>(fx::test::fakePlugMain);
    }
    void TearDown() override {
        // Some tests stop the host themselves or never start it, so only a running one is stopped
        // here.
        if (host && host->started()) host->stop();
        // Counted after the stop: an instance the host failed to deinstantiate would still be in
        // the fake's count.
        EXPECT_EQ(fakeLog().liveInstances, 0);
        fx::drainGlErrors();
    }

    // GoogleTest's ASSERT macros need a function returning void, so failures are recorded with
    // ADD_FAILURE and answered with null. Callers assert on the pointer before using it.
    std::unique_ptr<fx::host::PluginInstance> startAndInstantiate(int w, int h) {
        std::string error;
        if (!host->start(&error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        auto instance = host->instantiate(w, h, {}, &error);
        if (!instance) ADD_FAILURE() << error;
        return instance;
    }

    // A code that was not sent gives codes.size(), which is past every real index, so a "comes
    // before" check on it fails.
    size_t firstIndexOf(uint32_t code) const {
        const auto& codes = fakeLog().codes;
        return static_cast<size_t>(std::find(codes.begin(), codes.end(), code) - codes.begin());
    }
    // Searches from the back and turns the reverse position into a forward index: in {5, 7, 5} the
    // last 5 is at rbegin, rend - it is 3, and the answer is 2. An absent code gives codes.size(),
    // as in firstIndexOf.
    size_t lastIndexOf(uint32_t code) const {
        const auto& codes = fakeLog().codes;
        auto it = std::find(codes.rbegin(), codes.rend(), code);
        return it == codes.rend() ? codes.size() : static_cast<size_t>(codes.rend() - it - 1);
    }

    std::unique_ptr<PluginHost> host;
};

// --- protocol order and description ---------------------------------------------------

TEST_F(HostTest, RunsTheProtocolInHostOrder) {
    // Taken before the instance exists, so the later comparison covers what the host and the fake
    // create between instantiate and stop.
    const int32_t objectsBefore = fx::liveGlObjects();
    auto instance = startAndInstantiate(32, 16);
    ASSERT_TRUE(instance);
    instance->setParam(fx::test::kGain, 0.5f);
    instance->setBeat(128.0f, 0.25f);
    instance->setFftElement(fx::test::kAudio, 3, 0.75f);
    ASSERT_TRUE(instance->processFrame().succeeded());
    instance->readPixels();
    EXPECT_TRUE(instance->deinstantiate());
    EXPECT_TRUE(host->stop());
    EXPECT_EQ(fx::liveGlObjects(), objectsBefore) << "the fake released what it made";

    const auto& codes = fakeLog().codes;
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), ffgl::kGetInfo) << "info before anything";
    EXPECT_EQ(codes[1], ffgl::kInitialiseV2);
    const size_t instantiate = firstIndexOf(ffgl::kInstantiateGL);
    // Later comparisons use this index as a boundary, which means nothing if the code was not
    // found.
    ASSERT_LT(instantiate, codes.size());
    // Every metadata query between initialise and instantiate.
    for (uint32_t code :
         {ffgl::kGetExtendedInfo, ffgl::kGetPluginCaps, ffgl::kGetNumParameters, ffgl::kGetParameterName,
          ffgl::kGetParameterType, ffgl::kGetParameterDefault, ffgl::kGetRange, ffgl::kGetParameterUsage,
          ffgl::kGetNumParameterElements, ffgl::kGetParameterElementName, ffgl::kGetParameterElementValue,
          ffgl::kGetParameterVisibility, ffgl::kGetParameterGroup}) {
        // Indices 0 and 1 belong to info and initialise, so a query must come later than 1. A
        // missing query would pass this check with codes.size(), but fails the next one.
        EXPECT_GT(firstIndexOf(code), 1u) << "code " << code;
        EXPECT_LT(lastIndexOf(code), instantiate) << "code " << code;
    }
    // After instantiate: configuration, parameters, beat, FFT, then the frame.
    const size_t frame = firstIndexOf(ffgl::kProcessOpenGL);
    for (uint32_t code : {ffgl::kSetHostInfo, ffgl::kSetSampleRate, ffgl::kSetParameter, ffgl::kSetBeatInfo,
                          ffgl::kSetParameterElementValue, ffgl::kSetTime}) {
        // The first occurrence is compared, since a code such as kSetParameter is sent several
        // times. A code that was not sent answers codes.size() and fails the check against the
        // frame.
        EXPECT_GT(firstIndexOf(code), instantiate) << "code " << code;
        EXPECT_LT(firstIndexOf(code), frame) << "code " << code;
    }
    // Nothing may follow these two: the instance goes first, then the plug-in as a whole.
    EXPECT_EQ(codes[codes.size() - 2], ffgl::kDeinstantiateGL);
    EXPECT_EQ(codes.back(), ffgl::kDeinitialise);
}

TEST_F(HostTest, ReadsTheWholeDescription) {
    // The error pointer is optional; the description is read during start, with no instance made.
    ASSERT_TRUE(host->start());
    const fx::host::PluginDescription& d = host->description();
    EXPECT_EQ(d.apiMajor, 2u);
    EXPECT_EQ(d.apiMinor, 1u);
    EXPECT_EQ(d.uniqueId, "tFak");
    EXPECT_EQ(d.name, "Fake Effect");
    EXPECT_EQ(d.type, static_cast<uint32_t>(ffgl::kEffect));
    EXPECT_EQ(d.versionMinor, 2u);
    EXPECT_EQ(d.description, "Draws its input scaled by Gain");
    EXPECT_EQ(d.shortName, "Fake");
    EXPECT_EQ(d.capSetTime, 1u);
    EXPECT_EQ(d.minInputs, 1u);
    EXPECT_EQ(d.maxInputs, 1u);
    ASSERT_EQ(d.params.size(), static_cast<size_t>(fx::test::kFakeParamCount));

    const auto& gain = d.params[fx::test::kGain];
    EXPECT_EQ(gain.name, "Gain");
    EXPECT_EQ(gain.type, static_cast<uint32_t>(ffgl::kTypeStandard));
    EXPECT_FLOAT_EQ(gain.defaultValue, 1.0f);
    EXPECT_FLOAT_EQ(gain.range.max, 2.0f);
    EXPECT_EQ(gain.group, "Look");

    const auto& mode = d.params[fx::test::kMode];
    ASSERT_EQ(mode.elements.size(), 3u);
    EXPECT_EQ(mode.elements[2].name, "Off");
    EXPECT_FLOAT_EQ(mode.elements[2].value, 2.0f);
    // Braces make this a list holding the single value 2; parentheses would make two zeros.
    EXPECT_EQ(mode.separators, std::vector<uint32_t>{2});

    EXPECT_EQ(d.params[fx::test::kLabel].defaultText, "hello");
    const auto& audio = d.params[fx::test::kAudio];
    EXPECT_EQ(audio.usage, static_cast<uint32_t>(ffgl::kUsageFft));
    // The count is kept for a buffer parameter even though its element list stays empty, so
    // callers can still size the spectrum they send.
    EXPECT_EQ(audio.elementCount, fx::test::kFakeFftBins);
    EXPECT_TRUE(audio.elements.empty()) << "buffer bins are not listed";
    const auto& image = d.params[fx::test::kImage];
    // The outer parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(image.fileExtensions, (std::vector<std::string>{"png", "jpg"}));
    EXPECT_FALSE(image.visible);
    EXPECT_EQ(d.find("Audio FFT"), static_cast<int32_t>(fx::test::kAudio));
    EXPECT_EQ(d.find("Nope"), -1);
}

// --- frames ----------------------------------------------------------------------------

int maxChannelDifference(const fx::host::Image& a, const fx::host::Image& b) {
    // Two bytes differ by at most 255, so 256 for images of different sizes fails any tolerance
    // the tests use.
    if (a.rgba.size() != b.rgba.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}

TEST_F(HostTest, TheInputReachesThePluginWithItsAllocationAndComesBackUpright) {
    auto instance = startAndInstantiate(40, 24);
    ASSERT_TRUE(instance);
    const fx::host::Image card = fx::host::makeTestCard(40, 24);
    // The texture is allocated larger than the picture: the used part spans 40/64 = 0.625 of its
    // width and 24/32 = 0.75 of its height. A plug-in or host that mixed up the two sizes would
    // show the unused area or a scaled picture.
    ASSERT_TRUE(instance->setInput(card, 64, 32));

    ASSERT_TRUE(instance->processFrame().succeeded());
    const auto& in = fakeLog().input;
    EXPECT_EQ(in.width, 40u);
    EXPECT_EQ(in.height, 24u);
    EXPECT_EQ(in.hardwareWidth, 64u);
    EXPECT_EQ(in.hardwareHeight, 32u);
    // The plug-in must be given the very texture and framebuffer the host owns; the pixels are
    // read back from that framebuffer.
    EXPECT_EQ(in.handle, instance->input().id);
    EXPECT_EQ(fakeLog().hostFbo, instance->framebuffer().fbo);
    EXPECT_EQ(fakeLog().instantiateViewport.width, 40u);

    const fx::host::Image out = instance->readPixels();
    ASSERT_EQ(out.width, 40);
    ASSERT_EQ(out.height, 24);
    // One step of tolerance covers rounding when 8-bit values pass through the shader as floats.
    EXPECT_LE(maxChannelDifference(out, card), 1) << "the used part only, the right way up";
    const uint8_t* corner = out.at(0, 0);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0) << "the red marker is in the top-left corner";

    instance->setParam(fx::test::kGain, 0.5f);
    ASSERT_TRUE(instance->processFrame().succeeded());
    fx::host::Image half = instance->readPixels();
    // The expected value uses integer division: 255 / 2 is 127, while the GPU may round 127.5 up
    // to 128. That is the one step allowed below.
    int worst = 0;
    for (size_t i = 0; i < half.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(half.rgba[i]) - int(card.rgba[i]) / 2));
    EXPECT_LE(worst, 1) << "gain 0.5 halves colour and alpha";
}

TEST_F(HostTest, ForwardsBeatSpectrumTimeAndTexts) {
    auto instance = startAndInstantiate(16, 16);
    ASSERT_TRUE(instance);
    // Nothing has been set by the test yet, so these values can only come from instantiate itself.
    EXPECT_EQ(fakeLog().hostName, "Trellan headless host");
    EXPECT_EQ(fakeLog().sampleRate, 48000u);
    EXPECT_EQ(fakeLog().label, "hello") << "defaults pushed after instantiate";
    EXPECT_FLOAT_EQ(fakeLog().mode, 1.0f);

    EXPECT_TRUE(instance->setBeat(99.5f, 0.75f));
    EXPECT_FLOAT_EQ(fakeLog().beat.bpm, 99.5f);
    EXPECT_FLOAT_EQ(fakeLog().beat.barPhase, 0.75f);
    // One value for each of the fake's eight bins, so the logged spectrum can be compared whole.
    const std::vector<float> bins = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    EXPECT_TRUE(instance->setFft(fx::test::kAudio, bins));
    EXPECT_EQ(fakeLog().fft, bins);
    // Element 99 lies beyond the eight bins. The host has to hand back the plug-in's answer
    // instead of assuming success.
    EXPECT_FALSE(instance->setFftElement(fx::test::kAudio, 99, 1.0f)) << "the plug-in's refusal is reported";

    EXPECT_TRUE(instance->setText(fx::test::kLabel, "frames"));
    EXPECT_EQ(instance->getText(fx::test::kLabel), "frames");
    EXPECT_TRUE(instance->setParam(fx::test::kGain, 1.5f));
    EXPECT_FLOAT_EQ(instance->getParam(fx::test::kGain), 1.5f);
    EXPECT_EQ(instance->display(fx::test::kGain), "1.50");

    FrameOptions options;
    // The clock advances before the frame, so the first time sent is 0.25 and not 0. Both 0.25 and
    // 0.5 are exact in binary, which allows an exact comparison.
    options.timeStep = 0.25;
    ASSERT_TRUE(instance->processFrame(options).succeeded());
    ASSERT_TRUE(instance->processFrame(options).succeeded());
    EXPECT_EQ(fakeLog().times, (std::vector<double>{0.25, 0.5})) << "host clock sent before each frame";
}

TEST_F(HostTest, FramesWithoutAnInputAndResizing) {
    auto instance = startAndInstantiate(16, 8);
    ASSERT_TRUE(instance);
    FrameOptions noInput;
    // Here the plug-in is told there are zero inputs. The next case instead has an input entry
    // that is null, and the log tells the two failures apart.
    noInput.withInput = false;
    EXPECT_EQ(instance->processFrame(noInput).result, ffgl::kFail);
    EXPECT_EQ(fakeLog().numInputs, 0u);
    FrameOptions nullEntry;
    nullEntry.nullInputEntry = true;
    EXPECT_EQ(instance->processFrame(nullEntry).result, ffgl::kFail);
    EXPECT_TRUE(fakeLog().nullInputEntry);

    ASSERT_TRUE(instance->resize(24, 12));
    EXPECT_EQ(fakeLog().resized.width, 24u);
    EXPECT_EQ(fakeLog().resized.height, 12u);
    // The input is replaced to match the new viewport; the frame then has to come back at 24
    // pixels wide, not the 16 it was instantiated with.
    ASSERT_TRUE(instance->setInput(fx::host::makeTestCard(24, 12)));
    ASSERT_TRUE(instance->processFrame().succeeded());
    EXPECT_EQ(instance->readPixels().width, 24);
}

// --- the GL-state harness ------------------------------------------------------------------

TEST_F(HostTest, TheHarnessPassesAFrameThatRestoresEverything) {
    auto instance = startAndInstantiate(32, 32);
    ASSERT_TRUE(instance);
    FrameOptions options;
    options.checkGlState = true;
    // The second frame starts from whatever the host left after the first, so a harness that does
    // not clean up after itself fails here.
    for (int i = 0; i < 2; ++i) {
        const fx::host::FrameResult frame = instance->processFrame(options);
        EXPECT_TRUE(frame.succeeded());
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(frame.stateProblems.empty()) << frame.stateProblems.front();
        // With an offset viewport, a plug-in that restores one starting at the origin is caught; a
        // full-size one would hide that.
        EXPECT_NE(frame.viewport.x, 0) << "an inset viewport, not the framebuffer's";
    }
}

TEST_F(HostTest, TheHarnessNamesEachLeakedState) {
    struct Row {
        Leak leak;
        const char* expected;
    };
    // Each text is searched for inside the reported problem. Some are partial on purpose:
    // GL_BLEND_EQUATION matches both the RGB and the ALPHA name, while "GL_BLEND enabled" is long
    // enough not to match those. A new Leak value needs a row here, as nothing else ties the table
    // to the enum.
    const Row rows[] = {
        {Leak::program, "GL_CURRENT_PROGRAM"},
        {Leak::vertexArray, "GL_VERTEX_ARRAY_BINDING"},
        {Leak::arrayBuffer, "GL_ARRAY_BUFFER_BINDING"},
        {Leak::textureOnUnit3, "GL_TEXTURE_BINDING_2D of unit 3"},
        {Leak::activeUnit, "GL_ACTIVE_TEXTURE"},
        {Leak::framebuffer, "FRAMEBUFFER_BINDING"},
        {Leak::viewport, "GL_VIEWPORT"},
        {Leak::blend, "GL_BLEND enabled"},
        {Leak::blendEquation, "GL_BLEND_EQUATION"},
        {Leak::blendFunc, "GL_BLEND_DST"},
        {Leak::scissor, "GL_SCISSOR_TEST"},
        {Leak::depthTest, "GL_DEPTH_TEST"},
        {Leak::cullFace, "GL_CULL_FACE"},
        {Leak::colorMask, "GL_COLOR_WRITEMASK alpha"},
        {Leak::unpackAlignment, "GL_UNPACK_ALIGNMENT"},
        {Leak::clearColor, "GL_COLOR_CLEAR_VALUE"},
        {Leak::glError, "queued GL error"},
    };
    auto instance = startAndInstantiate(32, 32);
    ASSERT_TRUE(instance);
    FrameOptions options;
    options.checkGlState = true;
    for (const Row& row : rows) {
        // The behaviour is global and is set between frames, so one instance serves all rows.
        fakeBehaviour().leak = row.leak;
        const fx::host::FrameResult frame = instance->processFrame(options);
        // Asserted first because the loop below checks nothing when the list is empty. That loop
        // then requires every problem to name this leak, so a side effect on other state also
        // fails.
        ASSERT_FALSE(frame.stateProblems.empty()) << row.expected << " not caught";
        for (const std::string& problem : frame.stateProblems)
            EXPECT_NE(problem.find(row.expected), std::string::npos)
                << "leaking " << row.expected << " also reported: " << problem;

        // The host puts its state back: the next clean frame passes.
        fakeBehaviour().leak = Leak::none;
        const fx::host::FrameResult clean = instance->processFrame(options);
        EXPECT_TRUE(clean.stateProblems.empty())
            << "after " << row.expected << ": " << clean.stateProblems.front();
    }
}

TEST_F(HostTest, TheHarnessDirtiesEveryStateItChecks) {
    auto instance = startAndInstantiate(32, 32);
    ASSERT_TRUE(instance);
    // With nothing restored, state the host dirtied before the frame and the fake left alone is
    // still wrong when the harness checks it.
    fakeBehaviour().restoreState = false;
    FrameOptions options;
    options.checkGlState = true;
    const fx::host::FrameResult frame = instance->processFrame(options);
    std::string all;
    // The line break keeps a searched name from matching across the end of one problem and the
    // start of the next.
    for (const std::string& problem : frame.stateProblems) all += problem + "\n";
    // The fake sets its own blend, scissor, depth, cull and mask and its draw
    // unbinds the vertex array, so those may come back right by accident;
    // everything else the host dirtied and the fake never touched must show.
    for (const char* expected : {"GL_CURRENT_PROGRAM", "GL_ARRAY_BUFFER_BINDING",
                                 "GL_TEXTURE_BINDING_2D of unit 1", "GL_TEXTURE_BINDING_2D of unit 7",
                                 "GL_BLEND_EQUATION_RGB", "GL_BLEND_SRC_RGB", "GL_UNPACK_ALIGNMENT"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " was not dirtied:\n" << all;
}

// --- badly behaved plug-ins -----------------------------------------------------------------

TEST_F(HostTest, PluginsThatAnswerBadlyDoNotCrashTheHost) {
    // The configure functions are lambdas without captures, which convert to plain function
    // pointers. starts tells whether the host is expected to come up despite the fault.
    struct Row {
        const char* what;
        void (*configure)(fx::test::FakeBehaviour&);
        bool starts;
    };
    const Row rows[] = {
        {"info is the failure pointer", [](fx::test::FakeBehaviour& b) { b.infoFails = true; }, false},
        {"initialise refuses", [](fx::test::FakeBehaviour& b) { b.initialiseFails = true; }, false},
        {"metadata is garbage", [](fx::test::FakeBehaviour& b) { b.garbageMetadata = true; }, true},
    };
    for (const Row& row : rows) {
        // Clears the previous row's fault; otherwise the third row would still refuse to
        // initialise.
        fx::test::resetFake();
        row.configure(fakeBehaviour());
        // A separate host per row. The fixture's own host is not started in this test, so TearDown
        // leaves it alone.
        PluginHost badHost(fx::test::fakePlugMain);
        std::string error;
        EXPECT_EQ(badHost.start(&error), row.starts) << row.what;
        if (!row.starts) {
            EXPECT_FALSE(error.empty()) << row.what;
        }
        if (row.starts) {
            const auto& params = badHost.description().params;
            // Whatever count the plug-in claims, the list stops at 1024 entries; the elements of
            // one parameter are likewise held to 4096.
            EXPECT_EQ(params.size(), 1024u) << row.what << ": parameter count capped";
            EXPECT_TRUE(params[0].name.empty()) << row.what << ": null names read as empty";
            EXPECT_LE(params[fx::test::kMode].elements.size(), 4096u) << row.what;
            badHost.stop();
        }
    }

    fx::test::resetFake();
    // Metadata and initialise still work, so start succeeds and the refusal appears only at
    // instantiate.
    fakeBehaviour().instantiateFails = true;
    PluginHost refusing(fx::test::fakePlugMain);
    ASSERT_TRUE(refusing.start());
    std::string error;
    EXPECT_EQ(refusing.instantiate(16, 16, {}, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(refusing.instantiate(0, 16, {}, &error), nullptr) << "an empty viewport is refused by the host";
    refusing.stop();

    // A host with no entry point has to refuse start and instantiate without calling through the
    // null pointer.
    PluginHost empty(static_cast<ffgl::PlugMainFn>(nullptr));
    EXPECT_FALSE(empty.start(&error));
    EXPECT_EQ(empty.instantiate(16, 16), nullptr);
}

// --- a module file ----------------------------------------------------------------------------

TEST_F(HostTest, DrivesAPluginLoadedFromAModuleFile) {
    std::string error;
    // The path is a macro that has to be defined when this file is compiled.
    auto loaded = PluginHost::open(FX_FAKE_MODULE_PATH, &error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_TRUE(loaded->start(&error)) << error;
    EXPECT_EQ(loaded->description().uniqueId, "tFak");
    {
        // The inner scope destroys the instance before loaded->stop() is called.
        auto instance = loaded->instantiate(20, 10, {}, &error);
        ASSERT_TRUE(instance) << error;
        FrameOptions options;
        options.checkGlState = true;
        const fx::host::FrameResult frame = instance->processFrame(options);
        EXPECT_TRUE(frame.succeeded());
        EXPECT_TRUE(frame.stateProblems.empty());
        // The checked frame drew into an inset viewport, so a plain frame is needed before the
        // whole picture is compared. No input was set: the default one is expected to equal a test
        // card of the viewport's size.
        ASSERT_TRUE(instance->processFrame().succeeded());
        EXPECT_LE(maxChannelDifference(instance->readPixels(), fx::host::makeTestCard(20, 10)), 1);
    }
    EXPECT_TRUE(loaded->stop());
    // SetUp cleared this binary's log, and calls into the loaded module must not show up in it.
    EXPECT_TRUE(fakeLog().codes.empty()) << "the module has its own copy of the fake";

    EXPECT_EQ(PluginHost::open("/nonexistent/plugin.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace

namespace {

// Straight after dirty(), every restorable state but the framebuffer, the
// viewport and the clear colour (which dirty() sets to what the frame must
// keep) must be reported.
TEST(GlStateHarness, DirtyLeavesEveryCheckedStateWrong) {
    fx::host::HostFramebuffer target;
    ASSERT_TRUE(target.create(16, 16));
    // The rectangle is off the origin and ends at (12, 11), inside the 16 by 16 target, so it
    // cannot be mistaken for the full framebuffer.
    const fx::host::GlViewport viewport{1, 2, 11, 9};
    fx::host::GlStateHarness harness;
    harness.dirty(target.fbo, viewport);
    // No frame runs between dirty() and check(), so what is reported is exactly what dirty()
    // changed.
    const std::vector<std::string> problems = harness.check(target.fbo, viewport);
    std::string all;
    for (const std::string& problem : problems) all += problem + "\n";
    const char* const expected[] = {"GL_CURRENT_PROGRAM",
                                    "GL_VERTEX_ARRAY_BINDING",
                                    "GL_ARRAY_BUFFER_BINDING",
                                    "GL_ACTIVE_TEXTURE",
                                    "unit 0",
                                    "unit 7",
                                    "GL_BLEND enabled",
                                    "GL_SCISSOR_TEST",
                                    "GL_DEPTH_TEST",
                                    "GL_CULL_FACE",
                                    "GL_BLEND_EQUATION_RGB",
                                    "GL_BLEND_EQUATION_ALPHA",
                                    "GL_BLEND_SRC_RGB",
                                    "GL_BLEND_SRC_ALPHA",
                                    "GL_BLEND_DST_RGB",
                                    "GL_BLEND_DST_ALPHA",
                                    "GL_COLOR_WRITEMASK green",
                                    "GL_COLOR_WRITEMASK alpha",
                                    "GL_UNPACK_ALIGNMENT"};
    for (const char* name : expected)
        EXPECT_NE(all.find(name), std::string::npos) << name << " not dirtied:\n" << all;
    // These must be absent: dirty() sets them to the values check() expects, because they are the
    // part of the state the plug-in is handed to work with.
    EXPECT_EQ(all.find("FRAMEBUFFER_BINDING"), std::string::npos) << all;
    EXPECT_EQ(all.find("GL_VIEWPORT"), std::string::npos) << all;
    EXPECT_EQ(all.find("GL_COLOR_CLEAR_VALUE"), std::string::npos) << all;
    EXPECT_EQ(all.find("queued GL error"), std::string::npos) << "dirty() itself raised an error:\n" << all;

    // The same check has to come back empty after reset(), which shows that reset() covers each
    // state check() looks at, including the error queue.
    fx::host::GlStateHarness::reset(target.fbo, viewport);
    const std::vector<std::string> afterReset = harness.check(target.fbo, viewport);
    EXPECT_TRUE(afterReset.empty()) << afterReset.front();
    harness.release();
    target.release();
}

} // namespace
