// GL object records: textures, render targets, programs and per-instance
// attribute buffers, each made, filled and released through the entry-point
// table and counted in liveGlObjects.
#include "render/gl_objects.h"

#include "render/gl_draw.h"

#include <cstdint>
#include <limits>

namespace fx {

namespace {

// Each maker releases its record before it starts, and a failed one leaves that record empty, so a
// caller can test the id or the bool and call again. A name is counted as soon as GL hands it out
// and uncounted where it is deleted; shader names are short-lived and stay out of the count.
// Render targets build on the texture record, and a finished background build hands its program to
// a GlProgram. All of it needs the GL context current on the calling thread.
constexpr int kInfoLogBytes = 4096;

// Texture formats whose upload channels or type cannot be the RGBA bytes a
// caller passes by default when there is no data to describe.
GLenum defaultUploadFormat(GLenum internalFormat, GLenum format) {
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

// With the default RGBA bytes, GL_RG16F ends up as GL_RG with GL_FLOAT, while GL_RGBA16F keeps
// GL_RGBA and changes only the type. GL_R8 and GL_RG8 keep the byte type.
GLenum defaultUploadType(GLenum internalFormat, GLenum type) {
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

// Appends, so earlier text in the log survives. A null log skips the GL query altogether.
void appendInfoLog(std::string* log, const char* prefix, GLuint object, bool isShader) {
    if (!log) return;
    char buffer[kInfoLogBytes];
    GLsizei length = 0;
    if (isShader)
        gl.getShaderInfoLog(object, kInfoLogBytes - 1, &length, buffer);
    else
        gl.getProgramInfoLog(object, kInfoLogBytes - 1, &length, buffer);
    // The buffer starts uninitialised, so the terminator must land inside it whatever length comes
    // back: 0 gives an empty message after the prefix, and the upper clamp puts it at index 4095,
    // the last byte.
    if (length < 0) length = 0;
    if (length > kInfoLogBytes - 1) length = kInfoLogBytes - 1;
    buffer[length] = '\0';
    log->append(prefix);
    log->append(buffer);
}

// Issues a compile and asks nothing back; 0 when no shader name could be made.
GLuint issueStage(GLenum stage, const char* source) {
    // The compile status is left unread because reading it can make the caller wait for the
    // compiler. The caller owns the returned shader and must delete it.
    const GLuint shader = gl.createShader(stage);
    if (shader == 0) return 0;
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    return shader;
}

// 0 when the stage fails; the failed shader is already deleted then.
GLuint compileStage(GLenum stage, const char* source, const char* prefix, std::string* log) {
    // Reading the status here waits for the compile to end. When no shader name could be made, 0
    // comes back with nothing added to the log.
    const GLuint shader = issueStage(stage, source);
    if (shader == 0) return 0;
    GLint ok = GL_FALSE;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_FALSE) return shader;
    appendInfoLog(log, prefix, shader, true);
    gl.deleteShader(shader);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Textures

void setTextureSampling(GLint filter, GLint wrap) {
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

bool GlTexture::create(GLsizei newWidth, GLsizei newHeight, GLenum newInternalFormat, GLint filter,
                       GLint wrap, const void* data, GLenum format, GLenum type) {
    release();
    // The old texture is already gone at this point, so a bad size also leaves the record empty.
    if (newWidth <= 0 || newHeight <= 0) return false;
    // Errors from before this call must not count against the new texture.
    drainGlErrors();

    GLuint name = 0;
    gl.genTextures(1, &name);
    if (name == 0) return false;
    countGlObjectsMade();

    gl.bindTexture(GL_TEXTURE_2D, name);
    setTextureSampling(filter, wrap);
    // Rows are taken as tightly packed. A 3-texel GL_RED byte row is 3 bytes, but under GL's
    // default alignment of 4 it would be read as 4 and later rows would shift. The default is put
    // back after the upload.
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // OpenGL ES checks format and type against the internal format even for a null pointer, so
    // GL_R32F with GL_RGBA bytes would be refused.
    if (!data) {
        format = defaultUploadFormat(newInternalFormat, format);
        type = defaultUploadType(newInternalFormat, type);
    }
    gl.texImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(newInternalFormat), newWidth, newHeight, 0, format,
                  type, data);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.bindTexture(GL_TEXTURE_2D, 0);

    // A refused size or format, or a lack of memory, shows up only as a GL error. The fields are
    // filled after this check, so the record never names a texture whose setup failed.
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
    // The caller's data must cover width x height texels in the given format and type; no size is
    // passed to check it against.
    if (id == 0 || !data) return;
    gl.bindTexture(GL_TEXTURE_2D, id);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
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
    // Filter and wrap take no part in the match, so a call that differs only in those keeps the
    // existing sampling.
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
    // Stored before the completeness check so that release can delete both the framebuffer and the
    // texture on failure.
    fbo = name;

    gl.bindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Deleting the bound framebuffer leaves the default one bound.
        release();
        return false;
    }
    gl.viewport(0, 0, newWidth, newHeight);
    // A scissor box would confine the clear to part of the target, and the texture was made
    // without data, so the rest would stay undefined. The scissor test is left off for the caller.
    gl.disable(GL_SCISSOR_TEST);
    clearTo(0.0f, 0.0f, 0.0f, 0.0f);
    return true;
}

void GlRenderTarget::release() {
    if (fbo != 0) {
        gl.deleteFramebuffers(1, &fbo);
        countGlObjectsDeleted();
        fbo = 0;
    }
    texture.release();
}

// ---------------------------------------------------------------------------
// Programs

bool GlProgram::build(const char* vertexSource, const char* fragmentSource, std::string* log) {
    release();
    if (!vertexSource || !fragmentSource) return false;

    // The stages are checked one after the other, so a vertex failure returns before the fragment
    // source is compiled and the log then holds only the vertex messages.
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

    // Starting from GL_FALSE means a query that writes nothing counts as a failed link.
    GLint linked = GL_FALSE;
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
    // Names GL does not know are cached too, as -1, so asking again costs a search of this list
    // and no GL call.
    for (const auto& entry : uniformCache)
        if (entry.first == name) return entry.second;
    const GLint location = gl.getUniformLocation(id, name);
    uniformCache.emplace_back(name, location);
    return location;
}

void GlProgram::release() {
    if (id != 0) {
        gl.deleteProgram(id);
        countGlObjectsDeleted();
    }
    id = 0;
    // Locations belong to one linked program and would be wrong for the next one.
    uniformCache.clear();
}

bool GlProgramBuild::start(const char* vertexSource, const char* fragmentSource) {
    release();
    if (!vertexSource || !fragmentSource) return false;
    const GLuint vertex = issueStage(GL_VERTEX_SHADER, vertexSource);
    // A zero carries down the chain: without a vertex shader no fragment shader is issued, and
    // without both no program is made. The deletes below then free whichever shaders exist.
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
    if (id == 0) return GlBuildState::failed;
    if (gl.parallelShaderCompile) {
        GLint done = GL_FALSE;
        gl.getProgramiv(id, GL_COMPLETION_STATUS_KHR, &done);
        if (done == GL_FALSE) return GlBuildState::pending;
    }
    GLint linked = GL_FALSE;
    gl.getProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        // The shaders were deleted in start, so only the program's log is read here, even when a
        // stage failed to compile.
        appendInfoLog(log, "[link] ", id, false);
        release();
        return GlBuildState::failed;
    }
    // Drops the old program together with its cached locations. The new one was counted in start
    // and only changes owner, so it is not counted again; clearing this id keeps a later release
    // from deleting it.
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
    if (attributeSizes.empty() || attributeSizes.size() > 16) return false;
    int32_t total = 0;
    for (int32_t size : attributeSizes) {
        // Sizes are checked before any GL name is made, so a bad one needs no cleanup.
        if (size < 1 || size > 4) return false;
        total += size;
    }

    gl.genVertexArrays(1, &vao);
    if (vao != 0) countGlObjectsMade();
    gl.genBuffers(1, &vbo);
    if (vbo != 0) countGlObjectsMade();
    // One of the two may exist; release deletes and uncounts just that one.
    if (vao == 0 || vbo == 0) {
        release();
        return false;
    }

    floatsPerInstance = total;
    gl.bindVertexArray(vao);
    gl.bindBuffer(GL_ARRAY_BUFFER, vbo);
    // A float is 4 bytes. Sizes {2, 3} give 5 floats and a stride of 20, with attribute 0 at byte
    // 0 and attribute 1 at byte 8.
    const GLsizei stride = static_cast<GLsizei>(4 * total);
    uintptr_t offset = 0;
    for (size_t i = 0; i < attributeSizes.size(); ++i) {
        const auto index = static_cast<GLuint>(i);
        gl.enableVertexAttribArray(index);
        // The vertex array records the buffer bound at this call, so vbo must be bound here and
        // can be unbound afterwards. The pointer argument is a byte offset into that buffer.
        gl.vertexAttribPointer(index, attributeSizes[i], GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offset));
        gl.vertexAttribDivisor(index, divisor);
        offset += 4u * static_cast<uintptr_t>(attributeSizes[i]);
    }
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindVertexArray(0);
    instanceCount = 0;
    // No data store exists yet, so the first non-empty upload allocates one.
    capacityBytes = 0;
    return true;
}

void GlInstanceBuffer::upload(const float* data, int64_t count) {
    if (vbo == 0) return;
    if (count < 0 || !data) count = 0;
    const int64_t recordBytes = 4 * static_cast<int64_t>(floatsPerInstance);
    // Tested by division because the product itself could overflow; a count too large is treated
    // as no instances.
    if (recordBytes > 0 && count > std::numeric_limits<int64_t>::max() / recordBytes) count = 0;
    const int64_t bytes = recordBytes * count;

    gl.bindBuffer(GL_ARRAY_BUFFER, vbo);
    // With 64-byte records, 100 instances allocate 6400 bytes, a following 40 overwrite the first
    // 2560, and 150 then allocate 9600. Zero bytes touch no data, and instanceCount alone marks
    // the buffer as empty.
    if (capacityBytes < bytes) {
        gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
        capacityBytes = bytes;
    } else if (bytes > 0) {
        gl.bufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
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

} // namespace fx
