// The frame driver of the effect base, driven through the protocol by the
// headless host with a probe effect whose hooks can succeed, fail or throw:
// input checks, failure answers, clocks, audio, set-up and pass-through, the
// host state guard and the GL object balance.
#include "ffgl/dispatch.h"
#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/params.h"
#include "render/gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// What a hook of the probe does when called. Only initEffect can report fail, by returning false;
// renderEffect returns nothing and tests for toss alone, so fail there draws like ok.
enum class Hook { ok, fail, toss };

// Knobs and records shared with the probe instances of a test.
struct Probe {
    Hook init = Hook::ok;
    Hook render = Hook::ok;
    bool source = false; // instances made from now on take no input
    int initCalls = 0;
    int deinitCalls = 0;
    int renderCalls = 0;
    fx::FrameInfo last;
};
// Global because makeProbe takes no arguments. All live probes write to it, so the counters add up
// over instances and last belongs to whichever drew most recently.
Probe gProbe;

// A few rows are enough: the driver does not care what the parameters are.
const fx::ParamDef kProbeParams[] = {
    {"Gain", fx::ParamType::Float, 1, 0, 2, "", nullptr, 0},
};

class ProbeEffect : public fx::FxPlugin {
public:
    ProbeEffect() : FxPlugin(config()) {}

    // Static because it runs before the base class is constructed. It reads gProbe.source at that
    // moment, so a test must set source before it instantiates.
    static fx::FxConfig config() {
        fx::FxConfig c;
        c.params = kProbeParams;
        c.paramCount = 1;
        c.isSource = gProbe.source;
        c.audioBuffer = true;
        return c;
    }

protected:
    bool initEffect() override {
        // Counted before the throw, so that a failed attempt shows in the count as well.
        ++gProbe.initCalls;
        if (gProbe.init == Hook::toss) throw std::runtime_error("init");
        return gProbe.init == Hook::ok;
    }
    void deinitEffect() override { ++gProbe.deinitCalls; }
    void renderEffect(const fx::FrameInfo& f) override {
        ++gProbe.renderCalls;
        gProbe.last = f;
        // Leave state behind on purpose: the guard must put it back.
        fx::gl.enable(GL_SCISSOR_TEST);
        fx::gl.scissor(0, 0, 1, 1);
        fx::gl.enable(GL_BLEND);
        fx::gl.blendFunc(GL_SRC_ALPHA, GL_ONE);
        fx::gl.viewport(0, 0, 3, 3);
        fx::gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        fx::gl.useProgram(frameBlitProgram().id);
        // Throws at the worst moment: framebuffer 0 bound, a one-pixel scissor, a tiny viewport
        // and blending on. Nothing below runs, so the guard has to undo all of it.
        if (gProbe.render == Hook::toss) throw std::runtime_error("render");
        // The scissor must be off before the clear, or only one pixel would turn blue. The
        // program, the blend function and the scissor box stay changed even on this path, which
        // leaves the guard something to restore after a good frame.
        fx::gl.bindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
        fx::gl.viewport(f.viewportX, f.viewportY, f.viewportWidth, f.viewportHeight);
        fx::gl.disable(GL_SCISSOR_TEST);
        fx::gl.disable(GL_BLEND);
        fx::clearTo(0.0f, 0.0f, 1.0f, 1.0f); // blue marks a drawn frame
    }
};

ffgl::Instance* makeProbe() {
    return new ProbeEffect();
}

const ffgl::PluginDescription kProbeDescription = {
    {2, 1, {'t', 'P', 'r', 'b'}, {'P', 'r', 'o', 'b', 'e'}, ffgl::kEffect},
    1,
    0,
    "probe",
    "probe",
    &makeProbe,
    nullptr,
    &fx::loadGl,
};

// The test clock.
double gNow = 100.0;
// Time stands still until a test moves gNow, so frame steps are exact and do not depend on the
// speed of the machine.
double testClock() {
    return gNow;
}

// Gives each test a fresh probe record, a started host and one 64 by 32 instance. The order in
// SetUp matters: the record and the clock are reset before the instance exists, and the GL objects
// are counted after the host starts but before instantiating, so that TearDown can demand the same
// count once the instance is gone.
class FrameDriver : public ::testing::Test {
protected:
    void SetUp() override {
        gProbe = Probe();
        gNow = 100.0;
        fx::setTimeSource(&testClock);
        ffgl::registerPlugin(kProbeDescription);
        host = std::make_unique<fx::host::PluginHost>(&ffgl::dispatch);
        ASSERT_TRUE(host->start());
        liveAtStart = fx::liveGlObjects();
        inst = host->instantiate(64, 32);
        ASSERT_TRUE(inst);
    }
    void TearDown() override {
        // The instance goes before the host that made it, and both go before the objects are
        // counted.
        inst.reset();
        if (host) host->stop();
        fx::setTimeSource(nullptr);
        EXPECT_EQ(fx::liveGlObjects(), liveAtStart) << "GL objects leaked";
    }

