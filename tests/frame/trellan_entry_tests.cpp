// The real plug-in entry under real OpenGL, as a host drives it: instances
// come and go with their GL objects, and frames leave the host's state alone.
#include "host/plugin_host.h"
#include "render/gl.h"

#include <gtest/gtest.h>

#include <memory>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

class TrellanEntry : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<fx::host::PluginHost>(&plugMain);
        ASSERT_TRUE(host->start());
        liveAtStart = fx::liveGlObjects();
    }
    void TearDown() override {
        ASSERT_TRUE(host->stop());
        EXPECT_EQ(fx::liveGlObjects(), liveAtStart) << "GL objects left after deinstantiate";
    }
    std::unique_ptr<fx::host::PluginHost> host;
    int32_t liveAtStart = 0;
};

TEST_F(TrellanEntry, InstantiateProcessDeinstantiate) {
    auto inst = host->instantiate(96, 54);
    ASSERT_TRUE(inst) << "instantiate with a 4.1 core context current";
    EXPECT_EQ(host->description().params.size(), 48u);
    fx::host::FrameOptions o;
    o.checkGlState = true;
    for (int i = 0; i < 3; ++i) {
        fx::host::FrameResult r = inst->processFrame(o);
        EXPECT_TRUE(r.succeeded());
        for (const std::string& p : r.stateProblems) ADD_FAILURE() << p;
    }
    EXPECT_TRUE(inst->deinstantiate());
}

// The input sits in a larger allocation; only its used part may reach the output.
TEST_F(TrellanEntry, PassThroughShowsTheUsedPartOfTheInput) {
    auto inst = host->instantiate(80, 45);
    ASSERT_TRUE(inst);
    fx::host::Image card = fx::host::makeTestCard(80, 45);
    ASSERT_TRUE(inst->setInput(card, 128, 64));
    ASSERT_TRUE(inst->setParam(static_cast<uint32_t>(host->description().find("Reveal")), 0.0f)); // base only
    ASSERT_TRUE(inst->processFrame().succeeded());
    EXPECT_EQ(inst->readPixels().rgba, card.rgba);
}

// A handle already taken back is not followed again: the second
// deinstantiate and every later call answer failure, and a fresh instance
// (which may reuse the address) is untouched by them.
TEST_F(TrellanEntry, StaleHandlesAnswerFailure) {
    auto first = host->instantiate(32, 32);
    ASSERT_TRUE(first);
    void* stale = first->handle();
    ASSERT_TRUE(first->deinstantiate());
    auto second = host->instantiate(32, 32);
    ASSERT_TRUE(second);

    ffgl::SetParameterRecord set{static_cast<uint32_t>(host->description().find("Size")),
                                 ffgl::fromFloat(0.25f)};
    if (second->handle() != stale) {
        EXPECT_EQ(host->call(ffgl::kDeinstantiateGL, ffgl::fromU32(0), stale).u, ffgl::kFail)
            << "deinstantiate twice";
        EXPECT_EQ(host->call(ffgl::kSetParameter, ffgl::fromPtr(&set), stale).u, ffgl::kFail);
        EXPECT_EQ(host->call(ffgl::kProcessOpenGL, ffgl::fromU32(0), stale).u, ffgl::kFail);
    }
    EXPECT_TRUE(second->processFrame().succeeded());
    void* secondHandle = second->handle();
    EXPECT_TRUE(second->deinstantiate());
    EXPECT_EQ(host->call(ffgl::kDeinstantiateGL, ffgl::fromU32(0), secondHandle).u, ffgl::kFail);
    EXPECT_EQ(host->call(ffgl::kDeinstantiateGL, ffgl::fromU32(0), stale).u, ffgl::kFail);
}

TEST_F(TrellanEntry, NoInputNoFrame) {
    auto inst = host->instantiate(32, 32);
    ASSERT_TRUE(inst);
    fx::host::FrameOptions o;
    o.withInput = false;
    EXPECT_FALSE(inst->processFrame(o).succeeded());
}

} // namespace
