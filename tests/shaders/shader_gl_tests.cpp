// The shader programs on a real (headless) GL 4.1 core context: they compile and link; the edge field
// gives every band pixel exactly one owner and the documented distances and seam values; toolkit
// functions and the common finish behave at their edge cases; every style renders sound pixels.
#include "edge_tables.h"
#include "probes.h"
#include "render/gl.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"
#include "../render/gl_test_support.h"
#include "tests/support/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using fx::gl;
using fx::test::BandTables;
using fx::test::Point;
namespace sh = fx::shaders;

// Programs are compiled once per binary: the style program takes seconds on a software rasteriser.
struct Programs {
    // Tests compare an id with 0 before drawing with that program and print the shared log when
    // the comparison fails, so a shader error shows up next to the test it breaks.
    fx::GlProgram style, owners, upscale, blit, edgeProbe, toolkitProbe;
    // Stays empty while every build succeeds. Failures are appended under the program's name, so
    // one broken shader does not hide the messages of the next.
    std::string log;
};
// Null until ensurePrograms has run. The object is not deleted by any test, so uniform values set
// by one test are still there in the next.
Programs* programs = nullptr;

// One full-screen program that runs a toolkit function chosen by uCase; the pixel's
// column varies the argument.
const char* const kToolkitProbeMain = R"(
uniform int uCase;
uniform vec4 uArg;
void main() {
    gC = vec3(0.0); gA = 0.0; gG = vec3(0.0); SIG = uOut.y;
    FxEdge e = FxEdge(0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 4.0, 0.0, vec4(0.0), 0.0, vec4(0.0, 1.0, 0.0, 100.0), vec4(0.0),
                      0.0, false, true, 0.0, vec4(0.0), vec4(0.0), vec2(-1e9, 1e9), vec2(0.0),
                      false, true, vec2(0.0), 0.0, 0.0, 0.0, false, -1e9, 0.0, -1);
    float i = floor(gl_FragCoord.x);
    float row = floor(gl_FragCoord.y);
    if (uCase == 0) {
        oCol = vec4(pal(int(row), uArg.x + i * uArg.y), 1.0);
    } else if (uCase == 1) {
        e.L = uArg.x;
        oCol = vec4(revealVis(e, uArg.y + i * uArg.z), 0.0, 0.0, 1.0);
    } else if (uCase == 2) {
        e.kp = vec4(0.0, 1.0, i * uArg.y, uArg.x);
        oCol = vec4(revealVis(e, 0.0), 0.0, 0.0, 1.0);
    } else if (uCase == 3) {
        oCol = vec4(flickerAt(row, i * 0.0137 + 0.001 * row), 0.0, 0.0, 1.0);
    } else if (uCase == 4) {
        gG = uArg.xyz * (i / 16.0);
        gC = vec3(0.3, 0.1, 0.0) * row;
        gA = 0.2 * row;
        oCol = finishColour(1.0, 1.0, uArg.w);
    } else {
        neon(i * 0.25, uArg.x, vec3(1.0), 0.0);
        oCol = vec4(gC, gA);
    }
}
)";

// A full-screen triangle that also feeds the edge field's input, for probes that never call fxEdge.
const char* const kProbeVertexShader = R"(#version 410 core
out vec2 vUV;
flat out vec2 vIdx;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    vIdx = vec2(0.0);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Built on first use, before any test takes its object count, and kept for the whole binary.
void ensurePrograms() {
    // Later tests return here, so the slow builds run once however many fixtures call this.
    if (programs) return;
    programs = new Programs;
    Programs& p = *programs;
    // Builds one program and records a failure instead of stopping, so the remaining programs
    // still get their turn. A null vertex argument selects the full-screen vertex shader; the
    // fragment body is always wrapped by fragmentSource first.
    auto build = [&](fx::GlProgram& program, const char* name, const std::string& body, const char* vertex) {
        std::string log;
        if (!program.build(vertex ? vertex : fx::kFullScreenVertexShader,
                           sh::fragmentSource(body.c_str()).c_str(), &log))
            p.log += std::string(name) + ": " + log + "\n";
    };
    build(p.style, "style pass", sh::stylePassFragmentBody(), sh::bandVertex());
    build(p.owners, "owners", sh::ownersFragmentBody(), sh::bandVertex());
    build(p.upscale, "upscale", sh::upscaleFragmentBody(), nullptr);
    build(p.blit, "blit", sh::blitFragmentBody(), nullptr);
    // The sources are joined in order of dependence: GLSL needs a type or function declared before
    // its use, so the probe's main comes last.
    build(p.edgeProbe, "edge probe", std::string(sh::edgeField()) + fx::test::kEdgeProbeMain,
          sh::bandVertex());
    build(p.toolkitProbe, "toolkit probe", std::string(sh::edgeField()) + sh::toolkit() + kToolkitProbeMain,
          kProbeVertexShader);
}

class ShaderPrograms : public fx::test::GlFixture {
protected:
    void SetUp() override {
        // Has to run before GlFixture::SetUp. The programs outlive the test, so they must already
        // exist when the fixture takes its object count, or the first test would appear to leave
        // them behind.
        ensurePrograms();
        GlFixture::SetUp();
        vertexArray = fx::createVertexArray();
        ASSERT_NE(vertexArray, 0u);
    }
    void TearDown() override {
        // Unbinds before deleting, because GL keeps a program or framebuffer that is still current
        // alive or in use. Blending is switched off here too, since a fatal assertion can leave a
        // test before its own disable. The base TearDown comes last, once everything this fixture
        // created has been released.
        gl.useProgram(0);
        gl.disable(GL_BLEND);
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
        fx::deleteVertexArray(vertexArray);
        releaseTables();
        GlFixture::TearDown();
    }

