// The GL half of the slice geometry on a real context: which rebuild keys
// run which stages, what reaches the GPU (and that nothing does when nothing
// changed), the table contents and sizes, and the instanced band draw.
#include "gl_test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "render/slice_geom_gpu.h"
#include "../geometry/thread_test_util.h"
#include "shaders/shader_sources.h"
#include "slices/slice_set.h"

namespace {

using fx::gl;
using fx::test::Gate;
using fx::test::glInteger;

// Every GL upload, counted through the entry-point table.
struct UploadCount {
    static inline int texImage = 0, texSubImage = 0, bufferData = 0, bufferSubData = 0;
    static int total() { return texImage + texSubImage + bufferData + bufferSubData; }

    static void APIENTRY countTexImage(GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g,
                                       GLenum h, const void* i) {
        ++texImage;
        saved.texImage2D(a, b, c, d, e, f, g, h, i);
    }
    static void APIENTRY countTexSubImage(GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g,
                                          GLenum h, const void* i) {
        ++texSubImage;
        saved.texSubImage2D(a, b, c, d, e, f, g, h, i);
    }
    static void APIENTRY countBufferData(GLenum a, GLsizeiptr b, const void* c, GLenum d) {
        ++bufferData;
        saved.bufferData(a, b, c, d);
    }
    static void APIENTRY countBufferSubData(GLenum a, GLintptr b, GLsizeiptr c, const void* d) {
        ++bufferSubData;
        saved.bufferSubData(a, b, c, d);
    }
    static inline fx::GlFunctions saved;
};

fx::SliceSet rectangleSet(uint32_t generation, float x0, float y0, float x1, float y1, float height) {
    fx::SliceSet set;
    set.compWidth = 0;
    set.compHeight = 0;
    set.generation = generation;
    fx::Slice s;
    s.name = "Slice";
    s.screen = 1;
    s.enabled = true;
    // Preset points have y downwards.
    s.points = {x0, height - y0, x1, height - y0, x1, height - y1, x0, height - y1};
    set.slices.push_back(s);
    return set;
}

fx::SliceSet wigglySet(uint32_t generation, float height) {
    fx::SliceSet set;
    set.generation = generation;
    fx::Slice s;
    s.name = "Wiggle";
    s.enabled = true;
    for (int k = 0; k < 400; ++k) {
        const float a = 6.2831853f * float(k) / 400.0f;
        const float r = 100.0f + ((k % 2) ? 2.0f : 0.0f);
        s.points.push_back(160.0f + r * std::cos(a));
        s.points.push_back(height - (120.0f + r * std::sin(a)));
    }
    set.slices.push_back(s);
    return set;
}

// The reach key of a request's reaches.
fx::ReachKey reachKeyOf(float inner, float outer) {
    return fx::ReachKey{fx::quantiseReach(inner), fx::quantiseReach(outer)};
}

// Everything a frame would draw from, read back from the GL objects, against
// the CPU copies of the set on show.
void expectGpuHolds(const fx::SliceGeomGpu& geom, const char* what) {
    const fx::SliceGeom& g = geom.geometry();
    const auto edge = fx::test::readTextureFloats(geom.edgeTable().id, GL_RGBA, 4, 256, 512);
    EXPECT_TRUE(std::equal(g.edgeTableData().begin(), g.edgeTableData().end(), edge.begin())) << what;
    EXPECT_EQ(fx::test::readTextureFloats(geom.gridTable().id, GL_RGBA, 4, 256, 8), g.gridTable()) << what;
    // Cell and list textures are kept between uploads while large enough:
    // the tables fill their first rows, the last of them zero-padded.
    const auto cells =
        fx::test::readTextureFloats(geom.cellTable().id, GL_RG, 2, 2048, geom.cellTable().height);
    const size_t cellRows = std::max<size_t>(1, (g.cellTable().size() / 2 + 2047) / 2048);
    EXPECT_GE(size_t(geom.cellTable().height), cellRows) << what;
    EXPECT_TRUE(std::equal(g.cellTable().begin(), g.cellTable().end(), cells.begin())) << what;
    EXPECT_TRUE(std::all_of(cells.begin() + std::ptrdiff_t(g.cellTable().size()),
                            cells.begin() + std::ptrdiff_t(cellRows * 4096),
                            [](float v) { return v == 0.0f; }))
        << what << ": the last cell row is zero-padded";
    const auto list =
        fx::test::readTextureFloats(geom.listTable().id, GL_RED, 1, 2048, geom.listTable().height);
    const size_t listRows = std::max<size_t>(1, (g.listTable().size() + 2047) / 2048);
    EXPECT_GE(size_t(geom.listTable().height), listRows) << what;
    EXPECT_TRUE(std::equal(g.listTable().begin(), g.listTable().end(), list.begin())) << what;
    EXPECT_TRUE(std::all_of(list.begin() + std::ptrdiff_t(g.listTable().size()),
                            list.begin() + std::ptrdiff_t(listRows * 2048),
                            [](float v) { return v == 0.0f; }))
        << what << ": the last list row is zero-padded";
    ASSERT_EQ(geom.bandInstances().instanceCount, int64_t(g.bandInstanceCount())) << what;
    std::vector<float> instances(g.bandInstances().size(), -1.0f);
    gl.bindBuffer(GL_ARRAY_BUFFER, geom.bandInstances().vbo);
    gl.getBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(instances.size() * sizeof(float)), instances.data());
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(instances, g.bandInstances()) << what;
}

