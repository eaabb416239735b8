// GL objects and rebuild keys of the slice geometry: which stage runs when,
// what is uploaded after it, and the instanced band draw. The stages
// themselves are fx::SliceGeom's; this file only drives and uploads.
#include "render/slice_geom_gpu.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "slices/slice_set.h"
#include "slices/slice_source.h"

namespace fx {

namespace {

constexpr GLuint kGridUnit = 5;
constexpr GLuint kCellUnit = 6;
constexpr GLuint kListUnit = 7;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    const int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

float fragScale(int32_t view, GLint target) {
    if (view <= 0 || target <= 0 || view == target) return 1.0f;
    return float(view) / float(target);
}

} // namespace

bool SliceGeomGpu::initGpu() {
    const bool instances = instances_.create({4, 4, 4, 4}, 1);
    const bool edge = edgeTex_.create(GLsizei(kEdgeTableWidth), GLsizei(kEdgeTableMaxRows), GL_RGBA32F, GL_NEAREST,
                                      GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_FLOAT);
    const bool unit = unitTex_.create(GLsizei(kEdgeTableWidth), GLsizei(kUnitTableFloats / 4 / kEdgeTableWidth),
                                      GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_FLOAT);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    geometryKey_.clear();
    reachKey_.clear();
    periodKey_.clear();
    geom_.markUnitTableDirty();
    return instances && edge && unit;
}

bool SliceGeomGpu::updateGeometry(const GeomRequest& request) {
    return updateGeometry(request, SliceSource::instance().current());
}

bool SliceGeomGpu::updateGeometry(const GeomRequest& r, const std::shared_ptr<const SliceSet>& snapshot) {
    if (edgeTex_.id == 0 || r.renderWidth <= 0 || r.renderHeight <= 0) return false;
    viewWidth_ = r.renderWidth;
    viewHeight_ = r.renderHeight;
    const unsigned generation = snapshot ? unsigned(snapshot->generation) : 0u;

    bool rebuilt = false;
    std::string key = format("%u|%d|%d|%d|%d|%d|%d|%.2f|%d|%.2f|%d|%d|", generation, r.layout, r.screen,
                             r.sliceFrom, r.sliceTo, r.gridColumns, r.gridRows, double(r.gridGap), r.joinMode,
                             double(r.cornerRadius), r.renderWidth, r.renderHeight);
    key += r.nameFilter;
    if (key != geometryKey_) {
        geometryKey_ = std::move(key);
        geom_.buildOutlines(r, snapshot.get());
        ++counters_.outlineBuilds;
        rebuilt = true;
    }

    const float inner = quantiseReach(r.innerReach), outer = quantiseReach(r.outerReach);
    std::string reach = format("%.2f|%.2f", double(inner), double(outer));
    if (rebuilt || reach != reachKey_) {
        reachKey_ = std::move(reach);
        buildBands(inner, outer);
        uploadGridTables();
        rebuilt = true;
    }

    std::string period = format("%.3f|%d", double(r.periodPx), 0);
    if (rebuilt || period != periodKey_) {
        periodKey_ = std::move(period);
        buildEdgeTable(r.periodPx);
        rebuilt = true;
    }
    return rebuilt;
}

void SliceGeomGpu::buildBands(float innerReach, float outerReach) {
    geom_.buildBands(innerReach, outerReach);
    ++counters_.bandBuilds;
    instances_.upload(geom_.bandInstances().data(), int64_t(geom_.bandInstanceCount()));
    ++counters_.instanceUploads;
}

void SliceGeomGpu::buildEdgeTable(float periodPx) {
    geom_.buildEdgeTable(periodPx);
    ++counters_.edgeTableBuilds;
    if (edgeTex_.id == 0) return;
    const GLsizei rows = GLsizei(std::min(kEdgeTableMaxRows, std::max<size_t>(1, geom_.edgeTableRows())));
    gl.bindTexture(GL_TEXTURE_2D, edgeTex_.id);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(kEdgeTableWidth), rows, GL_RGBA, GL_FLOAT,
                     geom_.edgeTableData().data());
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    ++counters_.edgeTableUploads;
}

