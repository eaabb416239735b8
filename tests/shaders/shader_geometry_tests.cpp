// The owners diagnostic over tables built by the real geometry (corner arcs, several units, a unit
// crowded enough to get a cell grid): every pixel has at most one owner, and every pixel within the
// band reaches of an outline has exactly one. Kept apart from shader_gl_tests so the two subjects fail apart.
#include "probes.h"
#include "geometry/geom_request.h"
#include "render/gl.h"
#include "render/slice_geom_gpu.h"
#include "shaders/shader_sources.h"
#include "slices/slice_set.h"
#include "../render/gl_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using fx::gl;
namespace sh = fx::shaders;

float cross(fx::Vec2 a, fx::Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Units are drawn independently (each primitive only competes within its unit), so the cases keep
// units further apart than two (quantised) band reaches.

// Distance from q to one primitive, arcs included, measured the way the edge field does.
float primitiveDistance(const fx::Primitive& p, fx::Vec2 q) {
    auto length = [](fx::Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); };
    const fx::Vec2 qa{q.x - p.a.x, q.y - p.a.y}, qb{q.x - p.b.x, q.y - p.b.y};
    if (p.isArc) {
        const fx::Vec2 v{q.x - p.centre.x, q.y - p.centre.y};
        const fx::Vec2 sa{p.a.x - p.centre.x, p.a.y - p.centre.y}, sb{p.b.x - p.centre.x, p.b.y - p.centre.y};
        if (p.turn * cross(sa, v) >= 0 && p.turn * cross(v, sb) >= 0) return std::fabs(length(v) - p.radius);
        return std::min(length(qa), length(qb));
    }
    const fx::Vec2 ab{p.b.x - p.a.x, p.b.y - p.a.y};
    const float t =
        std::clamp((qa.x * ab.x + qa.y * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 1e-8f), 0.0f, 1.0f);
    return length({qa.x - ab.x * t, qa.y - ab.y * t});
}

struct GeometryCase {
    const char* name;
    int layout;
    int columns, rows;
    float cornerRadius;
    bool wiggly; // a free contour of a few hundred points: a complex unit
};