class SliceGeomGpu : public fx::test::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        ASSERT_TRUE(geom.initGpu());
        request.renderWidth = 320;
        request.renderHeight = 240;
        request.periodPx = 20.0f;
        request.innerReach = 26.6f; // both quantise to 1.25^15
        request.outerReach = 26.6f;
        rect = std::make_shared<fx::SliceSet>(rectangleSet(7, 40, 40, 280, 200, 240));
        UploadCount::saved = gl;
    }
    void TearDown() override {
        geom.releaseGpu();
        GlFixture::TearDown();
    }

    // Updates with every upload counted; answers the number of GL uploads.
    int update(const std::shared_ptr<const fx::SliceSet>& set, bool* rebuilt = nullptr) {
        using fx::test::TableSwap;
        UploadCount::texImage = UploadCount::texSubImage = UploadCount::bufferData =
            UploadCount::bufferSubData = 0;
        TableSwap<PFNGLTEXIMAGE2DPROC> a(gl.texImage2D, UploadCount::countTexImage);
        TableSwap<PFNGLTEXSUBIMAGE2DPROC> b(gl.texSubImage2D, UploadCount::countTexSubImage);
        TableSwap<PFNGLBUFFERDATAPROC> c(gl.bufferData, UploadCount::countBufferData);
        TableSwap<PFNGLBUFFERSUBDATAPROC> d(gl.bufferSubData, UploadCount::countBufferSubData);
        const bool any = geom.updateGeometry(request, set);
        if (rebuilt) *rebuilt = any;
        return UploadCount::total();
    }

    // The crowded contour on show at reaches of 12, then a build for an inner
    // reach of 40 started on the worker and held at its start by `gate`.
    std::shared_ptr<const fx::SliceSet> showThenHoldABuild(Gate& gate) {
        auto wiggle = std::make_shared<fx::SliceSet>(wigglySet(9, 240));
        request.innerReach = request.outerReach = 12.0f;
        update(wiggle);
        EXPECT_EQ(geom.counters().backgroundBuilds, 0) << "the first set is built in the frame";
        EXPECT_EQ(geom.geometry().complexUnitCount(), 1);
        geom.setBeforeBackgroundBuild([&gate] { gate.hold(); });
        request.innerReach = 40.0f;
        bool rebuilt = true;
        EXPECT_EQ(update(wiggle, &rebuilt), 0) << "nothing goes up while the build runs";
        EXPECT_FALSE(rebuilt);
        EXPECT_EQ(geom.counters().backgroundBuilds, 1);
        EXPECT_TRUE(gate.waitArrived(1));
        return wiggle;
    }

    fx::SliceGeomGpu geom;
    fx::GeomRequest request;
    std::shared_ptr<const fx::SliceSet> rect;
};