    // Replaces the whole set of tables, so a test can call it repeatedly with different outlines.
    // The release at the top also runs when nothing has been created yet, and again from TearDown,
    // so releasing an empty object has to be harmless.
    void uploadTables(const BandTables& t) {
        releaseTables();
        // Float formats with nearest filtering, because the texels are records and not a picture:
        // blending two neighbours would give coordinates that belong to no side.
        ASSERT_TRUE(edge.create(256, 512, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, t.edge.data(), GL_RGBA,
                                GL_FLOAT));
        ASSERT_TRUE(
            unit.create(256, 4, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, t.unit.data(), GL_RGBA, GL_FLOAT));
        ASSERT_TRUE(
            grid.create(256, 8, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, t.grid.data(), GL_RGBA, GL_FLOAT));
        // The heights of the cell and list textures come from the tables, as their size depends on
        // the outline and on the grid chosen with useGrid. A cell holds two floats, a list entry
        // one.
        ASSERT_TRUE(cells.create(2048, t.cellRows, GL_RG32F, GL_NEAREST, GL_CLAMP_TO_EDGE, t.cells.data(),
                                 GL_RG, GL_FLOAT));
        ASSERT_TRUE(list.create(2048, t.listRows, GL_R32F, GL_NEAREST, GL_CLAMP_TO_EDGE, t.list.data(),
                                GL_RED, GL_FLOAT));
        // One instance per outline primitive; drawBands later draws as many strips as were
        // uploaded here.
        ASSERT_TRUE(bands.create({4, 4, 4, 4}, 1));
        bands.upload(t.instances.data(), t.primitives);
    }
    void releaseTables() {
        for (fx::GlTexture* texture : {&edge, &unit, &grid, &cells, &list}) texture->release();
        bands.release();
    }

    // The band draw as the render pass does it: tables on units 0, 1, 5, 6, 7.
    void drawBands(fx::GlProgram& program, Point view, Point fragOrg, Point fragScale) {
        // Has to precede the uniform calls, which write to the program currently in use. Uniforms
        // a caller set on the same program beforehand keep their values.
        gl.useProgram(program.id);
        // The three arrays run in parallel: entry i names the texture unit, the texture bound to
        // it and the sampler that reads it. Entry 2, for example, puts the grid on unit 5 for
        // uGridTex. Keep them in step when adding a table.
        const GLuint units[5] = {0, 1, 5, 6, 7};
        const fx::GlTexture* textures[5] = {&edge, &unit, &grid, &cells, &list};
        const char* names[5] = {"uEdgeTex", "uUnitTex", "uGridTex", "uCellTex", "uListTex"};
        for (int i = 0; i < 5; ++i) {
            fx::bindTexture(units[i], textures[i]->id);
            gl.uniform1i(program.uniform(names[i]), static_cast<GLint>(units[i]));
        }
        // These three tie a fragment to the outline's coordinates. The owners test repeats the
        // mapping on the CPU as (pixel + 0.5 - origin) * scale, so a change to its meaning has to
        // be made in both places.
        gl.uniform2f(program.uniform("uView"), view[0], view[1]);
        gl.uniform2f(program.uniform("uFragOrg"), fragOrg[0], fragOrg[1]);
        gl.uniform2f(program.uniform("uFragScale"), fragScale[0], fragScale[1]);
        gl.uniform1i(program.uniform("uJoin"), 0);
        gl.bindVertexArray(bands.vao);
        // Each instance is one strip of kStripVertices vertices. Strips of neighbouring sides may
        // overlap, and it is the fragment shader's ownership rule that decides which one keeps a
        // pixel.
        gl.drawArraysInstanced(GL_TRIANGLE_STRIP, 0, fx::test::kStripVertices,
                               static_cast<GLsizei>(bands.instanceCount));
        gl.bindVertexArray(0);
        // Leaves no table bound, so the textures can be released or replaced straight after the
        // draw, and returns to unit 0 as the active one.
        for (GLuint u : units) fx::bindTexture(u, 0);
        gl.activeTexture(GL_TEXTURE0);
    }

    // Reads the whole target at its present size, four floats per texel and row after row.
    // Component c of pixel (x, y) is at (y * width + x) * 4 + c, and row 0 is the one whose
    // gl_FragCoord.y is 0.5.
    std::vector<float> floats() {
        return fx::test::readTextureFloats(target.texture.id, GL_RGBA, 4, target.texture.width,
                                           target.texture.height);
    }

    GLuint vertexArray = 0;
    fx::GlRenderTarget target;
    fx::GlTexture edge, unit, grid, cells, list;
    fx::GlInstanceBuffer bands;
};

TEST_F(ShaderPrograms, EveryProgramCompilesAndLinks) {
    EXPECT_EQ(programs->log, "");
    for (const fx::GlProgram* program :
         {&programs->style, &programs->owners, &programs->upscale, &programs->blit})
        EXPECT_NE(program->id, 0u);
    // And through the GL layer's own entry, as the plug-in builds them.
    fx::GlProgram viaLayer;
    EXPECT_TRUE(fx::buildProgram(viaLayer, sh::fragmentSource(sh::upscaleFragmentBody()).c_str()));
    // Released by hand because this program is local to the test and not covered by TearDown.
    viaLayer.release();
}

// --- upscale ------------------------------------------------------------------------------------