class OwnersOverRealGeometry : public fx::test::GlFixture {
protected:
    void SetUp() override {
        if (owners.id == 0) {
            std::string log;
            ASSERT_TRUE(
                owners.build(sh::bandVertex(), sh::fragmentSource(sh::ownersFragmentBody()).c_str(), &log))
                << log;
            const std::string probe = std::string(sh::edgeField()) + fx::test::kEdgeProbeMain;
            ASSERT_TRUE(edgeProbe.build(sh::bandVertex(), sh::fragmentSource(probe.c_str()).c_str(), &log))
                << log;
        }
        GlFixture::SetUp();
    }
    // Every field group of the edge record over the bands of `geom`, w x h render px; -999 where unowned.
    void probeFields(fx::SliceGeomGpu& geom, int w, int h,
                     std::vector<float> (&fields)[fx::test::kEdgeProbeFields]) {
        fx::GlRenderTarget target;
        for (int f = 0; f < fx::test::kEdgeProbeFields; ++f) {
            ASSERT_TRUE(target.ensure(w, h, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
            fx::clearTo(-999.0f, -999.0f, -999.0f, -999.0f);
            gl.useProgram(edgeProbe.id);
            gl.uniform2f(edgeProbe.uniform("uView"), float(w), float(h));
            gl.uniform1i(edgeProbe.uniform("uField"), f);
            geom.drawBands(edgeProbe, 0, 1);
            fields[f] = fx::test::readTextureFloats(target.texture.id, GL_RGBA, 4, w, h);
        }
        gl.useProgram(0);
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
    }
    static fx::GlProgram owners, edgeProbe; // built once, kept for the binary
};
fx::GlProgram OwnersOverRealGeometry::owners;
fx::GlProgram OwnersOverRealGeometry::edgeProbe;

std::shared_ptr<const fx::SliceSet> slicesFor(const GeometryCase& c, int w, int h) {
    auto set = std::make_shared<fx::SliceSet>();
    set->compWidth = float(w);
    set->compHeight = float(h);
    set->screenCount = 1;
    set->generation = 7;
    fx::Slice rect;
    rect.name = "rect";
    rect.screen = 1;
    rect.isRect = true;
    rect.points = {8, 14, 62, 14, 62, 74, 8, 74};
    set->slices.push_back(rect);
    fx::Slice free;
    free.name = "free";
    free.screen = 1;
    const int n = c.wiggly ? 360 : 9;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / n;
        const double r = c.wiggly ? 38.0 + 4.0 * std::sin(24.0 * a) : (i % 2 ? 22.0 : 40.0);
        free.points.push_back(float(148.0 + r * std::cos(a)));
        free.points.push_back(float(80.0 + r * std::sin(a)));
    }
    set->slices.push_back(free);
    return set;
}

TEST_F(OwnersOverRealGeometry, EveryPixelNearAnOutlineHasExactlyOneOwner) {
    const int w = 240, h = 180;
    const GeometryCase cases[] = {
        {"full frame, rounded corners", 2, 0, 0, 15.0f, false},
        {"grid of 2 x 2, rounded corners", 1, 2, 2, 6.0f, false},
        {"slices: rectangle and a spiky contour, rounded", 0, 0, 0, 4.0f, false},
        {"slices: a wiggly contour crowded enough for a cell grid", 0, 0, 0, 0.0f, true},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        fx::SliceGeomGpu geom;
        ASSERT_TRUE(geom.initGpu());
        fx::GeomRequest request;
        request.layout = c.layout;
        request.gridColumns = c.columns;
        request.gridRows = c.rows;
        request.gridGap = 40.0f; // wider than both quantised bands: units never share a pixel
        request.cornerRadius = c.cornerRadius;
        request.periodPx = 10.0f;
        request.innerReach = 12.0f;
        request.outerReach = 12.0f;
        request.renderWidth = w;
        request.renderHeight = h;
        geom.updateGeometry(request, slicesFor(c, w, h));
        const auto& prims = geom.geometry().primitives();
        ASSERT_FALSE(prims.empty());
        // The cases must reach the paths they are named for.
        const bool arcs =
            std::any_of(prims.begin(), prims.end(), [](const fx::Primitive& p) { return p.isArc; });
        EXPECT_EQ(arcs, c.cornerRadius > 0.0f);
        const std::vector<float>& gridTexels = geom.geometry().gridTable();
        bool complexUnit = false;
        for (size_t i = 2; i < gridTexels.size(); i += 8) complexUnit |= gridTexels[i] > 0.0f;
        EXPECT_EQ(complexUnit, c.wiggly);

        fx::GlRenderTarget target;
        ASSERT_TRUE(target.ensure(w, h, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE));
        gl.enable(GL_BLEND);
        gl.blendFunc(GL_ONE, GL_ONE);
        gl.useProgram(owners.id);
        gl.uniform2f(owners.uniform("uView"), float(w), float(h));
        gl.uniform1i(owners.uniform("uJoin"), 0);
        geom.drawBands(owners, 0, 1);
        gl.disable(GL_BLEND);
        gl.useProgram(0);
        const std::vector<uint8_t> px = fx::test::readTextureBytes(target.texture.id, GL_RGBA, 4, w, h);

        const float reach = fx::quantiseReach(request.innerReach);
        int doubled = 0, missing = 0, owned = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int count = int(std::lround(px[(size_t(y) * w + x) * 4] / (255.0 * sh::kOwnerStep)));
                float nearest = 1e30f;
                for (const fx::Primitive& p : prims)
                    nearest = std::min(nearest, primitiveDistance(p, {x + 0.5f, y + 0.5f}));
                doubled += count > 1;
                // Within the reaches every pixel belongs to some quad: the slanted
                // ends and the kinks of the strips drop none.
                missing += nearest < reach && count != 1;
                owned += count == 1;
            }
        EXPECT_EQ(doubled, 0) << "pixels drawn by more than one primitive";
        EXPECT_EQ(missing, 0) << "pixels within the reaches that nobody drew";
        EXPECT_GT(owned, 500);
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
        geom.releaseGpu();
    }
}

