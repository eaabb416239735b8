// The GL half of the slice geometry: the band instance buffer and the five
// lookup tables of one fx::SliceGeom, the rebuild keys that keep the build
// stages off the frame path, and the band draw. Builds no geometry itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/geom_request.h"
#include "geometry/slice_geom.h"
#include "render/gl.h"

namespace fx {

struct SliceSet;

class SliceGeomGpu {
public:
    // How often each stage ran and each table went to the GPU since
    // construction; tests read them to prove nothing was redone.
    struct Counters {
        int64_t outlineBuilds = 0;
        int64_t bandBuilds = 0;
        int64_t edgeTableBuilds = 0;
        int64_t instanceUploads = 0;
        int64_t gridTableUploads = 0; // grid, cell and list tables together
        int64_t edgeTableUploads = 0;
        int64_t unitTableUploads = 0;
    };

    SliceGeom& geometry() { return geom_; }
    const SliceGeom& geometry() const { return geom_; }
    const Counters& counters() const { return counters_; }

    // Band instance buffer, edge table and unit table, without data; empties
    // the rebuild keys and marks the unit table dirty. Texture failures are
    // left for updateGeometry to notice.
    bool initGpu();

    // Rebuilds what the request changed, with the slice source's current set
    // or the given snapshot; true when anything was rebuilt. Nothing without
    // an edge table or with an empty view.
    bool updateGeometry(const GeomRequest& request);
    bool updateGeometry(const GeomRequest& request, const std::shared_ptr<const SliceSet>& snapshot);

    // Four floats per unit into the unit table copy (uploaded by drawBands).
    void setUnitBoxes(const std::vector<float>& boxes) { geom_.setUnitBoxes(boxes); }

    // Binds the tables (edge and unit tables on the given units, grid, cell
    // and list tables on 5, 6 and 7), sets their samplers, `uFragOrg` and
    // `uFragScale` on `program` (in use), and draws every band quad.
    void drawBands(GlProgram& program, GLuint edgeUnit, GLuint unitUnit);

    // Grid, cell and list textures from the CPU copies; skipped while neither
    // this build nor the one before had a complex unit.
    void uploadGridTables();

    void releaseGpu();

    const GlTexture& edgeTable() const { return edgeTex_; }
    const GlTexture& unitTable() const { return unitTex_; }
    const GlTexture& gridTable() const { return gridTex_; }
    const GlTexture& cellTable() const { return cellTex_; }
    const GlTexture& listTable() const { return listTex_; }
    const GlInstanceBuffer& bandInstances() const { return instances_; }
    int32_t viewWidth() const { return viewWidth_; }
    int32_t viewHeight() const { return viewHeight_; }
    const std::string& geometryKey() const { return geometryKey_; }
    const std::string& reachKey() const { return reachKey_; }
    const std::string& periodKey() const { return periodKey_; }

private:
    void buildBands(float innerReach, float outerReach);
    void buildEdgeTable(float periodPx);

    SliceGeom geom_;
    Counters counters_;
    GlInstanceBuffer instances_;
    GlTexture edgeTex_, unitTex_, gridTex_, cellTex_, listTex_;
    std::string geometryKey_, reachKey_, periodKey_;
    int32_t viewWidth_ = 0, viewHeight_ = 0;
    int32_t uploadedComplexUnits_ = 0;
};

} // namespace fx
