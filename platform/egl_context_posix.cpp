// Offscreen GL contexts through EGL's surfaceless platform (Mesa): no window
// and no surface, the host draws into its own framebuffers. One EGL display per
// process, initialised on first use and kept until the process ends.
#include "host/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace fx::host {

struct GlContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

std::string eglFailure(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// eglTerminate would pull the display from under every other context, and
// several contexts may live at once (tests, preview), so the display stays.
EGLDisplay sharedDisplay(bool software, std::string& error) {
    static std::mutex mutex;
    static EGLDisplay display = EGL_NO_DISPLAY;
    std::lock_guard<std::mutex> lock(mutex);
    if (display != EGL_NO_DISPLAY) return display;

    // Read by Mesa when the display is made; later contexts share that choice.
    if (software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EGLDisplay candidate = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY) {
        error = eglFailure("eglGetPlatformDisplay(surfaceless)");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(candidate, &major, &minor)) {
        error = eglFailure("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    display = candidate;
    return display;
}

} // namespace

GlContext::GlContext(std::unique_ptr<Impl> state) : impl(std::move(state)) {}

GlContext::~GlContext() {
    if (!impl || impl->context == EGL_NO_CONTEXT) return;
    if (eglGetCurrentContext() == impl->context)
        eglMakeCurrent(impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(impl->display, impl->context);
}

std::unique_ptr<GlContext> GlContext::create(const GlContextOptions& options, std::string* error) {
    std::string failure;
    auto fail = [&](std::string why) -> std::unique_ptr<GlContext> {
        if (error) *error = std::move(why);
        return nullptr;
    };

    EGLDisplay display = sharedDisplay(options.software, failure);
    if (display == EGL_NO_DISPLAY) return fail(failure);
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(eglFailure("eglBindAPI(OpenGL)"));

    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // Without a surface the config only fixes the API; any GL-capable one does.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1)
        config = nullptr;

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        options.major,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        options.minor,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return fail(eglFailure("eglCreateContext(core)"));

    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->context = context;
    std::unique_ptr<GlContext> result(new GlContext(std::move(impl)));
    if (!result->makeCurrent()) return fail(eglFailure("eglMakeCurrent(no surface)"));
    return result;
}

bool GlContext::makeCurrent() {
    return eglMakeCurrent(impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->context) == EGL_TRUE;
}

void GlContext::releaseCurrent() {
    if (eglGetCurrentContext() == impl->context)
        eglMakeCurrent(impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace fx::host
