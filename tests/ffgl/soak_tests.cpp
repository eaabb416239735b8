// A short soak in the test suite: instance cycles through the real plugMain,
// with style, slice-mode and layout changes, reloads and a deinitialise in the
// middle, must hand back every GL object they made, cycle by cycle. Built on
// Linux and into the Windows GL tests. The long run with its memory figures is
// the soak program in bench/.
#include "host/soak.h"
#include "render/gl.h"

#include <gtest/gtest.h>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

TEST(Soak, InstanceCyclesHandBackEveryGlObject) {
    ASSERT_TRUE(fx::loadGl());
    fx::host::PluginHost host(&plugMain);
    std::string error;
    ASSERT_TRUE(host.start(&error)) << error;
    fx::host::SoakOptions options;
    options.cycles = 6;
    options.restartEvery = 3;
    // The sample stage, then the automatic search (whatever it finds): every
    // switch is a new slice set and new outlines.
    options.layouts = {TRELLAN_STAGE_XML, ""};
    const fx::host::SoakResult result = fx::host::runSoak(host, options, &fx::liveGlObjects);
    EXPECT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.samples.back().cycle, options.cycles);
    EXPECT_EQ(result.cyclesLeavingObjects, 0);
    EXPECT_EQ(result.samples.back().liveObjects, result.samples.front().liveObjects);
    EXPECT_TRUE(host.stop());
}

} // namespace
