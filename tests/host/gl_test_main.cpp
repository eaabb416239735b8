// main() for test binaries that need GL: one offscreen 4.1 core context for the
// whole binary, made before the first test, with the entry points loaded.
// Context creation is cheap; sharing it keeps the shader cache warm.
#include "host/gl_context.h"
#include "render/gl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        context = fx::host::GlContext::create({}, &error);
        ASSERT_TRUE(context) << "no offscreen GL context: " << error;
        ASSERT_TRUE(fx::loadGl()) << "GL entry points or version unusable";
    }
    void TearDown() override { context.reset(); }

private:
    std::unique_ptr<fx::host::GlContext> context;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GlEnvironment);
    return RUN_ALL_TESTS();
}
