// GL services built only on the entry-point table: the verdict, object records,
// programs and draw helpers. No platform header here; where the entry points come
// from is the business of platform/gl_proc_*.cpp.
#include "render/gl.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fx {

// Fills one process-wide table of GL entry points and builds on it the records that own textures,
// render targets, programs and instance buffers. loadGl has to answer true before the records and
// draw helpers can call through the table. Creating or building into a record first releases what
// it held, and a failure leaves the record empty. Names are counted into a shared atomic total
// when GL hands them out and counted off when they are deleted. A program comes either from a
// build that waits for the driver, or from a start followed by polls that hand the linked program
// over.
GlFunctions gl;

namespace {

// Covers textures, framebuffers, programs, vertex arrays and buffers. Shaders are left out, since
// they are flagged for deletion before the build that made them returns, except on the path where
// issueStage passes one straight to its caller.
std::atomic<int32_t> liveObjects{0};

constexpr int kInfoLogBytes = 4096;

// Texture formats whose upload channels or type cannot be the RGBA bytes a
// caller passes by default when there is no data to describe.
GLenum defaultUploadFormat(GLenum internalFormat, GLenum format) {
    // Applied only when no pixels are passed: GL still checks the format and type pair against the
    // internal format. A GL_R32F texture asked for with GL_RGBA and GL_UNSIGNED_BYTE is allocated
    // with GL_RED and GL_FLOAT instead.
    switch (internalFormat) {
    case GL_R8:
    case GL_R16F:
    case GL_R32F:
        return GL_RED;
    case GL_RG8:
    case GL_RG16F:
    case GL_RG32F:
        return GL_RG;
    default:
        return format;
    }
}

GLenum defaultUploadType(GLenum internalFormat, GLenum type) {
    // GL_R8 and GL_RG8 are absent here because bytes suit them, so they keep the caller's type and
    // change only their channels.
    switch (internalFormat) {
    case GL_R16F:
    case GL_R32F:
    case GL_RG16F:
    case GL_RG32F:
    case GL_RGBA16F:
    case GL_RGBA32F:
        return GL_FLOAT;
    default:
        return type;
    }
}

void appendInfoLog(std::string* log, const char* prefix, GLuint object, bool isShader) {
    if (!log) return;
    char buffer[kInfoLogBytes];
    // Stays 0 if the driver writes no length, which makes the appended text empty instead of
    // reading an unset buffer.
    GLsizei length = 0;
    if (isShader)
        gl.getShaderInfoLog(object, kInfoLogBytes - 1, &length, buffer);
    else
        gl.getProgramInfoLog(object, kInfoLogBytes - 1, &length, buffer);
    if (length < 0) length = 0;
    // The clamp keeps the terminator inside the buffer: the largest index written is 4095 of 4096
    // bytes. Longer logs are cut there.
    if (length > kInfoLogBytes - 1) length = kInfoLogBytes - 1;
    buffer[length] = '\0';
    log->append(prefix);
    log->append(buffer);
}

// Issues a compile and asks nothing back; 0 when no shader name could be made.
GLuint issueStage(GLenum stage, const char* source) {
    const GLuint shader = gl.createShader(stage);
    if (shader == 0) return 0;
    // One string with null lengths, so GL reads the source up to its terminating zero.
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    return shader;
}

// 0 when the stage fails; the failed shader is already deleted then.
GLuint compileStage(GLenum stage, const char* source, const char* prefix, std::string* log) {
    const GLuint shader = issueStage(stage, source);
    if (shader == 0) return 0;
    GLint ok = GL_FALSE;
    // Asking for the status makes the driver finish the compile, so this path can block where
    // issueStage alone need not.
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_FALSE) return shader;
    appendInfoLog(log, prefix, shader, true);
    gl.deleteShader(shader);
    return 0;
}

