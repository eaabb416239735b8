// The GL objects a host brings to a frame: the input texture (whose allocation
// may be larger than the picture, as real hosts do) and the texture-backed
// framebuffer the plug-in draws into. Host-side objects: not counted in
// fx::liveGlObjects, so that count stays the plug-in's own.
#pragma once

#include "ffgl/abi.h"
#include "host/image.h"
#include "render/gl.h"

namespace fx::host {

struct InputTexture {
    GLuint id = 0;
    int32_t width = 0; // used picture
    int32_t height = 0;
    int32_t hardwareWidth = 0; // allocation
    int32_t hardwareHeight = 0;

    // Uploads `image` into the lower-left corner of a hardwareWidth x
    // hardwareHeight allocation (0 = the image size) and fills the rest with
    // opaque magenta, so sampling past the used part shows. Rows are flipped:
    // FFGL textures have their origin at the bottom left.
    bool create(const Image& image, int32_t allocWidth = 0, int32_t allocHeight = 0);
    void release();
    ffgl::TextureRecord record() const;
};

struct HostFramebuffer {
    GLuint texture = 0;
    GLuint fbo = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool create(int32_t newWidth, int32_t newHeight);
    void release();
    // The whole framebuffer, rows flipped to top-down; empty when there is none.
    Image read() const;
};

// Magenta of the unused part of an input allocation.
constexpr uint8_t kPaddingColor[4] = {255, 0, 255, 255};

} // namespace fx::host
