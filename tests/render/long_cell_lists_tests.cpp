// Cell lists longer than a thousand entries, drawn: the edge field reads
// every list the grids build whole (its cap and the geometry's limit agree),
// so every pixel of a slice-filling band goes to its one true owner, also in
// the cells where all primitives are nearly as far away.
#include "gl_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/slice_geom_gpu.h"
#include "shaders/shader_sources.h"
#include "slices/slice_set.h"

namespace {

using fx::gl;
namespace sh = fx::shaders;

// Which primitive draws a pixel, and how many do: indices and a count of one
// per owning fragment, added up.
const char* const kOwnerProbeMain = R"(
out vec4 oCol;
void main() {
    FxEdge e;
    if (!fxEdge(e)) discard;
    oCol = vec4(vIdx.x, 1.0, 0.0, 0.0);
}
)";

TEST(CellListCap, TheShaderReadsTheLongestListTheGeometryBuilds) {
    const std::string field = sh::edgeField();
    const std::string line = "const int kMaxCellList = ";
    const size_t at = field.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::strtoull(field.c_str() + at + line.size(), nullptr, 10), fx::kMaxCellList);
}

// Exact distance from q to one primitive, as the grids measure it.
double primitiveDistance(const fx::Primitive& p, double qx, double qy) {
    const double ax = p.a.x, ay = p.a.y, abx = double(p.b.x) - ax, aby = double(p.b.y) - ay;
    const double t =
        std::clamp(((qx - ax) * abx + (qy - ay) * aby) / std::max(abx * abx + aby * aby, 1e-8), 0.0, 1.0);
    return std::hypot(qx - (ax + t * abx), qy - (ay + t * aby));
}

class LongCellLists : public fx::test::GlFixture {};

TEST_F(LongCellLists, EveryPixelGoesToItsOneTrueOwner) {
    // A regular polygon of 2048 sides filled to its middle: near the middle
    // every side is about as far away, and the cells there list them all.
    const int w = 320, h = 240, sides = 2048;
    auto set = std::make_shared<fx::SliceSet>();
    set->compWidth = float(w);
    set->compHeight = float(h);
    set->generation = 3;
    fx::Slice s;
    s.name = "Disc";
    for (int k = 0; k < sides; ++k) {
        const double a = 6.283185307179586 * k / sides;
        s.points.push_back(float(160.0 + 100.0 * std::cos(a)));
        s.points.push_back(float(120.0 + 100.0 * std::sin(a)));
    }
    set->slices.push_back(s);

    fx::SliceGeomGpu geom;
    ASSERT_TRUE(geom.initGpu());
    fx::GeomRequest request;
    request.periodPx = 10.0f;
    request.innerReach = 100000.0f; // a slice-filling style
    request.outerReach = 6.0f;
    request.renderWidth = w;
    request.renderHeight = h;
    geom.updateGeometry(request, set);
    const fx::SliceGeom& g = geom.geometry();
    ASSERT_EQ(g.complexUnitCount(), 1);
    size_t longest = 0;
    for (size_t k = 1; k < g.cellTable().size(); k += 2)
        longest = std::max(longest, size_t(g.cellTable()[k]));
    EXPECT_GT(longest, 1024u) << "the case must build the long lists it is about";
    EXPECT_LE(longest, fx::kMaxCellList);

    fx::GlProgram probe;
    std::string log;
    const std::string body = std::string(sh::edgeField()) + kOwnerProbeMain;
    ASSERT_TRUE(probe.build(sh::bandVertex(), sh::fragmentSource(body.c_str()).c_str(), &log)) << log;
    fx::GlRenderTarget target;
    ASSERT_TRUE(target.ensure(w, h, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_ONE, GL_ONE);
    gl.useProgram(probe.id);
    gl.uniform1i(probe.uniform("uJoin"), 0);
    geom.drawBands(probe, 0, 1);
    gl.disable(GL_BLEND);
    gl.useProgram(0);
    const std::vector<float> px = fx::test::readTextureFloats(target.texture.id, GL_RGBA, 4, w, h);

    const std::vector<fx::Primitive>& prims = g.primitives();
    int inside = 0, missing = 0, doubled = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double qx = x + 0.5, qy = y + 0.5;
            if (std::hypot(qx - 160.0, qy - 120.0) > 95.0) continue; // well inside: every pixel is drawn
            ++inside;
            const float* p = px.data() + (size_t(y) * w + size_t(x)) * 4;
            if (p[1] < 0.5f) {
                if (++missing <= 3) ADD_FAILURE() << "nobody drew " << x << "," << y;
                continue;
            }
            if (p[1] > 1.5f) {
                if (++doubled <= 3) ADD_FAILURE() << p[1] << " owners at " << x << "," << y;
                continue;
            }
            double nearest = 1e30;
            for (const fx::Primitive& q : prims) nearest = std::min(nearest, primitiveDistance(q, qx, qy));
            const double drawn = primitiveDistance(prims[size_t(p[0] + 0.5f)], qx, qy);
            if (drawn > nearest + 1e-3 && ++wrong <= 3)
                ADD_FAILURE() << "primitive " << p[0] << " drew " << x << "," << y << " at " << drawn
                              << " px; the nearest is at " << nearest;
        }
    EXPECT_GT(inside, 25000);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(wrong, 0) << "pixels drawn by a primitive that is not their owner";

    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GLuint unit : {0u, 1u, 5u, 6u, 7u}) fx::bindTexture(unit, 0);
    gl.activeTexture(GL_TEXTURE0);
    target.release();
    probe.release();
    geom.releaseGpu();
}

} // namespace
