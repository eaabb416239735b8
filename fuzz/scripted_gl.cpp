// The scripted GL behind the fast protocol fuzzer. Entry points without a
// behaviour of their own answer zero; the ones below keep state or read the
// caller's memory as a driver would, so an upload that names more bytes than
// its buffer holds shows up as an AddressSanitizer report here.
#include "fuzz/scripted_gl.h"

#include <algorithm>
#include <cstring>

namespace fuzz::scripted_gl {
namespace {

// Default behaviour of any entry point: do nothing, answer zero.
template <class F> struct Stub;
// Matches a function pointer type, so an entry point's own type yields a stub with its exact
// signature and calling convention. `R()` is zero for a value and also compiles for void.
template <class R, class... A> struct Stub<R(APIENTRYP)(A...)> {
    static R APIENTRY call(A...) { return R(); }
};

// Touched only from the GL thread, as a context's state would be.
struct State {
    // This struct is never reset by the code here: bindings, a pending error and the name counter
    // carry on from one fuzz input to the next unless calls change them.
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLuint framebuffer = 0;
    GLuint program = 0;
    GLuint vertexArray = 0;
    bool blend = false;
    GLint unpackAlignment = 4;
    GLenum error = GL_NO_ERROR;
    // One counter serves every kind of object. It starts at 1 because 0 is what a failed creation
    // answers.
    GLuint nextName = 1;
    uint32_t failCountdown = 0;
} state;

// Each call uses up one step of the countdown, so a fallible operation must ask exactly once. With
// the countdown at 3, the first two calls answer false, the third reaches 0 and answers true, and
// from then on the fault is off.
bool faultNow() {
    if (state.failCountdown == 0) return false;
    return --state.failCountdown == 0;
}

// The first error sticks until getError collects it; later ones are dropped, like a single GL
// error flag.
void raise(GLenum error) {
    if (state.error == GL_NO_ERROR) state.error = error;
}

// Reads every byte the call would hand to the driver.
unsigned char readSink = 0;
void readAll(const void* data, size_t bytes) {
    // Null pixels or buffer data are legal in GL and only reserve storage, so there is nothing to
    // read.
    if (!data || bytes == 0) return;
    // Volatile forces every byte to be loaded; otherwise the optimiser could drop or merge the
    // reads that AddressSanitizer has to see.
    const volatile unsigned char* p = static_cast<const unsigned char*>(data);
    unsigned char sink = 0;
    for (size_t i = 0; i < bytes; ++i) sink = static_cast<unsigned char>(sink ^ p[i]);
    readSink = static_cast<unsigned char>(readSink ^ sink);
}

// Formats not listed count as four channels and types not listed as one byte per channel, so GL_RG
// with GL_HALF_FLOAT gives 4.
size_t pixelBytes(GLenum format, GLenum type) {
    size_t channels = 4;
    switch (format) {
    case GL_RED:
        channels = 1;
        break;
    case GL_RG:
        channels = 2;
        break;
    case GL_RGB:
        channels = 3;
        break;
    default:
        break;
    }
    switch (type) {
    case GL_FLOAT:
        return channels * 4;
    case GL_HALF_FLOAT:
        return channels * 2;
    default:
        return channels;
    }
}

// Bytes a w x h upload reads under the current unpack alignment: every row but
// the last is padded to it.
size_t imageBytes(GLsizei w, GLsizei h, GLenum format, GLenum type) {
    // Without this, h = 0 would turn `size_t(h - 1)` below into a huge row count.
    if (w <= 0 || h <= 0) return 0;
    const size_t row = size_t(w) * pixelBytes(format, type);
    const size_t align = size_t(state.unpackAlignment > 0 ? state.unpackAlignment : 1);
    // Rounds the row up to the alignment. A 3 x 2 GL_RED image of bytes at alignment 4 has row 3
    // and stride 4, so 4 + 3 = 7 bytes are read, not 8.
    const size_t stride = (row + align - 1) / align * align;
    return stride * size_t(h - 1) + row;
}

GLenum APIENTRY getError() {
    const GLenum e = state.error;
    state.error = GL_NO_ERROR;
    return e;
}

// GL_VIEWPORT writes four values, every other name just one, so the caller's buffer must be sized
// for the name it asks.
void APIENTRY getIntegerv(GLenum pname, GLint* data) {
    switch (pname) {
    case GL_MAJOR_VERSION:
        data[0] = 4;
        break;
    case GL_MINOR_VERSION:
        data[0] = 1;
        break;
    case GL_VIEWPORT:
        std::memcpy(data, state.viewport, sizeof state.viewport);
        break;
    case GL_FRAMEBUFFER_BINDING:
        data[0] = GLint(state.framebuffer);
        break;
    case GL_CURRENT_PROGRAM:
        data[0] = GLint(state.program);
        break;
    case GL_VERTEX_ARRAY_BINDING:
        data[0] = GLint(state.vertexArray);
        break;
    case GL_UNPACK_ALIGNMENT:
        data[0] = state.unpackAlignment;
        break;
    default:
        data[0] = 0;
        break;
    }
}

void APIENTRY getFloatv(GLenum pname, GLfloat* data) {
    if (pname == GL_COLOR_CLEAR_VALUE)
        std::memcpy(data, state.clearColour, sizeof state.clearColour);
    else
        data[0] = 0.0f;
}
void APIENTRY clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    const GLfloat c[4] = {r, g, b, a};
    std::memcpy(state.clearColour, c, sizeof c);
}

GLboolean APIENTRY isEnabled(GLenum cap) {
    return cap == GL_BLEND && state.blend ? GL_TRUE : GL_FALSE;
}
void APIENTRY enable(GLenum cap) {
    if (cap == GL_BLEND) state.blend = true;
}
void APIENTRY disable(GLenum cap) {
    if (cap == GL_BLEND) state.blend = false;
}

void APIENTRY viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    // Returns before the copy, so a rejected call leaves the previous viewport in place.
    if (w < 0 || h < 0) return raise(GL_INVALID_VALUE);
    const GLint v[4] = {x, y, w, h};
    std::memcpy(state.viewport, v, sizeof v);
}