bool offersParallelCompile(const GlFunctions& table) {
    // getStringi is an optional entry and may be null even in a table that counts as complete.
    if (!table.getStringi) return false;
    GLint count = 0;
    table.getIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(table.getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && (std::strcmp(name, "GL_KHR_parallel_shader_compile") == 0 ||
                     std::strcmp(name, "GL_ARB_parallel_shader_compile") == 0))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Entry points and availability

namespace detail {

bool usableProcAddress(GlProcAddress address) {
    const auto value = reinterpret_cast<intptr_t>(address);
    // Compared as a signed integer so that the all-ones pointer shows up as -1.
    return !(value == 0 || value == 1 || value == 2 || value == 3 || value == -1);
}

GlProcAddress resolveProc(const char* name, GlLookup primary, GlLookup fallback) {
    if (!name) return nullptr;
    if (primary) {
        // An unusable answer from the first lookup falls through to the second, so a sentinel such
        // as 2 is never returned as an address.
        GlProcAddress address = primary(name);
        if (usableProcAddress(address)) return address;
    }
    if (fallback) {
        GlProcAddress address = fallback(name);
        if (usableProcAddress(address)) return address;
    }
    return nullptr;
}

bool fillGlTable(GlFunctions& table, GlLookup lookup) {
    // Starts from an empty table, so nothing from an earlier fill survives, including the parallel
    // compile flag.
    table = GlFunctions{};
    if (!lookup) return false;
    // Every function the effect calls must be there: a null entry would be
    // called later, in the middle of a host frame.
    bool complete = true;
// The lookup and assignment run for each entry even after one was missing; only the verdict sticks
// at false.
#define TRELLAN_GL_FILL_REQUIRED(type, field, name)                                                          \
    table.field = reinterpret_cast<type>(lookup(name));                                                      \
    complete = complete && table.field != nullptr;
#define TRELLAN_GL_FILL_OPTIONAL(type, field, name) table.field = reinterpret_cast<type>(lookup(name));
    TRELLAN_GL_REQUIRED(TRELLAN_GL_FILL_REQUIRED)
    TRELLAN_GL_OPTIONAL(TRELLAN_GL_FILL_OPTIONAL)
#undef TRELLAN_GL_FILL_REQUIRED
#undef TRELLAN_GL_FILL_OPTIONAL
    if (!complete) return false;

    // Errors raised before this call are cleared first. The bound of 64 ends the loop even if
    // getError keeps reporting an error, as it may without a usable context.
    for (int i = 0; i < 64 && table.getError() != GL_NO_ERROR; ++i) {
    }
    // Pre-3.0 contexts reject these queries and leave the zeros: unavailable.
    GLint major = 0;
    GLint minor = 0;
    table.getIntegerv(GL_MAJOR_VERSION, &major);
    table.getIntegerv(GL_MINOR_VERSION, &minor);
    for (int i = 0; i < 64 && table.getError() != GL_NO_ERROR; ++i) {
    }
    // Accepts 3.3 and up: 3.2 fails on the minor number, while 4.0 passes on the major number
    // alone.
    if (!(major > 3 || (major == 3 && minor > 2))) return false;
    table.parallelShaderCompile = offersParallelCompile(table);
    // The extension queries may have raised errors of their own; they are removed so the host does
    // not find them.
    for (int i = 0; i < 64 && table.getError() != GL_NO_ERROR; ++i) {
    }
    return true;
}

} // namespace detail

namespace {
std::atomic<detail::GlLookup> lookupForTests{nullptr};
} // namespace

void detail::setGlLookupForTests(GlLookup lookup) { lookupForTests.store(lookup); }

bool loadGl() {
    static detail::OnceVerdict verdict;
    return verdict.decide([] {
        // Read inside the attempt, which runs once, so a lookup set after the first loadGl has no
        // effect.
        const detail::GlLookup lookup = lookupForTests.load();
        return detail::fillGlTable(gl, lookup ? lookup : glProc);
    });
}

int32_t liveGlObjects() {
    // Relaxed order is enough because the total stands alone: no other data is published through
    // it.
    return liveObjects.load(std::memory_order_relaxed);
}
void countGlObjectsMade(int32_t n) {
    liveObjects.fetch_add(n, std::memory_order_relaxed);
}
void countGlObjectsDeleted(int32_t n) {
    liveObjects.fetch_sub(n, std::memory_order_relaxed);
}

GLuint createVertexArray() {
    GLuint vao = 0;
    gl.genVertexArrays(1, &vao);
    if (vao != 0) countGlObjectsMade();
    return vao;
}

void deleteVertexArray(GLuint& vao) {
    if (vao == 0) return;
    gl.deleteVertexArrays(1, &vao);
    countGlObjectsDeleted();
    vao = 0;
}

void drainGlErrors(int limit) {
    for (int i = 0; i < limit && gl.getError() != GL_NO_ERROR; ++i) {
    }
}

// ---------------------------------------------------------------------------
// Textures

bool GlTexture::create(GLsizei newWidth, GLsizei newHeight, GLenum newInternalFormat, GLint filter,
                       GLint wrap, const void* data, GLenum format, GLenum type) {
    // The old texture goes before the size check, so a call with a zero or negative side still
    // empties the record.
    release();
    if (newWidth <= 0 || newHeight <= 0) return false;
    // Errors from before this call must not count against the new texture.
    drainGlErrors();

    GLuint name = 0;
    gl.genTextures(1, &name);
    if (name == 0) return false;
    countGlObjectsMade();

    gl.bindTexture(GL_TEXTURE_2D, name);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Only level 0 gets storage. Capping the range there keeps the texture complete even if the
    // filter is a mipmapping one.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Rows are read as tightly packed. With the default alignment of 4, a 3-pixel GL_R8 row would
    // be taken as 4 bytes and the following rows would shift.
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!data) {
        format = defaultUploadFormat(newInternalFormat, format);
        type = defaultUploadType(newInternalFormat, type);
    }
    gl.texImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(newInternalFormat), newWidth, newHeight, 0, format,
                  type, data);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.bindTexture(GL_TEXTURE_2D, 0);

    // The queue was drained before the upload, so an error here belongs to this texture, for
    // instance a refused size or a lack of memory. The fields are still empty at this point and
    // are filled only on success.
    if (gl.getError() != GL_NO_ERROR) {
        drainGlErrors();
        gl.deleteTextures(1, &name);
        countGlObjectsDeleted();
        return false;
    }
    id = name;
    width = newWidth;
    height = newHeight;
    internalFormat = newInternalFormat;
    return true;
}

