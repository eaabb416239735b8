// Dirtying and checking the host's GL state around a frame call. Objects here
// are the harness's own and uncounted; reading the state never changes it.
#include "host/gl_state.h"

#include <cstdio>

namespace fx::host {
namespace {

// Puts a GL context into conspicuous non-default settings and later compares it with one fixed set
// of expected values, not with a saved copy of what was there. The intended order is dirty, then
// the frame call, then check; reset restores those expected values except the clear colour, and
// needs no harness objects. The program, vertex array, buffer and eight textures exist only so
// that dirty has something non-zero to leave bound. They are made on the first dirty and live
// until release, and all of this needs the context current.
const char* const kHarnessVertex = R"(#version 410 core
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";
const char* const kHarnessFragment = R"(#version 410 core
out vec4 oCol;
void main() { oCol = vec4(1.0); }
)";

// Returns 0 on failure, with the failed shader already deleted, so the caller only has to delete
// non-zero results.
GLuint compileRaw(GLenum stage, const char* source) {
    GLuint shader = gl.createShader(stage);
    if (shader == 0) return 0;
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    GLint ok = GL_FALSE;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        gl.deleteShader(shader);
        return 0;
    }
    return shader;
}

GLint integer(GLenum what) {
    // A query that fails leaves the variable untouched, so this odd start value shows up as a
    // mismatch instead of passing for an expected 0.
    GLint value = -12345;
    gl.getIntegerv(what, &value);
    return value;
}

std::string describe(const char* what, long long got, long long want) {
    char line[160];
    std::snprintf(line, sizeof line, "%s is %lld, expected %lld", what, got, want);
    return line;
}

void expectValue(std::vector<std::string>& problems, const char* what, long long got, long long want) {
    if (got != want) problems.push_back(describe(what, got, want));
}

} // namespace

// Makes no GL call, since a context may no longer be current here; deleting the objects is left to
// release.
GlStateHarness::~GlStateHarness() = default;

