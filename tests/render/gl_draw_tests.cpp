// Draw helpers against a real context: the full-screen triangle and its vUV,
// the blit of the used part of an input texture, texture unit binding, and the
// prelude's hash and noise functions checked against the same formulas on the CPU.
#include "gl_test_support.h"
#include "shaders/shader_sources.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using fx::gl;
using fx::test::glInteger;

// Shared setup for the draw tests: each one builds a shader into program, sizes target, draws with
// vertexArray, and reads the result back through pixels(). The members start empty, so a test that
// skips a step works with an unbuilt program or an unsized target.
class GlDraw : public fx::test::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        vertexArray = fx::createVertexArray();
        ASSERT_NE(vertexArray, 0u);
    }
    // The program and framebuffer are unbound first, because GL only marks a program for deletion
    // while it is in use. The fixture's own objects go before the base TearDown runs.
    void TearDown() override {
        gl.useProgram(0);
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
        program.release();
        fx::deleteVertexArray(vertexArray);
        GlFixture::TearDown();
    }

    // Returns the whole target as RGBA floats, row by row from the bottom. Pixel (x, y) starts at
    // (y * width + x) * 4, so in a 37-wide target pixel (1, 2) starts at 300.
    std::vector<float> pixels() {
        return fx::test::readTextureFloats(target.texture.id, GL_RGBA, 4, target.texture.width,
                                           target.texture.height);
    }

    GLuint vertexArray = 0;
    fx::GlRenderTarget target;
    fx::GlProgram program;
};

TEST_F(GlDraw, FullScreenTriangleCoversTheViewportWithUVsZeroToOne) {
    // The constant alpha of 1.0 is the coverage marker that the loop below counts; red and green
    // carry the interpolated vUV.
    const char* const body = "in vec2 vUV;\nout vec4 oCol;\nvoid main() { oCol = vec4(vUV, 0.25, 1.0); }\n";
    ASSERT_TRUE(fx::buildProgram(program, fx::shaders::fragmentSource(body).c_str()));
    const int w = 37;
    const int h = 23; // odd sizes: no pixel may fall between the triangle's edges
    // Float texels keep the UVs unquantised. An 8-bit target has steps of about 0.004, far coarser
    // than the 1e-4 tolerance below.
    ASSERT_TRUE(target.ensure(w, h, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    gl.useProgram(program.id);
    fx::drawFullScreen(vertexArray);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0) << "array unbound after the draw";

    const std::vector<float> texels = pixels();
    int misses = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float* p = &texels[(static_cast<size_t>(y) * w + x) * 4];
            if (p[3] != 1.0f) ++misses;
            // Interpolation happens at pixel centres, so the ends 0 and 1 are not reached: across
            // 37 pixels red runs from 0.5 / 37 = 0.0135 to 36.5 / 37 = 0.9865.
            EXPECT_NEAR(p[0], (x + 0.5f) / w, 1e-4f) << x << "," << y;
            EXPECT_NEAR(p[1], (y + 0.5f) / h, 1e-4f) << x << "," << y;
        }
    EXPECT_EQ(misses, 0) << "pixels the triangle did not cover";
}

TEST_F(GlDraw, BlitSamplesOnlyTheUsedPartAndScalesByOpacity) {
    // A 3x2 picture in the lower-left corner of an 8x4 allocation; the rest is
    // a colour that must never reach the output.
    const int usedW = 3, usedH = 2, allocW = 8, allocH = 4;
    std::vector<float> texels(static_cast<size_t>(allocW) * allocH * 4);
    for (int y = 0; y < allocH; ++y)
        for (int x = 0; x < allocW; ++x) {
            float* t = &texels[(static_cast<size_t>(y) * allocW + x) * 4];
            const bool used = x < usedW && y < usedH;
            // Used texels form a ramp, so a shifted or flipped sample shows up. The rest is (1, 0,
            // 1), which would pull red and blue up and green down if it leaked in.
            t[0] = used ? 0.1f + 0.2f * x : 1.0f;
            t[1] = used ? 0.2f + 0.3f * y : 0.0f;
            t[2] = used ? 0.5f : 1.0f;
            t[3] = 1.0f;
        }
    fx::GlTexture input;
    // Linear filtering makes the test strict: a sample off a texel centre near the edge of the
    // used part would blend in the outside colour.
    ASSERT_TRUE(input.create(allocW, allocH, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, texels.data(), GL_RGBA,
                             GL_FLOAT));
    ASSERT_TRUE(
        fx::buildProgram(program, fx::shaders::fragmentSource(fx::shaders::blitFragmentBody()).c_str()));
    ASSERT_TRUE(target.ensure(usedW, usedH, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));

    // The used fractions are 3 / 8 = 0.375 and 2 / 4 = 0.5. With an output of the same 3x2 size,
    // the last column samples u = (2.5 / 3) * 0.375 = 2.5 / 8, exactly the centre of texel 2, so
    // each expected value is a plain texel.
    fx::blit(program, vertexArray, input.id, float(usedW) / allocW, float(usedH) / allocH, 0.5f);
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(program.id)) << "the program stays in use";
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(input.id));

    const std::vector<float> out = pixels();
    for (int y = 0; y < usedH; ++y)
        for (int x = 0; x < usedW; ++x) {
            const float* p = &out[(static_cast<size_t>(y) * usedW + x) * 4];
            // Opacity scales all four channels, alpha included. Pixel (2, 1) holds red 0.5 and
            // green 0.5 in the input, so both come out as 0.25.
            EXPECT_NEAR(p[0], 0.5f * (0.1f + 0.2f * x), 1e-3f) << x << "," << y;
            EXPECT_NEAR(p[1], 0.5f * (0.2f + 0.3f * y), 1e-3f) << x << "," << y;
            EXPECT_NEAR(p[2], 0.25f, 1e-3f) << x << "," << y;
            EXPECT_NEAR(p[3], 0.5f, 1e-3f) << x << "," << y;
        }
    // The blit leaves the input bound on unit 0, as checked above, so it is unbound before its
    // release.
    gl.bindTexture(GL_TEXTURE_2D, 0);
    input.release();
}

