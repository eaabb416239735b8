// A host whose context is below OpenGL 3.3, on Windows: the plug-in, linked
// in-process, refuses to instantiate cleanly, makes no GL object, and keeps
// refusing for the rest of the process. Runs in a process of its own with a
// legacy context that Mesa caps below 3.3 (MESA_GL_VERSION_OVERRIDE, set by
// CTest); the cap holds for every context of the process, so a later good
// context cannot be made here (the Linux gate tests cover that half).
#include "ffgl/abi.h"
#include "host/plugin_host.h"
#include "render/gl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

// The current context's version through opengl32's own export, so the
// plug-in's process-wide table is left untouched.
std::string currentGlVersion() {
    using GetStringFn = const unsigned char*(WINAPI*)(unsigned int);
    auto getString = reinterpret_cast<GetStringFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"opengl32.dll"), "glGetString")));
    const unsigned char* text = getString ? getString(GL_VERSION) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool instantiateRefused(const fx::host::PluginHost& host) {
    ffgl::Viewport viewport{0, 0, 320, 180};
    const ffgl::Mixed answer = host.call(ffgl::kInstantiateGL, ffgl::fromPtr(&viewport));
    return fx::host::isFailPointer(answer);
}

TEST(WineGlGate, AContextBelowThreePointThreeRefusesInstancesForTheWholeProcess) {
    const std::string version = currentGlVersion();
    ASSERT_FALSE(version.empty());
    int major = 0;
    int minor = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "%d.%d", &major, &minor), 2) << version;
    ASSERT_TRUE(major < 3 || (major == 3 && minor < 3)) << "the test context is not old enough: " << version;
    std::printf("host context: OpenGL %s\n", version.c_str());

    fx::host::PluginHost host(&plugMain);
    std::string error;
    ASSERT_TRUE(host.start(&error)) << error; // metadata needs no GL
    // Later calls do not try again: the verdict is kept for the process.
    for (int again = 0; again < 3; ++again) {
        EXPECT_TRUE(instantiateRefused(host));
        EXPECT_FALSE(fx::loadGl());
    }
    EXPECT_EQ(fx::liveGlObjects(), 0);
    EXPECT_TRUE(host.stop());
}

} // namespace
