// The plug-in linked in-process on Windows, under a real WGL 4.1 core context:
// the full host life cycle leaves no GL object behind, frames keep the host's
// GL state, and the entry points resolve through wglGetProcAddress and the
// opengl32 exports as they must. Not about what the styles draw.
#include "ffgl/abi.h"
#include "host/image.h"
#include "host/plugin_host.h"
#include "render/gl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

using fx::host::PluginHost;
using fx::host::PluginInstance;

struct Setting {
    const char* name;
    float value;
};

void apply(const PluginHost& host, PluginInstance& inst, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        const int32_t index = host.description().find(s.name);
        ASSERT_GE(index, 0) << s.name;
        ASSERT_TRUE(inst.setParam(static_cast<uint32_t>(index), s.value)) << s.name;
    }
}

TEST(WineLifecycle, InstancesFramesAndTeardownReturnLiveObjectsToTheirStart) {
    ASSERT_TRUE(fx::loadGl());
    const std::vector<std::vector<Setting>> instanceSettings = {
        {{"Style", 0.0f}},
        {{"Slices", 1.0f}, {"Grid Columns", 5.0f}, {"Style", 13.0f}, {"Join Borders", 1.0f}},
        {{"Slices", 2.0f}, {"Style", 29.0f}, {"Corner Radius", 50.0f}, {"Source Mix", 0.0f}},
    };
    // Twice: a deinitialise followed by a new initialise must start clean again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int32_t before = fx::liveGlObjects();
        PluginHost host(&plugMain);
        std::string error;
        ASSERT_TRUE(host.start(&error)) << error;
        std::vector<std::unique_ptr<PluginInstance>> instances;
        for (const auto& settings : instanceSettings) {
            auto inst = host.instantiate(320, 180, {}, &error);
            ASSERT_TRUE(inst) << error;
            apply(host, *inst, settings);
            instances.push_back(std::move(inst));
        }
        for (int frame = 0; frame < 4; ++frame) {
            for (auto& inst : instances) {
                fx::host::FrameOptions options;
                options.checkGlState = true;
                const fx::host::FrameResult result = inst->processFrame(options);
                EXPECT_TRUE(result.succeeded());
                for (const std::string& problem : result.stateProblems) {
                    ADD_FAILURE() << problem;
                }
            }
            if (frame == 1) {
                ASSERT_TRUE(instances[0]->resize(256, 144));
            }
        }
        EXPECT_GT(fx::liveGlObjects(), before) << "frames made no GL objects at all";
        for (auto& inst : instances) {
            EXPECT_TRUE(inst->deinstantiate());
        }
        instances.clear();
        EXPECT_TRUE(host.stop());
        EXPECT_EQ(fx::liveGlObjects(), before);
    }
}

// With nothing to draw over the base, the frame is the host's input exactly:
// the input texture, its used part and the read-back all line up on Windows.
TEST(WineLifecycle, AFrameWithNothingRevealedShowsTheInputUnchanged) {
    ASSERT_TRUE(fx::loadGl());
    PluginHost host(&plugMain);
    std::string error;
    ASSERT_TRUE(host.start(&error)) << error;
    {
        auto inst = host.instantiate(200, 120, {}, &error);
        ASSERT_TRUE(inst) << error;
        apply(host, *inst, {{"Reveal", 0.0f}});
        // A picture in a larger allocation, as hosts hand over.
        const fx::host::Image card = fx::host::makeTestCard(200, 120);
        ASSERT_TRUE(inst->setInput(card, 256, 128));
        ASSERT_TRUE(inst->processFrame().succeeded());
        const fx::host::Image out = inst->readPixels();
        ASSERT_EQ(out.width, card.width);
        ASSERT_EQ(out.height, card.height);
        EXPECT_TRUE(out.rgba == card.rgba);
    }
    EXPECT_TRUE(host.stop());
}

// Under a real context every required function resolves; names opengl32.dll
// does not export come from wglGetProcAddress, the GL 1.1 ones from the
// exports (Wine's wglGetProcAddress gives those no usable answer).
TEST(WineGlProc, EveryRequiredFunctionResolvesFromOneOfTheTwoSources) {
    HMODULE opengl32 = GetModuleHandleW(L"opengl32.dll");
    ASSERT_NE(opengl32, nullptr);
    auto exported = [&](const char* name) {
        return reinterpret_cast<fx::GlProcAddress>(reinterpret_cast<void*>(GetProcAddress(opengl32, name)));
    };
    int fromExports = 0;
    int fromWgl = 0;
#define TRELLAN_CHECK_PROC(type, field, name)                                                                \
    {                                                                                                        \
        const fx::GlProcAddress got = fx::glProc(name);                                                      \
        EXPECT_NE(got, nullptr) << name;                                                                     \
        const fx::GlProcAddress wgl =                                                                        \
            reinterpret_cast<fx::GlProcAddress>(reinterpret_cast<void*>(wglGetProcAddress(name)));           \
        if (fx::detail::usableProcAddress(wgl)) {                                                            \
            EXPECT_EQ(got, wgl) << name;                                                                     \
            ++fromWgl;                                                                                       \
        } else {                                                                                             \
            EXPECT_EQ(got, exported(name)) << name;                                                          \
            ++fromExports;                                                                                   \
        }                                                                                                    \
    }
    TRELLAN_GL_REQUIRED(TRELLAN_CHECK_PROC)
#undef TRELLAN_CHECK_PROC
    // Both roads are taken: shader functions exist only through wgl, glClear
    // and friends only as exports.
    EXPECT_GT(fromWgl, 0);
    EXPECT_GT(fromExports, 0);
    EXPECT_EQ(exported("glCreateShader"), nullptr);
    EXPECT_NE(fx::glProc("glCreateShader"), nullptr);
}

// A required function that neither source has makes the table unusable
// rather than leaving a null to be called mid-frame.
TEST(WineGlProc, AMissingRequiredFunctionFailsTheTable) {
    static const char* hidden = nullptr;
    auto lookup = [](const char* name) -> fx::GlProcAddress {
        if (hidden && std::string(name) == hidden) return nullptr;
        return fx::glProc(name);
    };
    fx::GlFunctions table;
    EXPECT_TRUE(fx::detail::fillGlTable(table, lookup));
    for (const char* name : {"glClear", "glCreateShader", "glVertexAttribDivisor"}) {
        hidden = name;
        fx::GlFunctions partial;
        EXPECT_FALSE(fx::detail::fillGlTable(partial, lookup)) << name;
    }
    hidden = nullptr;
}

} // namespace
