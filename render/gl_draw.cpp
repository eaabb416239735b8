// Programs from complete sources and the draw helpers every pass uses.
#include "render/gl_draw.h"

#include <string>

namespace fx {

// ---------------------------------------------------------------------------
// Programs and draws

const char* const kFullScreenVertexShader = R"(#version 410 core
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

bool buildProgram(GlProgram& program, const char* fragmentSource, const char* vertexSource) {
    if (!fragmentSource) {
        // Releasing here means a null source leaves the record empty instead of keeping the
        // earlier program.
        program.release();
        return false;
    }
    std::string log;
    return program.build(vertexSource ? vertexSource : kFullScreenVertexShader, fragmentSource, &log);
}

bool startProgram(GlProgramBuild& build, const char* fragmentSource, const char* vertexSource) {
    if (!fragmentSource) {
        // Drops any build under way, so a later poll answers failed instead of finishing the old
        // one.
        build.release();
        return false;
    }
    return build.start(vertexSource ? vertexSource : kFullScreenVertexShader, fragmentSource);
}

void bindTexture(GLuint unit, GLuint texture) {
    // Changes the active unit and leaves it changed; a texture bound afterwards without choosing a
    // unit goes to this one.
    gl.activeTexture(GL_TEXTURE0 + unit);
    gl.bindTexture(GL_TEXTURE_2D, texture);
}

void drawFullScreen(GLuint vertexArray) {
    gl.bindVertexArray(vertexArray);
    // Three vertices without attributes: the shader derives each corner from gl_VertexID. The
    // vertex array is unbound afterwards, not restored to the earlier one.
    gl.drawArrays(GL_TRIANGLES, 0, 3);
    gl.bindVertexArray(0);
}

void clearTo(float r, float g, float b, float a) {
    gl.clearColor(r, g, b, a);
    // Acts on the bound draw framebuffer and respects the scissor test and colour mask.
    gl.clear(GL_COLOR_BUFFER_BIT);
}

void blit(GlProgram& blitProgram, GLuint vertexArray, GLuint inputTexture, float maxU, float maxV,
          float opacity) {
    if (inputTexture == 0 || blitProgram.id == 0) return;
    gl.useProgram(blitProgram.id);
    bindTexture(0, inputTexture);
    // The sampler takes the unit number 0, matching the bind above, not the texture name.
    gl.uniform1i(blitProgram.uniform("uTex"), 0);
    gl.uniform2f(blitProgram.uniform("uMaxUV"), maxU, maxV);
    gl.uniform1f(blitProgram.uniform("uOp"), opacity);
    drawFullScreen(vertexArray);
}

} // namespace fx
