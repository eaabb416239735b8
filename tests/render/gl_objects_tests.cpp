// GL object records against a real context: texture creation and its upload
// rules, render targets that are remade only when they must be, programs with
// their failure paths and uniform cache, instance buffers that only grow.
#include "gl_test_support.h"
#include "shaders/shader_sources.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using fx::gl;
using fx::test::glInteger;
using fx::test::TableSwap;

// Drives the fx GL records through creation, reuse, failure and release, and checks their fields
// against what the driver itself reports. The fixture supplies `baseline`, the live-object count
// before the test, and its teardown fails a test that changes that count or leaves a GL error
// queued. Where the number or arguments of driver calls matter, a test saves the real entry in a
// file-level pointer, swaps in a recording wrapper with TableSwap, and resets the recording before
// the calls it measures. The wrappers forward to the saved entry, so real objects are still made.
class GlObjects : public fx::test::GlFixture {};

// --- textures ------------------------------------------------------------------

struct UploadCall {
    GLint internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    const void* data = nullptr;
};
// At file level because a GL table entry is a plain function pointer and its replacement cannot
// capture a local. It outlives each test, so it is cleared before every measured create.
std::vector<UploadCall> uploads;
// Must be filled before the swap. Read afterwards, the table would yield the wrapper itself, which
// would then call itself without end.
PFNGLTEXIMAGE2DPROC realTexImage2D = nullptr;
void APIENTRY recordTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h,
                               GLint border, GLenum format, GLenum type, const void* data) {
    // Keeps the address of the texels, not a copy of them.
    uploads.push_back({internalFormat, format, type, data});
    realTexImage2D(target, level, internalFormat, w, h, border, format, type, data);
}

GLint texParameter(GLuint texture, GLenum what) {
    // Stays -1 if the query fails, which matches none of the expected parameter values.
    GLint value = -1;
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.getTexParameteriv(GL_TEXTURE_2D, what, &value);
    // Leaves the 2D binding at zero, so a test that checks the binding create left behind has to
    // do so before calling this.
    gl.bindTexture(GL_TEXTURE_2D, 0);
    return value;
}

