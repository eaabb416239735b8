// libFuzzer target: the same call sequences as protocol_fuzz, on a real OpenGL
// 4.1 core context (Mesa, surfaceless EGL, software rendering), so the GL
// codes run the real shaders, uploads and state restore. Slow per sequence;
// it is the GL half that it adds.
#include "fuzz/protocol_sequence.h"
#include "host/gl_context.h"
#include "render/gl.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 90;

// The host's own objects, made through the table but never counted.
class EglHost : public fuzz::FrameHost {
public:
    EglHost() {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        fx::gl.genTextures(1, &texture);
        fx::gl.bindTexture(GL_TEXTURE_2D, texture);
        fx::gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        fx::gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        fx::gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels.data());
        fx::gl.genTextures(1, &target);
        fx::gl.bindTexture(GL_TEXTURE_2D, target);
        fx::gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        fx::gl.bindTexture(GL_TEXTURE_2D, 0);
        fx::gl.genFramebuffers(1, &fbo);
        fx::gl.bindFramebuffer(GL_FRAMEBUFFER, fbo);
        fx::gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        complete = fx::gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    uint32_t inputTexture() const override { return texture; }
    uint32_t framebuffer() const override { return fbo; }
    int32_t framebufferWidth() const override { return kWidth; }
    int32_t framebufferHeight() const override { return kHeight; }

    bool complete = false;

private:
    GLuint texture = 0;
    GLuint target = 0;
    GLuint fbo = 0;
};

std::unique_ptr<fx::host::GlContext> context;
EglHost* host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    context = fx::host::GlContext::create({}, &error);
    if (!context || !fx::loadGl()) {
        std::fprintf(stderr, "protocol GL fuzz: no OpenGL 4.1 core context: %s\n", error.c_str());
        std::abort();
    }
    host = new EglHost;
    if (!host->complete) {
        std::fprintf(stderr, "protocol GL fuzz: the host framebuffer is incomplete\n");
        std::abort();
    }
    fuzz::useLayoutForSlices(TRELLAN_SAMPLE_LAYOUT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::runProtocolSequence(data, size, *host);
    return 0;
}
