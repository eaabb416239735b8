// GL entry points on Windows: wglGetProcAddress first, then the exports of the
// system's opengl32.dll (the only source of the GL 1.1 functions, e.g. under
// Wine). Loads nothing but opengl32.dll and never frees it.
#include <windows.h>

#include "render/gl.h"

namespace fx {
namespace {

using WglGetProcAddressFn = PROC(WINAPI*)(LPCSTR);

struct OpenGl32 {
    HMODULE module = nullptr;
    WglGetProcAddressFn wglGetProcAddress = nullptr;
};

OpenGl32 openOpenGl32() {
    OpenGl32 lib;
    // Only the system copy: a stray opengl32.dll beside the host must not load.
    lib.module = LoadLibraryExW(L"opengl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!lib.module) lib.module = LoadLibraryW(L"opengl32.dll"); // systems without the search flags
    if (lib.module) {
        auto address = reinterpret_cast<GlProcAddress>(GetProcAddress(lib.module, "wglGetProcAddress"));
        lib.wglGetProcAddress = reinterpret_cast<WglGetProcAddressFn>(address);
    }
    return lib;
}

// Loaded once per process; function-local statics are safe against concurrent
// first use.
const OpenGl32& openGl32() {
    static const OpenGl32 lib = openOpenGl32();
    return lib;
}

GlProcAddress askWgl(const char* name) {
    const OpenGl32& lib = openGl32();
    return lib.wglGetProcAddress ? reinterpret_cast<GlProcAddress>(lib.wglGetProcAddress(name)) : nullptr;
}

GlProcAddress askExports(const char* name) {
    const OpenGl32& lib = openGl32();
    return lib.module ? reinterpret_cast<GlProcAddress>(GetProcAddress(lib.module, name)) : nullptr;
}

} // namespace

GlProcAddress glProc(const char* name) {
    return detail::resolveProc(name, askWgl, askExports);
}

} // namespace fx