void GlTexture::update(const void* data, GLenum format, GLenum type) {
    if (id == 0 || !data) return;
    gl.bindTexture(GL_TEXTURE_2D, id);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Replaces the full width by height, so the data must cover the whole texture in the given
    // format and type.
    gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, data);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.bindTexture(GL_TEXTURE_2D, 0);
}

void GlTexture::release() {
    if (id != 0) {
        gl.deleteTextures(1, &id);
        countGlObjectsDeleted();
    }
    *this = GlTexture{};
}

// ---------------------------------------------------------------------------
// Render targets

bool GlRenderTarget::ensure(GLsizei newWidth, GLsizei newHeight, GLenum internalFormat, GLint filter,
                            GLint wrap) {
    // Filter and wrap are not compared: a target that matches in size and format keeps the ones it
    // was made with. This path makes no GL call, so the framebuffer is not bound for the caller.
    if (fbo != 0 && texture.id != 0 && texture.width == newWidth && texture.height == newHeight &&
        texture.internalFormat == internalFormat)
        return true;

    release();
    if (!texture.create(newWidth, newHeight, internalFormat, filter, wrap, nullptr, GL_RGBA,
                        GL_UNSIGNED_BYTE))
        return false;

    GLuint name = 0;
    gl.genFramebuffers(1, &name);
    if (name == 0) {
        texture.release();
        return false;
    }
    countGlObjectsMade();
    fbo = name;

    gl.bindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Deleting the bound framebuffer leaves the default one bound.
        release();
        return false;
    }
    // After a rebuild the new framebuffer stays bound with a viewport of its size. The scissor
    // test is turned off because it would limit the clear, and fresh storage has undefined
    // contents until cleared.
    gl.viewport(0, 0, newWidth, newHeight);
    gl.disable(GL_SCISSOR_TEST);
    clearTo(0.0f, 0.0f, 0.0f, 0.0f);
    return true;
}

void GlRenderTarget::release() {
    if (fbo != 0) {
        // The framebuffer goes before the texture attached to it; the texture then releases and
        // counts itself.
        gl.deleteFramebuffers(1, &fbo);
        countGlObjectsDeleted();
        fbo = 0;
    }
    texture.release();
}

// ---------------------------------------------------------------------------
// Programs

