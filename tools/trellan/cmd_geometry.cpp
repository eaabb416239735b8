// `trellan geometry`: runs slice selection, outlines, joining, corners, band
// quads, neighbour lists, cell grids and pattern periods as the plug-in would
// for given parameter values, and prints them as JSON. No GL, no drawing.
#include "tools/trellan/commands.h"
#include "tools/trellan/json_out.h"
#include "tools/trellan/layout_check.h"
#include "tools/trellan/options.h"
#include "tools/trellan/param_values.h"

#include "geometry/slice_geom.h"
#include "plugin/frame_request.h"
#include "plugin/params.h"
#include "shaders/style_table.h"
#include "slices/slice_set.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fx::tool {

namespace {

// Builds the geometry for one set of parameter values and dumps its tables. run resolves the
// options into parameter values and a layout, condenses them into a GeomRequest, and takes one
// SliceGeom through outlines, bands and edge table in that order. geometryJson then only reads the
// finished object, so it must come after all three builds. Bad option values end with status 2, a
// layout that cannot be prepared with 1.
const char* const kTool = "trellan geometry";

Json point(Vec2 p) {
    return Json::array({jsonNumber(p.x), jsonNumber(p.y)});
}

// The tables are parallel arrays: bounds and grid rows share the index of their unit, while
// counts, quad boxes and neighbours share that of their primitive. The request is needed as well,
// for the reaches and the pattern period.
Json geometryJson(const SliceGeom& g, const GeomRequest& request) {
    Json j;
    // Quantised just as run does for buildBands, so the output shows the reaches the bands were
    // built with, not the raw requested ones.
    j["innerReach"] = jsonNumber(quantiseReach(request.innerReach));
    j["outerReach"] = jsonNumber(quantiseReach(request.outerReach));
    j["bandArea"] = g.bandArea();
    j["complexUnits"] = g.complexUnitCount();
    // The table holds two entries per cell: 10 entries mean 5 cells.
    j["cells"] = int64_t(g.cellTable().size() / 2);
    j["listEntries"] = int64_t(g.listTable().size());
    Json units = Json::array();
    for (size_t u = 0; u < g.units().size(); ++u) {
        const UnitBounds& b = g.unitBounds()[u];
        Json unit;
        unit["bounds"] =
            Json::array({jsonNumber(b.minX), jsonNumber(b.minY), jsonNumber(b.maxX), jsonNumber(b.maxY)});
        // Each unit has a row of eight floats, so unit 3 starts at float 24. Only the first six
        // are printed.
        const float* grid = g.gridTable().data() + 8 * u;
        // Units from index 1024 on get no "grid" key, and the index test has to come first so that
        // their row is never read. The positive test also protects the division below.
        if (u < 1024 && grid[2] > 0.0f) {
            Json gj;
            gj["origin"] = point(Vec2{grid[0], grid[1]});
            // The table stores the inverse of the cell size: 0.125 prints as 8.
            gj["cellSize"] = jsonNumber(1.0f / grid[2]);
            gj["columns"] = jsonNumber(grid[3]);
            gj["rows"] = jsonNumber(grid[4]);
            gj["firstCell"] = jsonNumber(grid[5]);
            unit["grid"] = std::move(gj);
        }
        Json rings = Json::array();
        for (const Ring& ring : g.units()[u].rings) {
            // Points are flattened to x, y pairs: (0, 0) and (10, 0) become [0, 0, 10, 0].
            Json r = Json::array();
            for (const Vec2& p : ring) {
                r.push_back(jsonNumber(p.x));
                r.push_back(jsonNumber(p.y));
            }
            rings.push_back(std::move(r));
        }
        unit["rings"] = std::move(rings);
        units.push_back(std::move(unit));
    }
    j["units"] = std::move(units);
    Json prims = Json::array();
    for (size_t k = 0; k < g.primitives().size(); ++k) {
        const Primitive& p = g.primitives()[k];
        Json pj;
        pj["a"] = point(p.a);
        pj["b"] = point(p.b);
        pj["length"] = jsonNumber(p.length);
        pj["s0"] = jsonNumber(p.s0);
        pj["side"] = p.side;
        pj["prev"] = p.prev;
        pj["next"] = p.next;
        pj["flags"] = p.flags;
        pj["unit"] = p.unit;
        pj["ringLength"] = jsonNumber(p.ringLength);
        pj["ringFirst"] = p.ringFirst;
        pj["isArc"] = p.isArc;
        pj["centre"] = point(p.centre);
        pj["radius"] = jsonNumber(p.radius);
        pj["turn"] = jsonNumber(p.turn);
        pj["bulge"] = jsonNumber(p.bulge);
        pj["trimStart"] = jsonNumber(p.trimStart);
        pj["trimEnd"] = jsonNumber(p.trimEnd);
        pj["innerExtent"] = jsonNumber(p.innerExtent);
        pj["countStart"] = jsonNumber(g.countStarts()[k]);
        pj["count"] = jsonNumber(g.counts()[k]);
        // Indexed by ring, not by primitive, hence the lookup through primitiveRings. Primitives
        // of one ring therefore show the same value.
        pj["ringPeriods"] = jsonNumber(g.ringPeriods()[size_t(g.primitiveRings()[k])]);
        const SliceGeom::QuadBox& q = g.quadBoxes()[k];
        pj["quadBox"] = Json::array({jsonNumber(q.fromAlong), jsonNumber(q.toAlong), jsonNumber(q.fromAcross),
                                     jsonNumber(q.toAcross)});
        pj["neighbours"] = g.neighbours()[k];
        prims.push_back(std::move(pj));
    }
    j["primitives"] = std::move(prims);
    j["periodPx"] = jsonNumber(request.periodPx);
    return j;
}

// size has no default because --size is a required option.
struct Options {
    LayoutOptions layout;
    ParamOptions params;
    std::string size;
};

int run(const Options& o) {
    int32_t width = 0, height = 0;
    if (!readSize(o.size, "--size", kTool, width, height)) return 2;
    ParamValues values = defaultParamValues();
    if (!applyParamOptions(o.params, values, kTool)) return 2;
    LayoutFile layout;
    // Runs after the parameters are applied, since a "Preset File" among them can name the layout
    // when --layout is absent.
    if (!prepareLayout(o.layout.layout, o.layout.documents, values, kTool, layout)) return 1;

    // The style parameter is stored as a float like the other numbers; styleIndex turns it into a
    // row of the preset table.
    const StylePreset& row = stylePresets[styleIndex(values.numbers[kStyle])];
    const GeomRequest request =
        makeGeomRequest(values.numbers.data(), values.texts[kNameFilter], row, width, height);
    SliceGeom geometry;
    // No file: the plug-in frames the full frame in this case; so does the tool.
    geometry.buildOutlines(request, layout.path.empty() ? nullptr : &layout.set);
    // Pass the same quantised reaches that geometryJson reports; changing one side alone would
    // make the JSON describe other bands than those built.
    geometry.buildBands(quantiseReach(request.innerReach), quantiseReach(request.outerReach));
    geometry.buildEdgeTable(request.periodPx);
    printJson(geometryJson(geometry, request));
    return 0;
}

} // namespace

std::function<int()> addGeometry(CLI::App& app) {
    // The callable returned below shares ownership, which keeps the option fields alive while
    // CLI11 parses into them and until run has read them.
    auto o = std::make_shared<Options>();
    CLI::App* c =
        app.add_subcommand("geometry", "print the units and primitives the plug-in would frame (JSON)");
    addLayoutOptions(*c, o->layout);
    // Has to follow addLayoutOptions, as get_option throws for a name not yet registered. Giving
    // both options is then a parse error.
    c->get_option("--layout")->excludes(c->get_option("--documents"));
    c->add_option("--size", o->size, "render size WxH in pixels")->type_name("WxH")->required();
    addParamOptions(*c, o->params);
    c->footer("Builds the units and primitives the plug-in would frame, with their band quads,\n"
              "neighbour lists and cell grids, and prints them as JSON. Values are in the parameter's\n"
              "own units (px, counts); options take their index or label, switches on/off. Without\n"
              "--layout the file comes from \"Preset File\", or the automatic search under the\n"
              "Documents folder (or DIR).");
    return [o] { return run(*o); };
}

} // namespace fx::tool