    // Sets the clock first, then draws. The returned record is the one renderEffect stored, so it
    // is stale if the frame never got that far.
    fx::FrameInfo frameAt(double t) {
        gNow = t;
        EXPECT_TRUE(inst->processFrame().succeeded());
        return gProbe.last;
    }
    fx::host::Image pixels() { return inst->readPixels(); }
    static bool isBlue(const uint8_t* px) { return px[0] == 0 && px[1] == 0 && px[2] == 255 && px[3] == 255; }

    std::unique_ptr<fx::host::PluginHost> host;
    std::unique_ptr<fx::host::PluginInstance> inst;
    int32_t liveAtStart = 0;
};

TEST_F(FrameDriver, FrameClockSteps) {
    fx::FrameInfo f = frameAt(100.0);
    EXPECT_TRUE(f.restarted) << "first frame";
    EXPECT_EQ(f.dt, 0.0f);
    EXPECT_EQ(f.time, 0.0);
    EXPECT_EQ(f.frameIndex, 0);

    struct Step {
        double delta;
        float dt;
        bool restarted;
    };
    // A step passes unchanged up to a cap of 0.1 s: 0.3 is cut to 0.1 without a restart, 0.7 is
    // cut as well and flagged as one. A clock going backwards gives 0, not a negative step. The
    // effect's time is the sum of the cut steps, so it ends at 0.25 and never runs back.
    const Step steps[] = {
        {0.05, 0.05f, false}, {0.3, 0.1f, false}, {0.7, 0.1f, true}, {-1.0, 0.0f, false}, {0.0, 0.0f, false}};
    double t = 100.0, time = 0.0;
    int64_t index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        t += s.delta;
        f = frameAt(t);
        time += s.dt;
        EXPECT_NEAR(f.dt, s.dt, 1e-6f);
        EXPECT_EQ(f.restarted, s.restarted);
        EXPECT_NEAR(f.time, time, 1e-6);
        EXPECT_EQ(f.frameIndex, ++index);
    }
}

TEST_F(FrameDriver, InitGlRestartsTheClockButKeepsTime) {
    frameAt(100.0);
    frameAt(100.05);
    const double before = gProbe.last.time;
    ffgl::Viewport vp{0, 0, 64, 32};
    // Calls the instance directly, so GL is torn down and set up again while the host's instance
    // object stays alive.
    auto* probe = static_cast<ffgl::Instance*>(inst->handle());
    probe->DeInitGL();
    probe->InitGL(&vp);
    // The clock jumps by 99.95 s, yet dt is 0 and not the cap of 0.1, because the first frame
    // after InitGL has no predecessor to measure from.
    fx::FrameInfo f = frameAt(200.0);
    EXPECT_TRUE(f.restarted);
    EXPECT_EQ(f.dt, 0.0f);
    EXPECT_EQ(f.time, before);
    EXPECT_EQ(f.frameIndex, 2) << "frame counter survives";
    EXPECT_EQ(gProbe.initCalls, 2) << "set-up runs again after InitGL";
}

TEST_F(FrameDriver, TempoLimits) {
    struct Case {
        float sent, used;
    };
    // Tempos are used strictly between 1 and 1000; anything else falls back to 120. The case of
    // 1000 follows 999.5, which shows that the fallback is the fixed 120 and not the last good
    // tempo.
    const Case cases[] = {{0.0f, 120.0f},
                          {1.0f, 120.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 120.0f},
                          {std::numeric_limits<float>::infinity(), 120.0f},
                          {999.5f, 999.5f},
                          {1000.0f, 120.0f},
                          {128.0f, 128.0f}};
    double t = 100.0;
    for (const Case& c : cases) {
        inst->setBeat(c.sent, 0.0f);
        EXPECT_EQ(frameAt(t += 0.05).bpm, c.used) << c.sent;
    }
}

