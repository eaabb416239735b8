// libFuzzer target: fuzzed call sequences through plugMain with the effect on
// the scripted GL, fast enough for millions of sequences. Frames run the whole
// CPU side of the effect (geometry rebuilds, uniforms, uploads) and the GL's
// scripted failures reach the effect's fallbacks.
#include "fuzz/protocol_sequence.h"
#include "fuzz/scripted_gl.h"
#include "render/gl.h"

#include <cstdio>
#include <cstdlib>

namespace {

class ScriptedHost : public fuzz::FrameHost {
public:
    ScriptedHost() {
        fx::gl.genTextures(1, &texture);
        fx::gl.genFramebuffers(1, &fbo);
    }
    uint32_t inputTexture() const override { return texture; }
    uint32_t framebuffer() const override { return fbo; }
    int32_t framebufferWidth() const override { return 320; }
    int32_t framebufferHeight() const override { return 180; }
    void failGlAfter(uint32_t n) override { fuzz::scripted_gl::failAfter(n); }

private:
    GLuint texture = 0;
    GLuint fbo = 0;
};

ScriptedHost* host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fx::detail::setGlLookupForTests(&fuzz::scripted_gl::lookup);
    if (!fx::loadGl()) {
        std::fprintf(stderr, "protocol fuzz: the scripted GL was refused\n");
        std::abort();
    }
    host = new ScriptedHost;
    fuzz::useLayoutForSlices(TRELLAN_SAMPLE_LAYOUT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::runProtocolSequence(data, size, *host);
    return 0;
}