// Every field of a request that shapes the outlines is part of the geometry
// key; sizes and the period count in fixed steps, so noise below a step
// rebuilds nothing.
TEST(RebuildKeys, CompareByTheirFields) {
    fx::GeomRequest base;
    base.layout = 1;
    base.gridColumns = 4;
    base.gridRows = 2;
    base.gridGap = 10.0f;
    base.cornerRadius = 20.0f;
    base.nameFilter = "Left";
    base.renderWidth = 320;
    base.renderHeight = 240;
    const fx::GeometryKey key = fx::geometryKeyOf(base, 3);
    EXPECT_EQ(fx::geometryKeyOf(base, 3), key);
    EXPECT_NE(fx::geometryKeyOf(base, 4), key) << "a new slice set";
    struct Case {
        const char* what;
        void (*change)(fx::GeomRequest&);
        bool same;
    };
    const Case cases[] = {
        {"layout", [](fx::GeomRequest& r) { r.layout = 2; }, false},
        {"screen", [](fx::GeomRequest& r) { r.screen = 1; }, false},
        {"slice from", [](fx::GeomRequest& r) { r.sliceFrom = 1; }, false},
        {"slice to", [](fx::GeomRequest& r) { r.sliceTo = 1; }, false},
        {"columns", [](fx::GeomRequest& r) { r.gridColumns = 5; }, false},
        {"rows", [](fx::GeomRequest& r) { r.gridRows = 3; }, false},
        {"gap by a step", [](fx::GeomRequest& r) { r.gridGap = 10.01f; }, false},
        {"gap below a step", [](fx::GeomRequest& r) { r.gridGap = 10.001f; }, true},
        {"join", [](fx::GeomRequest& r) { r.joinMode = 2; }, false},
        {"radius by a step", [](fx::GeomRequest& r) { r.cornerRadius = 20.01f; }, false},
        {"radius below a step", [](fx::GeomRequest& r) { r.cornerRadius = 20.001f; }, true},
        {"name filter", [](fx::GeomRequest& r) { r.nameFilter = "Right"; }, false},
        {"width", [](fx::GeomRequest& r) { r.renderWidth = 321; }, false},
        {"height", [](fx::GeomRequest& r) { r.renderHeight = 241; }, false},
        {"period", [](fx::GeomRequest& r) { r.periodPx = 31.0f; }, true},
        {"reaches", [](fx::GeomRequest& r) { r.innerReach = r.outerReach = 40.0f; }, true},
    };
    for (const Case& c : cases) {
        fx::GeomRequest r = base;
        c.change(r);
        EXPECT_EQ(fx::geometryKeyOf(r, 3) == key, c.same) << c.what;
    }
    base.gridGap = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(fx::geometryKeyOf(base, 3), fx::geometryKeyOf(base, 3))
        << "a NaN gap is one key, not a rebuild per frame";

    EXPECT_EQ(fx::periodKeyOf(31.0f), fx::periodKeyOf(31.0004f));
    EXPECT_NE(fx::periodKeyOf(31.0f), fx::periodKeyOf(31.002f));
    fx::GeomRequest a, b;
    a.innerReach = 16.0f, b.innerReach = 17.0f; // both quantise to 1.25^13
    EXPECT_EQ(fx::reachKeyOf(a), fx::reachKeyOf(b));
    b.outerReach = 30.0f;
    EXPECT_NE(fx::reachKeyOf(a), fx::reachKeyOf(b));
}

