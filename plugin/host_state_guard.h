// The host's GL state around one frame of ours.
#pragma once

#include "render/gl.h"

#include <cstdint>

namespace fx {

// Saves the viewport and the clear colour on creation and puts the host's GL
// state back on scope exit: everything a frame of ours may touch.
class HostStateGuard {
public:
    explicit HostStateGuard(uint32_t hostFbo);
    ~HostStateGuard();
    HostStateGuard(const HostStateGuard&) = delete;
    HostStateGuard& operator=(const HostStateGuard&) = delete;
    const GLint* viewport() const { return viewport_; }

private:
    uint32_t hostFbo_;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLfloat clearColor_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace fx
