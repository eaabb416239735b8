// The GL half of the slice geometry: the band instance buffer and the five
// lookup tables of the geometry set on show, the rebuild keys that keep the
// build stages off the frame path, band stages large enough to cost a frame
// handed to a worker thread while the last complete set stays on show, and
// the band draw. Builds no geometry itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/band_worker.h"
#include "geometry/geom_request.h"
#include "geometry/slice_geom.h"
#include "render/gl.h"

namespace fx {

struct SliceSet;

// The clock the geometry's render-thread timings read, in seconds. Process-
// wide; null restores the steady clock. Benches pass a thread CPU clock, so
// that a loaded machine's preemption does not count as work.
using GeometryWorkClock = double (*)();
void setGeometryWorkClock(GeometryWorkClock clock);

// The rebuild keys: what a geometry set was built from. Floats that only
// steer a rebuild are compared in fixed steps (1/100 px for sizes, 1/1000 px
// for the period), so that noise below them rebuilds nothing.
struct GeometryKey {
    unsigned generation = 0;
    int32_t layout = 0, screen = 0, sliceFrom = 0, sliceTo = 0, gridColumns = 0, gridRows = 0;
    int64_t gridGap = 0; // hundredths of a px
    int32_t joinMode = 0;
    int64_t cornerRadius = 0; // hundredths of a px
    int32_t renderWidth = 0, renderHeight = 0;
    std::string nameFilter;

    bool operator==(const GeometryKey& o) const;
    bool operator!=(const GeometryKey& o) const { return !(*this == o); }
};

// Quantised reaches (quantiseReach) of a band stage.
struct ReachKey {
    float inner = 0.0f, outer = 0.0f;

    bool operator==(const ReachKey& o) const { return inner == o.inner && outer == o.outer; }
    bool operator!=(const ReachKey& o) const { return !(*this == o); }
};

// Pattern period of an edge table, thousandths of a px.
struct PeriodKey {
    int64_t period = 0;

    bool operator==(const PeriodKey& o) const { return period == o.period; }
    bool operator!=(const PeriodKey& o) const { return !(*this == o); }
};

GeometryKey geometryKeyOf(const GeomRequest& request, unsigned generation);
ReachKey reachKeyOf(const GeomRequest& request);
PeriodKey periodKeyOf(float periodPx);

class SliceGeomGpu {
public:
    // How often each stage ran and each table went to the GPU since
    // construction; tests read them to prove nothing was redone.
    struct Counters {
        int64_t outlineBuilds = 0;
        int64_t bandBuilds = 0; // started, on this thread or the worker
        int64_t edgeTableBuilds = 0;
        int64_t backgroundBuilds = 0; // band stages handed to the worker
        int64_t droppedBuilds = 0;    // worker results superseded, cancelled or failed
        int64_t setsShown = 0;        // complete sets put on show
        int64_t instanceUploads = 0;
        int64_t gridTableUploads = 0; // grid, cell and list tables together
        int64_t edgeTableUploads = 0;
        int64_t unitTableUploads = 0;
    };

    // The geometry on show: what the GL objects hold and the band draw draws.
    SliceGeom& geometry() { return shown_; }
    const SliceGeom& geometry() const { return shown_; }
    const Counters& counters() const { return counters_; }

    // Band instance buffer, edge table and unit table, without data; empties
    // the rebuild keys and marks the unit table dirty. Texture failures are
    // left for updateGeometry to notice.
    bool initGpu();

    // Rebuilds what the request changed, with the frame's snapshot of the
    // slice set (null: none published yet); true when the set on show changed. Nothing
    // without an edge table or with an empty view. A band stage that may build
    // cell grids runs on the worker once a set is on show: that set stays on
    // show, whole, until the new one is complete; it is then uploaded and
    // shown by the first call after. A newer request that comes while a build
    // runs cancels it (its result is dropped) and is built next; requests in
    // between are never built.
    bool updateGeometry(const GeomRequest& request, const std::shared_ptr<const SliceSet>& snapshot);

