// GL entry points on POSIX: eglGetProcAddress first, then the GL library's own
// exported symbols. Both libraries are opened at run time so nothing that links
// this file depends on libEGL or libGL being present.
#include "render/gl.h"

#include <dlfcn.h>

namespace fx {
namespace {

struct GlLibraries {
    GlProcAddress (*eglGetProcAddress)(const char* name) = nullptr;
    void* gl = nullptr;
};

void* openFirst(const char* const* names) {
    for (; *names; ++names)
        if (void* handle = dlopen(*names, RTLD_NOW | RTLD_LOCAL)) return handle;
    return nullptr;
}

GlLibraries openLibraries() {
    static const char* const eglNames[] = {"libEGL.so.1", "libEGL.so", nullptr};
    static const char* const glNames[] = {"libOpenGL.so.0", "libGL.so.1", "libOpenGL.so", "libGL.so",
                                          nullptr};
    GlLibraries libs;
    // Handles stay open for the life of the process: the table points into them.
    if (void* egl = openFirst(eglNames))
        libs.eglGetProcAddress =
            reinterpret_cast<GlProcAddress (*)(const char*)>(dlsym(egl, "eglGetProcAddress"));
    libs.gl = openFirst(glNames);
    return libs;
}

const GlLibraries& libraries() {
    static const GlLibraries libs = openLibraries();
    return libs;
}

GlProcAddress askEgl(const char* name) {
    const GlLibraries& libs = libraries();
    return libs.eglGetProcAddress ? libs.eglGetProcAddress(name) : nullptr;
}

GlProcAddress askLibrary(const char* name) {
    const GlLibraries& libs = libraries();
    return libs.gl ? reinterpret_cast<GlProcAddress>(dlsym(libs.gl, name)) : nullptr;
}

} // namespace

GlProcAddress glProc(const char* name) {
    return detail::resolveProc(name, askEgl, askLibrary);
}

} // namespace fx