// The target is ignored: binding for reading or for drawing replaces the same value, which
// GL_FRAMEBUFFER_BINDING then reports.
void APIENTRY bindFramebuffer(GLenum, GLuint fbo) {
    state.framebuffer = fbo;
}
void APIENTRY useProgram(GLuint program) {
    state.program = program;
}
void APIENTRY bindVertexArray(GLuint vao) {
    state.vertexArray = vao;
}
void APIENTRY pixelStorei(GLenum pname, GLint value) {
    if (pname != GL_UNPACK_ALIGNMENT) return;
    // Accepting only these four values keeps the divisor in imageBytes valid; a rejected value
    // leaves the old alignment.
    if (value != 1 && value != 2 && value != 4 && value != 8) return raise(GL_INVALID_VALUE);
    state.unpackAlignment = value;
}

// A fault answers 0 and does not use up a name.
GLuint freshName() {
    return faultNow() ? 0 : state.nextName++;
}

// glGenTextures, glGenBuffers, glGenFramebuffers and glGenVertexArrays.
void APIENTRY genNames(GLsizei n, GLuint* names) {
    // Each name is a fallible step of its own: three names with the countdown at 2 and the next
    // name at 1 come out as 1, 0, 2.
    for (GLsizei i = 0; i < n; ++i) names[i] = freshName();
}
GLuint APIENTRY createShader(GLenum) {
    return freshName();
}
GLuint APIENTRY createProgram() {
    return freshName();
}

void APIENTRY shaderSource(GLuint, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    // A null length array or a negative length means the string is null-terminated, as in GL, so
    // strlen finds its end.
    for (GLsizei i = 0; i < count; ++i)
        readAll(strings[i], lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(strings[i]));
}

void APIENTRY getShaderiv(GLuint, GLenum pname, GLint* params) {
    // Compilation fails when its status is asked, not when the shader is compiled. Other queries
    // answer 0 and leave the countdown alone.
    params[0] = pname == GL_COMPILE_STATUS ? (faultNow() ? GL_FALSE : GL_TRUE) : 0;
}
void APIENTRY getProgramiv(GLuint, GLenum pname, GLint* params) {
    params[0] = pname == GL_LINK_STATUS ? (faultNow() ? GL_FALSE : GL_TRUE) : 0;
}
// glGetShaderInfoLog and glGetProgramInfoLog.
void APIENTRY infoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log) {
    static const char message[] = "scripted failure";
    // `size` includes the terminator: 5 copies "scri" and ends it, while 0 leaves the log
    // untouched and reports length 0.
    const GLsizei n = size > 0 ? std::min<GLsizei>(size - 1, GLsizei(sizeof message - 1)) : 0;
    if (log && size > 0) {
        std::memcpy(log, message, size_t(n));
        log[n] = '\0';
    }
    if (length) *length = n;
}

GLenum APIENTRY checkFramebufferStatus(GLenum) {
    return faultNow() ? GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT : GL_FRAMEBUFFER_COMPLETE;
}