    // A band stage is running on the worker.
    bool buildRunning() const { return worker_.busy() && !worker_.finished(); }
    // For tests and tools: waits at most `wait` for a running band stage to
    // end (the next updateGeometry shows it); true when none runs any more.
    bool waitForBuild(std::chrono::milliseconds wait) const { return worker_.waitFinished(wait); }
    // For tests: runs on the worker thread before each of its builds.
    void setBeforeBackgroundBuild(std::function<void()> hook) { worker_.setBeforeBuild(std::move(hook)); }
    // Render-thread seconds (on the work clock) of the last updateGeometry,
    // uploads included, and of the unit table upload of the last drawBands (0
    // when none was due); wall seconds the last band stage collected from the
    // worker ran there.
    double lastUpdateSeconds() const { return lastUpdateSeconds_; }
    double lastUnitUploadSeconds() const { return lastUnitUploadSeconds_; }
    double lastBackgroundBuildSeconds() const { return worker_.lastBuildSeconds(); }

    // Binds the tables (edge and unit tables on the given units, grid, cell
    // and list tables on 5, 6 and 7), sets their samplers, `uFragOrg` and
    // `uFragScale` on `program` (in use), and draws every band quad.
    void drawBands(GlProgram& program, GLuint edgeUnit, GLuint unitUnit);

    // Grid, cell and list textures from the CPU copies; skipped while neither
    // this build nor the one before had a complex unit.
    void uploadGridTables();

    // Cancels a running band stage (waiting at most BandWorker::kStopWait),
    // releases the GL objects and empties both geometry sets.
    void releaseGpu();

    const GlTexture& edgeTable() const { return edgeTex_; }
    const GlTexture& unitTable() const { return unitTex_; }
    const GlTexture& gridTable() const { return gridTex_; }
    const GlTexture& cellTable() const { return cellTex_; }
    const GlTexture& listTable() const { return listTex_; }
    const GlInstanceBuffer& bandInstances() const { return instances_; }
    // The view size the set on show was built for.
    int32_t viewWidth() const { return shownKeys_.viewWidth; }
    int32_t viewHeight() const { return shownKeys_.viewHeight; }
    // Keys of the set on show; none before a set is shown.
    const std::optional<GeometryKey>& geometryKey() const { return shownKeys_.geometry; }
    const std::optional<ReachKey>& reachKey() const { return shownKeys_.reach; }
    const std::optional<PeriodKey>& periodKey() const { return shownKeys_.period; }

private:
    // What a geometry set was built for; a stage not (or no longer) built has none.
    struct Keys {
        std::optional<GeometryKey> geometry;
        std::optional<ReachKey> reach;
        std::optional<PeriodKey> period;
        int32_t viewWidth = 0, viewHeight = 0;
    };

    bool update(const GeomRequest& request, const std::shared_ptr<const SliceSet>& snapshot);
    void collectWorker(const Keys& want);
    bool followPeriod(const Keys& want, float periodPx);
    void showBuilt();
    void uploadEdgeTable();
    void uploadTexels(GlTexture& texture, GLsizei width, GLenum internalFormat, GLenum format, int components,
                      const std::vector<float>& data);

    SliceGeom shown_;
    Keys shownKeys_;
    BandWorker worker_;
    Keys builtKeys_;  // what the worker's geometry holds, or will once its build ends
    Keys failedKeys_; // a band stage that failed on the worker: not retried while wanted
    Counters counters_;
    GlInstanceBuffer instances_;
    GlTexture edgeTex_, unitTex_, gridTex_, cellTex_, listTex_;
    int32_t uploadedComplexUnits_ = 0;
    std::vector<float> lastRow_; // zero-padded last row of the cell or list table
    double lastUpdateSeconds_ = 0.0;
    double lastUnitUploadSeconds_ = 0.0;
};

} // namespace fx