bool GlProgram::build(const char* vertexSource, const char* fragmentSource, std::string* log) {
    // The previous program is dropped before the new sources are tried, so a failed build leaves
    // no program to fall back on.
    release();
    if (!vertexSource || !fragmentSource) return false;

    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, "[vs] ", log);
    if (vertex == 0) return false;
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, "[fs] ", log);
    if (fragment == 0) {
        gl.deleteShader(vertex);
        return false;
    }

    const GLuint program = gl.createProgram();
    if (program == 0) {
        gl.deleteShader(vertex);
        gl.deleteShader(fragment);
        return false;
    }
    countGlObjectsMade();
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    gl.linkProgram(program);
    // Attached shaders live on inside the program until it is deleted.
    gl.deleteShader(vertex);
    gl.deleteShader(fragment);

    GLint linked = GL_FALSE;
    // Waits for the link to finish; GlProgramBuild is the way to avoid that wait.
    gl.getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        appendInfoLog(log, "[link] ", program, false);
        gl.deleteProgram(program);
        countGlObjectsDeleted();
        return false;
    }
    id = program;
    return true;
}

GLint GlProgram::uniform(const char* name) {
    if (!name || id == 0) return -1;
    for (const auto& entry : uniformCache)
        if (entry.first == name) return entry.second;
    const GLint location = gl.getUniformLocation(id, name);
    // A location of -1 is remembered too, so a uniform the program lacks is looked up once and not
    // on each frame.
    uniformCache.emplace_back(name, location);
    return location;
}

void GlProgram::release() {
    if (id != 0) {
        gl.deleteProgram(id);
        countGlObjectsDeleted();
    }
    id = 0;
    // Locations belong to one linked program and would be wrong for the next one stored in this
    // record.
    uniformCache.clear();
}

bool GlProgramBuild::start(const char* vertexSource, const char* fragmentSource) {
    release();
    if (!vertexSource || !fragmentSource) return false;
    const GLuint vertex = issueStage(GL_VERTEX_SHADER, vertexSource);
    // A zero name passes down the chain: without a vertex shader no fragment shader is issued, and
    // without that no program is made. Whatever was made is still deleted below.
    const GLuint fragment = vertex ? issueStage(GL_FRAGMENT_SHADER, fragmentSource) : 0;
    const GLuint program = fragment ? gl.createProgram() : 0;
    if (program != 0) {
        countGlObjectsMade();
        gl.attachShader(program, vertex);
        gl.attachShader(program, fragment);
        // A stage that failed to compile fails the link: one status answers for all three steps.
        gl.linkProgram(program);
    }
    // Attached shaders live on inside the program until it is deleted.
    if (vertex) gl.deleteShader(vertex);
    if (fragment) gl.deleteShader(fragment);
    id = program;
    return program != 0;
}

GlBuildState GlProgramBuild::poll(GlProgram& into, std::string* log) {
    // Also the answer after a successful hand-over, since the build then holds no name. Stop
    // polling once it has answered linked.
    if (id == 0) return GlBuildState::failed;
    // Without the parallel extension pending is never answered: the link status query below waits
    // for the driver instead.
    if (gl.parallelShaderCompile) {
        GLint done = GL_FALSE;
        gl.getProgramiv(id, GL_COMPLETION_STATUS_KHR, &done);
        if (done == GL_FALSE) return GlBuildState::pending;
    }
    GLint linked = GL_FALSE;
    gl.getProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        appendInfoLog(log, "[link] ", id, false);
        release();
        return GlBuildState::failed;
    }
    // Releasing the target first deletes its old program and clears its cached locations. The name
    // then changes owner, so the live count stays as it is.
    into.release();
    into.id = id;
    id = 0;
    return GlBuildState::linked;
}

void GlProgramBuild::release() {
    if (id != 0) {
        gl.deleteProgram(id);
        countGlObjectsDeleted();
    }
    id = 0;
}

// ---------------------------------------------------------------------------
// Per-instance attribute buffers