TEST_F(GlObjects, TextureCreateStoresTheRecordAndSamplingState) {
    const uint8_t texels[5 * 3 * 4] = {};
    fx::GlTexture texture;
    ASSERT_TRUE(texture.create(5, 3, GL_RGBA8, GL_NEAREST, GL_REPEAT, texels, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_NE(texture.id, 0u);
    EXPECT_EQ(texture.width, 5);
    EXPECT_EQ(texture.height, 3);
    EXPECT_EQ(texture.internalFormat, static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(fx::liveGlObjects(), baseline + 1);
    // Read before the texParameter calls below, which unbind the texture themselves and would hide
    // a binding left by create.
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0) << "left unbound";
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 4) << "alignment back to the default";
    EXPECT_EQ(texParameter(texture.id, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(texture.id, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(texture.id, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(texture.id, GL_TEXTURE_WRAP_T), GL_REPEAT);
    // GL's own default is 1000. Zero tells it that level 0 is the whole texture, so no further
    // mipmaps are expected.
    EXPECT_EQ(texParameter(texture.id, GL_TEXTURE_MAX_LEVEL), 0);
    texture.release();
    EXPECT_EQ(texture.id, 0u);
    // Teardown does the checking here: a second decrement would leave the live count at baseline -
    // 1.
    texture.release(); // harmless twice, counted once
}

TEST_F(GlObjects, TextureCreateWithAnEmptySizeDeletesTheOldTexture) {
    struct Row {
        GLsizei width, height;
    };
    // Zero in each dimension alone, a negative size, and both zero. Each row starts from a valid
    // 4x4 texture so that there is something old to delete.
    for (const Row row : {Row{0, 4}, Row{4, 0}, Row{-3, 4}, Row{0, 0}}) {
        fx::GlTexture texture;
        ASSERT_TRUE(texture.create(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
        const GLuint old = texture.id;
        // GL accepts a zero width or height as a legal empty image, so the refusal has to come
        // from create and not from an upload error.
        EXPECT_FALSE(texture.create(row.width, row.height, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE))
            << row.width << "x" << row.height;
        EXPECT_EQ(texture.id, 0u);
        EXPECT_EQ(texture.width, 0);
        EXPECT_EQ(texture.height, 0);
        EXPECT_EQ(texture.internalFormat, 0u);
        // No new texture was made in between, so the old name cannot have been handed out again
        // and the answer is about the old object.
        EXPECT_FALSE(gl.isTexture(old));
        EXPECT_EQ(fx::liveGlObjects(), baseline);
    }
}

TEST_F(GlObjects, TextureUploadFormatFollowsTheInternalFormatWhenThereIsNoData) {
    struct Row {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
    };
    // Every create below passes GL_RGBA and GL_UNSIGNED_BYTE, so a recorded pair that differs can
    // only come from the internal format. GL_R16F, for example, must reach the driver as GL_RED
    // with GL_FLOAT although there are no texels to describe.
    const Row rows[] = {
        {GL_RGBA32F, GL_RGBA, GL_FLOAT},       {GL_RGBA16F, GL_RGBA, GL_FLOAT},
        {GL_R32F, GL_RED, GL_FLOAT},           {GL_R16F, GL_RED, GL_FLOAT},
        {GL_RG32F, GL_RG, GL_FLOAT},           {GL_RG16F, GL_RG, GL_FLOAT},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE},     {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    };
    realTexImage2D = gl.texImage2D;
    // Restores the real entry when the scope ends, including when an ASSERT returns early.
    TableSwap<PFNGLTEXIMAGE2DPROC> swap(gl.texImage2D, recordTexImage2D);
    for (const Row& row : rows) {
        uploads.clear();
        fx::GlTexture texture;
        EXPECT_TRUE(texture.create(3, 2, row.internalFormat, GL_LINEAR, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA,
                                   GL_UNSIGNED_BYTE))
            << std::hex << row.internalFormat;
        // Fatal, because the next lines index the first entry.
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].format, row.format) << std::hex << row.internalFormat;
        EXPECT_EQ(uploads[0].type, row.type) << std::hex << row.internalFormat;
        texture.release();
    }
}

TEST_F(GlObjects, TextureUploadWithDataUsesTheCallersFormat) {
    realTexImage2D = gl.texImage2D;
    // A negative value and one far above 1 would be clamped on a normalised path. All four are
    // exact in a 32-bit float, so they can be compared with plain equality.
    const float values[2 * 2] = {0.25f, -3.0f, 1e6f, 0.5f};
    {
        TableSwap<PFNGLTEXIMAGE2DPROC> swap(gl.texImage2D, recordTexImage2D);
        uploads.clear();
        fx::GlTexture texture;
        ASSERT_TRUE(texture.create(2, 2, GL_R32F, GL_NEAREST, GL_CLAMP_TO_EDGE, values, GL_RED, GL_FLOAT));
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].format, static_cast<GLenum>(GL_RED));
        EXPECT_EQ(uploads[0].type, static_cast<GLenum>(GL_FLOAT));
        const std::vector<float> back = fx::test::readTextureFloats(texture.id, GL_RED, 1, 2, 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], values[i]) << "float texels kept exactly, " << i;
        texture.release();
    }
    {
        // Bytes into a float texture: the caller's type stands and GL converts.
        const uint8_t bytes[4] = {255, 0, 51, 255};
        TableSwap<PFNGLTEXIMAGE2DPROC> swap(gl.texImage2D, recordTexImage2D);
        uploads.clear();
        fx::GlTexture texture;
        ASSERT_TRUE(
            texture.create(1, 1, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, bytes, GL_RGBA, GL_UNSIGNED_BYTE));
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
        const std::vector<float> back = fx::test::readTextureFloats(texture.id, GL_RGBA, 4, 1, 1);
        EXPECT_FLOAT_EQ(back[0], 1.0f);
        // Byte 51 becomes 51 / 255 = 0.2, which a float cannot hold exactly, hence the tolerant
        // comparison.
        EXPECT_FLOAT_EQ(back[2], 0.2f);
        texture.release();
    }
}

TEST_F(GlObjects, TextureUploadErrorLeavesNothingBehind) {
    const int32_t texels[4] = {1, 2, 3, 4};
    fx::GlTexture texture;
    // An integer source for a normalised format is refused by GL.
    EXPECT_FALSE(
        texture.create(1, 1, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE, texels, GL_RGBA_INTEGER, GL_INT));
    EXPECT_EQ(texture.id, 0u);
    EXPECT_EQ(texture.width, 0);
    // The refused upload also raised a GL error. Create has to consume it, or teardown would find
    // it in the queue.
    EXPECT_EQ(fx::liveGlObjects(), baseline);
    // Asks the driver directly, since a texture that was generated but never recorded would not
    // show in the count. It relies on no other texture being alive in this context with a name
    // below 256.
    for (GLuint name = 1; name < 256; ++name)
        EXPECT_FALSE(gl.isTexture(name)) << "texture " << name << " left";
}

TEST_F(GlObjects, TextureCreateIgnoresErrorsQueuedBeforeIt) {
    // Create judges its upload by the GL error state, so an older error taken for its own would
    // make it return false. The stale error must also be gone by the end, because teardown expects
    // an empty queue.
    gl.enable(0xBEEF); // GL_INVALID_ENUM, someone else's
    fx::GlTexture texture;
    EXPECT_TRUE(texture.create(2, 2, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    texture.release();
}

TEST_F(GlObjects, TextureUpdateReplacesEveryTexelWithTightRows) {
    // Three one-byte texels per row: rows are not 4-byte aligned.
    const uint8_t first[3 * 2] = {1, 2, 3, 4, 5, 6};
    const uint8_t second[3 * 2] = {60, 50, 40, 30, 20, 10};
    fx::GlTexture texture;
    // With the default alignment of 4, GL would start the second row at byte 4 instead of byte 3,
    // reading 5, 6 and one byte past the end of the array.
    ASSERT_TRUE(texture.create(3, 2, GL_R8, GL_NEAREST, GL_CLAMP_TO_EDGE, first, GL_RED, GL_UNSIGNED_BYTE));
    EXPECT_EQ(fx::test::readTextureBytes(texture.id, GL_RED, 1, 3, 2),
              std::vector<uint8_t>(first, first + 6));
    texture.update(second, GL_RED, GL_UNSIGNED_BYTE);
    EXPECT_EQ(fx::test::readTextureBytes(texture.id, GL_RED, 1, 3, 2),
              std::vector<uint8_t>(second, second + 6));
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    texture.release();

    fx::GlTexture none;
    // A write aimed at texture 0, which has no image here, would raise a GL error for teardown to
    // find.
    none.update(second, GL_RED, GL_UNSIGNED_BYTE); // no texture: nothing happens
    EXPECT_EQ(none.id, 0u);
}

// --- render targets ---------------------------------------------------------------

std::vector<float> targetTexels(const fx::GlRenderTarget& target) {
    // Reading as RGBA floats lets 8-bit and half-float targets share one comparison, since GL
    // converts both. The size comes from the record, so the record must match the real texture.
    return fx::test::readTextureFloats(target.texture.id, GL_RGBA, 4, target.texture.width,
                                       target.texture.height);
}

// Exact equality is enough because callers pass only 0 and 1, which both tested formats store
// without rounding. An empty vector counts as equal.
bool allEqual(const std::vector<float>& texels, float value) {
    for (float v : texels)
        if (v != value) return false;
    return true;
}

TEST_F(GlObjects, EnsureMakesAClearedTargetAndLeavesItBound) {
    // Sets up state that would spoil a careless clear: a non-black clear colour, a foreign
    // viewport and an enabled scissor test, which would limit the clear to the scissor box.
    gl.clearColor(0.3f, 0.6f, 0.9f, 1.0f);
    gl.viewport(5, 6, 7, 8);
    gl.enable(GL_SCISSOR_TEST);
    fx::GlRenderTarget target;
    ASSERT_TRUE(target.ensure(13, 7, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    EXPECT_NE(target.fbo, 0u);
    EXPECT_NE(target.texture.id, 0u);
    // Two objects: the texture and its framebuffer.
    EXPECT_EQ(fx::liveGlObjects(), baseline + 2);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(target.fbo));
    GLint box[4];
    gl.getIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 13);
    EXPECT_EQ(box[3], 7);
    EXPECT_FALSE(gl.isEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(allEqual(targetTexels(target), 0.0f)) << "cleared to transparent black";
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    target.release();
    EXPECT_EQ(target.fbo, 0u);
    EXPECT_EQ(target.texture.id, 0u);
}

TEST_F(GlObjects, EnsureWithTheSameShapeTouchesNothing) {
    fx::GlRenderTarget target;
    ASSERT_TRUE(target.ensure(8, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    // Ensure left the target bound, so this paints it white. White texels later prove that the
    // second ensure did not clear.
    fx::clearTo(1.0f, 1.0f, 1.0f, 1.0f);
    const GLuint texture = target.texture.id;
    const GLuint fbo = target.fbo;

    // Each of these three settings is one that a remake would overwrite, so finding them unchanged
    // shows that ensure returned early.
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.viewport(1, 2, 3, 4);
    gl.enable(GL_SCISSOR_TEST);
    // The caller gets true but no binding. Code that draws after ensure has to bind the target
    // itself, since only a remake leaves it bound.
    ASSERT_TRUE(target.ensure(8, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    EXPECT_EQ(target.texture.id, texture);
    EXPECT_EQ(target.fbo, fbo);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0) << "nothing bound";
    GLint box[4];
    gl.getIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 3) << "viewport untouched";
    EXPECT_TRUE(gl.isEnabled(GL_SCISSOR_TEST)) << "scissor untouched";
    EXPECT_TRUE(allEqual(targetTexels(target), 1.0f)) << "not cleared";
    EXPECT_EQ(fx::liveGlObjects(), baseline + 2);
    // The fixture resets the framebuffer binding but not the scissor test, so leaving it on would
    // clip clears in later tests.
    gl.disable(GL_SCISSOR_TEST);
    target.release();
}

TEST_F(GlObjects, EnsureWithANewShapeRemakesAndClears) {
    struct Row {
        const char* what;
        GLsizei width, height;
        GLenum format;
    };
    // Each row differs from the 8x4 GL_RGBA8 start in exactly one property, so dropping any one of
    // the width, height or format comparisons fails its own row.
    const Row rows[] = {
        {"wider", 9, 4, GL_RGBA8}, {"taller", 8, 5, GL_RGBA8}, {"new format", 8, 4, GL_RGBA16F}};
    for (const Row& row : rows) {
        fx::GlRenderTarget target;
        ASSERT_TRUE(target.ensure(8, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
        fx::clearTo(1.0f, 1.0f, 1.0f, 1.0f);
        const GLuint oldTexture = target.texture.id;
        const GLuint oldFbo = target.fbo;
        ASSERT_TRUE(target.ensure(row.width, row.height, row.format, GL_LINEAR, GL_CLAMP_TO_EDGE))
            << row.what;
        EXPECT_EQ(target.texture.width, row.width) << row.what;
        EXPECT_EQ(target.texture.height, row.height) << row.what;
        EXPECT_EQ(target.texture.internalFormat, row.format) << row.what;
        EXPECT_EQ(fx::liveGlObjects(), baseline + 2) << row.what << ": old objects deleted";
        // GL may reuse a deleted name for the new object. Equal ids therefore prove nothing, and
        // the old name can be queried only when the two differ. The live count above covers the
        // other case. The framebuffer check follows the same rule.
        if (target.texture.id != oldTexture) {
            EXPECT_FALSE(gl.isTexture(oldTexture)) << row.what;
        }
        if (target.fbo != oldFbo) {
            EXPECT_FALSE(gl.isFramebuffer(oldFbo)) << row.what;
        }
        EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(target.fbo)) << row.what;
        EXPECT_TRUE(allEqual(targetTexels(target), 0.0f)) << row.what << ": cleared";
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
    }
}

TEST_F(GlObjects, EnsureFailuresLeaveNoObjects) {
    struct Row {
        const char* what;
        GLsizei width, height;
        GLenum format;
    };
    // A shared-exponent texture is not colour-renderable: the framebuffer is incomplete.
    const Row rows[] = {{"incomplete framebuffer", 4, 4, GL_RGB9_E5}, {"empty size", 0, 4, GL_RGBA8}};
    for (const Row& row : rows) {
        fx::GlRenderTarget target;
        // Starts from a working target, so the failure must remove the previous objects as well as
        // any half-made new ones.
        ASSERT_TRUE(target.ensure(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
        EXPECT_FALSE(target.ensure(row.width, row.height, row.format, GL_LINEAR, GL_CLAMP_TO_EDGE))
            << row.what;
        EXPECT_EQ(target.fbo, 0u) << row.what;
        EXPECT_EQ(target.texture.id, 0u) << row.what;
        EXPECT_EQ(target.texture.width, 0) << row.what;
        EXPECT_EQ(fx::liveGlObjects(), baseline) << row.what;
        EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0) << row.what << ": default framebuffer bound";
        // A driver may raise an error of its own for the refused format. Draining keeps it from
        // reaching the next row or teardown.
        fx::drainGlErrors();
    }
}

// --- programs ------------------------------------------------------------------------

const char* const kVertex = R"(#version 410 core
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";
// Both uniforms feed the output, which keeps them active. A linker may drop an unused uniform, and
// its location would then be -1.
const char* const kFragment = R"(#version 410 core
uniform float uA;
uniform vec4 uB;
out vec4 oCol;
void main() { oCol = uB * uA; }
)";

int createShaderCalls = 0;
PFNGLCREATESHADERPROC realCreateShader = nullptr;
GLuint APIENTRY countCreateShader(GLenum stage) {
    ++createShaderCalls;
    return realCreateShader(stage);
}

// Counts only lookups that reach the driver, so an answer from the cache leaves it unchanged.
int uniformLookups = 0;
PFNGLGETUNIFORMLOCATIONPROC realGetUniformLocation = nullptr;
GLint APIENTRY countGetUniformLocation(GLuint program, const GLchar* name) {
    ++uniformLookups;
    return realGetUniformLocation(program, name);
}

// With every program of the test binary released, no shader or program name may
// be alive: a failed build must not strand any.
void expectNoShadersOrPrograms(const char* what) {
    // Shaders and programs share one name space, so one loop covers both. GL sets no upper limit
    // on names; the scan looks only at those below 1024.
    for (GLuint name = 1; name < 1024; ++name) {
        EXPECT_FALSE(gl.isShader(name)) << what << ": shader " << name << " left";
        EXPECT_FALSE(gl.isProgram(name)) << what << ": program " << name << " left";
    }
}

TEST_F(GlObjects, ProgramBuildLinksAndRebuildReleasesTheOldOne) {
    fx::GlProgram program;
    std::string log;
    ASSERT_TRUE(program.build(kVertex, kFragment, &log)) << log;
    EXPECT_NE(program.id, 0u);
    EXPECT_EQ(fx::liveGlObjects(), baseline + 1);
    const GLuint first = program.id;
    // Puts an entry in the cache, without which the emptiness check after the rebuild would prove
    // nothing.
    program.uniform("uA");
    ASSERT_TRUE(program.build(kVertex, kFragment));
    EXPECT_EQ(fx::liveGlObjects(), baseline + 1) << "the first program was released";
    // Locations belong to one linked program. One kept from the old program could address a
    // different uniform in the new one.
    EXPECT_TRUE(program.uniformCache.empty()) << "no locations of the old program";
    if (program.id != first) {
        EXPECT_FALSE(gl.isProgram(first));
    }
    program.release();
    program.release();
    EXPECT_EQ(program.id, 0u);
    expectNoShadersOrPrograms("after release");
}

TEST_F(GlObjects, ProgramBuildFailuresReportTheStageAndLeaveNothing) {
    struct Row {
        const char* what;
        const char* vertex;
        const char* fragment;
        const char* prefix;
        // Shows how far the build got. The vertex shader is compiled and checked before a fragment
        // shader is created, so a broken vertex stage gives 1 and the later failures give 2.
        int shadersCreated;
    };
    const char* const brokenVertex = "#version 410 core\nvoid main() { gl_Position = undefinedThing; }\n";
    const char* const brokenFragment = "#version 410 core\nout vec4 oCol;\nvoid main() { oCol = 1.0 +; }\n";
    // Compiles alone; the function it calls is declared but defined nowhere.
    const char* const unlinkable = "#version 410 core\nfloat definedNowhere(float x);\nout vec4 oCol;\n"
                                   "void main() { oCol = vec4(definedNowhere(0.5)); }\n";
    const Row rows[] = {
        {"vertex stage", brokenVertex, kFragment, "[vs] ", 1},
        {"fragment stage", kVertex, brokenFragment, "[fs] ", 2},
        {"link", kVertex, unlinkable, "[link] ", 2},
    };
    realCreateShader = gl.createShader;
    TableSwap<PFNGLCREATESHADERPROC> swap(gl.createShader, countCreateShader);
    for (const Row& row : rows) {
        fx::GlProgram program;
        ASSERT_TRUE(program.build(kVertex, kFragment));
        // Reset only after the good build above, which creates two shaders of its own.
        createShaderCalls = 0;
        // Shows that build appends to the log: a vertex failure must read "before|[vs] " followed
        // by the driver's text.
        std::string log = "before|";
        EXPECT_FALSE(program.build(row.vertex, row.fragment, &log)) << row.what;
        EXPECT_EQ(createShaderCalls, row.shadersCreated)
            << row.what << ": a failed vertex stage ends the build";
        // A failed build here also costs the caller the program it had. GlProgramBuild::poll
        // differs and leaves the caller's program in place.
        EXPECT_EQ(program.id, 0u) << row.what;
        EXPECT_TRUE(program.uniformCache.empty()) << row.what;
        const std::string expectedStart = std::string("before|") + row.prefix;
        EXPECT_EQ(log.compare(0, expectedStart.size(), expectedStart), 0) << row.what << ": " << log;
        EXPECT_GT(log.size(), expectedStart.size()) << row.what << ": the driver's message follows";
        EXPECT_FALSE(program.build(row.vertex, row.fragment)) << row.what << " without a log";
        EXPECT_EQ(fx::liveGlObjects(), baseline) << row.what;
        expectNoShadersOrPrograms(row.what);
    }
    fx::GlProgram program;
    EXPECT_FALSE(program.build(nullptr, kFragment));
    EXPECT_FALSE(program.build(kVertex, nullptr));
}

TEST_F(GlObjects, UniformLocationsAreFetchedOncePerName) {
    fx::GlProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment));
    realGetUniformLocation = gl.getUniformLocation;
    TableSwap<PFNGLGETUNIFORMLOCATIONPROC> swap(gl.getUniformLocation, countGetUniformLocation);
    // The program is built before the swap and the counter starts here, so only the lookups below
    // are counted.
    uniformLookups = 0;

    const GLint a = program.uniform("uA");
    EXPECT_GE(a, 0);
    EXPECT_EQ(program.uniform("uA"), a);
    EXPECT_EQ(uniformLookups, 1);

    // -1 is a result worth keeping. The cache has to tell "asked and absent" from "not asked yet",
    // or a missing uniform would go to the driver on every call.
    EXPECT_EQ(program.uniform("uMissing"), -1);
    EXPECT_EQ(program.uniform("uMissing"), -1);
    EXPECT_EQ(uniformLookups, 2) << "an unknown name is cached like any other";

    EXPECT_GE(program.uniform("uB"), 0);
    // Fatal because fixed positions are indexed next. Entries stay in the order of first lookup,
    // and the repeated names added none.
    ASSERT_EQ(program.uniformCache.size(), 3u);
    EXPECT_EQ(program.uniformCache[0].first, "uA");
    EXPECT_EQ(program.uniformCache[1].first, "uMissing");
    EXPECT_EQ(program.uniformCache[1].second, -1);
    EXPECT_EQ(program.uniformCache[2].first, "uB");
    EXPECT_EQ(program.uniform("uA"), a);
    EXPECT_EQ(uniformLookups, 3);

    program.release();
    EXPECT_TRUE(program.uniformCache.empty());
    // Asking GL about program 0 would raise an error that teardown catches, so this answer has to
    // come without a driver call.
    EXPECT_EQ(program.uniform("uA"), -1) << "no program, no location";
}

TEST_F(GlObjects, BuildProgramCompilesTheSourceItIsGiven) {
    // The body calls prelude functions without declaring them: only the
    // effect's assembly puts the prelude before it.
    const char* const body =
        "out vec4 oCol;\nin vec2 vUV;\n"
        "void main() { oCol = vec4(h21(vUV), fbm(vUV), pfbm(vUV, 4.0), luma(hsv2rgb(0.5, 1.0, 1.0))); }\n";
    // One record serves the whole test, so a successful build replaces the program before it and a
    // failed one empties the record.
    fx::GlProgram program;
    EXPECT_TRUE(fx::buildProgram(program, fx::shaders::fragmentSource(body).c_str()));
    // The version line is present, so what makes this fail is the undeclared h21, fbm, pfbm, luma
    // and hsv2rgb.
    EXPECT_FALSE(fx::buildProgram(program, (std::string(fx::shaders::kVersionLine) + body).c_str()))
        << "no prelude of its own";
    EXPECT_TRUE(
        fx::buildProgram(program, fx::shaders::fragmentSource(fx::shaders::blitFragmentBody()).c_str()));
    EXPECT_EQ(fx::liveGlObjects(), baseline + 1);
    // The blit program was still held at this point, so the zero id below shows that the failure
    // released it.
    EXPECT_FALSE(fx::buildProgram(program, fx::shaders::fragmentSource("void main() { broken }").c_str()));
    EXPECT_EQ(program.id, 0u);
    EXPECT_FALSE(fx::buildProgram(program, nullptr));
    EXPECT_EQ(fx::liveGlObjects(), baseline);
}

// --- programs built without waiting ------------------------------------------------------

TEST_F(GlObjects, ProgramBuildWaitsForCompletionOnlyWhereTheDriverCompilesInParallel) {
    for (bool parallel : {true, false}) {
        SCOPED_TRACE(parallel ? "parallel compilation" : "no extension");
        fx::test::CompileControl control(parallel);
        // Held in the run without the extension too. There it must make no difference, since poll
        // goes straight to the link result.
        control.hold(true);
        fx::GlProgramBuild build;
        fx::GlProgram program;
        ASSERT_TRUE(build.start(kVertex, kFragment));
        EXPECT_EQ(fx::liveGlObjects(), baseline + 1) << "the program is counted while it links";
        const GLuint linking = build.id;
        if (parallel) {
            // Pending is repeatable: polling neither consumes the build nor changes its id.
            EXPECT_EQ(build.poll(program), fx::GlBuildState::pending);
            EXPECT_EQ(build.poll(program), fx::GlBuildState::pending);
            EXPECT_EQ(build.id, linking);
            EXPECT_EQ(program.id, 0u) << "nothing handed over before completion";
            control.hold(false);
        }
        EXPECT_EQ(build.poll(program), fx::GlBuildState::linked);
        // Three queries: two answered false while held, and one after the hold was lifted. It is
        // checked before the extra poll below so that this poll cannot add to the total.
        EXPECT_EQ(control.completionQueries(), parallel ? 3 : 0)
            << "without the extension its query is never made";
        // Ownership moves by name. The program takes the id and the build drops to zero, so only
        // one of them will delete it.
        EXPECT_EQ(program.id, linking);
        EXPECT_EQ(build.id, 0u);
        EXPECT_GE(program.uniform("uA"), 0) << "a usable program";
        EXPECT_EQ(fx::liveGlObjects(), baseline + 1) << "handed over, not copied";
        // An idle build answers failed, not linked, so a caller has to stop polling once it has a
        // result.
        EXPECT_EQ(build.poll(program), fx::GlBuildState::failed) << "no build under way";
        EXPECT_EQ(program.id, linking) << "and the program it handed over stays";
        program.release();
    }
    expectNoShadersOrPrograms("after release");
}

TEST_F(GlObjects, ProgramBuildFailuresAndDroppedBuildsLeaveNothing) {
    const char* const brokenFragment = "#version 410 core\nout vec4 oCol;\nvoid main() { oCol = 1.0 +; }\n";
    const char* const unlinkable = "#version 410 core\nfloat definedNowhere(float x);\nout vec4 oCol;\n"
                                   "void main() { oCol = vec4(definedNowhere(0.5)); }\n";
    const struct {
        const char* what;
        const char* vertex;
        const char* fragment;
    } rows[] = {
        {"vertex stage", "#version 410 core\nvoid main() { gl_Position = undefinedThing; }\n", kFragment},
        {"fragment stage", kVertex, brokenFragment},
        {"link", kVertex, unlinkable},
    };
    fx::test::CompileControl control(true);
    for (const auto& row : rows) {
        fx::GlProgramBuild build;
        fx::GlProgram program;
        ASSERT_TRUE(program.build(kVertex, kFragment));
        // Start succeeds even for source that cannot compile. It reports only that the GL objects
        // were made; the verdict comes from poll.
        ASSERT_TRUE(build.start(row.vertex, row.fragment)) << row.what << ": names were made";
        std::string log;
        EXPECT_EQ(build.poll(program, &log), fx::GlBuildState::failed) << row.what;
        // Every failure carries the link prefix here, even a broken stage, whereas
        // GlProgram::build names the stage. Searching backwards from position 0 can match only at
        // the start, so this is a prefix test.
        EXPECT_EQ(log.rfind("[link] ", 0), 0u) << row.what << ": " << log;
        EXPECT_EQ(build.id, 0u) << row.what;
        EXPECT_NE(program.id, 0u) << row.what << ": a failed build leaves the caller's program alone";
        program.release();
        EXPECT_EQ(fx::liveGlObjects(), baseline) << row.what;
        expectNoShadersOrPrograms(row.what);
    }

    // Completion now keeps answering false, so the restart and the release below have to drop a
    // build without waiting for it to be reported done.
    control.hold(true);
    fx::GlProgramBuild build;
    // The source is a temporary that is gone after this statement while the build goes on.
    // glShaderSource gives GL its own copy of the text.
    ASSERT_TRUE(
        fx::startProgram(build, fx::shaders::fragmentSource(fx::shaders::blitFragmentBody()).c_str()));
    ASSERT_TRUE(build.start(kVertex, kFragment)) << "a new start drops the build under way";
    EXPECT_EQ(fx::liveGlObjects(), baseline + 1);
    build.release();
    EXPECT_EQ(fx::liveGlObjects(), baseline);
    expectNoShadersOrPrograms("dropped while linking");

    EXPECT_FALSE(build.start(nullptr, kFragment));
    EXPECT_FALSE(build.start(kVertex, nullptr));
    EXPECT_FALSE(fx::startProgram(build, nullptr));
    EXPECT_EQ(fx::liveGlObjects(), baseline);
}

// --- instance buffers ------------------------------------------------------------------

GLint attribute(GLuint index, GLenum what) {
    // Reads from whichever vertex array is bound, so the caller must bind one first. -1 marks a
    // query that wrote nothing.
    GLint value = -1;
    gl.getVertexAttribiv(index, what, &value);
    return value;
}

TEST_F(GlObjects, InstanceBufferLaysOutInterleavedAttributes) {
    struct Row {
        std::vector<int32_t> sizes;
        GLuint divisor;
        std::vector<uintptr_t> offsets;
        int32_t floats;
    };
    // Offsets are the running sum of the sizes times 4 bytes. For {2, 3, 1} that gives 0, 2 * 4 =
    // 8 and (2 + 3) * 4 = 20, with a stride of 6 * 4 = 24.
    const Row rows[] = {{{4, 4, 4}, 1, {0, 16, 32}, 12}, {{2, 3, 1}, 2, {0, 8, 20}, 6}, {{1}, 0, {0}, 1}};
    for (const Row& row : rows) {
        fx::GlInstanceBuffer buffer;
        ASSERT_TRUE(buffer.create(row.sizes, row.divisor));
        EXPECT_EQ(buffer.floatsPerInstance, row.floats);
        EXPECT_EQ(buffer.instanceCount, 0);
        // Create sets up the layout only; the store is allocated by the first upload that has
        // instances.
        EXPECT_EQ(buffer.capacityBytes, 0);
        EXPECT_EQ(fx::liveGlObjects(), baseline + 2);
        EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0);
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);

        // Attribute state lives in the vertex array object, and create left none bound.
        gl.bindVertexArray(buffer.vao);
        for (size_t i = 0; i < row.sizes.size(); ++i) {
            const auto index = static_cast<GLuint>(i);
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE) << i;
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_SIZE), row.sizes[i]) << i;
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT) << i;
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE) << i;
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 4 * row.floats) << i;
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), static_cast<GLint>(row.divisor)) << i;
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer.vbo))
                << i;
            // GL hands the byte offset back as a pointer, so it is converted to an integer for
            // comparison and must not be dereferenced.
            void* offset = nullptr;
            gl.getVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), row.offsets[i]) << i;
        }
        // The slot after the last attribute must stay disabled, which shows that create enables no
        // more than it was given.
        EXPECT_EQ(attribute(static_cast<GLuint>(row.sizes.size()), GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
        gl.bindVertexArray(0);
        buffer.release();
        EXPECT_EQ(buffer.vao, 0u);
        EXPECT_EQ(buffer.floatsPerInstance, 0);
    }
}

