// Host-side textures and framebuffers, made with raw calls through fx::gl so
// the plug-in's object count is left alone.
#include "host/host_targets.h"

#include <cstring>

namespace fx::host {

// Builds the two GL objects a frame needs, a padded input texture and a framebuffer to draw into,
// and reads the result back. Both create methods release what they held first, and on failure
// leave the struct empty. Pictures are top-down in memory and bottom-up in GL, so upload and
// read-back each flip the rows. Nothing is freed by a destructor: release must be called with the
// context current.
bool InputTexture::create(const Image& image, int32_t allocWidth, int32_t allocHeight) {
    release();
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4)
        return false;
    if (allocWidth <= 0) allocWidth = image.width;
    if (allocHeight <= 0) allocHeight = image.height;
    // A smaller allocation would make the row copies below write outside the buffer.
    if (allocWidth < image.width || allocHeight < image.height) return false;

    std::vector<uint8_t> texels(static_cast<size_t>(allocWidth) * allocHeight * 4);
    for (size_t i = 0; i < texels.size(); i += 4) std::memcpy(&texels[i], kPaddingColor, 4);
    for (int32_t row = 0; row < image.height; ++row) {
        // In a picture 3 rows high, row 0 goes to GL row 2. With 5 pixels used of 8 allocated,
        // that row starts at byte 64, takes 20 bytes and keeps 12 of padding.
        const int32_t glRow = image.height - 1 - row;
        std::memcpy(&texels[static_cast<size_t>(glRow) * allocWidth * 4], image.at(0, row),
                    static_cast<size_t>(image.width) * 4);
    }

    // Clears older errors so the check after the upload judges this call alone.
    drainGlErrors();
    gl.genTextures(1, &id);
    if (id == 0) return false;
    gl.bindTexture(GL_TEXTURE_2D, id);
    setTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    // Rows are whole 4-byte texels, so this fits any width; a leftover 8 would skew odd widths.
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, allocWidth, allocHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  texels.data());
    gl.bindTexture(GL_TEXTURE_2D, 0);
    if (gl.getError() != GL_NO_ERROR) {
        drainGlErrors();
        release();
        return false;
    }
    width = image.width;
    height = image.height;
    hardwareWidth = allocWidth;
    hardwareHeight = allocHeight;
    return true;
}

void InputTexture::release() {
    if (id != 0) gl.deleteTextures(1, &id);
    *this = InputTexture{};
}

// The handle is lent: the texture still belongs to this struct and must outlive the record's use.
ffgl::TextureRecord InputTexture::record() const {
    ffgl::TextureRecord r{};
    r.width = static_cast<uint32_t>(width);
    r.height = static_cast<uint32_t>(height);
    r.hardwareWidth = static_cast<uint32_t>(hardwareWidth);
    r.hardwareHeight = static_cast<uint32_t>(hardwareHeight);
    r.handle = id;
    return r;
}

// On success the new framebuffer stays bound for drawing and reading; its pixels are undefined
// until something is drawn or cleared.
bool HostFramebuffer::create(int32_t newWidth, int32_t newHeight) {
    release();
    if (newWidth <= 0 || newHeight <= 0) return false;
    drainGlErrors();
    gl.genTextures(1, &texture);
    gl.genFramebuffers(1, &fbo);
    if (texture == 0 || fbo == 0) {
        release();
        return false;
    }
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, newWidth, newHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    gl.bindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete || gl.getError() != GL_NO_ERROR) {
        drainGlErrors();
        release();
        return false;
    }
    width = newWidth;
    height = newHeight;
    return true;
}

void HostFramebuffer::release() {
    if (fbo != 0) gl.deleteFramebuffers(1, &fbo);
    if (texture != 0) gl.deleteTextures(1, &texture);
    *this = HostFramebuffer{};
}

// Leaves this framebuffer bound for reading and the pack alignment at 4; the draw binding is
// untouched.
Image HostFramebuffer::read() const {
    Image image;
    if (fbo == 0 || !gl.readPixels) return image;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    image.width = width;
    image.height = height;
    image.rgba.resize(rows.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    // With height 4, output row 0 comes from GL row 3.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * stride],
                    &rows[static_cast<size_t>(height - 1 - y) * stride], stride);
    return image;
}

} // namespace fx::host