TEST_F(SliceGeomGpu, RebuildKeysRunOnlyTheStagesThatChanged) {
    struct Step {
        const char* what;
        float inner, outer, period;
        bool newSet;
        int outlines, bands, edge; // expected increments
    };
    const Step steps[] = {
        {"first frame", 26.6f, 26.6f, 20.0f, false, 1, 1, 1},
        {"same request", 26.6f, 26.6f, 20.0f, false, 0, 0, 0},
        {"reach within one power of 1.25", 27.7f, 27.7f, 20.0f, false, 0, 0, 0},
        {"reach across a power of 1.25", 28.8f, 27.7f, 20.0f, false, 0, 1, 1},
        {"period change", 28.8f, 27.7f, 21.0f, false, 0, 0, 1},
        {"period change below three decimals", 28.8f, 27.7f, 21.0001f, false, 0, 0, 0},
        {"new slice set", 28.8f, 27.7f, 21.0f, true, 1, 1, 1},
        {"same again", 28.8f, 27.7f, 21.0f, true, 0, 0, 0},
    };
    auto other = std::make_shared<fx::SliceSet>(rectangleSet(8, 30, 30, 200, 100, 240));
    for (const Step& s : steps) {
        const fx::SliceGeomGpu::Counters before = geom.counters();
        request.innerReach = s.inner;
        request.outerReach = s.outer;
        request.periodPx = s.period;
        bool rebuilt = false;
        const int uploads = update(s.newSet ? other : rect, &rebuilt);
        const fx::SliceGeomGpu::Counters& after = geom.counters();
        EXPECT_EQ(after.outlineBuilds - before.outlineBuilds, s.outlines) << s.what;
        EXPECT_EQ(after.bandBuilds - before.bandBuilds, s.bands) << s.what;
        EXPECT_EQ(after.edgeTableBuilds - before.edgeTableBuilds, s.edge) << s.what;
        EXPECT_EQ(after.instanceUploads - before.instanceUploads, s.bands) << s.what;
        EXPECT_EQ(after.edgeTableUploads - before.edgeTableUploads, s.edge) << s.what;
        EXPECT_EQ(rebuilt, s.outlines + s.bands + s.edge > 0) << s.what;
        if (s.outlines + s.bands + s.edge == 0) {
            EXPECT_EQ(uploads, 0) << s.what << ": nothing may reach the GPU";
        }
    }
    // No complex unit ever: the grid tables went up once, on the first build.
    EXPECT_EQ(geom.counters().gridTableUploads, 1);
}

TEST_F(SliceGeomGpu, NothingHappensWithoutAViewOrAnEdgeTable) {
    request.renderWidth = 0;
    EXPECT_EQ(update(rect), 0);
    EXPECT_EQ(geom.counters().outlineBuilds, 0);
    request.renderWidth = 320;
    geom.releaseGpu();
    bool rebuilt = true;
    EXPECT_EQ(update(rect, &rebuilt), 0);
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(geom.counters().outlineBuilds, 0);
}

