// The GL half of the slice geometry on a real context: which rebuild keys
// run which stages, what reaches the GPU (and that nothing does when nothing
// changed), the table contents and sizes, and the instanced band draw.
#include "gl_test_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "render/slice_geom_gpu.h"
#include "shaders/shader_sources.h"
#include "slices/slice_set.h"

namespace {

using fx::gl;
using fx::test::glInteger;

// Every GL upload, counted through the entry-point table.
struct UploadCount {
    static inline int texImage = 0, texSubImage = 0, bufferData = 0, bufferSubData = 0;
    static int total() { return texImage + texSubImage + bufferData + bufferSubData; }

    static void APIENTRY countTexImage(GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h,
                                       const void* i) {
        ++texImage;
        saved.texImage2D(a, b, c, d, e, f, g, h, i);
    }
    static void APIENTRY countTexSubImage(GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h,
                                          const void* i) {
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
        UploadCount::texImage = UploadCount::texSubImage = UploadCount::bufferData = UploadCount::bufferSubData = 0;
        TableSwap<PFNGLTEXIMAGE2DPROC> a(gl.texImage2D, UploadCount::countTexImage);
        TableSwap<PFNGLTEXSUBIMAGE2DPROC> b(gl.texSubImage2D, UploadCount::countTexSubImage);
        TableSwap<PFNGLBUFFERDATAPROC> c(gl.bufferData, UploadCount::countBufferData);
        TableSwap<PFNGLBUFFERSUBDATAPROC> d(gl.bufferSubData, UploadCount::countBufferSubData);
        const bool any = geom.updateGeometry(request, set);
        if (rebuilt) *rebuilt = any;
        return UploadCount::total();
    }

    fx::SliceGeomGpu geom;
    fx::GeomRequest request;
    std::shared_ptr<const fx::SliceSet> rect;
};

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

    // A complex unit: grid tables go up; a later build without one uploads
    // once more (to clear them), then the uploads stop.
    auto wiggle = std::make_shared<fx::SliceSet>(wigglySet(9, 240));
    update(wiggle);
    ASSERT_EQ(g.complexUnitCount(), 1);
    EXPECT_EQ(geom.counters().gridTableUploads, 2);
    const size_t cellCount = g.cellTable().size() / 2;
    EXPECT_EQ(size_t(geom.cellTable().height), (cellCount + 2047) / 2048);
    const auto gridNow = fx::test::readTextureFloats(geom.gridTable().id, GL_RGBA, 4, 256, 8);
    EXPECT_EQ(gridNow, g.gridTable());
    const auto list = fx::test::readTextureFloats(geom.listTable().id, GL_RED, 1, 2048, geom.listTable().height);
    EXPECT_TRUE(std::equal(g.listTable().begin(), g.listTable().end(), list.begin()));
    EXPECT_TRUE(std::all_of(list.begin() + std::ptrdiff_t(g.listTable().size()), list.end(),
                            [](float v) { return v == 0.0f; }));

    update(rect);
    EXPECT_EQ(geom.counters().gridTableUploads, 3);
    request.innerReach = 60.0f;
    update(rect);
    EXPECT_EQ(geom.counters().bandBuilds, 4);
    EXPECT_EQ(geom.counters().gridTableUploads, 3);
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
    ASSERT_TRUE(fx::buildProgram(program, kFlatFragment, fx::shaders::bandVertex()));
    fx::GlRenderTarget target;
    ASSERT_TRUE(target.ensure(320, 240, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    request.innerReach = request.outerReach = 4.0f;
    update(rect);
    const fx::UnitBounds& b = geom.geometry().unitBounds()[0];
    geom.setUnitBoxes({(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.maxX - b.minX) / 2, (b.maxY - b.minY) / 2});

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

} // namespace
