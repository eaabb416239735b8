// GL object records: textures, render targets, programs (built at once or
// without waiting) and per-instance attribute buffers. Failure is a false
// result or a zero name.
#pragma once

#include "render/gl_loader.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fx {

// ---------------------------------------------------------------------------
// Objects. Plain records: copying one copies the names, not the objects, and
// destroying one frees no GL object; release on the GL thread.

struct GlTexture {
    GLuint id = 0;
    GLsizei width = 0;
    GLsizei height = 0;
    GLenum internalFormat = 0;

    // Makes a new texture, deleting the old one first. With no data the upload
    // format and type follow the internal format for the R/RG and float formats.
    bool create(GLsizei width, GLsizei height, GLenum internalFormat, GLint filter, GLint wrap,
                const void* data = nullptr, GLenum format = GL_RGBA, GLenum type = GL_UNSIGNED_BYTE);
    // Replaces all width x height texels; nothing when there is no texture.
    void update(const void* data, GLenum format, GLenum type);
    void release();
};

// Sampling of the bound 2D texture: filter both ways, wrap both ways, one
// mip level (no mipmaps are ever made, so a minifying lookup stays complete).
void setTextureSampling(GLint filter, GLint wrap);

struct GlRenderTarget {
    GlTexture texture;
    GLuint fbo = 0;

    // Free when size and format are unchanged (nothing bound or cleared);
    // otherwise remakes both objects, leaves the new framebuffer bound with the
    // viewport on it and cleared to transparent black.
    bool ensure(GLsizei width, GLsizei height, GLenum internalFormat, GLint filter, GLint wrap);
    void release();
};

struct GlProgram {
    GLuint id = 0;
    std::vector<std::pair<std::string, GLint>> uniformCache;

    // Compiles and links; a failure leaves no shader or program behind. Messages
    // go only to `log` when given, prefixed "[vs] ", "[fs] " or "[link] ".
    bool build(const char* vertexSource, const char* fragmentSource, std::string* log = nullptr);
    // Cached location, fetched from GL once per name; -1 for unknown names.
    GLint uniform(const char* name);
    void release();
};

enum class GlBuildState { pending, linked, failed };

// A program built without making the caller wait where the driver compiles in parallel:
// `start` issues compile and link and returns, `poll` asks GL_COMPLETION_STATUS (which never
// blocks) before it reads the link status. Without the extension the driver has done the work by
// the time the status is read, so `poll` answers linked or failed at once.
struct GlProgramBuild {
    GLuint id = 0; // program being linked, counted; 0 when no build is under way

    // Drops any build under way first. False, with nothing left behind, for a missing source or
    // when no shader or program name could be made.
    bool start(const char* vertexSource, const char* fragmentSource);
    // linked: the program moves into `into` (released first) and this record empties. failed: the
    // program is deleted, its link log appended to `log` when given; the record empties. pending:
    // nothing changes. No build under way: failed.
    GlBuildState poll(GlProgram& into, std::string* log = nullptr);
    void release();
};

struct GlInstanceBuffer {
    GLuint vao = 0;
    GLuint vbo = 0;
    int32_t floatsPerInstance = 0;
    int64_t instanceCount = 0;
    int64_t capacityBytes = 0;

    // Interleaved float attributes 0, 1, ... of the given sizes (1 to 4 each, at
    // most 16), all with the same divisor. False, with nothing made, on bad sizes
    // or a failed name.
    bool create(const std::vector<int32_t>& attributeSizes, GLuint divisor);
    // `count` records of `floatsPerInstance` floats; the data store only grows.
    void upload(const float* data, int64_t count);
    void release();
};

} // namespace fx