TEST_F(SliceGeomGpu, TablesHoldTheCpuCopiesInTheirSizes) {
    update(rect);
    const fx::SliceGeom& g = geom.geometry();
    ASSERT_EQ(g.primitives().size(), 4u);
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 4);

    const auto edge = fx::test::readTextureFloats(geom.edgeTable().id, GL_RGBA, 4, 256, 512);
    ASSERT_EQ(g.edgeTableRows(), 1u);
    EXPECT_TRUE(std::equal(g.edgeTableData().begin(), g.edgeTableData().end(), edge.begin()));

    // No grid: one zero row each for the cell and list tables, a zero grid table.
    EXPECT_EQ(geom.cellTable().width, 2048);
    EXPECT_EQ(geom.cellTable().height, 1);
    EXPECT_EQ(geom.listTable().height, 1);
    const auto cells = fx::test::readTextureFloats(geom.cellTable().id, GL_RG, 2, 2048, 1);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](float v) { return v == 0.0f; }));
    const auto grid = fx::test::readTextureFloats(geom.gridTable().id, GL_RGBA, 4, 256, 8);
    EXPECT_TRUE(std::all_of(grid.begin(), grid.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(geom.bandInstances().instanceCount, 4);

    // A complex unit: its band stage runs on the worker, the rectangle stays
    // on show until the next update after it ended; then the grid tables go
    // up. A later build without one uploads once more (to clear them), then
    // the uploads stop.
    auto wiggle = std::make_shared<fx::SliceSet>(wigglySet(9, 240));
    update(wiggle);
    EXPECT_EQ(geom.counters().backgroundBuilds, 1);
    EXPECT_EQ(g.primitives().size(), 4u) << "the rectangle is still on show";
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    update(wiggle);
    ASSERT_EQ(g.complexUnitCount(), 1);
    EXPECT_EQ(geom.counters().gridTableUploads, 2);
    // Made with room to grow by half; filled from the first row.
    const size_t cellRows = (g.cellTable().size() / 2 + 2047) / 2048;
    EXPECT_EQ(size_t(geom.cellTable().height), cellRows + cellRows / 2);
    expectGpuHolds(geom, "a complex unit");
    // The next reach step fits the textures made: only sub-images go up.
    request.innerReach = request.outerReach = 28.8f;
    update(wiggle);
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    update(wiggle);
    EXPECT_EQ(UploadCount::texImage, 0) << "no table remade";
    EXPECT_GT(UploadCount::texSubImage, 0);
    expectGpuHolds(geom, "the next reach step");
    request.innerReach = request.outerReach = 26.6f;

    update(rect);
    EXPECT_EQ(geom.counters().gridTableUploads, 4);
    request.innerReach = 60.0f;
    update(rect);
    EXPECT_EQ(geom.counters().bandBuilds, 5);
    EXPECT_EQ(geom.counters().gridTableUploads, 4);
}

// A stand-in for the style program: the real band vertex shader and a flat
// colour.
const char* const kFlatFragment = R"(
uniform sampler2D uEdgeTex, uUnitTex, uGridTex, uCellTex, uListTex;
uniform vec2 uFragOrg, uFragScale;
flat in vec2 vIdx;
out vec4 oCol;
void main() {
    vec4 box = texelFetch(uUnitTex, ivec2(int(vIdx.y + 0.5), 0), 0);
    oCol = vec4(0.25, box.z / 1000.0, texelFetch(uEdgeTex, ivec2(0, 0), 0).x / 1000.0, 1.0);
}
)";

