// The GL-state harness: before a frame call it leaves the context in a
// deliberately odd state, as a careless host might; after the call it checks
// that everything a plug-in frame promises to restore is back. It checks
// nothing else, and pixels drawn under the odd state mean nothing.
#pragma once

#include "render/gl.h"

#include <string>
#include <vector>

namespace fx::host {

struct GlViewport {
    GLint x = 0;
    GLint y = 0;
    GLsizei width = 0;
    GLsizei height = 0;
};

class GlStateHarness {
public:
    GlStateHarness() = default;
    ~GlStateHarness();
    GlStateHarness(const GlStateHarness&) = delete;
    GlStateHarness& operator=(const GlStateHarness&) = delete;

    // Binds `hostFbo` and sets `viewport` and the clear colour `kHostClearColor`,
    // then: blend on with odd equation and factors, scissor, depth test,
    // culling, a partial colour mask, textures on units 0 to 7 with unit 5
    // active, a program, a vertex array, an array buffer and unpack alignment 1.
    // Makes its objects on first use.
    void dirty(GLuint hostFbo, const GlViewport& viewport);

    // One line per state that differs from what the frame must leave behind:
    // program 0, vertex array 0, array buffer 0, nothing on GL_TEXTURE_2D of
    // units 0 to 7, unit 0 active, `hostFbo` bound for drawing and reading,
    // `viewport`, the clear colour `kHostClearColor`, blend off with FUNC_ADD
    // and ONE/ZERO, scissor, depth test and culling off, colour mask all on,
    // unpack alignment 4, no GL error queued. Leaves the active texture unit as
    // it found it.
    std::vector<std::string> check(GLuint hostFbo, const GlViewport& viewport) const;

    // Puts back the state a host hands over by default, so the host's own
    // clears and reads work whatever the plug-in left behind. The clear colour
    // is the host's own and stays as it is.
    static void reset(GLuint hostFbo, const GlViewport& viewport);

    // A clear colour no plug-in clears with by accident; exact in any float format.
    static constexpr GLfloat kHostClearColor[4] = {0.25f, 0.5f, 0.75f, 0.125f};

    void release();

private:
    bool ensureObjects();
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint textures[8] = {};
};

} // namespace fx::host