// Walking along an outline just inside it, the distance to the nearest dash never jumps, not even
// where ownership passes a sharp corner; around rounded corners position and pattern number do not
// jump either: not where a straight piece meets an arc, not between the two halves of an arc, and
// not at the ring's start except by exactly one ring.
TEST_F(OwnersOverRealGeometry, PositionsAndDashesRunOnSmoothlyAroundCorners) {
    for (const float radius : {18.0f, 0.0f}) {
        SCOPED_TRACE(radius);
        const int w = 240, h = 180;
        fx::SliceGeomGpu geom;
        ASSERT_TRUE(geom.initGpu());
        fx::GeomRequest request;
        request.layout = 1;
        request.gridColumns = 2;
        request.gridRows = 1;
        request.gridGap = 40.0f;
        request.cornerRadius = radius;
        request.periodPx = 10.0f;
        request.innerReach = 12.0f;
        request.outerReach = 12.0f;
        request.renderWidth = w;
        request.renderHeight = h;
        geom.updateGeometry(request, nullptr);
        ASSERT_FALSE(geom.geometry().primitives().empty());

        std::vector<float> fields[fx::test::kEdgeProbeFields];
        ASSERT_NO_FATAL_FAILURE(probeFields(geom, w, h, fields));
        auto at = [&](int f, int x, int y, int c) { return fields[f][(size_t(y) * w + x) * 4 + c]; };
        auto onPath = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= w || y >= h || at(0, x, y, 0) == -999.0f) return false;
            const float d = at(0, x, y, 0);
            return d > 1.0f && d < 4.0f;
        };

        int compared = 0, jumps = 0, dashJumps = 0, arcPixels = 0, badArcs = 0, closedRng = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!onPath(x, y)) continue;
                const float L = at(4, x, y, 1), N = at(4, x, y, 2);
                const bool arc = at(6, x, y, 2) != 0.0f;
                if (arc) {
                    ++arcPixels;
                    // A quarter circle in two halves: each half sweeps pi/4, corner and second side unused.
                    badArcs += std::fabs(std::fabs(at(6, x, y, 2)) - 0.7853982f) > 1e-3f ||
                               at(4, x, y, 0) != 0.0f || at(1, x, y, 2) != 0.0f;
                } else {
                    // Every straight piece of a rounded rectangle joins arcs at both ends: shapes run on.
                    if (radius > 0.0f) closedRng += at(5, x, y, 0) > -1e8f || at(5, x, y, 1) < 1e8f;
                }
                for (const auto& step : {std::array<int, 2>{1, 0}, std::array<int, 2>{0, 1}}) {
                    const int nx = x + step[0], ny = y + step[1];
                    if (!onPath(nx, ny) || at(6, nx, ny, 3) != at(6, x, y, 3)) continue;
                    float ds = std::fabs(at(0, nx, ny, 1) - at(0, x, y, 1));
                    float dk = std::fabs(at(0, nx, ny, 2) - at(0, x, y, 2));
                    ds = std::min(ds, std::fabs(ds - L));
                    dk = std::min(dk, std::fabs(dk - N));
                    ++compared;
                    // Inside a sharp corner the foot point jumps by twice the depth where ownership
                    // passes the bisector; only rounded corners promise continuous positions.
                    if (radius > 0.0f) jumps += ds > 3.0f || dk > 0.3f;
                    // The distance to the nearest dash changes by at most about a pixel per pixel.
                    dashJumps += std::fabs(at(7, nx, ny, 0) - at(7, x, y, 0)) > 1.6f;
                }
            }
        EXPECT_EQ(arcPixels > 50, radius > 0.0f);
        EXPECT_EQ(badArcs, 0);
        EXPECT_EQ(closedRng, 0);
        EXPECT_GT(compared, 500);
        EXPECT_EQ(jumps, 0) << "neighbouring pixels far apart along the outline";
        EXPECT_EQ(dashJumps, 0) << "dash distance jumps between neighbouring pixels";
        geom.releaseGpu();
    }
}

// A D shape: one straight side and a half ellipse given as 60 points, so the curve is one run of short
// pieces between two sharp corners. Near those corners the run's inner pieces own pixels too, a band's
// depth in; they must see the corner's second side and end their shapes there, as the piece at the
// corner does, or patterns cut along the bisector.
TEST_F(OwnersOverRealGeometry, PiecesOfARunSeeTheSharpCornersAtItsEnds) {
    const int w = 240, h = 180;
    auto set = std::make_shared<fx::SliceSet>();
    set->compWidth = float(w);
    set->compHeight = float(h);
    set->screenCount = 1;
    set->generation = 3;
    fx::Slice d;
    d.name = "d";
    d.screen = 1;
    const fx::Vec2 top{40, 160}, bottom{40, 20};
    d.points = {top.x, top.y};
    for (int i = 0; i <= 60; ++i) {
        const double a = 3.14159265358979 * (0.5 - i / 60.0);
        d.points.push_back(float(40.0 + 150.0 * std::cos(a)));
        d.points.push_back(float(90.0 + 70.0 * std::sin(a)));
    }
    set->slices.push_back(d);

    fx::SliceGeomGpu geom;
    ASSERT_TRUE(geom.initGpu());
    fx::GeomRequest request;
    request.periodPx = 10.0f;
    request.innerReach = 16.0f;
    request.outerReach = 8.0f;
    request.renderWidth = w;
    request.renderHeight = h;
    geom.updateGeometry(request, set);
    ASSERT_GT(geom.geometry().primitives().size(), 40u);

    std::vector<float> fields[fx::test::kEdgeProbeFields];
    ASSERT_NO_FATAL_FAILURE(probeFields(geom, w, h, fields));
    auto at = [&](int f, int x, int y, int c) { return fields[f][(size_t(y) * w + x) * 4 + c]; };

    int nearCorner = 0, blind = 0, open = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float depth = at(0, x, y, 0);
            if (depth == -999.0f || depth < 2.0f || depth > 14.0f) continue;
            const fx::Vec2 q{x + 0.5f, y + 0.5f};
            const float toCorner =
                std::min(std::hypot(q.x - top.x, q.y - top.y), std::hypot(q.x - bottom.x, q.y - bottom.y));
            if (toCorner > 18.0f) continue;
            ++nearCorner;
            blind += at(1, x, y, 2) != 1.0f;
            open += at(5, x, y, 0) < -1e8f && at(5, x, y, 1) > 1e8f;
        }
    EXPECT_GT(nearCorner, 100);
    EXPECT_EQ(blind, 0) << "pixels near a sharp corner whose owner does not see the corner's second side";
    EXPECT_EQ(open, 0) << "pixels near a sharp corner whose owner's shapes run on past it";
    geom.releaseGpu();
}

} // namespace