TEST_F(GlDraw, BlitWithoutInputOrProgramDrawsNothing) {
    fx::GlTexture input;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(input.create(1, 1, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, white, GL_RGBA, GL_FLOAT));
    ASSERT_TRUE(target.ensure(4, 4, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    // A background with distinct channels, none of them 1: a blit of the white input at full
    // opacity would change every one.
    fx::clearTo(0.25f, 0.5f, 0.75f, 1.0f);

    fx::GlProgram unbuilt;
    // Each of the two calls lacks just one thing, first the program and then the input, so each
    // refusal is tested by itself.
    fx::blit(unbuilt, vertexArray, input.id, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(
        fx::buildProgram(program, fx::shaders::fragmentSource(fx::shaders::blitFragmentBody()).c_str()));
    fx::blit(program, vertexArray, 0, 1.0f, 1.0f, 1.0f);

    // TearDown resets the current program to 0, so a nonzero value here would mean that a refused
    // blit had already changed GL state.
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), 0) << "no program was put in use";
    const std::vector<float> out = pixels();
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_FLOAT_EQ(out[i + 0], 0.25f);
        EXPECT_FLOAT_EQ(out[i + 1], 0.5f);
        EXPECT_FLOAT_EQ(out[i + 2], 0.75f);
    }
    input.release();
}

TEST_F(GlDraw, BindTextureSelectsTheUnit) {
    fx::GlTexture texture;
    ASSERT_TRUE(texture.create(1, 1, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE));
    fx::bindTexture(3, texture.id);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    // This query reports the binding of the active unit, so together with the check above it
    // proves the texture sits on unit 3.
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture.id));
    fx::bindTexture(3, 0);
    // Besides clearing unit 0, this makes it the active unit again, so unit 3 does not stay
    // selected after the test.
    fx::bindTexture(0, 0);
    texture.release();
}

// --- the prelude, against the same formulas on the CPU ----------------------------------

float fract(float x) {
    // Floor, not truncation, matches GLSL for negative input: fract(-1.25) is 0.75, not -0.25. The
    // hash checks at -12.25 and -7.0 depend on it.
    return x - std::floor(x);
}

float h11(float p) {
    p = fract(p * 0.1031f);
    p = p * (p + 33.33f);
    p = p * (p + p);
    return fract(p);
}

// Scalar form of a three-component hash in which x fills both the first and third slot. The sum d
// is a dot product of q with its rotated, offset self, and is added to all three before the final
// mix.
float h21(float px, float py) {
    float q[3] = {fract(px * 0.1031f), fract(py * 0.1031f), fract(px * 0.1031f)};
    const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
    for (float& v : q) v += d;
    return fract((q[0] + q[1]) * q[2]);
}

// Same scheme as h21, but with a separate multiplier per slot, so q[0] and q[2] differ although
// both come from px. The caller supplies room for two floats.
void h22(float px, float py, float out[2]) {
    float q[3] = {fract(px * 0.1031f), fract(py * 0.1030f), fract(px * 0.0973f)};
    const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
    for (float& v : q) v += d;
    out[0] = fract((q[0] + q[1]) * q[2]);
    out[1] = fract((q[0] + q[2]) * q[1]);
}

// Expects f in 0..1 and keeps 0, 0.5 and 1 in place, while 0.25 becomes 0.15625. Its slope is zero
// at both ends, so neighbouring noise cells join without a crease.
float smooth(float f) {
    return f * f * (3.0f - 2.0f * f);
}
float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}

// Blends the hashes of the four lattice corners around the point. For (3.25, 5.5) the cell is (3,
// 5) and the weights are 0.15625 and 0.5. On a lattice point both weights are 0 and only h21(ix,
// iy) remains.
float vnoise(float px, float py) {
    const float ix = std::floor(px), iy = std::floor(py);
    // The local fx hides the namespace of the same name until the function ends.
    const float fx = smooth(px - ix), fy = smooth(py - iy);
    return mixf(mixf(h21(ix, iy), h21(ix + 1, iy), fx), mixf(h21(ix, iy + 1), h21(ix + 1, iy + 1), fx), fy);
}