TEST_F(SliceGeomGpu, DrawBandsCoversTheOutlineAndUploadsTheUnitTableOnce) {
    fx::GlProgram program;
    ASSERT_TRUE(fx::buildProgram(program, fx::shaders::fragmentSource(kFlatFragment).c_str(),
                                 fx::shaders::bandVertex()));
    fx::GlRenderTarget target;
    ASSERT_TRUE(target.ensure(320, 240, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    request.innerReach = request.outerReach = 4.0f;
    update(rect);

    gl.viewport(0, 0, 320, 240);
    fx::clearTo(0, 0, 0, 0);
    gl.useProgram(program.id);
    gl.uniform2f(program.uniform("uView"), 320.0f, 240.0f);
    const int64_t unitUploads = geom.counters().unitTableUploads;
    geom.drawBands(program, 0, 1);
    geom.drawBands(program, 0, 1);
    EXPECT_EQ(geom.counters().unitTableUploads - unitUploads, 1) << "the unit table goes up only when dirty";
    gl.useProgram(0);

    const auto px = fx::test::readTextureFloats(target.texture.id, GL_RGBA, 4, 320, 240);
    auto at = [&](int x, int y) { return px.data() + (size_t(y) * 320 + size_t(x)) * 4; };
    EXPECT_FLOAT_EQ(at(160, 40)[0], 0.25f) << "on the bottom side";
    EXPECT_FLOAT_EQ(at(160, 40)[1], 120.0f / 1000.0f) << "the unit table reached the shader";
    EXPECT_FLOAT_EQ(at(160, 40)[2], 40.0f / 1000.0f) << "the edge table reached the shader";
    EXPECT_FLOAT_EQ(at(38, 38)[0], 0.25f) << "at the corner";
    EXPECT_FLOAT_EQ(at(160, 120)[3], 0.0f) << "the middle lies beyond the bands";
    EXPECT_FLOAT_EQ(at(160, 20)[3], 0.0f) << "far outside";

    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GLuint unit : {0u, 1u, 5u, 6u, 7u}) fx::bindTexture(unit, 0);
    gl.activeTexture(GL_TEXTURE0);
    target.release();
    program.release();
}

// A band stage that may build cell grids runs on the worker once a set is on
// show. Until it has ended, every frame finds the old set whole in the GL
// objects and nothing is uploaded; the one update that takes the new set
// uploads all of it before anything can draw.
TEST_F(SliceGeomGpu, BackgroundBuildsSwapWholeSetsIntoTheTables) {
    Gate gate;
    const auto wiggle = showThenHoldABuild(gate);
    const fx::SliceGeom& g = geom.geometry();
    const std::vector<float> oldLists = g.listTable(), oldInstances = g.bandInstances();
    const auto oldReach = geom.reachKey();
    bool rebuilt = true;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(geom.buildRunning());
        EXPECT_EQ(update(wiggle, &rebuilt), 0) << "frame " << frame << " while the build runs";
        EXPECT_FALSE(rebuilt);
        EXPECT_EQ(geom.reachKey(), oldReach);
        expectGpuHolds(geom, "the old set while the new one is built");
    }
    gate.open();
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    EXPECT_GT(update(wiggle, &rebuilt), 0);
    EXPECT_TRUE(rebuilt);
    EXPECT_NE(geom.reachKey(), oldReach);
    EXPECT_NE(g.listTable(), oldLists) << "the reach change must show in the tables";
    EXPECT_NE(g.bandInstances(), oldInstances);
    expectGpuHolds(geom, "the new set, all uploaded in one update");
    EXPECT_EQ(geom.counters().setsShown, 2);
    EXPECT_EQ(update(wiggle), 0) << "and nothing more afterwards";
}

// Requests that arrive while a build runs queue nothing: a build that no
// longer matches is cancelled and dropped, the requests in between are never
// built, and the newest is built next and shown.
TEST_F(SliceGeomGpu, NewerRequestsSupersedeARunningBuild) {
    Gate gate;
    const auto wiggle = showThenHoldABuild(gate);
    for (float reach : {60.0f, 90.0f, 140.0f}) {
        request.innerReach = reach;
        EXPECT_EQ(update(wiggle), 0) << reach;
    }
    request.periodPx = 31.0f; // a new period meanwhile reaches the set on show at once
    EXPECT_GT(update(wiggle), 0);
    EXPECT_EQ(geom.periodKey(), fx::PeriodKey{31000});
    EXPECT_EQ(geom.counters().backgroundBuilds, 1);
    gate.open();
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    update(wiggle); // drops the cancelled build, starts the newest
    EXPECT_EQ(geom.counters().droppedBuilds, 1);
    EXPECT_EQ(geom.counters().backgroundBuilds, 2);
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    update(wiggle);
    EXPECT_EQ(gate.arrived(), 2) << "the reaches in between were never built";
    EXPECT_EQ(geom.counters().setsShown, 2);
    EXPECT_EQ(geom.reachKey(), reachKeyOf(140.0f, 12.0f));
    EXPECT_EQ(geom.periodKey(), fx::PeriodKey{31000});
    expectGpuHolds(geom, "the newest set");
}

