// `trellan geometry`: runs slice selection, outlines, joining, corners, band
// quads, neighbour lists, cell grids and pattern periods as the plug-in would
// for given parameter values, and prints them as JSON. No GL, no drawing.
#include "tools/trellan/commands.h"
#include "tools/trellan/json.h"
#include "tools/trellan/param_values.h"

#include "geometry/slice_geom.h"
#include "platform/files.h"
#include "plugin/frame_request.h"
#include "plugin/params.h"
#include "shaders/style_presets.h"
#include "slices/preset_reader.h"
#include "slices/slice_source.h"
#include "slices/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fx::tool {

namespace {

void printHelp(std::FILE* to) {
    std::fprintf(to, "usage: trellan geometry [--layout FILE.xml | --documents DIR] --size WxH\n"
                     "                        [--set \"Parameter Name=value\"]...\n\n"
                     "Builds the units and primitives the plug-in would frame, with their band\n"
                     "quads, neighbour lists and cell grids, and prints them as JSON. Values are in\n"
                     "the parameter's own units (px, counts); options take their index or label,\n"
                     "switches on/off. Without --layout the file comes from\n"
                     "the automatic search under the Documents folder (or DIR), or \"Preset File\".\n");
}

void writePoint(JsonWriter& json, const char* key, Vec2 p) {
    json.key(key).beginArray().value(p.x).value(p.y).endArray();
}

void writeGeometry(JsonWriter& json, const SliceGeom& g, const GeomRequest& request) {
    const float periodPx = request.periodPx;
    json.beginObject();
    json.key("innerReach").value(quantiseReach(request.innerReach));
    json.key("outerReach").value(quantiseReach(request.outerReach));
    json.key("bandArea").value(g.bandArea());
    json.key("complexUnits").value(g.complexUnitCount());
    json.key("cells").value(int64_t(g.cellTable().size() / 2));
    json.key("listEntries").value(int64_t(g.listTable().size()));
    json.key("units").beginArray();
    for (size_t u = 0; u < g.units().size(); ++u) {
        const UnitBounds& b = g.unitBounds()[u];
        json.beginObject();
        json.key("bounds").beginArray().value(b.minX).value(b.minY).value(b.maxX).value(b.maxY).endArray();
        const float* grid = g.gridTable().data() + 8 * u;
        if (u < 1024 && grid[2] > 0.0f) {
            json.key("grid").beginObject();
            writePoint(json, "origin", Vec2{grid[0], grid[1]});
            json.key("cellSize").value(1.0f / grid[2]);
            json.key("columns").value(grid[3]);
            json.key("rows").value(grid[4]);
            json.key("firstCell").value(grid[5]);
            json.endObject();
        }
        json.key("rings").beginArray();
        for (const Ring& ring : g.units()[u].rings) {
            json.beginArray();
            for (const Vec2& p : ring) json.value(p.x).value(p.y);
            json.endArray();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.key("primitives").beginArray();
    for (size_t j = 0; j < g.primitives().size(); ++j) {
        const Primitive& p = g.primitives()[j];
        json.beginObject();
        writePoint(json, "a", p.a);
        writePoint(json, "b", p.b);
        json.key("length").value(p.length);
        json.key("s0").value(p.s0);
        json.key("side").value(p.side);
        json.key("prev").value(p.prev);
        json.key("next").value(p.next);
        json.key("flags").value(p.flags);
        json.key("unit").value(p.unit);
        json.key("ringLength").value(p.ringLength);
        json.key("ringFirst").value(p.ringFirst);
        json.key("isArc").value(p.isArc);
        writePoint(json, "centre", p.centre);
        json.key("radius").value(p.radius);
        json.key("turn").value(p.turn);
        json.key("bulge").value(p.bulge);
        json.key("trimStart").value(p.trimStart);
        json.key("trimEnd").value(p.trimEnd);
        json.key("innerExtent").value(p.innerExtent);
        json.key("countStart").value(g.countStarts()[j]);
        json.key("count").value(g.counts()[j]);
        json.key("ringPeriods").value(g.ringPeriods()[size_t(g.primitiveRings()[j])]);
        const SliceGeom::QuadBox& q = g.quadBoxes()[j];
        json.key("quadBox").beginArray().value(q.fromAlong).value(q.toAlong).value(q.fromAcross).value(q.toAcross).endArray();
        json.key("neighbours").beginArray();
        for (int32_t k : g.neighbours()[j]) json.value(k);
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.key("periodPx").value(periodPx);
    json.endObject();
    json.newline();
}

} // namespace

int runGeometry(int argc, char** argv) {
    std::string layout;
    std::string documents;
    int32_t width = 0, height = 0;
    ParamValues values = defaultParamValues();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            printHelp(stdout);
            return 0;
        }
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--layout") == 0 && hasValue) {
            layout = argv[++i];
        } else if (std::strcmp(a, "--documents") == 0 && hasValue) {
            documents = argv[++i];
        } else if (std::strcmp(a, "--size") == 0 && hasValue) {
            char tail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &width, &height, &tail) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "trellan geometry: --size wants WxH with positive numbers\n");
                return 2;
            }
        } else if (std::strcmp(a, "--set") == 0 && hasValue) {
            if (!applyParamAssignment(values, argv[++i], "trellan geometry")) return 2;
        } else {
            std::fprintf(stderr, "trellan geometry: unexpected argument '%s'\n", a);
            printHelp(stderr);
            return 2;
        }
    }
    if (width <= 0 || (!layout.empty() && !documents.empty())) {
        printHelp(stderr);
        return 2;
    }

    std::string path = layout;
    if (layout.empty()) {
        PresetLocator locator;
        path = locator
                   .choose(trimSpaces(values.texts[size_t(kPresetFile)]),
                           documents.empty() ? files::documentsFolder() : documents)
                   .path;
    }
    std::unique_ptr<SliceSet> set;
    if (!path.empty()) {
        std::string text;
        auto parsed = std::make_unique<SliceSet>();
        if (files::readFileLimited(path, files::kPresetReadLimit, text) && parseSliceSet(text, *parsed))
            set = std::move(parsed);
    }
    if (!set) {
        if (!layout.empty()) {
            std::fprintf(stderr, "trellan geometry: cannot read '%s' as an Advanced Output file\n",
                         layout.c_str());
            return 1;
        }
        // The plug-in frames the full frame in this case; so does the tool.
        std::fprintf(stderr, "trellan geometry: no Advanced Output file found; building without slices\n");
    }

    const StylePreset& row = stylePresets[styleIndex(values.numbers[kStyle])];
    const GeomRequest request = makeGeomRequest(values.numbers.data(), values.texts[kNameFilter], row, width, height);
    SliceGeom geometry;
    geometry.buildOutlines(request, set.get());
    geometry.buildBands(quantiseReach(request.innerReach), quantiseReach(request.outerReach));
    geometry.buildEdgeTable(request.periodPx);
    JsonWriter json(stdout);
    writeGeometry(json, geometry, request);
    return 0;
}

} // namespace fx::tool