TEST_F(GlObjects, InstanceBufferRefusesImpossibleLayouts) {
    // An attribute has 1 to 4 components, which rules out 0, 5 and -1. {4, -1} shows that entries
    // after the first are checked too. Seventeen attributes is one more than the 16 that GL
    // guarantees.
    const std::vector<std::vector<int32_t>> layouts = {{}, {0}, {5}, {4, -1}, std::vector<int32_t>(17, 1)};
    for (const auto& sizes : layouts) {
        fx::GlInstanceBuffer buffer;
        EXPECT_FALSE(buffer.create(sizes, 1)) << sizes.size() << " attributes";
        EXPECT_EQ(buffer.vao, 0u);
        EXPECT_EQ(buffer.vbo, 0u);
        EXPECT_EQ(fx::liveGlObjects(), baseline);
    }
}

int bufferDataCalls = 0;
int bufferSubDataCalls = 0;
PFNGLBUFFERDATAPROC realBufferData = nullptr;
PFNGLBUFFERSUBDATAPROC realBufferSubData = nullptr;
// Counts allocations: bufferData replaces the whole store, while bufferSubData below writes into
// the existing one.
void APIENTRY countBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    ++bufferDataCalls;
    realBufferData(target, size, data, usage);
}
void APIENTRY countBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    ++bufferSubDataCalls;
    realBufferSubData(target, offset, size, data);
}