bool GlInstanceBuffer::create(const std::vector<int32_t>& attributeSizes, GLuint divisor) {
    release();
    // 16 is the number of attribute slots that GL guarantees at least.
    if (attributeSizes.empty() || attributeSizes.size() > 16) return false;
    int32_t total = 0;
    for (int32_t size : attributeSizes) {
        if (size < 1 || size > 4) return false;
        total += size;
    }

    gl.genVertexArrays(1, &vao);
    if (vao != 0) countGlObjectsMade();
    gl.genBuffers(1, &vbo);
    if (vbo != 0) countGlObjectsMade();
    if (vao == 0 || vbo == 0) {
        // One of the two names may exist; release deletes and counts off just that one.
        release();
        return false;
    }

    floatsPerInstance = total;
    gl.bindVertexArray(vao);
    gl.bindBuffer(GL_ARRAY_BUFFER, vbo);
    // Attributes are interleaved floats of 4 bytes. Sizes {2, 4} give a total of 6, a stride of 24
    // and offsets 0 and 8.
    const GLsizei stride = static_cast<GLsizei>(4 * total);
    uintptr_t offset = 0;
    for (size_t i = 0; i < attributeSizes.size(); ++i) {
        const auto index = static_cast<GLuint>(i);
        gl.enableVertexAttribArray(index);
        gl.vertexAttribPointer(index, attributeSizes[i], GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offset));
        // A divisor of 0 steps the attribute per vertex, 1 per instance.
        gl.vertexAttribDivisor(index, divisor);
        offset += 4u * static_cast<uintptr_t>(attributeSizes[i]);
    }
    // The vertex array has already recorded the buffer for each attribute, so unbinding it here
    // loses nothing.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindVertexArray(0);
    instanceCount = 0;
    capacityBytes = 0;
    return true;
}

void GlInstanceBuffer::upload(const float* data, int64_t count) {
    if (vbo == 0) return;
    if (count < 0 || !data) count = 0;
    const int64_t recordBytes = 4 * static_cast<int64_t>(floatsPerInstance);
    // Guards the multiplication below: a count whose byte size would overflow is treated as no
    // instances.
    if (recordBytes > 0 && count > std::numeric_limits<int64_t>::max() / recordBytes) count = 0;
    const int64_t bytes = recordBytes * count;

    gl.bindBuffer(GL_ARRAY_BUFFER, vbo);
    // Storage only grows. With 24-byte records, 10 instances allocate 240 bytes; a later 4
    // overwrite the first 96 and the capacity stays 240.
    if (capacityBytes < bytes) {
        gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
        capacityBytes = bytes;
    } else if (bytes > 0) {
        gl.bufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    // Set even when nothing was uploaded, so an empty or null upload leaves zero instances to draw
    // while the old storage is kept.
    instanceCount = count;
}

void GlInstanceBuffer::release() {
    if (vbo != 0) {
        gl.deleteBuffers(1, &vbo);
        countGlObjectsDeleted();
    }
    if (vao != 0) {
        gl.deleteVertexArrays(1, &vao);
        countGlObjectsDeleted();
    }
    *this = GlInstanceBuffer{};
}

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
        // A missing source still empties the record, just as a failed build does.
        program.release();
        return false;
    }
    std::string log;
    return program.build(vertexSource ? vertexSource : kFullScreenVertexShader, fragmentSource, &log);
}

bool startProgram(GlProgramBuild& build, const char* fragmentSource, const char* vertexSource) {
    if (!fragmentSource) {
        build.release();
        return false;
    }
    return build.start(vertexSource ? vertexSource : kFullScreenVertexShader, fragmentSource);
}

void bindTexture(GLuint unit, GLuint texture) {
    // The chosen unit stays active, so later texture binds land on it until another unit is
    // selected.
    gl.activeTexture(GL_TEXTURE0 + unit);
    gl.bindTexture(GL_TEXTURE_2D, texture);
}

void drawFullScreen(GLuint vertexArray) {
    gl.bindVertexArray(vertexArray);
    // Vertex numbers 0, 1 and 2 become the corners (-1,-1), (3,-1) and (-1,3): one triangle that
    // covers the viewport, with the excess clipped away.
    gl.drawArrays(GL_TRIANGLES, 0, 3);
    gl.bindVertexArray(0);
}

void clearTo(float r, float g, float b, float a) {
    gl.clearColor(r, g, b, a);
    gl.clear(GL_COLOR_BUFFER_BIT);
}

void blit(GlProgram& blitProgram, GLuint vertexArray, GLuint inputTexture, float maxU, float maxV,
          float opacity) {
    if (inputTexture == 0 || blitProgram.id == 0) return;
    // Uniform calls act on the program in use, so this has to come before them.
    gl.useProgram(blitProgram.id);
    bindTexture(0, inputTexture);
    gl.uniform1i(blitProgram.uniform("uTex"), 0);
    // For a 640-pixel-wide image in a 1024-pixel-wide texture, maxU is 0.625.
    gl.uniform2f(blitProgram.uniform("uMaxUV"), maxU, maxV);
    gl.uniform1f(blitProgram.uniform("uOp"), opacity);
    drawFullScreen(vertexArray);
}

} // namespace fx
