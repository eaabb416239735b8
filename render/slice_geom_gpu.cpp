// GL objects and rebuild keys of the slice geometry: which stage runs when,
// what is uploaded after it, and the instanced band draw. The stages
// themselves are fx::SliceGeom's; this file only drives and uploads.
#include "render/slice_geom_gpu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "slices/slice_set.h"

namespace fx {

namespace {

constexpr GLuint kGridUnit = 5;
constexpr GLuint kCellUnit = 6;
constexpr GLuint kListUnit = 7;

// `v` in whole steps of 1 / perUnit; NaN and the infinities keep steps of
// their own.
int64_t steps(float v, double perUnit) {
    if (std::isnan(v)) return std::numeric_limits<int64_t>::min();
    const double x = std::round(double(v) * perUnit);
    if (x >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (x <= -9.2e18) return std::numeric_limits<int64_t>::min() + 1;
    return int64_t(x);
}

std::atomic<GeometryWorkClock> gWorkClock{nullptr};

double workClock() {
    if (const GeometryWorkClock clock = gWorkClock.load(std::memory_order_relaxed)) return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

float fragScale(int32_t view, GLint target) {
    if (view <= 0 || target <= 0 || view == target) return 1.0f;
    return float(view) / float(target);
}

} // namespace

void setGeometryWorkClock(GeometryWorkClock clock) {
    gWorkClock.store(clock);
}

bool GeometryKey::operator==(const GeometryKey& o) const {
    return generation == o.generation && layout == o.layout && screen == o.screen &&
           sliceFrom == o.sliceFrom && sliceTo == o.sliceTo && gridColumns == o.gridColumns &&
           gridRows == o.gridRows && gridGap == o.gridGap && joinMode == o.joinMode &&
           cornerRadius == o.cornerRadius && renderWidth == o.renderWidth && renderHeight == o.renderHeight &&
           nameFilter == o.nameFilter;
}

GeometryKey geometryKeyOf(const GeomRequest& r, unsigned generation) {
    GeometryKey k;
    k.generation = generation;
    k.layout = r.layout;
    k.screen = r.screen;
    k.sliceFrom = r.sliceFrom;
    k.sliceTo = r.sliceTo;
    k.gridColumns = r.gridColumns;
    k.gridRows = r.gridRows;
    k.gridGap = steps(r.gridGap, 100.0);
    k.joinMode = r.joinMode;
    k.cornerRadius = steps(r.cornerRadius, 100.0);
    k.renderWidth = r.renderWidth;
    k.renderHeight = r.renderHeight;
    k.nameFilter = r.nameFilter;
    return k;
}

ReachKey reachKeyOf(const GeomRequest& r) {
    return {quantiseReach(r.innerReach), quantiseReach(r.outerReach)};
}

PeriodKey periodKeyOf(float periodPx) {
    return {steps(periodPx, 1000.0)};
}

bool SliceGeomGpu::initGpu() {
    const bool instances = instances_.create({4, 4, 4, 4}, 1);
    const bool edge = edgeTex_.create(GLsizei(kEdgeTableWidth), GLsizei(kEdgeTableMaxRows), GL_RGBA32F,
                                      GL_NEAREST, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_FLOAT);
    const bool unit =
        unitTex_.create(GLsizei(kEdgeTableWidth), GLsizei(kUnitTableFloats / 4 / kEdgeTableWidth), GL_RGBA32F,
                        GL_NEAREST, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_FLOAT);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    shownKeys_ = Keys{};
    shown_.markUnitTableDirty();
    return instances && edge && unit;
}

bool SliceGeomGpu::updateGeometry(const GeomRequest& r, const std::shared_ptr<const SliceSet>& snapshot) {
    const double t0 = workClock();
    const bool changed = update(r, snapshot);
    lastUpdateSeconds_ = workClock() - t0;
    return changed;
}

bool SliceGeomGpu::update(const GeomRequest& r, const std::shared_ptr<const SliceSet>& snapshot) {
    if (edgeTex_.id == 0 || r.renderWidth <= 0 || r.renderHeight <= 0) return false;
    const unsigned generation = snapshot ? unsigned(snapshot->generation) : 0u;
    Keys want;
    want.geometry = geometryKeyOf(r, generation);
    want.reach = reachKeyOf(r);
    want.period = periodKeyOf(r.periodPx);
    const float inner = want.reach->inner, outer = want.reach->outer;
    want.viewWidth = r.renderWidth;
    want.viewHeight = r.renderHeight;
    auto sameBands = [](const Keys& a, const Keys& b) {
        return a.geometry == b.geometry && a.reach == b.reach;
    };

    const int64_t shownBefore = counters_.setsShown;
    if (worker_.busy()) {
        if (worker_.finished()) {
            collectWorker(want);
        } else {
            // Superseded: stop it, and start the newest once it has ended.
            if (!sameBands(builtKeys_, want)) worker_.cancel();
            // The set on show can follow a new period meanwhile.
            return followPeriod(want, r.periodPx);
        }
    }

    if (!sameBands(shownKeys_, want) && !sameBands(failedKeys_, want)) {
        SliceGeom& next = worker_.geometry();
        if (builtKeys_.geometry != want.geometry) {
            // Keys first cleared: should a stage throw, nothing claims to hold it.
            builtKeys_ = Keys{};
            if (shownKeys_.geometry == want.geometry) {
                next.copyOutlinesFrom(shown_);
            } else {
                next.buildOutlines(r, snapshot.get());
                ++counters_.outlineBuilds;
            }
            builtKeys_.geometry = want.geometry;
            builtKeys_.viewWidth = want.viewWidth;
            builtKeys_.viewHeight = want.viewHeight;
        }
        builtKeys_.reach = want.reach;
        builtKeys_.period = want.period;
        ++counters_.bandBuilds;
        ++counters_.edgeTableBuilds;
        // Nothing on show yet means nothing older to draw meanwhile: the
        // first set is built in the frame, which pays for program builds too.
        const bool large = shownKeys_.geometry.has_value() && next.mayBuildCellGrids();
        if (large && worker_.start(inner, outer, r.periodPx)) {
            ++counters_.backgroundBuilds;
        } else {
            builtKeys_.reach.reset();
            next.buildBands(inner, outer);
            next.buildEdgeTable(r.periodPx);
            builtKeys_.reach = want.reach;
            showBuilt();
        }
    } else if (followPeriod(want, r.periodPx)) {
        return true;
    }
    return counters_.setsShown != shownBefore;
}

// A new pattern period alone only rewrites the edge table of the set on show.
bool SliceGeomGpu::followPeriod(const Keys& want, float periodPx) {
    if (!shownKeys_.geometry || shownKeys_.period == want.period) return false;
    shownKeys_.period = want.period;
    shown_.buildEdgeTable(periodPx);
    ++counters_.edgeTableBuilds;
    uploadEdgeTable();
    return true;
}

// Takes the worker's finished build. A build that a newer request superseded
// while it ran was cancelled and is dropped; one that ended first was the
// newest request when it did and goes on show, as long as its outlines are
// still the wanted ones; the request after it is then built next.
void SliceGeomGpu::collectWorker(const Keys& want) {
    const BandWorker::Outcome outcome = worker_.collect();
    if (outcome == BandWorker::Outcome::Built && builtKeys_.geometry == want.geometry) {
        showBuilt();
        return;
    }
    ++counters_.droppedBuilds;
    if (outcome == BandWorker::Outcome::Failed) failedKeys_ = builtKeys_;
    // The bands are gone or stale; the outlines are whole.
    builtKeys_.reach.reset();
    builtKeys_.period.reset();
}

// The worker's geometry becomes the set on show, in one go: all tables are
// uploaded before any frame draws from them.
void SliceGeomGpu::showBuilt() {
    std::swap(shown_, worker_.geometry());
    std::swap(shownKeys_, builtKeys_);
    failedKeys_ = Keys{};
    ++counters_.setsShown;
    // The unit table on the GPU holds the boxes of the set shown before.
    shown_.markUnitTableDirty();
    instances_.upload(shown_.bandInstances().data(), int64_t(shown_.bandInstanceCount()));
    ++counters_.instanceUploads;
    uploadGridTables();
    uploadEdgeTable();
}

void SliceGeomGpu::uploadEdgeTable() {
    if (edgeTex_.id == 0) return;
    const GLsizei rows = GLsizei(std::min(kEdgeTableMaxRows, std::max<size_t>(1, shown_.edgeTableRows())));
    gl.bindTexture(GL_TEXTURE_2D, edgeTex_.id);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(kEdgeTableWidth), rows, GL_RGBA, GL_FLOAT,
                     shown_.edgeTableData().data());
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    ++counters_.edgeTableUploads;
}

// A texture `width` texels wide holding `data` in its first rows, the last of
// them zero-padded. The texture is kept from one upload to the next and only
// remade when it is too small, or far too large: making one costs the render
// thread far more than filling it (fresh memory), so one made for more than a
// row has room to grow by half.
void SliceGeomGpu::uploadTexels(GlTexture& texture, GLsizei width, GLenum internalFormat, GLenum format,
                                int components, const std::vector<float>& data) {
    const size_t rowFloats = size_t(width) * size_t(components);
    const size_t full = data.size() / rowFloats, rest = data.size() % rowFloats;
    const size_t rows = std::max<size_t>(1, full + (rest ? 1 : 0));
    const size_t roomy = rows + rows / 2;
    if (texture.id == 0 || size_t(texture.height) < rows || size_t(texture.height) > 2 * roomy) {
        if (!texture.create(width, GLsizei(roomy), internalFormat, GL_NEAREST, GL_CLAMP_TO_EDGE, nullptr,
                            format, GL_FLOAT))
            return;
    }
    gl.bindTexture(GL_TEXTURE_2D, texture.id);
    if (full > 0)
        gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, GLsizei(full), format, GL_FLOAT, data.data());
    if (full == 0 || rest > 0) {
        lastRow_.assign(rowFloats, 0.0f);
        std::copy(data.begin() + std::ptrdiff_t(full * rowFloats), data.end(), lastRow_.begin());
        gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(full), width, 1, format, GL_FLOAT, lastRow_.data());
    }
    gl.bindTexture(GL_TEXTURE_2D, 0);
}

