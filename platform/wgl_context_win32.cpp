// GL contexts for the headless host on Windows: a hidden window whose device
// context carries the pixel format, a legacy context to reach
// wglCreateContextAttribsARB, then the core context asked for. The window is
// never shown and never drawn to; the host renders into its own framebuffers.
#include "host/gl_context.h"

#include <windows.h>

#include <mutex>

namespace fx::host {

namespace {

// From the WGL_ARB_create_context(_profile) extensions; no platform header
// of ours declares them.
constexpr int kWglContextMajorVersion = 0x2091;
constexpr int kWglContextMinorVersion = 0x2092;
constexpr int kWglContextProfileMask = 0x9126;
constexpr int kWglContextCoreProfileBit = 0x0001;

using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

const wchar_t kWindowClass[] = L"TrellanHeadlessGl";

std::string lastError(const char* what) {
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

bool registerWindowClass(std::string& error) {
    static std::once_flag once;
    static bool registered = false;
    static std::string failure;
    std::call_once(once, [] {
        WNDCLASSW wc{};
        wc.style = CS_OWNDC; // the pixel format lives on the DC: keep one per window
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kWindowClass;
        registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (!registered) failure = lastError("RegisterClassW");
    });
    if (!registered) error = failure;
    return registered;
}

} // namespace

struct GlContext::Impl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;

    ~Impl() {
        if (context) {
            if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
        }
        if (window) {
            if (dc) ReleaseDC(window, dc);
            DestroyWindow(window);
        }
    }
};

GlContext::GlContext(std::unique_ptr<Impl> state) : impl(std::move(state)) {}

GlContext::~GlContext() = default;

std::unique_ptr<GlContext> GlContext::create(const GlContextOptions& options, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<GlContext> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // The renderer is the GL driver's choice here (under Wine, Mesa reads its own
    // environment); `software` cannot be forced from inside the process.
    std::string failure;
    if (!registerWindowClass(failure)) return fail(failure);

    auto impl = std::make_unique<Impl>();
    impl->window =
        CreateWindowExW(0, kWindowClass, L"Trellan", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        0, 0, 64, 64, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!impl->window) return fail(lastError("CreateWindowExW"));
    impl->dc = GetDC(impl->window);
    if (!impl->dc) return fail(lastError("GetDC"));

    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(impl->dc, &pfd);
    if (format == 0) return fail(lastError("ChoosePixelFormat"));
    if (!SetPixelFormat(impl->dc, format, &pfd)) return fail(lastError("SetPixelFormat"));

    // The legacy context is what a host below 3.3 hands over; it is also the
    // only way to reach wglCreateContextAttribsARB.
    HGLRC legacy = wglCreateContext(impl->dc);
    if (!legacy) return fail(lastError("wglCreateContext"));
    if (!wglMakeCurrent(impl->dc, legacy)) {
        wglDeleteContext(legacy);
        return fail(lastError("wglMakeCurrent(legacy)"));
    }
    // A request below 3.0 has no profile to ask for: the legacy context is the answer.
    if (options.major < 3) {
        impl->context = legacy;
        return std::unique_ptr<GlContext>(new GlContext(std::move(impl)));
    }

    auto createAttribs = reinterpret_cast<CreateContextAttribsFn>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (!createAttribs) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(legacy);
        return fail("wglCreateContextAttribsARB is not available");
    }
    const bool coreProfile = options.major > 3 || (options.major == 3 && options.minor >= 2);
    int attributes[] = {kWglContextMajorVersion,
                        options.major,
                        kWglContextMinorVersion,
                        options.minor,
                        coreProfile ? kWglContextProfileMask : 0,
                        coreProfile ? kWglContextCoreProfileBit : 0,
                        0};
    HGLRC core = createAttribs(impl->dc, nullptr, attributes);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (!core) return fail(lastError("wglCreateContextAttribsARB"));
    impl->context = core;

    std::unique_ptr<GlContext> result(new GlContext(std::move(impl)));
    if (!result->makeCurrent()) return fail(lastError("wglMakeCurrent(core)"));
    return result;
}

bool GlContext::makeCurrent() {
    return wglMakeCurrent(impl->dc, impl->context) == TRUE;
}

void GlContext::releaseCurrent() {
    if (wglGetCurrentContext() == impl->context) wglMakeCurrent(nullptr, nullptr);
}

} // namespace fx::host
