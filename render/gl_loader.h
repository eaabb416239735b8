// GL entry points and availability: the run-time entry-point table, the
// process-wide verdict, the count of live GL objects and the pieces of the
// loader that tests drive directly. Never makes or switches a context, never
// logs, never throws.
#pragma once

// glcorearb.h pulls in windows.h on Windows unless APIENTRY is already set; the
// GL convention there is the single x64 one, so the keyword is only a formality.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define TRELLAN_GL_OWN_APIENTRY
#endif
#include <GL/glcorearb.h>
#ifdef TRELLAN_GL_OWN_APIENTRY
#undef APIENTRY
#undef TRELLAN_GL_OWN_APIENTRY
#endif

#include <cstdint>
#include <mutex>

namespace fx {

// ---------------------------------------------------------------------------
// Entry points and availability

// Any GL entry point, as the platform hands it out; cast to its real type.
using GlProcAddress = void (*)(void);

// Address of a GL function by its GL name ("glClear"), or null. Windows asks
// wglGetProcAddress first and falls back to the exports of opengl32.dll; POSIX
// asks eglGetProcAddress and falls back to the GL library's own symbols.
GlProcAddress glProc(const char* name);

// Every GL function the system calls, as (pointer type, table field, GL name).
// All of TRELLAN_GL_REQUIRED must resolve for a ready verdict: a null entry would
// be called mid-frame. TRELLAN_GL_OPTIONAL serves the extension check, the
// headless host and the tests; its entries may be null.
#define TRELLAN_GL_REQUIRED(X)                                                                               \
    X(PFNGLACTIVETEXTUREPROC, activeTexture, "glActiveTexture")                                              \
    X(PFNGLATTACHSHADERPROC, attachShader, "glAttachShader")                                                 \
    X(PFNGLBINDBUFFERPROC, bindBuffer, "glBindBuffer")                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, bindFramebuffer, "glBindFramebuffer")                                        \
    X(PFNGLBINDTEXTUREPROC, bindTexture, "glBindTexture")                                                    \
    X(PFNGLBINDVERTEXARRAYPROC, bindVertexArray, "glBindVertexArray")                                        \
    X(PFNGLBLENDEQUATIONPROC, blendEquation, "glBlendEquation")                                              \
    X(PFNGLBLENDFUNCPROC, blendFunc, "glBlendFunc")                                                          \
    X(PFNGLBLENDFUNCSEPARATEPROC, blendFuncSeparate, "glBlendFuncSeparate")                                  \
    X(PFNGLBUFFERDATAPROC, bufferData, "glBufferData")                                                       \
    X(PFNGLBUFFERSUBDATAPROC, bufferSubData, "glBufferSubData")                                              \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, checkFramebufferStatus, "glCheckFramebufferStatus")                   \
    X(PFNGLCLEARPROC, clear, "glClear")                                                                      \
    X(PFNGLCLEARCOLORPROC, clearColor, "glClearColor")                                                       \
    X(PFNGLCOLORMASKPROC, colorMask, "glColorMask")                                                          \
    X(PFNGLCOMPILESHADERPROC, compileShader, "glCompileShader")                                              \
    X(PFNGLCREATEPROGRAMPROC, createProgram, "glCreateProgram")                                              \
    X(PFNGLCREATESHADERPROC, createShader, "glCreateShader")                                                 \
    X(PFNGLDELETEBUFFERSPROC, deleteBuffers, "glDeleteBuffers")                                              \
    X(PFNGLDELETEFRAMEBUFFERSPROC, deleteFramebuffers, "glDeleteFramebuffers")                               \
    X(PFNGLDELETEPROGRAMPROC, deleteProgram, "glDeleteProgram")                                              \
    X(PFNGLDELETESHADERPROC, deleteShader, "glDeleteShader")                                                 \
    X(PFNGLDELETETEXTURESPROC, deleteTextures, "glDeleteTextures")                                           \
    X(PFNGLDELETEVERTEXARRAYSPROC, deleteVertexArrays, "glDeleteVertexArrays")                               \
    X(PFNGLDISABLEPROC, disable, "glDisable")                                                                \
    X(PFNGLDRAWARRAYSPROC, drawArrays, "glDrawArrays")                                                       \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, drawArraysInstanced, "glDrawArraysInstanced")                            \
    X(PFNGLENABLEPROC, enable, "glEnable")                                                                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, enableVertexAttribArray, "glEnableVertexAttribArray")                \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, framebufferTexture2D, "glFramebufferTexture2D")                         \
    X(PFNGLGENBUFFERSPROC, genBuffers, "glGenBuffers")                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, genFramebuffers, "glGenFramebuffers")                                        \
    X(PFNGLGENTEXTURESPROC, genTextures, "glGenTextures")                                                    \
    X(PFNGLGENVERTEXARRAYSPROC, genVertexArrays, "glGenVertexArrays")                                        \
    X(PFNGLGETERRORPROC, getError, "glGetError")                                                             \
    X(PFNGLGETFLOATVPROC, getFloatv, "glGetFloatv")                                                          \
    X(PFNGLGETINTEGERVPROC, getIntegerv, "glGetIntegerv")                                                    \
    X(PFNGLGETPROGRAMINFOLOGPROC, getProgramInfoLog, "glGetProgramInfoLog")                                  \
    X(PFNGLGETPROGRAMIVPROC, getProgramiv, "glGetProgramiv")                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, getShaderInfoLog, "glGetShaderInfoLog")                                     \
    X(PFNGLGETSHADERIVPROC, getShaderiv, "glGetShaderiv")                                                    \
    X(PFNGLGETSTRINGPROC, getString, "glGetString")                                                          \
    X(PFNGLGETUNIFORMLOCATIONPROC, getUniformLocation, "glGetUniformLocation")                               \
    X(PFNGLLINKPROGRAMPROC, linkProgram, "glLinkProgram")                                                    \
    X(PFNGLPIXELSTOREIPROC, pixelStorei, "glPixelStorei")                                                    \
    X(PFNGLSHADERSOURCEPROC, shaderSource, "glShaderSource")                                                 \
    X(PFNGLTEXIMAGE2DPROC, texImage2D, "glTexImage2D")                                                       \
    X(PFNGLTEXPARAMETERIPROC, texParameteri, "glTexParameteri")                                              \
    X(PFNGLTEXSUBIMAGE2DPROC, texSubImage2D, "glTexSubImage2D")                                              \
    X(PFNGLUNIFORM1FPROC, uniform1f, "glUniform1f")                                                          \
    X(PFNGLUNIFORM1FVPROC, uniform1fv, "glUniform1fv")                                                       \
    X(PFNGLUNIFORM1IPROC, uniform1i, "glUniform1i")                                                          \
    X(PFNGLUNIFORM2FPROC, uniform2f, "glUniform2f")                                                          \
    X(PFNGLUNIFORM3FVPROC, uniform3fv, "glUniform3fv")                                                       \
    X(PFNGLUNIFORM4FPROC, uniform4f, "glUniform4f")                                                          \
    X(PFNGLUSEPROGRAMPROC, useProgram, "glUseProgram")                                                       \
    X(PFNGLVERTEXATTRIBDIVISORPROC, vertexAttribDivisor, "glVertexAttribDivisor")                            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, vertexAttribPointer, "glVertexAttribPointer")                            \
    X(PFNGLVIEWPORTPROC, viewport, "glViewport")