// Asks the driver for the real store size, so that capacityBytes is compared with something other
// than itself.
GLint bufferSize(GLuint vbo) {
    GLint size = -1;
    gl.bindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.getBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

std::vector<float> bufferFloats(GLuint vbo, size_t count) {
    std::vector<float> data(count, -1.0f);
    gl.bindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.getBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * 4), data.data());
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    return data;
}

TEST_F(GlObjects, InstanceBufferStoreOnlyGrows) {
    fx::GlInstanceBuffer buffer;
    ASSERT_TRUE(buffer.create({4, 2}, 1));
    realBufferData = gl.bufferData;
    realBufferSubData = gl.bufferSubData;
    TableSwap<PFNGLBUFFERDATAPROC> swapData(gl.bufferData, countBufferData);
    TableSwap<PFNGLBUFFERSUBDATAPROC> swapSub(gl.bufferSubData, countBufferSubData);

    // Room for 20 instances of 6 floats, the largest count any step uploads.
    std::vector<float> records(6 * 20);
    for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<float>(i);

    struct Step {
        const char* what;
        int64_t count;
        // Running totals since the start of the loop, not calls per step, so inserting a step
        // shifts the expected values of all later ones.
        int dataCalls, subDataCalls;
        int64_t capacity;
    };
    // An instance takes 6 * 4 = 24 bytes, so 10 instances need 240 and 20 need 480. The store
    // grows to exactly what is needed, and an allocating upload passes its data to bufferData, so
    // no bufferSubData call follows.
    const Step steps[] = {
        {"first upload allocates", 10, 1, 0, 240},   {"fewer instances reuse the store", 4, 1, 1, 240},
        {"the same count reuses it", 10, 1, 2, 240}, {"zero instances make no data call", 0, 1, 2, 240},
        {"more instances grow it", 20, 2, 2, 480},   {"a negative count is none", -5, 2, 2, 480},
    };
    bufferDataCalls = bufferSubDataCalls = 0;
    for (const Step& step : steps) {
        // Each upload sends different values so stale data would show.
        for (float& v : records) v += 1000.0f;
        buffer.upload(records.data(), step.count);
        EXPECT_EQ(bufferDataCalls, step.dataCalls) << step.what;
        EXPECT_EQ(bufferSubDataCalls, step.subDataCalls) << step.what;
        EXPECT_EQ(buffer.capacityBytes, step.capacity) << step.what;
        EXPECT_EQ(bufferSize(buffer.vbo), step.capacity) << step.what;
        EXPECT_EQ(buffer.instanceCount, step.count > 0 ? step.count : 0) << step.what;
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0) << step.what;
        if (step.count > 0) {
            const size_t floats = static_cast<size_t>(step.count) * 6;
            // Only the uploaded part is compared. After a smaller upload the rest of the store
            // still holds values from an earlier step.
            EXPECT_EQ(bufferFloats(buffer.vbo, floats),
                      std::vector<float>(records.begin(), records.begin() + floats))
                << step.what;
        }
    }
    // The previous step already left the count at zero, so this shows that null data does not
    // raise it to 3.
    buffer.upload(nullptr, 3);
    EXPECT_EQ(buffer.instanceCount, 0) << "no data is no instances";
    buffer.release();

    fx::GlInstanceBuffer none;
    // Never created, so there is no buffer to bind. Passing data to GL with buffer 0 bound would
    // raise an error for teardown to find.
    none.upload(records.data(), 3);
    EXPECT_EQ(none.instanceCount, 0) << "nothing without a buffer";
}

// --- counted helpers ------------------------------------------------------------------

TEST_F(GlObjects, VertexArrayHelpersAreCounted) {
    GLuint vao = fx::createVertexArray();
    ASSERT_NE(vao, 0u);
    EXPECT_EQ(fx::liveGlObjects(), baseline + 1);
    // Takes the name by reference and zeroes it, which is what turns the repeated delete below
    // into a no-op that does not lower the count again.
    fx::deleteVertexArray(vao);
    EXPECT_EQ(vao, 0u);
    fx::deleteVertexArray(vao);
    EXPECT_EQ(fx::liveGlObjects(), baseline);
}

} // namespace
