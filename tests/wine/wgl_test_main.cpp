// main() for the Windows GL test binaries: one hidden-window WGL context for the
// whole binary (4.1 core unless TRELLAN_TEST_GL_LEGACY asks for the legacy
// one), current before the first test. Loads no GL entry points itself: which
// verdict the process reaches is what some tests are about.
#include "host/gl_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class WglEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        fx::host::GlContextOptions options;
#ifdef TRELLAN_TEST_GL_LEGACY
        options.major = 2;
        options.minor = 1;
#endif
        std::string error;
        context = fx::host::GlContext::create(options, &error);
        ASSERT_TRUE(context) << "no WGL context (is an X display there for Wine?): " << error;
    }
    void TearDown() override {
        context.reset();
    }

private:
    std::unique_ptr<fx::host::GlContext> context;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WglEnvironment);
    return RUN_ALL_TESTS();
}
