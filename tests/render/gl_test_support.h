// Helpers for GL service tests: swapping one entry of the table for a recording
// wrapper, reading textures back, and a fixture that checks every test leaves
// the object count and the error queue as it found them.
#pragma once

#include "render/gl.h"

#include <gtest/gtest.h>

#include <vector>

namespace fx::test {

// Replaces one table entry for the life of the scope.
template <class Fn> class TableSwap {
public:
    TableSwap(Fn& entry, Fn replacement) : slot(entry), saved(entry) { entry = replacement; }
    ~TableSwap() { slot = saved; }
    TableSwap(const TableSwap&) = delete;
    TableSwap& operator=(const TableSwap&) = delete;

private:
    Fn& slot;
    Fn saved;
};

// A driver that compiles in parallel, or one without the extension, on any
// context: for the scope, `gl.parallelShaderCompile` is `parallel`, and while
// `held` GL_COMPLETION_STATUS answers false for every program. Counts the
// completion queries; everything else reaches the real driver.
class CompileControl {
public:
    explicit CompileControl(bool parallel)
        : flag(gl.parallelShaderCompile, parallel), swap(gl.getProgramiv, &getProgramiv) {
        held() = false;
        queries() = 0;
        real() = savedEntry;
    }
    void hold(bool on) { held() = on; }
    int completionQueries() const { return queries(); }

private:
    static bool& held() {
        static bool value = false;
        return value;
    }
    static int& queries() {
        static int value = 0;
        return value;
    }
    static PFNGLGETPROGRAMIVPROC& real() {
        static PFNGLGETPROGRAMIVPROC value = nullptr;
        return value;
    }
    static void APIENTRY getProgramiv(GLuint program, GLenum what, GLint* out) {
        if (what == GL_COMPLETION_STATUS_KHR) {
            ++queries();
            if (held()) {
                *out = GL_FALSE;
                return;
            }
        }
        real()(program, what, out);
    }

    PFNGLGETPROGRAMIVPROC savedEntry = gl.getProgramiv; // initialised before `swap` replaces it
    TableSwap<bool> flag;
    TableSwap<PFNGLGETPROGRAMIVPROC> swap;
};

inline GLint glInteger(GLenum what) {
    GLint value = -1;
    gl.getIntegerv(what, &value);
    return value;
}

inline std::vector<float> readTextureFloats(GLuint texture, GLenum format, int components, int width,
                                            int height) {
    std::vector<float> texels(static_cast<size_t>(width) * height * components, -1.0f);
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.getTexImage(GL_TEXTURE_2D, 0, format, GL_FLOAT, texels.data());
    gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

inline std::vector<uint8_t> readTextureBytes(GLuint texture, GLenum format, int components, int width,
                                             int height) {
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * components, 0xCD);
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.getTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
    gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// Every test must release what it made and leave no GL error behind.
class GlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        drainGlErrors();
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        baseline = liveGlObjects();
    }
    void TearDown() override {
        EXPECT_EQ(liveGlObjects(), baseline) << "GL objects made and not released";
        EXPECT_EQ(gl.getError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left queued";
        drainGlErrors();
    }
    int32_t baseline = 0;
};

} // namespace fx::test