TEST_F(FrameDriver, BeatClockFollowsBarPhaseWraps) {
    inst->setBeat(120.0f, 0.9f);
    EXPECT_NEAR(frameAt(100.0).beats, 3.6, 1e-6);
    inst->setBeat(120.0f, 0.1f);
    EXPECT_NEAR(frameAt(100.05).beats, (0.1 + 1.0) * 4.0, 1e-6) << "wrap counts a bar";
    EXPECT_NEAR(frameAt(100.1).beats, 4.4, 1e-6) << "unchanged phase holds";
    inst->setBeat(120.0f, 0.6f);
    // This frame makes the clock see phase 0.6, or 6.4 beats. Without it the next phase would be
    // compared with 0.1 and would not be a drop at all.
    frameAt(100.15);
    inst->setBeat(120.0f, 0.2f);
    EXPECT_NEAR(frameAt(100.2).beats, (0.2 + 1.0) * 4.0, 1e-5) << "a drop of 0.4 is no wrap";
    inst->setBeat(120.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(frameAt(100.25).beats, 4.8, 1e-5) << "NaN phase is ignored";
}

TEST_F(FrameDriver, BeatClockRunsOnTempoWithoutAHost) {
    // The phase stays at 0 throughout, as when nothing drives it. The tempo then moves the beats:
    // 90 * 0.05 / 60 = 0.075 a frame, 0.75 after ten.
    inst->setBeat(90.0f, 0.0f);
    frameAt(100.0);
    double beats = 0.0;
    for (int i = 1; i <= 10; ++i) {
        fx::FrameInfo f = frameAt(100.0 + 0.05 * i);
        beats += 90.0 * 0.05 / 60.0;
        EXPECT_NEAR(f.beats, beats, 1e-5);
    }
}

TEST_F(FrameDriver, InputRecordAndItsUsedPart) {
    fx::host::Image card;
    card.width = 1280;
    card.height = 720;
    card.rgba.assign(static_cast<size_t>(1280 * 720 * 4), 200);
    // The picture fills only part of a larger texture: 1280 / 2048 = 0.625 across and 720 / 1024 =
    // 0.703 up. The input size reported is the picture's, and the viewport stays that of the
    // instance.
    ASSERT_TRUE(inst->setInput(card, 2048, 1024));
    fx::FrameInfo f = frameAt(100.0);
    EXPECT_FLOAT_EQ(f.maxU, 0.625f);
    EXPECT_FLOAT_EQ(f.maxV, 720.0f / 1024.0f);
    EXPECT_EQ(f.inputWidth, 1280u);
    EXPECT_EQ(f.inputHeight, 720u);
    EXPECT_NE(f.inputTexture, 0u);
    EXPECT_EQ(f.viewportWidth, 64);
    EXPECT_EQ(f.viewportHeight, 32);
}

TEST_F(FrameDriver, FailureAnswers) {
    fx::host::FrameOptions noInput;
    noInput.withInput = false;
    // Clears to opaque red, because a drawn frame is blue and would leave 0 in the red channel
    // that is checked below.
    noInput.clearColor[0] = 1.0f;
    noInput.clearColor[3] = 1.0f;
    EXPECT_FALSE(inst->processFrame(noInput).succeeded());
    EXPECT_EQ(pixels().at(5, 5)[0], 255) << "nothing drawn without input";
    EXPECT_EQ(gProbe.initCalls, 0) << "no GL work before the checks pass";

    fx::host::FrameOptions nullEntry;
    nullEntry.nullInputEntry = true;
    EXPECT_FALSE(inst->processFrame(nullEntry).succeeded());

    EXPECT_EQ(host->call(ffgl::kProcessOpenGL, ffgl::fromPtr(nullptr), inst->handle()).u, ffgl::kFail);

    fx::host::FrameOptions empty;
    // A viewport of no width has nothing to draw into. The frame must fail and still leave the GL
    // state as it was.
    empty.viewport = fx::host::GlViewport{0, 0, 0, 16};
    empty.checkGlState = true;
    fx::host::FrameResult r = inst->processFrame(empty);
    EXPECT_FALSE(r.succeeded());
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(r.stateProblems.empty()) << r.stateProblems.front();
}

TEST_F(FrameDriver, StateGuardRestoresTheHostsState) {
    struct Case {
        const char* what;
        Hook init;
        Hook render;
        bool source;
    };
    const Case cases[] = {
        {"drawn (clears blue)", Hook::ok, Hook::ok, false},
        {"render throws", Hook::ok, Hook::toss, false},
        {"pass-through of the input", Hook::fail, Hook::ok, false},
        {"pass-through without input (clears)", Hook::fail, Hook::ok, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old instance goes first, so that its deinitEffect is not counted in the new record.
        // The knobs are set before instantiating because source is read in the constructor.
        inst.reset();
        gProbe = Probe();
        gProbe.init = c.init;
        gProbe.render = c.render;
        gProbe.source = c.source;
        inst = host->instantiate(64, 32);
        ASSERT_TRUE(inst);
        fx::host::FrameOptions o;
        o.checkGlState = true;
        o.withInput = !c.source;
        // The first frame includes set-up and the second does not, so the guard is tried on both
        // paths.
        for (int i = 0; i < 2; ++i) {
            fx::host::FrameResult r = inst->processFrame(o);
            EXPECT_TRUE(r.succeeded());
            for (const std::string& p : r.stateProblems) ADD_FAILURE() << p;
        }
    }
}

TEST_F(FrameDriver, FailedSetUpPassesTheInputThrough) {
    for (Hook init : {Hook::fail, Hook::toss}) {
        SCOPED_TRACE(init == Hook::fail ? "false" : "throws");
        inst.reset();
        gProbe = Probe();
        gProbe.init = init;
        inst = host->instantiate(64, 32);
        ASSERT_TRUE(inst);
        // Several frames, to show that the failure is remembered: set-up is tried once and the
        // later frames go straight to the pass-through.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(inst->processFrame().succeeded());
        EXPECT_EQ(gProbe.initCalls, 1) << "not retried";
        EXPECT_EQ(gProbe.deinitCalls, 1) << "released at once";
        EXPECT_EQ(gProbe.renderCalls, 0);
        fx::host::Image out = pixels();
        fx::host::Image card = fx::host::makeTestCard(64, 32);
        EXPECT_EQ(out.rgba, card.rgba) << "input unchanged";
        // Torn down here and not left to TearDown, so the second release can be counted. An
        // effect's deinitEffect must therefore bear being called after a failed set-up, and twice.
        ASSERT_TRUE(inst->deinstantiate());
        EXPECT_EQ(gProbe.deinitCalls, 2) << "and again at teardown";
    }
}

TEST_F(FrameDriver, ThrowingRenderShowsTheInputForThatFrameOnly) {
    gProbe.render = Hook::toss;
    EXPECT_TRUE(inst->processFrame().succeeded());
    EXPECT_FALSE(isBlue(pixels().at(10, 10)));
    EXPECT_EQ(pixels().rgba, fx::host::makeTestCard(64, 32).rgba);
    gProbe.render = Hook::ok;
    EXPECT_TRUE(inst->processFrame().succeeded());
    EXPECT_TRUE(isBlue(pixels().at(10, 10)));
    // Both frames reached the hook: a throw costs only its own frame and does not switch the
    // effect off as a failed set-up does.
    EXPECT_EQ(gProbe.renderCalls, 2);
}

TEST_F(FrameDriver, AudioArrivesThroughElementValues) {
    const uint32_t fft = 1; // one table row, then "Audio FFT"
    EXPECT_EQ(host->description().params.at(fft).name, "Audio FFT");
    fx::FrameInfo silent = frameAt(100.0);
    // Before any values are sent the buffer is all zeros, and that counts as live silence, not as
    // missing audio.
    EXPECT_TRUE(silent.audioLive);
    EXPECT_EQ(silent.bass, 0.0f);
    std::vector<float> bins(2048, 0.1f);
    ASSERT_TRUE(inst->setFft(fft, bins));
    fx::FrameInfo f = frameAt(100.05);
    EXPECT_NEAR(f.bass, 0.2f, 1e-6f);
    EXPECT_NEAR(f.mid, 0.4f, 1e-6f);
    EXPECT_NEAR(f.high, 0.8f, 1e-6f);
    EXPECT_NEAR(f.bands[0], 0.2f, 1e-6f);
    EXPECT_NEAR(f.bands[31], 0.8f, 1e-6f);
}

TEST_F(FrameDriver, InstancesOfDifferentSizesLiveSideBySide) {
    auto small = host->instantiate(17, 9);
    auto large = host->instantiate(640, 360);
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(small->processFrame().succeeded());
    EXPECT_TRUE(large->processFrame().succeeded());
    EXPECT_TRUE(inst->processFrame().succeeded());
    // The 64-wide instance drew last, so the shared record must hold its viewport and not that of
    // either neighbour.
    EXPECT_EQ(gProbe.last.viewportWidth, 64);
    // The far corner of each picture is tested, so a frame drawn at another instance's smaller
    // size would be caught.
    EXPECT_TRUE(isBlue(large->readPixels().at(639, 359)));
    EXPECT_TRUE(isBlue(small->readPixels().at(16, 8)));
    small.reset();
    large.reset();
    // Releasing the two neighbours must not take away anything the remaining instance still draws
    // with.
    EXPECT_TRUE(inst->processFrame().succeeded());
}

} // namespace