// A build that ended before the request moved on was the newest when it
// did: it goes on show, and the new request is built after it.
TEST_F(SliceGeomGpu, ABuildThatEndedBeforeTheNextRequestIsShown) {
    auto wiggle = std::make_shared<fx::SliceSet>(wigglySet(9, 240));
    request.innerReach = request.outerReach = 12.0f;
    update(wiggle);
    request.innerReach = 40.0f;
    update(wiggle);
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    const fx::ReachKey ended = reachKeyOf(40.0f, 12.0f);
    request.innerReach = 60.0f;
    EXPECT_GT(update(wiggle), 0) << "the ended build is uploaded";
    EXPECT_EQ(geom.reachKey(), ended);
    EXPECT_EQ(geom.counters().droppedBuilds, 0);
    EXPECT_EQ(geom.counters().backgroundBuilds, 2) << "and the next one started in the same update";
    expectGpuHolds(geom, "the ended build");
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    update(wiggle);
    EXPECT_EQ(geom.reachKey(), reachKeyOf(60.0f, 12.0f));
    EXPECT_EQ(geom.counters().setsShown, 3);
}

// Teardown while a build runs: the build is cancelled, waited for (briefly),
// and everything GL is released; the geometry can be set up again.
TEST_F(SliceGeomGpu, TeardownWhileABuildRuns) {
#if defined(__linux__)
    const size_t before = fx::test::threadCount();
#endif
    Gate gate;
    const auto wiggle = showThenHoldABuild(gate);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open();
    });
    const auto t0 = std::chrono::steady_clock::now();
    geom.releaseGpu();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    opener.join();
    EXPECT_LT(seconds, 2.0) << "the cancelled build stopped at its first check";
    EXPECT_FALSE(geom.buildRunning());
    EXPECT_TRUE(geom.geometry().primitives().empty());
#if defined(__linux__)
    // The worker is a detached module thread: it ends on its own right after
    // its build returned, never later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (fx::test::threadCount() != before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(fx::test::threadCount(), before) << "no worker thread outlives the teardown";
#endif
    ASSERT_TRUE(geom.initGpu());
    geom.setBeforeBackgroundBuild(nullptr);
    update(wiggle);
    EXPECT_EQ(geom.geometry().complexUnitCount(), 1) << "set up again, the first set is built in the frame";
    expectGpuHolds(geom, "after a new set-up");
}

// A band stage that fails on the worker (out of memory, say) leaves the set
// on show as it was and is not retried frame after frame while the same
// bands are wanted; the next different request is built again.
TEST_F(SliceGeomGpu, AFailedBackgroundBuildIsNotRetriedWhileStillWanted) {
    auto wiggle = std::make_shared<fx::SliceSet>(wigglySet(9, 240));
    request.innerReach = request.outerReach = 12.0f;
    update(wiggle);
    const auto shownReach = geom.reachKey();
    std::atomic<bool> fail{true};
    geom.setBeforeBackgroundBuild([&] {
        if (fail) throw std::bad_alloc();
    });
    request.innerReach = 40.0f;
    update(wiggle);
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(update(wiggle), 0) << frame;
    EXPECT_EQ(geom.counters().backgroundBuilds, 1);
    EXPECT_EQ(geom.counters().droppedBuilds, 1);
    EXPECT_EQ(geom.reachKey(), shownReach);
    expectGpuHolds(geom, "the set on show after a failed build");
    fail = false;
    request.innerReach = 60.0f;
    update(wiggle);
    EXPECT_EQ(geom.counters().backgroundBuilds, 2);
    ASSERT_TRUE(geom.waitForBuild(std::chrono::seconds(20)));
    EXPECT_GT(update(wiggle), 0);
    EXPECT_NE(geom.reachKey(), shownReach);
}

} // namespace