bool GlStateHarness::ensureObjects() {
    // A non-zero program stands for the whole set, so later calls return at once.
    if (program != 0) return true;
    const GLuint vs = compileRaw(GL_VERTEX_SHADER, kHarnessVertex);
    const GLuint fs = compileRaw(GL_FRAGMENT_SHADER, kHarnessFragment);
    if (vs != 0 && fs != 0) {
        program = gl.createProgram();
        gl.attachShader(program, vs);
        gl.attachShader(program, fs);
        gl.linkProgram(program);
    }
    // Deleting an attached shader only marks it; GL keeps it until the program that holds it is
    // deleted.
    if (vs != 0) gl.deleteShader(vs);
    if (fs != 0) gl.deleteShader(fs);
    gl.genVertexArrays(1, &vertexArray);
    gl.genBuffers(1, &buffer);
    gl.genTextures(8, textures);
    for (GLuint texture : textures) {
        // The first bind turns a generated name into a real 2D texture; the single texel gives it
        // storage.
        gl.bindTexture(GL_TEXTURE_2D, texture);
        const uint8_t texel[4] = {10, 20, 30, 40};
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    gl.bindTexture(GL_TEXTURE_2D, 0);
    gl.bindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.bufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    return program != 0;
}

void GlStateHarness::dirty(GLuint hostFbo, const GlViewport& viewport) {
    // Must come first: making the objects ends with texture and array buffer bindings at 0, which
    // would undo part of the state set below.
    ensureObjects();
    gl.bindFramebuffer(GL_FRAMEBUFFER, hostFbo);
    gl.viewport(viewport.x, viewport.y, viewport.width, viewport.height);
    // Not part of the mess: the frame must leave this colour in place, and check compares against
    // it.
    gl.clearColor(kHostClearColor[0], kHostClearColor[1], kHostClearColor[2], kHostClearColor[3]);
    gl.enable(GL_BLEND);
    gl.blendEquation(GL_FUNC_REVERSE_SUBTRACT);
    // All four factors differ from the ONE and ZERO that check expects, so restoring only colour
    // or only alpha is still noticed.
    gl.blendFuncSeparate(GL_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_COLOR, GL_CONSTANT_ALPHA);
    gl.enable(GL_SCISSOR_TEST);
    // A 640 x 360 viewport at 0, 0 gives a box at 1, 1 of 321 x 181, so drawing with the test left
    // on is visibly clipped. The added 1 keeps the box non-empty even for a zero-sized viewport.
    if (gl.scissor)
        gl.scissor(viewport.x + 1, viewport.y + 1, viewport.width / 2 + 1, viewport.height / 2 + 1);
    gl.enable(GL_DEPTH_TEST);
    if (gl.depthFunc) gl.depthFunc(GL_GREATER);
    gl.enable(GL_CULL_FACE);
    if (gl.cullFace) gl.cullFace(GL_BACK);
    gl.colorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    for (GLuint unit = 0; unit < 8; ++unit) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.bindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    // The loop ends on unit 7; moving to 5 means code that binds a texture without choosing a unit
    // does not land on unit 0.
    gl.activeTexture(GL_TEXTURE5);
    gl.useProgram(program);
    gl.bindVertexArray(vertexArray);
    gl.bindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Collects every mismatch rather than stopping at the first; an empty result means that all
// compared state matched.
std::vector<std::string> GlStateHarness::check(GLuint hostFbo, const GlViewport& viewport) const {
    std::vector<std::string> problems;
    // The error queue first: the queries below must not hide or add an error.
    const GLenum error = gl.getError();
    if (error != GL_NO_ERROR) {
        problems.push_back(describe("queued GL error", static_cast<long long>(error), GL_NO_ERROR));
        drainGlErrors();
    }
    expectValue(problems, "GL_CURRENT_PROGRAM", integer(GL_CURRENT_PROGRAM), 0);
    expectValue(problems, "GL_VERTEX_ARRAY_BINDING", integer(GL_VERTEX_ARRAY_BINDING), 0);
    expectValue(problems, "GL_ARRAY_BUFFER_BINDING", integer(GL_ARRAY_BUFFER_BINDING), 0);
    // Read before the loop below switches units, both to judge it and to put it back afterwards.
    // Subtracting GL_TEXTURE0 makes the message show a plain index, such as 5 for the unit dirty
    // leaves active.
    const GLint activeUnit = integer(GL_ACTIVE_TEXTURE);
    expectValue(problems, "GL_ACTIVE_TEXTURE - GL_TEXTURE0", activeUnit - GL_TEXTURE0, 0);
    for (GLuint unit = 0; unit < 8; ++unit) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        char what[64];
        std::snprintf(what, sizeof what, "GL_TEXTURE_BINDING_2D of unit %u", unit);
        expectValue(problems, what, integer(GL_TEXTURE_BINDING_2D), 0);
    }
    gl.activeTexture(static_cast<GLenum>(activeUnit));
    // Drawing and reading have separate bindings, and a frame may restore just one of them, so
    // each is compared.
    expectValue(problems, "GL_DRAW_FRAMEBUFFER_BINDING", integer(GL_DRAW_FRAMEBUFFER_BINDING), hostFbo);
    expectValue(problems, "GL_READ_FRAMEBUFFER_BINDING", integer(GL_READ_FRAMEBUFFER_BINDING), hostFbo);

    GLint box[4] = {-1, -1, -1, -1};
    gl.getIntegerv(GL_VIEWPORT, box);
    expectValue(problems, "GL_VIEWPORT x", box[0], viewport.x);
    expectValue(problems, "GL_VIEWPORT y", box[1], viewport.y);
    expectValue(problems, "GL_VIEWPORT width", box[2], viewport.width);
    expectValue(problems, "GL_VIEWPORT height", box[3], viewport.height);

    GLfloat clear[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, clear);
    static const char* const clearNames[4] = {"GL_COLOR_CLEAR_VALUE red", "GL_COLOR_CLEAR_VALUE green",
                                              "GL_COLOR_CLEAR_VALUE blue", "GL_COLOR_CLEAR_VALUE alpha"};
    for (int i = 0; i < 4; ++i) {
        // Compared as floats because expectValue takes integers, which would turn 0.25 and 0.75
        // both into 0.
        if (clear[i] != kHostClearColor[i]) {
            char line[160];
            std::snprintf(line, sizeof line, "%s is %g, expected %g", clearNames[i], clear[i],
                          kHostClearColor[i]);
            problems.push_back(line);
        }
    }

    if (gl.isEnabled) {
        expectValue(problems, "GL_BLEND enabled", gl.isEnabled(GL_BLEND), GL_FALSE);
        expectValue(problems, "GL_SCISSOR_TEST enabled", gl.isEnabled(GL_SCISSOR_TEST), GL_FALSE);
        expectValue(problems, "GL_DEPTH_TEST enabled", gl.isEnabled(GL_DEPTH_TEST), GL_FALSE);
        expectValue(problems, "GL_CULL_FACE enabled", gl.isEnabled(GL_CULL_FACE), GL_FALSE);
    } else {
        // Counts as a problem, so a context without this entry point cannot pass with its
        // capabilities unexamined.
        problems.push_back("glIsEnabled missing: capabilities not checked");
    }
    expectValue(problems, "GL_BLEND_EQUATION_RGB", integer(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    expectValue(problems, "GL_BLEND_EQUATION_ALPHA", integer(GL_BLEND_EQUATION_ALPHA), GL_FUNC_ADD);
    expectValue(problems, "GL_BLEND_SRC_RGB", integer(GL_BLEND_SRC_RGB), GL_ONE);
    expectValue(problems, "GL_BLEND_SRC_ALPHA", integer(GL_BLEND_SRC_ALPHA), GL_ONE);
    expectValue(problems, "GL_BLEND_DST_RGB", integer(GL_BLEND_DST_RGB), GL_ZERO);
    expectValue(problems, "GL_BLEND_DST_ALPHA", integer(GL_BLEND_DST_ALPHA), GL_ZERO);

    GLint mask[4] = {-1, -1, -1, -1};
    gl.getIntegerv(GL_COLOR_WRITEMASK, mask);
    static const char* const maskNames[4] = {"GL_COLOR_WRITEMASK red", "GL_COLOR_WRITEMASK green",
                                             "GL_COLOR_WRITEMASK blue", "GL_COLOR_WRITEMASK alpha"};
    // Straight after dirty the mask reads 1, 0, 1, 0, which would report green and alpha.
    for (int i = 0; i < 4; ++i) expectValue(problems, maskNames[i], mask[i], GL_TRUE);
    expectValue(problems, "GL_UNPACK_ALIGNMENT", integer(GL_UNPACK_ALIGNMENT), 4);

    // Reading state must not have queued anything either.
    drainGlErrors();
    return problems;
}

void GlStateHarness::reset(GLuint hostFbo, const GlViewport& viewport) {
    gl.useProgram(0);
    gl.bindVertexArray(0);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    // Counts down from 7 so that the last unit selected is 0, which then stays active. The
    // decrement inside the condition lets an unsigned counter stop after 0 without wrapping.
    for (GLuint unit = 8; unit-- > 0;) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.bindTexture(GL_TEXTURE_2D, 0);
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, hostFbo);
    gl.viewport(viewport.x, viewport.y, viewport.width, viewport.height);
    gl.disable(GL_BLEND);
    gl.blendEquation(GL_FUNC_ADD);
    // Sets the colour and alpha factors together, covering all four that dirty set separately.
    gl.blendFunc(GL_ONE, GL_ZERO);
    gl.disable(GL_SCISSOR_TEST);
    gl.disable(GL_DEPTH_TEST);
    if (gl.depthFunc) gl.depthFunc(GL_LESS);
    gl.disable(GL_CULL_FACE);
    gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Concerns reading pixels back, not uploads; dirty and check do not touch it.
    gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    drainGlErrors();
}

// Needs the context current. Zeroing the names makes a second call do nothing and lets the next
// dirty build a new set.
void GlStateHarness::release() {
    if (program != 0) gl.deleteProgram(program);
    if (vertexArray != 0) gl.deleteVertexArrays(1, &vertexArray);
    if (buffer != 0) gl.deleteBuffers(1, &buffer);
    // The eight names come from one call, so the first stands for them all.
    if (textures[0] != 0) gl.deleteTextures(8, textures);
    program = vertexArray = buffer = 0;
    for (GLuint& texture : textures) texture = 0;
}

} // namespace fx::host