void SliceGeomGpu::uploadGridTables() {
    const int32_t complexUnits = geom_.complexUnitCount();
    if (gridTex_.id != 0 && complexUnits == 0 && uploadedComplexUnits_ == 0) return;
    uploadedComplexUnits_ = complexUnits;

    gridTex_.create(GLsizei(kEdgeTableWidth), GLsizei(kGridTableFloats / 4 / kEdgeTableWidth), GL_RGBA32F,
                    GL_NEAREST, GL_CLAMP_TO_EDGE, geom_.gridTable().data(), GL_RGBA, GL_FLOAT);
    gl.bindTexture(GL_TEXTURE_2D, 0);

    const std::vector<float>& cells = geom_.cellTable();
    const size_t cellRows = std::max<size_t>(1, (cells.size() / 2 + kCellListWidth - 1) / kCellListWidth);
    std::vector<float> block(kCellListWidth * cellRows * 2, 0.0f);
    std::copy(cells.begin(), cells.end(), block.begin());
    cellTex_.create(GLsizei(kCellListWidth), GLsizei(cellRows), GL_RG32F, GL_NEAREST, GL_CLAMP_TO_EDGE,
                    block.data(), GL_RG, GL_FLOAT);
    gl.bindTexture(GL_TEXTURE_2D, 0);

    const std::vector<float>& list = geom_.listTable();
    const size_t listRows = std::max<size_t>(1, (list.size() + kCellListWidth - 1) / kCellListWidth);
    block.assign(kCellListWidth * listRows, 0.0f);
    std::copy(list.begin(), list.end(), block.begin());
    listTex_.create(GLsizei(kCellListWidth), GLsizei(listRows), GL_R32F, GL_NEAREST, GL_CLAMP_TO_EDGE,
                    block.data(), GL_RED, GL_FLOAT);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    ++counters_.gridTableUploads;
}

void SliceGeomGpu::drawBands(GlProgram& program, GLuint edgeUnit, GLuint unitUnit) {
    const int64_t count = int64_t(geom_.bandInstanceCount());
    if (count <= 0 || instances_.vao == 0) return;
    if (geom_.unitTableDirty()) {
        gl.activeTexture(GL_TEXTURE0 + unitUnit);
        unitTex_.update(geom_.unitTableCopy().data(), GL_RGBA, GL_FLOAT);
        geom_.clearUnitTableDirty();
        ++counters_.unitTableUploads;
    }
    bindTexture(edgeUnit, edgeTex_.id);
    bindTexture(unitUnit, unitTex_.id);
    bindTexture(kGridUnit, gridTex_.id);
    bindTexture(kCellUnit, cellTex_.id);
    bindTexture(kListUnit, listTex_.id);
    gl.uniform1i(program.uniform("uEdgeTex"), GLint(edgeUnit));
    gl.uniform1i(program.uniform("uUnitTex"), GLint(unitUnit));
    gl.uniform1i(program.uniform("uGridTex"), GLint(kGridUnit));
    gl.uniform1i(program.uniform("uCellTex"), GLint(kCellUnit));
    gl.uniform1i(program.uniform("uListTex"), GLint(kListUnit));

    GLint viewport[4] = {0, 0, 0, 0};
    gl.getIntegerv(GL_VIEWPORT, viewport);
    gl.uniform2f(program.uniform("uFragOrg"), float(viewport[0]), float(viewport[1]));
    gl.uniform2f(program.uniform("uFragScale"), fragScale(viewWidth_, viewport[2]),
                 fragScale(viewHeight_, viewport[3]));

    gl.bindVertexArray(instances_.vao);
    gl.drawArraysInstanced(GL_TRIANGLE_STRIP, 0, kBandStripVertices,
                           GLsizei(std::min<int64_t>(count, instances_.instanceCount)));
    gl.bindVertexArray(0);
}

void SliceGeomGpu::releaseGpu() {
    instances_.release();
    edgeTex_.release();
    unitTex_.release();
    gridTex_.release();
    cellTex_.release();
    listTex_.release();
    geom_.reset();
    geometryKey_.clear();
    reachKey_.clear();
    periodKey_.clear();
    uploadedComplexUnits_ = 0;
}

} // namespace fx