#define TRELLAN_GL_OPTIONAL(X)                                                                               \
    X(PFNGLCULLFACEPROC, cullFace, "glCullFace")                                                             \
    X(PFNGLDEPTHFUNCPROC, depthFunc, "glDepthFunc")                                                          \
    X(PFNGLFINISHPROC, finish, "glFinish")                                                                   \
    X(PFNGLGETBOOLEANVPROC, getBooleanv, "glGetBooleanv")                                                    \
    X(PFNGLGETBUFFERPARAMETERIVPROC, getBufferParameteriv, "glGetBufferParameteriv")                         \
    X(PFNGLGETBUFFERSUBDATAPROC, getBufferSubData, "glGetBufferSubData")                                     \
    X(PFNGLGETSTRINGIPROC, getStringi, "glGetStringi")                                                       \
    X(PFNGLGETTEXIMAGEPROC, getTexImage, "glGetTexImage")                                                    \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, getTexLevelParameteriv, "glGetTexLevelParameteriv")                   \
    X(PFNGLGETTEXPARAMETERIVPROC, getTexParameteriv, "glGetTexParameteriv")                                  \
    X(PFNGLGETVERTEXATTRIBIVPROC, getVertexAttribiv, "glGetVertexAttribiv")                                  \
    X(PFNGLGETVERTEXATTRIBPOINTERVPROC, getVertexAttribPointerv, "glGetVertexAttribPointerv")                \
    X(PFNGLISBUFFERPROC, isBuffer, "glIsBuffer")                                                             \
    X(PFNGLISENABLEDPROC, isEnabled, "glIsEnabled")                                                          \
    X(PFNGLISFRAMEBUFFERPROC, isFramebuffer, "glIsFramebuffer")                                              \
    X(PFNGLISPROGRAMPROC, isProgram, "glIsProgram")                                                          \
    X(PFNGLISSHADERPROC, isShader, "glIsShader")                                                             \
    X(PFNGLISTEXTUREPROC, isTexture, "glIsTexture")                                                          \
    X(PFNGLISVERTEXARRAYPROC, isVertexArray, "glIsVertexArray")                                              \
    X(PFNGLREADPIXELSPROC, readPixels, "glReadPixels")                                                       \
    X(PFNGLSCISSORPROC, scissor, "glScissor")

