// The availability verdict on a real context whose version Mesa is told to
// report (MESA_GL_VERSION_OVERRIDE, set per CTest entry): below 3.3 the
// process-wide verdict is "unavailable" and stays so.
#include "host/gl_context.h"
#include "render/gl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(GlVersionGate, DecidesFromTheContextVersionOnce) {
    const char* forced = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (!forced) GTEST_SKIP() << "run through CTest, which sets MESA_GL_VERSION_OVERRIDE";
    int major = 0;
    int minor = 0;
    ASSERT_EQ(std::sscanf(forced, "%d.%d", &major, &minor), 2) << forced;

    fx::host::GlContextOptions options;
    options.major = major;
    options.minor = minor;
    std::string error;
    auto context = fx::host::GlContext::create(options, &error);
    ASSERT_TRUE(context) << error;

    const bool usable = major > 3 || (major == 3 && minor > 2);
    EXPECT_EQ(fx::loadGl(), usable) << "context version " << forced;
    EXPECT_EQ(fx::loadGl(), usable) << "a later call (a later InitGL) answers the same";
    EXPECT_EQ(fx::gl.getError ? fx::gl.getError() : GLenum(GL_NO_ERROR), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
