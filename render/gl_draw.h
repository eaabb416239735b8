// Programs from complete sources, and the few draw helpers every pass uses.
#pragma once

#include "render/gl_objects.h"

namespace fx {

// ---------------------------------------------------------------------------
// Programs and draws

// A program of a complete fragment source (version line included; the
// effect's come from shaders::fragmentSource); the vertex stage is
// `vertexSource` or, when null, `kFullScreenVertexShader`. Logs are dropped.
bool buildProgram(GlProgram& program, const char* fragmentSource, const char* vertexSource = nullptr);
// The same program, started on a build that does not wait for the driver. False when nothing
// could be started (no source, no names).
bool startProgram(GlProgramBuild& build, const char* fragmentSource, const char* vertexSource = nullptr);

// One triangle over the whole viewport, `vUV` running 0..1 across it; needs an
// empty vertex array bound and no attributes.
extern const char* const kFullScreenVertexShader;

void bindTexture(GLuint unit, GLuint texture);
void drawFullScreen(GLuint vertexArray);
void clearTo(float r, float g, float b, float a);

// Draws `inputTexture` over the viewport with the blit program (shaders/blit.frag:
// oCol = texture(uTex, vUV * uMaxUV) * uOp), scaled by `opacity`, sampling only the
// used part (maxU, maxV) of its allocation. Nothing without an input texture or
// a built program. Blend state is the caller's; the program stays in use.
void blit(GlProgram& blitProgram, GLuint vertexArray, GLuint inputTexture, float maxU, float maxV,
          float opacity);

} // namespace fx