// Four octaves weighted 0.5, 0.25, 0.125 and 0.0625. The weights add up to 0.9375 and the sum is
// not rescaled, so the result stays below 1.
float fbm(float px, float py) {
    float s = 0.0f, a = 0.5f;
    for (int o = 0; o < 4; ++o) {
        s += a * vnoise(px, py);
        a *= 0.5f;
        px = px * 2.03f + 17.1f;
        py = py * 2.03f + 17.1f;
    }
    return s;
}

float hsv2rgbChannel(float h, float s, float v, float shift) {
    const float k = std::fabs(fract(h + shift) * 6.0f - 3.0f);
    return v * mixf(1.0f, std::fmin(std::fmax(k - 1.0f, 0.0f), 1.0f), s);
}

TEST_F(GlDraw, PreludeFunctionsMatchTheirDefinitions) {
    // Each pixel evaluates one row of the table at a fixed argument.
    const char* const body = R"(
out vec4 oCol;
void main() {
    int i = int(gl_FragCoord.x);
    vec4 r = vec4(0.0);
    if (i == 0) r = vec4(h11(3.7), h11(-12.25), h21(vec2(1.5, 2.5)), h21(vec2(-7.0, 40.0)));
    if (i == 1) r = vec4(h22(vec2(1.5, 2.5)), h22(vec2(-7.0, 40.0)));
    if (i == 2) r = vec4(vnoise(vec2(3.0, 5.0)), vnoise(vec2(3.25, 5.5)), fbm(vec2(0.3, 0.7)), luma(vec3(0.2, 0.4, 0.6)));
    if (i == 3) r = vec4(hsv2rgb(0.1, 0.8, 0.9), 0.0);
    if (i == 4) r = vec4(pnoise(vec2(2.3, 1.6), 5.0), pnoise(vec2(7.3, 1.6), 5.0), pfbm(vec2(0.4, 0.9), 3.0),
                         pfbm(vec2(3.4, 0.9), 3.0));
    oCol = r;
}
)";
    ASSERT_TRUE(fx::buildProgram(program, fx::shaders::fragmentSource(body).c_str()));
    // One pixel per table row. gl_FragCoord.x is 0.5 in the first pixel and truncates to 0, so the
    // four values of row i start at out[4 * i].
    ASSERT_TRUE(target.ensure(5, 1, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    gl.useProgram(program.id);
    fx::drawFullScreen(vertexArray);
    const std::vector<float> out = pixels();

    // Hashes amplify rounding (products near 1e3 before fract), so the
    // tolerance is loose; a wrong constant or operand lands far off.
    const float tol = 4e-3f;
    EXPECT_NEAR(out[0], h11(3.7f), tol);
    EXPECT_NEAR(out[1], h11(-12.25f), tol);
    EXPECT_NEAR(out[2], h21(1.5f, 2.5f), tol);
    EXPECT_NEAR(out[3], h21(-7.0f, 40.0f), tol);
    float a[2], b[2];
    h22(1.5f, 2.5f, a);
    h22(-7.0f, 40.0f, b);
    EXPECT_NEAR(out[4], a[0], tol);
    EXPECT_NEAR(out[5], a[1], tol);
    EXPECT_NEAR(out[6], b[0], tol);
    EXPECT_NEAR(out[7], b[1], tol);
    EXPECT_NEAR(out[8], h21(3.0f, 5.0f), tol) << "value noise on a lattice point is the hash there";
    EXPECT_NEAR(out[9], vnoise(3.25f, 5.5f), tol);
    EXPECT_NEAR(out[10], fbm(0.3f, 0.7f), tol);
    // Luma and the colour conversion involve no hash, so rounding stays small and the tolerance
    // can be tight. The expected luma is 0.363.
    EXPECT_NEAR(out[11], 0.299f * 0.2f + 0.587f * 0.4f + 0.114f * 0.6f, 1e-5f);
    EXPECT_NEAR(out[12], hsv2rgbChannel(0.1f, 0.8f, 0.9f, 0.0f), 1e-5f);
    EXPECT_NEAR(out[13], hsv2rgbChannel(0.1f, 0.8f, 0.9f, 2.0f / 3.0f), 1e-5f);
    EXPECT_NEAR(out[14], hsv2rgbChannel(0.1f, 0.8f, 0.9f, 1.0f / 3.0f), 1e-5f);
    // The periodic functions have no CPU twin here; only their repetition is checked. The x
    // arguments 2.3 and 7.3 lie one period of 5 apart, and 0.4 and 3.4 below one period of 3.
    EXPECT_NEAR(out[16], out[17], 1e-5f) << "periodic noise repeats every `per` cells along x";
    EXPECT_NEAR(out[18], out[19], 1e-5f) << "periodic fbm repeats every `per` cells along x";
}

} // namespace