TEST_F(ShaderPrograms, UpscaleIsExactAtOneToOneAndKeepsColourPremultiplied) {
    // Two checks on one picture. At 8 to 8 the sample points fall on texel centres, where
    // Catmull-Rom weights are 1 for the texel itself and 0 for its neighbours, so the input must
    // come back. At 8 to 21 the scale is 2.625, which samples many fractional positions and brings
    // out ringing at the hard edges.
    ASSERT_NE(programs->upscale.id, 0u) << programs->log;
    // A hard-edged premultiplied picture: opaque colours beside transparent black, the worst case
    // for Catmull-Rom ringing.
    const int n = 8;
    std::vector<float> texels(size_t(n) * n * 4, 0.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float* t = &texels[(size_t(y) * n + x) * 4];
            // Mixes three alphas closely: (0, 0) is clear, (1, 0) is opaque and (4, 0) is half
            // covered, as 4 % 3 is 1 and 28 % 4 is 0. The colours below are multiplied by it, so
            // no channel starts above its alpha.
            const float a = (x + y) % 3 == 0 ? 0.0f : ((x * 7 + y) % 4 == 0 ? 0.5f : 1.0f);
            t[0] = a * (x % 2 ? 1.0f : 0.2f);
            t[1] = a * (y % 2 ? 0.9f : 0.1f);
            t[2] = a * 0.6f;
            t[3] = a;
        }
    fx::GlTexture layer;
    ASSERT_TRUE(
        layer.create(n, n, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, texels.data(), GL_RGBA, GL_FLOAT));
    // Draws the layer into a square target of the given size and reads it back. uSize is the size
    // of the source, not of the target, so it stays at 8 for both calls.
    auto upscale = [&](int size) {
        EXPECT_TRUE(target.ensure(size, size, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
        gl.useProgram(programs->upscale.id);
        fx::bindTexture(0, layer.id);
        gl.uniform1i(programs->upscale.uniform("uTex"), 0);
        gl.uniform2f(programs->upscale.uniform("uSize"), float(n), float(n));
        fx::drawFullScreen(vertexArray);
        fx::bindTexture(0, 0);
        return floats();
    };
    const std::vector<float> same = upscale(n);
    for (size_t i = 0; i < same.size(); ++i) ASSERT_NEAR(same[i], texels[i], 1e-5f) << "texel " << i / 4;
    target.release();
    const std::vector<float> big = upscale(21);
    for (size_t i = 0; i < big.size(); i += 4) {
        // The cubic's negative weights can push a channel below 0 or above 1, and colour above
        // alpha would glow when composited. There is no tolerance here, so the shader's limits
        // must hold exactly.
        for (int c = 0; c < 4; ++c) {
            ASSERT_GE(big[i + c], 0.0f);
            ASSERT_LE(big[i + c], 1.0f);
        }
        ASSERT_LE(std::max({big[i], big[i + 1], big[i + 2]}), big[i + 3])
            << "colour above alpha at " << i / 4;
    }
    layer.release();
}

// --- ownership ----------------------------------------------------------------------------------

const std::vector<Point> kRectangle = fx::test::rectCorners<Point>(20, 15, 80, 55);
// Sides are numbered by the point they start from, with y pointing up. The concave corner (50, 35)
// is point 3, so side 2 is the top of the lower arm and side 3 the right edge of the upper arm.
const std::vector<Point> kLShape = {{20, 15}, {80, 15}, {80, 35}, {50, 35}, {50, 55}, {20, 55}};
// No side is parallel to an axis and (40.5, 41.25) is a concave corner, so ownership is decided by
// rounded arithmetic and not by neat ties.
const std::vector<Point> kSkewed = {
    {14.25f, 12.5f}, {86.5f, 20.75f}, {71.0f, 58.0f}, {40.5f, 41.25f}, {22.0f, 60.5f}};
// Given to polygonTables as the band's reach, and used again in the owners test to decide which
// pixels must have been drawn; both have to use the same value.
constexpr float kReach = 10.0f;

struct OwnerCase {
    const char* name;
    // Points to one of the constant rings above; the case does not own it.
    const std::vector<Point>* ring;
    int gridX, gridY; // 0: neighbour lists; else a complex unit with this grid
    int targetW, targetH;
    int orgX, orgY; // viewport origin inside the target
    float scale;    // render px per target px
};

// Counts owners by adding them up. Each primitive that claims a pixel adds kOwnerStep to its red
// channel, so the stored value divided by the step is the number of claims. The CPU then works out
// independently where the band lies and compares.
TEST_F(ShaderPrograms, EdgeFieldGivesEveryBandPixelExactlyOneOwner) {
    ASSERT_NE(programs->owners.id, 0u) << programs->log;
    const OwnerCase cases[] = {
        {"rectangle, neighbour lists", &kRectangle, 0, 0, 100, 70, 0, 0, 1.0f},
        {"L shape (concave corner)", &kLShape, 0, 0, 100, 70, 0, 0, 1.0f},
        {"skewed pentagon, non-integer corners", &kSkewed, 0, 0, 100, 70, 0, 0, 1.0f},
        {"rectangle, one-cell grid", &kRectangle, 1, 1, 100, 70, 0, 0, 1.0f},
        {"L shape, 3 x 2 grid", &kLShape, 3, 2, 100, 70, 0, 0, 1.0f},
        {"viewport offset inside the target", &kLShape, 0, 0, 120, 90, 7, 5, 1.0f},
        {"half-size layer, fragment centres on integer px", &kRectangle, 0, 0, 50, 35, 0, 0, 2.0f},
        {"half-size layer, L shape with grid", &kLShape, 2, 2, 50, 35, 0, 0, 2.0f},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        BandTables tables = fx::test::polygonTables(*c.ring, 10.0f, kReach);
        // Must happen between building the tables and uploading them, since it changes the tables
        // in memory.
        if (c.gridX > 0) fx::test::useGrid(tables, 100.0f, 70.0f, c.gridX, c.gridY);
        uploadTables(tables);
        ASSERT_TRUE(target.ensure(c.targetW, c.targetH, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE));
        // The view is 100 x 70 render px in every case. At scale 2 that is a 50 x 35 viewport; in
        // the offset case it stays 100 x 70 inside a 120 x 90 target.
        const int viewW = int(std::lround(100 / c.scale)), viewH = int(std::lround(70 / c.scale));
        gl.viewport(c.orgX, c.orgY, viewW, viewH);
        gl.enable(GL_BLEND);
        // Plain addition, so a second claim on a pixel raises the sum instead of replacing the
        // first. Any other blend would hide double drawing.
        gl.blendFunc(GL_ONE, GL_ONE);
        drawBands(programs->owners, {100, 70}, {float(c.orgX), float(c.orgY)}, {c.scale, c.scale});
        gl.disable(GL_BLEND);
        const std::vector<uint8_t> px =
            fx::test::readTextureBytes(target.texture.id, GL_RGBA, 4, c.targetW, c.targetH);

        int doubled = 0, missing = 0, owned = 0;
        for (int y = 0; y < c.targetH; ++y)
            for (int x = 0; x < c.targetW; ++x) {
                // Undoes the 8-bit storage: a byte of 255 * kOwnerStep gives 1 and twice that
                // gives 2. Rounding absorbs the error of storing the step in a byte.
                const int owners =
                    int(std::lround(px[(size_t(y) * c.targetW + x) * 4] / (255.0 * sh::kOwnerStep)));
                // The pixel centre in render px. With origin (7, 5) and scale 1, pixel (7, 5)
                // gives (0.5, 0.5). At scale 2, pixel (0, 0) gives (1, 1), so centres can lie
                // exactly on the outline and its corners, where ties between sides are hardest.
                const Point q = {(x - c.orgX + 0.5f) * c.scale, (y - c.orgY + 0.5f) * c.scale};
                const float dist = fx::test::outlineDistance(*c.ring, q);
                const bool inside = fx::test::insideRing(*c.ring, q);
                // Leaves out the last 2 px of the band, so its rim is not required to be drawn:
                // outside the outline a pixel counts up to 8 px away. Inside, the depth is also
                // limited by the shape's own innerDepth.
                const bool inBand =
                    inside ? dist < std::min(kReach, tables.innerDepth) - 2.0f : dist < kReach - 2.0f;
                // Checked for every pixel, the rim and the surroundings included, while a missing
                // owner matters only within the band. A band pixel with two owners is counted in
                // both totals.
                if (owners > 1) ++doubled;
                if (inBand && owners != 1) ++missing;
                owned += owners == 1;
            }
        EXPECT_EQ(doubled, 0) << "pixels drawn by more than one primitive";
        EXPECT_EQ(missing, 0) << "band pixels nobody drew";
        // Keeps the two zero counts from holding merely because the band test selected no pixels.
        EXPECT_GT(owned, 200);
        releaseTables();
        target.release();
    }
}

// --- the edge record ------------------------------------------------------------------------------

class EdgeRecord : public ShaderPrograms {
protected:
    // All six field groups of the record at render px (x + 0.5, y + 0.5) of a 100 x 70 view.
    struct Record {
        // First index the field group, second the component. As the tests read them: group 0 is d,
        // s, k, side; group 1 is d1, d2, has2, cvx; group 3 starts with the second side's first
        // count and its span; group 4 is corner, L, N, sides; group 5 is the start and end of rng,
        // then the start of rng2.
        float v[6][4];
        // False where no primitive drew; the values in v are then the clear colour and mean
        // nothing.
        bool owned;
    };
    // Draws the same bands six times, since one RGBA target carries four floats and the record is
    // larger. uField picks the group for each pass. Call it before at(), which reads the stored
    // copies.
    void render(const std::vector<Point>& ring) {
        ASSERT_NE(programs->edgeProbe.id, 0u) << programs->log;
        uploadTables(fx::test::polygonTables(ring, 10.0f, kReach));
        for (int field = 0; field < 6; ++field) {
            ASSERT_TRUE(target.ensure(100, 70, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
            // The clear value marks pixels without an owner. It lies far outside any distance in a
            // 100 x 70 view, and blending is off, so a drawn pixel replaces it completely.
            fx::clearTo(-999.0f, -999.0f, -999.0f, -999.0f);
            gl.useProgram(programs->edgeProbe.id);
            gl.uniform1i(programs->edgeProbe.uniform("uField"), field);
            drawBands(programs->edgeProbe, {100, 70}, {0, 0}, {1, 1});
            fields[field] = floats();
        }
    }
    // Gathers the record of one pixel from the six stored pictures. There is no bounds check: x
    // must be 0 to 99 and y 0 to 69, and the values belong to the pixel's centre, so at(84, 12) is
    // the point (84.5, 12.5).
    Record at(int x, int y) {
        Record r{};
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 4; ++c) r.v[f][c] = fields[f][(size_t(y) * 100 + x) * 4 + c];
        // An exact comparison is sound because -999 is a whole number that a 32-bit float holds
        // without rounding.
        r.owned = r.v[0][0] != -999.0f;
        return r;
    }
    std::vector<float> fields[6];
};

TEST_F(EdgeRecord, SharpCornersAreMitredAndCarryTheSecondSide) {
    render(kRectangle);
    // Outside the bottom-right convex corner (80, 15), 4.5 px right and 2.5 px below: the right
    // side's line is further, so the right side owns it; the distance is the mitre, not Euclidean.
    const Record r = at(84, 12);
    ASSERT_TRUE(r.owned);
    // Distances are positive inside the outline and negative outside. The lines are at -4.5 and
    // -2.5, so the smaller is -4.5, where the Euclidean distance to the corner would be about
    // -5.15.
    EXPECT_FLOAT_EQ(r.v[0][0], -4.5f) << "d = min(dl, odl)";
    EXPECT_FLOAT_EQ(r.v[0][3], 1.0f) << "side";
    EXPECT_FLOAT_EQ(r.v[1][0], -4.5f) << "d1 after the swap";
    EXPECT_FLOAT_EQ(r.v[1][1], -2.5f) << "d2: the bottom side's line";
    EXPECT_EQ(r.v[1][2], 1.0f) << "has2";
    EXPECT_EQ(r.v[1][3], 1.0f) << "cvx";

    // On the exact diagonal outside that corner the sides tie on the vertex; either owner sees the
    // same mitred distance (the owners test proves there is exactly one).
    const Record tie = at(83, 11);
    ASSERT_TRUE(tie.owned);
    EXPECT_TRUE(tie.v[0][3] == 0.0f || tie.v[0][3] == 1.0f);
    // The centre (83.5, 11.5) is 3.5 px beyond both lines, so the distance does not depend on
    // which side won.
    EXPECT_FLOAT_EQ(tie.v[0][0], -3.5f);

    // Mid-side, far from any corner: the other side is still recorded, the corner distance is along.
    const Record mid = at(49, 19);
    ASSERT_TRUE(mid.owned);
    EXPECT_FLOAT_EQ(mid.v[0][0], 4.5f);
    // The centre is (49.5, 19.5) on a side from x = 20 to x = 80: 29.5 px to one end, 30.5 px to
    // the other.
    EXPECT_FLOAT_EQ(mid.v[4][0], 29.5f) << "corner: px to the nearer end";
    EXPECT_FLOAT_EQ(mid.v[4][1], 200.0f) << "L";
    // The tables were built with 10 px per count, so the 200 px outline holds 20 and this 60 px
    // side holds 6, which is the range checked below.
    EXPECT_FLOAT_EQ(mid.v[4][2], 20.0f) << "N";
    EXPECT_FLOAT_EQ(mid.v[4][3], 4.0f) << "sides";
    EXPECT_FLOAT_EQ(mid.v[5][0], 0.0f) << "rng: a side between sharp corners is bounded by its own counts";
    EXPECT_FLOAT_EQ(mid.v[5][1], 6.0f);
}

// At a convex corner the solid is where both half-planes overlap, so the smaller distance counts.
// At a concave one it is their union: a point is inside if either line says so, hence the larger.
TEST_F(EdgeRecord, ConcaveCornerTakesTheLargerDistance) {
    render(kLShape);
    // Inside the solid behind the concave corner (50, 35): 3.5 px from the upper arm's line, 1.5 px
    // from the lower arm's top; both equally near the vertex, the further line (upper arm) wins.
    const Record r = at(46, 33);
    ASSERT_TRUE(r.owned);
    EXPECT_FLOAT_EQ(r.v[0][3], 3.0f) << "side";
    EXPECT_FLOAT_EQ(r.v[0][0], 3.5f) << "d = max(dl, odl)";
    EXPECT_FLOAT_EQ(r.v[1][1], 1.5f) << "d2";
    EXPECT_EQ(r.v[1][3], 0.0f) << "not convex";
}

TEST_F(EdgeRecord, PositionsContinueAcrossTheRingStart) {
    render(kRectangle);
    // The left side (last primitive, running down) near its end at the ring's start (20, 15):
    // its second side is the first primitive, read one ring further on.
    const Record last = at(21, 25);
    ASSERT_TRUE(last.owned);
    EXPECT_FLOAT_EQ(last.v[0][3], 3.0f);
    // The three sides before this one measure 60 + 40 + 60 = 160 px. This side runs down from y =
    // 55, and the pixel centre is at y = 25.5, which adds 29.5.
    EXPECT_FLOAT_EQ(last.v[0][1], 160.0f + 29.5f) << "s";
    // The first side's counts start at 0. Seen from the last side they start at 20, so the pattern
    // runs on across the corner instead of jumping back.
    EXPECT_FLOAT_EQ(last.v[3][0], 20.0f) << "second side's count at start moved on by N";
    EXPECT_FLOAT_EQ(last.v[5][2], 20.0f) << "rng2 starts at N, not 0";
    // The first primitive near its start: its second side (the last) reads one ring back, so that
    // side's pattern ends exactly where this one starts.
    const Record first = at(25, 16);
    ASSERT_TRUE(first.owned);
    EXPECT_FLOAT_EQ(first.v[0][3], 0.0f);
    EXPECT_FLOAT_EQ(first.v[0][1], 5.5f) << "s";
    // The last side covers counts 16 to 20. Moved back by N = 20 they become -4 to 0, and start
    // plus span is 0, where the first side begins.
    EXPECT_FLOAT_EQ(first.v[3][0] + first.v[3][1], 0.0f) << "second side ends at pattern number 0";
    // k is the position in counts: 5.5 px along a 60 px side with 6 counts gives 0.55.
    EXPECT_NEAR(first.v[0][2], 6.0f * 5.5f / 60.0f, 1e-5f) << "k";
}

// --- toolkit probes --------------------------------------------------------------------------------

class Toolkit : public ShaderPrograms {
protected:
    // Runs one branch of the probe and returns its pixels. Columns step the tested argument and
    // rows serve as slot, seed or coverage, so a single draw sweeps a range of inputs. The probe
    // program stays in use afterwards, which lets a test set further uniforms directly.
    std::vector<float> run(int which, const float arg[4], int w = 32, int h = 3) {
        EXPECT_NE(programs->toolkitProbe.id, 0u) << programs->log;
        EXPECT_TRUE(target.ensure(w, h, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
        fx::GlProgram& p = programs->toolkitProbe;
        gl.useProgram(p.id);
        gl.uniform1i(p.uniform("uCase"), which);
        gl.uniform4f(p.uniform("uArg"), arg[0], arg[1], arg[2], arg[3]);
        fx::drawFullScreen(vertexArray);
        return floats();
    }
    void set4(const char* name, float a, float b, float c, float d) {
        gl.useProgram(programs->toolkitProbe.id);
        gl.uniform4f(programs->toolkitProbe.uniform(name), a, b, c, d);
    }
    // Nine floats fill three colours of three channels: slot n starts at index 3 * n.
    void setSlots(const float slots[9]) {
        gl.useProgram(programs->toolkitProbe.id);
        gl.uniform3fv(programs->toolkitProbe.uniform("uSC"), 3, slots);
    }
    // The program is shared, so its uniforms would otherwise carry over from the previous test.
    // This resets them to a neutral state: fully revealed, no motion, no audio, full opacity. The
    // colour slots are not among them; a test that reads the palette sets its own.
    void SetUp() override {
        ShaderPrograms::SetUp();
        set4("uStyle", 0, 0, 0, 0);
        set4("uMot", 0, 0, 0, 0);
        set4("uRev", 1, 0, 0, 0);
        set4("uOut", 1, 7, 1, 1);
        set4("uFx", 0, 0, 0, 0);
        set4("uAud", 0, 0, 0, 0);
        // Needs no useProgram, as the last set4 has just put the probe program in use.
        gl.uniform1f(programs->toolkitProbe.uniform("uAA"), 1.0f);
    }
};

TEST_F(Toolkit, PaletteSlotsFollowColourModeAndGradientKind) {
    const float slots[9] = {0.9f, 0.1f, 0.2f, 0.3f, 0.8f, 0.1f, 0.05f, 0.15f, 0.95f};
    setSlots(slots);
    // Start 0 and step 1/32, so the columns cover the outline position from 0 to 31/32. With kind
    // 0 the result must not change along the way.
    const float sweep[4] = {0.0f, 1.0f / 32.0f, 0, 0};
    struct Mode {
        const char* name;
        float mode, kind;
    };
    for (const Mode& m : {Mode{"Style, kind 0: the slots exactly", 0, 0}, Mode{"Color A, kind 0", 1, 0},
                          Mode{"White", 9, 0}, Mode{"unknown mode 12: white", 12, 0}}) {
        SCOPED_TRACE(m.name);
        set4("uStyle", 0, m.mode, m.kind, 0);
        const std::vector<float> out = run(0, sweep);
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 32; ++i)
                for (int c = 0; c < 3; ++c) {
                    // The probe passes its row to pal as the slot number, so row r is compared
                    // with the three floats from slots[r * 3].
                    const float want = m.mode >= 9 ? 1.0f : slots[row * 3 + c];
                    ASSERT_EQ(out[(size_t(row) * 32 + i) * 4 + c], want) << "slot " << row << " x " << i;
                }
    }
    // Kind 2 runs through the three slots along the outline, the same for all three.
    set4("uStyle", 0, 2, 2, 0);
    const float points[4] = {0.0f, 0.25f, 0, 0}; // x = 0, 0.25, 0.5: tri = 1, 0.5, 0
    const std::vector<float> out = run(0, points);
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) {
            // The gradient is read backwards at the start: a tri of 1 gives the third slot, 0.5
            // the second and 0 the first, and all rows must agree.
            EXPECT_NEAR(out[(size_t(row) * 32 + 0) * 4 + c], slots[6 + c], 1e-5f);
            EXPECT_NEAR(out[(size_t(row) * 32 + 1) * 4 + c], slots[3 + c], 1e-5f);
            EXPECT_NEAR(out[(size_t(row) * 32 + 2) * 4 + c], slots[0 + c], 1e-5f);
        }
}

TEST_F(Toolkit, RevealDrawsAlongTheOutlineWithASixPixelEdge) {
    set4("uRev", 0.5f, 0, 0, 0);
    // 600 px outline at reveal 0.5; column i lies (i - 16) px along from the edge at x = 0.5.
    const float arg[4] = {600.0f, 0.5f - 16.0f / 600.0f, 1.0f / 600.0f, 0};
    // The edge is 6 px wide and centred, so visibility falls from 1 at column 13 to 0 at column 19
    // and passes 0.5 at column 16.
    const std::vector<float> out = run(1, arg);
    EXPECT_EQ(out[0], 1.0f) << "16 px before the edge: fully visible";
    EXPECT_EQ(out[31 * 4], 0.0f) << "15 px past the edge: invisible";
    EXPECT_NEAR(out[16 * 4], 0.5f, 1e-4f) << "at the edge";
    EXPECT_NEAR(out[13 * 4], 1.0f, 1e-4f) << "3 px before";
    EXPECT_NEAR(out[19 * 4], 0.0f, 1e-4f) << "3 px past";
    // A step of 0 gives every column the same position, so reading the first texel is enough.
    const float quarter[4] = {600.0f, 0.25f, 0.0f, 0};
    EXPECT_EQ(run(1, quarter)[0], 1.0f) << "x = 0.25";
    const float threeQuarters[4] = {600.0f, 0.75f, 0.0f, 0};
    EXPECT_EQ(run(1, threeQuarters)[0], 0.0f) << "x = 0.75";

    // From Middle: a 100 px side at reveal 0.5 shows its middle half.
    set4("uRev", 0.5f, 1, 0, 0);
    // Columns are 100 / 32 px apart, so column 16 is at 50 px, the middle of the side, and column
    // 0 is at its corner.
    const float side[4] = {100.0f, 100.0f / 32.0f, 0, 0};
    const std::vector<float> mid = run(2, side);
    EXPECT_EQ(mid[16 * 4], 1.0f) << "middle";
    EXPECT_EQ(mid[0], 0.0f) << "corner";
    // Fade, and a reveal of 1 in any mode.
    set4("uRev", 0.3f, 2, 0, 0);
    EXPECT_FLOAT_EQ(run(2, side)[0], 0.3f);
    set4("uRev", 1.0f, 0, 0, 0);
    // The column that was invisible at reveal 0.5 must be fully visible at 1, with no soft edge
    // left at the end of the outline.
    EXPECT_EQ(run(1, arg)[31 * 4], 1.0f);
}

TEST_F(Toolkit, FlickerIsExactlyOneWhenOffAndDropsWhenOn) {
    const float none[4] = {0, 0, 0, 0};
    // The 64 columns sweep the second argument of flickerAt from 0 to about 0.86, and the eight
    // rows give eight different first arguments. The result must be exactly 1, so a steady picture
    // is not altered even by rounding.
    const std::vector<float> off = run(3, none, 64, 8);
    for (size_t i = 0; i < off.size(); i += 4) ASSERT_EQ(off[i], 1.0f) << "texel " << i / 4;
    set4("uMot", 0, 0, 1, 0);
    const std::vector<float> on = run(3, none, 64, 8);
    float lowest = 1.0f;
    for (size_t i = 0; i < on.size(); i += 4) {
        EXPECT_LE(on[i], 1.0f);
        EXPECT_GE(on[i], 0.05f - 1e-5f);
        lowest = std::min(lowest, on[i]);
    }
    EXPECT_LT(lowest, 0.3f) << "some steps drop by 80 %";
}

TEST_F(Toolkit, OutputAlphaNeverFallsBelowTheBrightestChannel) {
    set4("uOut", 1.0f, 7.0f, 1.5f, 1.0f); // glow 1, brightness 1.5
    const float glow[4] = {0.1f, 0.9f, 0.3f, 0};
    // The inputs are out of bounds on purpose. In row 1 the drawn red is 0.3 over an alpha of 0.2,
    // and at column 31 the green glow is 0.9 * 31 / 16, about 1.74, so both the alpha rule and the
    // upper limit are put to work.
    const std::vector<float> out = run(4, glow, 32, 3);
    for (size_t i = 0; i < out.size(); i += 4) {
        const float top = std::max({out[i], out[i + 1], out[i + 2]});
        ASSERT_GE(out[i + 3], top) << "texel " << i / 4;
        ASSERT_LE(top, 1.0f);
    }
    // Row 0 has no drawn colour or coverage, so whatever appears there comes from the glow alone.
    EXPECT_GT(out[31 * 4 + 1], 0.3f) << "pure glow over nothing still shows";
    set4("uOut", 1.0f, 7.0f, 1.5f, 0.5f);
    const std::vector<float> half = run(4, glow, 32, 3);
    EXPECT_NEAR(half[(32 + 31) * 4 + 3], 0.5f * out[(32 + 31) * 4 + 3], 1e-5f) << "opacity scales everything";
}

// "Audio React" brightens with the bass inside the slice; outside it the boost fades away over a few px,
// so the glow that leaves a slice stays as soft as without audio.
TEST_F(Toolkit, AudioBoostBrightensInsideAndFadesOutsideTheSlice) {
    set4("uOut", 1.0f, 7.0f, 1.0f, 1.0f);
    // The fourth number is the distance outside the slice in px: 0 here, then 10 and 3 below. The
    // glow is dim so that 2.6 times its value stays well clear of the limit of 1.
    const float dim[4] = {0.05f, 0.05f, 0.05f, 0.0f};
    const std::vector<float> quiet = run(4, dim, 32, 1);
    set4("uFx", 0.0f, 0.0f, 2.0f, 1.0f);
    set4("uAud", 1.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<float> inside = run(4, dim, 32, 1);
    const float far[4] = {0.05f, 0.05f, 0.05f, 10.0f};
    const std::vector<float> outside = run(4, far, 32, 1);
    const float nearArgs[4] = {0.05f, 0.05f, 0.05f, 3.0f};
    const std::vector<float> near = run(4, nearArgs, 32, 1);
    const size_t i = 16 * 4; // texel 16 of row 0: glow 0.05 and nothing drawn
    EXPECT_NEAR(inside[i], 2.6f * quiet[i], 1e-5f) << "1 + 0.8 * audio react 2 * bass 1";
    EXPECT_NEAR(outside[i], quiet[i], 1e-6f) << "no boost 10 px outside";
    EXPECT_GT(near[i], quiet[i]);
    EXPECT_LT(near[i], inside[i]) << "fading between";
}

TEST_F(Toolkit, ThinNeonAtReducedResolutionIsWiderAndDimmerNotBroken) {
    // Column i is at distance i / 4 from the centre line; half width 0.5 px.
    const float w[4] = {0.5f, 0, 0, 0};
    const std::vector<float> full = run(5, w);
    gl.uniform1f(programs->toolkitProbe.uniform("uAA"), 2.0f); // wa = 1.5
    const std::vector<float> reduced = run(5, w);
    // A line thinner than the pixels can show is widened from 0.5 to 1.5 px and dimmed to a third,
    // so width times strength, and with it the light it gives, stays the same.
    EXPECT_NEAR(reduced[3], 0.5f / 1.5f, 1e-5f) << "centre coverage scaled by w / wa";
    EXPECT_NEAR(full[3], 1.0f, 1e-5f);
    // The reduced tube reaches out to wa + aa / 2 = 2.5 px; the full one stops at w + 0.5 = 1 px.
    EXPECT_GT(reduced[8 * 4 + 3], 0.0f) << "2 px out";
    EXPECT_EQ(full[8 * 4 + 3], 0.0f);
}

// --- styles -----------------------------------------------------------------------------------------

class StyleRender : public ShaderPrograms {
protected:
    // Draws one style over transparent black and returns the pixels. The caller has to upload
    // tables first. All other settings are written on each call, so two calls with the same
    // arguments can be compared value by value.
    std::vector<float> draw(float style, float glow) {
        fx::GlProgram& p = programs->style;
        EXPECT_NE(p.id, 0u) << programs->log;
        EXPECT_TRUE(target.ensure(100, 70, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
        fx::clearTo(0, 0, 0, 0);
        gl.useProgram(p.id);
        gl.uniform1f(p.uniform("uAA"), 1.0f);
        gl.uniform4f(p.uniform("uStyle"), style, 0, 0, 0.6f);
        gl.uniform4f(p.uniform("uSz"), 4, 1, 0, 8);
        gl.uniform4f(p.uniform("uFx"), 20, 0.5f, 0, 0);
        gl.uniform4f(p.uniform("uMot"), 0.3f, 1.7f, 0, 0.1f);
        gl.uniform4f(p.uniform("uRev"), 1, 0, 0, 0);
        gl.uniform4f(p.uniform("uAud"), 0, 0, 0, 0);
        gl.uniform4f(p.uniform("uFill"), 0, 0, 0, 0);
        const float slots[9] = {1, 0.2f, 0.8f, 0.2f, 0.5f, 1, 0.7f, 0.3f, 1};
        gl.uniform3fv(p.uniform("uSC"), 3, slots);
        gl.uniform4f(p.uniform("uOut"), glow, 3, 1, 1);
        gl.enable(GL_BLEND);
        // Premultiplied "over": the source is added as it is and the target is weakened by the
        // source's alpha. Overlapping bands therefore keep colour at or below alpha, which the
        // tests check.
        gl.blendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        drawBands(p, {100, 70}, {0, 0}, {1, 1});
        gl.disable(GL_BLEND);
        return floats();
    }
};

TEST_F(StyleRender, EveryStyleDrawsFinitePremultipliedPixelsAndUnknownNumbersFallBackToTheLast) {
    uploadTables(fx::test::polygonTables(kRectangle, 16.0f, 12.0f));
    for (int style = 0; style < fx::kStyleCount; ++style) {
        SCOPED_TRACE(style);
        const std::vector<float> out = draw(float(style), 1.0f);
        float brightest = 0.0f;
        for (size_t i = 0; i < out.size(); i += 4) {
            ASSERT_TRUE(std::isfinite(out[i]) && std::isfinite(out[i + 1]) && std::isfinite(out[i + 2]) &&
                        std::isfinite(out[i + 3]))
                << "texel " << i / 4;
            ASSERT_GE(out[i + 3] + 1e-5f, std::max({out[i], out[i + 1], out[i + 2]})) << "texel " << i / 4;
            brightest = std::max(brightest, out[i + 3]);
        }
        if (style == fx::styleNumber("Rainbow Glow") || style == fx::styleNumber("Neon Triangles")) {
            EXPECT_GT(brightest, 0.9f) << "the frame line is drawn";
        }
    }
    const float last = static_cast<float>(fx::kStyleCount - 1);
    // Compares every float exactly, so the fallback must take the same path as the last style and
    // not merely look similar. Both draws use the same tables and settings and differ in the style
    // number alone.
    EXPECT_EQ(draw(last, 1.0f), draw(last + 2.0f, 1.0f)) << "a number beyond the table runs the last style";
}

TEST_F(StyleRender, NeonTrianglesStayInsideTheSliceApartFromTheFrameGlow) {
    uploadTables(fx::test::polygonTables(kRectangle, 16.0f, 12.0f));
    // No glow: only drawn pixels remain.
    const std::vector<float> out = draw(static_cast<float>(fx::styleNumber("Neon Triangles")), 0.0f);
    int outsideLit = 0, insideLit = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x) {
            const Point q = {x + 0.5f, y + 0.5f};
            const float a = out[(size_t(y) * 100 + x) * 4 + 3];
            const bool inside = fx::test::insideRing(kRectangle, q);
            // The 2 px margin allows for the frame line and its soft edge, which straddle the
            // outline. Beyond it any alpha above 0 counts as a leak, since the glow is switched
            // off.
            if (!inside && fx::test::outlineDistance(kRectangle, q) > 2.0f && a > 0.0f) ++outsideLit;
            // Skips the 4 px next to the outline, so the frame line cannot be mistaken for
            // triangles, and asks for an alpha above 0.5 to ignore faint edges.
            if (inside && fx::test::outlineDistance(kRectangle, q) > 4.0f && a > 0.5f) ++insideLit;
        }
    EXPECT_EQ(outsideLit, 0);
    EXPECT_GT(insideLit, 20) << "triangles are drawn inside";
}

} // namespace
