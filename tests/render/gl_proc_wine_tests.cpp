// The Windows half of the entry-point lookup, run under Wine with no GL
// context: GL 1.1 functions come only from opengl32.dll's exports there, and a
// load without a usable context answers false without crashing.
#include "render/gl.h"

#include <gtest/gtest.h>

namespace {

TEST(GlProcWindows, CoreOneOneFunctionsComeFromTheLibraryExports) {
    for (const char* name : {"glClear", "glGetString", "glGetIntegerv", "glViewport", "glBindTexture"})
        EXPECT_NE(fx::glProc(name), nullptr) << name;
    EXPECT_EQ(fx::glProc(nullptr), nullptr);
    EXPECT_EQ(fx::glProc("glNoSuchFunctionAnywhere"), nullptr);
}

TEST(GlProcWindows, WithoutAContextTheVerdictIsUnavailableForGood) {
    EXPECT_FALSE(fx::loadGl());
    EXPECT_FALSE(fx::loadGl());
}

} // namespace