void SliceGeomGpu::uploadGridTables() {
    const int32_t complexUnits = shown_.complexUnitCount();
    if (gridTex_.id != 0 && complexUnits == 0 && uploadedComplexUnits_ == 0) return;
    uploadedComplexUnits_ = complexUnits;

    if (gridTex_.id == 0)
        gridTex_.create(GLsizei(kEdgeTableWidth), GLsizei(kGridTableFloats / 4 / kEdgeTableWidth), GL_RGBA32F,
                        GL_NEAREST, GL_CLAMP_TO_EDGE, shown_.gridTable().data(), GL_RGBA, GL_FLOAT);
    else
        gridTex_.update(shown_.gridTable().data(), GL_RGBA, GL_FLOAT);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    uploadTexels(cellTex_, GLsizei(kCellListWidth), GL_RG32F, GL_RG, 2, shown_.cellTable());
    uploadTexels(listTex_, GLsizei(kCellListWidth), GL_R32F, GL_RED, 1, shown_.listTable());
    ++counters_.gridTableUploads;
}

void SliceGeomGpu::drawBands(GlProgram& program, GLuint edgeUnit, GLuint unitUnit) {
    const int64_t count = int64_t(shown_.bandInstanceCount());
    if (count <= 0 || instances_.vao == 0) return;
    lastUnitUploadSeconds_ = 0.0;
    if (shown_.unitTableDirty()) {
        const double t0 = workClock();
        gl.activeTexture(GL_TEXTURE0 + unitUnit);
        unitTex_.update(shown_.unitTableCopy().data(), GL_RGBA, GL_FLOAT);
        shown_.clearUnitTableDirty();
        ++counters_.unitTableUploads;
        lastUnitUploadSeconds_ = workClock() - t0;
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

    // Placed and measured in the render px of the set on show: while a set
    // for a new view size is being built, the old one is drawn scaled to the
    // new view rather than misplaced.
    const int32_t viewWidth = shownKeys_.viewWidth, viewHeight = shownKeys_.viewHeight;
    if (viewWidth > 0 && viewHeight > 0)
        gl.uniform2f(program.uniform("uView"), float(viewWidth), float(viewHeight));
    GLint viewport[4] = {0, 0, 0, 0};
    gl.getIntegerv(GL_VIEWPORT, viewport);
    gl.uniform2f(program.uniform("uFragOrg"), float(viewport[0]), float(viewport[1]));
    gl.uniform2f(program.uniform("uFragScale"), fragScale(viewWidth, viewport[2]),
                 fragScale(viewHeight, viewport[3]));

    gl.bindVertexArray(instances_.vao);
    gl.drawArraysInstanced(GL_TRIANGLE_STRIP, 0, kBandStripVertices,
                           GLsizei(std::min<int64_t>(count, instances_.instanceCount)));
    gl.bindVertexArray(0);
}

void SliceGeomGpu::releaseGpu() {
    worker_.stop(BandWorker::kStopWait);
    instances_.release();
    edgeTex_.release();
    unitTex_.release();
    gridTex_.release();
    cellTex_.release();
    listTex_.release();
    shown_.reset();
    worker_.geometry().reset();
    shownKeys_ = builtKeys_ = failedKeys_ = Keys{};
    uploadedComplexUnits_ = 0;
}

} // namespace fx