// The process-wide entry-point table. Valid only after `loadGl` answered true.
struct GlFunctions {
#define TRELLAN_GL_FIELD(type, field, name) type field = nullptr;
    TRELLAN_GL_REQUIRED(TRELLAN_GL_FIELD)
    TRELLAN_GL_OPTIONAL(TRELLAN_GL_FIELD)
#undef TRELLAN_GL_FIELD
    // The driver offers GL_KHR_parallel_shader_compile or GL_ARB_parallel_shader_compile: a program
    // may link on while frames go on, and GL_COMPLETION_STATUS says when it is done. Optional; tests
    // clear it to take the path of drivers without it.
    bool parallelShaderCompile = false;
};
extern GlFunctions gl;

// Fills `gl` through `glProc` and checks for a usable 3.3+ context, once per
// process; the verdict never changes afterwards, so a failed load answers false
// at once on every later call. Needs the GL context current on the first call.
bool loadGl();

// GL objects made by this layer (and counted by its callers) and not yet
// deleted: textures, framebuffers, programs, vertex arrays, buffers. Diagnostic.
int32_t liveGlObjects();
void countGlObjectsMade(int32_t n = 1);
void countGlObjectsDeleted(int32_t n = 1);

// An empty vertex array for attribute-less draws, counted; 0 on failure.
GLuint createVertexArray();
// Deletes and zeroes `vao` when it is not 0, counted.
void deleteVertexArray(GLuint& vao);

// Calls glGetError until it answers GL_NO_ERROR, at most `limit` times: through
// `gl`, or through a table being filled.
void drainGlErrors(int limit = 64);
void drainGlErrors(const GlFunctions& table, int limit = 64);

// ---------------------------------------------------------------------------
// Pieces of the loader that tests drive directly.
namespace detail {

using GlLookup = GlProcAddress (*)(const char* name);

// wglGetProcAddress answers 1, 2, 3 or -1 for some names instead of null; such
// answers, and null, mean "ask the library exports".
bool usableProcAddress(GlProcAddress address);
// `primary`'s answer when usable, else `fallback`'s; either may be null.
GlProcAddress resolveProc(const char* name, GlLookup primary, GlLookup fallback);

// Fills `table` through `lookup` and checks the entry points and the version,
// without the process-wide cache; notes the optional parallel compilation.
// Leaves the GL error queue empty.
bool fillGlTable(GlFunctions& table, GlLookup lookup);

// Where `loadGl` looks entry points up instead of `glProc`; null restores it.
// Only before the process's first `loadGl`: lets the protocol fuzzer run the
// effect on a scripted GL that draws nothing.
void setGlLookupForTests(GlLookup lookup);

// A decision taken once: the first `decide` runs `attempt`; every later call
// answers that first result without running anything. Thread-safe.
class OnceVerdict {
public:
    template <class Attempt> bool decide(Attempt&& attempt) {
        std::lock_guard<std::mutex> lock(mutex);
        if (verdict == Verdict::unknown) verdict = attempt() ? Verdict::ready : Verdict::unavailable;
        return verdict == Verdict::ready;
    }

private:
    enum class Verdict { unknown, ready, unavailable };
    std::mutex mutex;
    Verdict verdict = Verdict::unknown;
};

} // namespace detail
} // namespace fx
