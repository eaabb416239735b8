// An offscreen OpenGL core context for the headless host and the GL tests: no
// window, no display server. Only makes and binds the context; GL objects and
// entry points are fx_render's business.
#pragma once

#include <memory>
#include <string>

namespace fx::host {

struct GlContextOptions {
    int major = 4;
    int minor = 1;
    // Render on the CPU even where a GPU exists, so results match across machines.
    bool software = true;
};

class GlContext {
public:
    // A new context, current on the calling thread; null with `error` set on failure.
    static std::unique_ptr<GlContext> create(const GlContextOptions& options = {},
                                             std::string* error = nullptr);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool makeCurrent();
    void releaseCurrent();

    struct Impl;

private:
    explicit GlContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace fx::host