void APIENTRY texImage2D(GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum format, GLenum type,
                         const void* data) {
    if (w < 0 || h < 0) return raise(GL_INVALID_VALUE);
    // The read comes before the fault, so an upload chosen to fail still has its buffer checked.
    readAll(data, imageBytes(w, h, format, type));
    if (faultNow()) raise(GL_OUT_OF_MEMORY);
}
void APIENTRY texSubImage2D(GLenum, GLint, GLint, GLint, GLsizei w, GLsizei h, GLenum format, GLenum type,
                            const void* data) {
    if (w < 0 || h < 0) return raise(GL_INVALID_VALUE);
    // Takes no fault step, so updating an existing texture never shifts which later operation
    // fails.
    readAll(data, imageBytes(w, h, format, type));
}
void APIENTRY bufferData(GLenum, GLsizeiptr size, const void* data, GLenum) {
    // Must come before the cast, which would turn a negative size into an enormous one.
    if (size < 0) return raise(GL_INVALID_VALUE);
    readAll(data, size_t(size));
}
void APIENTRY bufferSubData(GLenum, GLintptr, GLsizeiptr size, const void* data) {
    if (size < 0) return raise(GL_INVALID_VALUE);
    readAll(data, size_t(size));
}
void APIENTRY uniform1fv(GLint, GLsizei count, const GLfloat* v) {
    if (count > 0) readAll(v, size_t(count) * sizeof(GLfloat));
}
void APIENTRY uniform3fv(GLint, GLsizei count, const GLfloat* v) {
    // Each element is three floats, so a count of 2 reads 24 bytes.
    if (count > 0) readAll(v, size_t(count) * 3 * sizeof(GLfloat));
}

const GLubyte* APIENTRY getString(GLenum) {
    return reinterpret_cast<const GLubyte*>("4.1 scripted");
}

struct Entry {
    const char* name;
    fx::GlProcAddress address;
};

// The cast drops the signature, so nothing checks a behaviour against its GL prototype. The two
// must agree, since the caller casts back to the real type before calling.
template <class F> fx::GlProcAddress address(F f) {
    return reinterpret_cast<fx::GlProcAddress>(f);
}

// lookup searches this table before the stubs, so a row here replaces the zero answer for that
// name. Names with the same signature can share one function.
const Entry kBehaviours[] = {
    {"glGetError", address(&getError)},
    {"glGetIntegerv", address(&getIntegerv)},
    {"glGetFloatv", address(&getFloatv)},
    {"glClearColor", address(&clearColor)},
    {"glIsEnabled", address(&isEnabled)},
    {"glEnable", address(&enable)},
    {"glDisable", address(&disable)},
    {"glViewport", address(&viewport)},
    {"glBindFramebuffer", address(&bindFramebuffer)},
    {"glUseProgram", address(&useProgram)},
    {"glBindVertexArray", address(&bindVertexArray)},
    {"glPixelStorei", address(&pixelStorei)},
    {"glGenTextures", address(&genNames)},
    {"glGenBuffers", address(&genNames)},
    {"glGenFramebuffers", address(&genNames)},
    {"glGenVertexArrays", address(&genNames)},
    {"glCreateShader", address(&createShader)},
    {"glCreateProgram", address(&createProgram)},
    {"glShaderSource", address(&shaderSource)},
    {"glGetShaderiv", address(&getShaderiv)},
    {"glGetProgramiv", address(&getProgramiv)},
    {"glGetShaderInfoLog", address(&infoLog)},
    {"glGetProgramInfoLog", address(&infoLog)},
    {"glCheckFramebufferStatus", address(&checkFramebufferStatus)},
    {"glTexImage2D", address(&texImage2D)},
    {"glTexSubImage2D", address(&texSubImage2D)},
    {"glBufferData", address(&bufferData)},
    {"glBufferSubData", address(&bufferSubData)},
    {"glUniform1fv", address(&uniform1fv)},
    {"glUniform3fv", address(&uniform3fv)},
    {"glGetString", address(&getString)},
};

} // namespace

fx::GlProcAddress lookup(const char* name) {
    for (const Entry& e : kBehaviours)
        if (std::strcmp(e.name, name) == 0) return e.address;
// Expands to one comparison per entry of the GL lists, picking the stub by the entry's type;
// `field` is unused. A name in neither the table nor the lists gets null.
#define TRELLAN_SCRIPTED_STUB(type, field, glName)                                                           \
    if (std::strcmp(name, glName) == 0) return address(&Stub<type>::call);
    TRELLAN_GL_REQUIRED(TRELLAN_SCRIPTED_STUB)
    TRELLAN_GL_OPTIONAL(TRELLAN_SCRIPTED_STUB)
#undef TRELLAN_SCRIPTED_STUB
    return nullptr;
}

void failAfter(uint32_t n) {
    // Overwrites any countdown still running, so only the latest request counts.
    state.failCountdown = n;
}

} // namespace fuzz::scripted_gl
