// `trellan geometry`: runs slice selection, outlines, joining, corners, band
// quads, neighbour lists, cell grids and pattern periods as the plug-in would
// for given parameter values, and prints them as JSON. No GL, no drawing.
#include "tools/trellan/commands.h"
#include "tools/trellan/json.h"

#include "geometry/slice_geom.h"
#include "platform/files.h"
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
                     "quads, neighbour lists and cell grids, and prints them as JSON. Values are in the parameter's own units (px, counts); options take\n"
                     "their index or label, switches on/off. Without --layout the file comes from\n"
                     "the automatic search under the Documents folder (or DIR), or \"Preset File\".\n");
}

// Parameter values as the plug-in's stores would hold them.
struct Values {
    std::vector<float> numbers;
    std::vector<std::string> texts;
};

Values defaults() {
    Values v;
    v.numbers.resize(kParamCount);
    v.texts.resize(kParamCount);
    for (int32_t i = 0; i < kParamCount; ++i) {
        const ParamDef& def = paramDefs[i];
        v.numbers[size_t(i)] = def.defaultValue;
        if ((def.type == ParamType::Text) && def.options) v.texts[size_t(i)] = def.options;
    }
    return v;
}

bool parseNumber(const std::string& text, float& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = float(v);
    return true;
}

// The store's conversion: clamp to the range, round whole-number kinds.
float stored(const ParamDef& def, float v) {
    switch (def.type) {
    case ParamType::Float:
        return std::fmin(std::fmax(v, def.minValue), def.maxValue);
    case ParamType::Integer:
        return std::floor(std::fmin(std::fmax(v, def.minValue), def.maxValue) + 0.5f);
    case ParamType::Boolean:
        return v > 0.5f ? 1.0f : 0.0f;
    case ParamType::Option:
        return v <= 0.0f ? 0.0f : std::floor(v + 0.5f);
    default:
        return v;
    }
}

bool optionIndex(const char* options, const std::string& label, float& out) {
    if (!options) return false;
    const std::string wanted = toLowerAscii(label);
    int index = 0;
    for (const char* p = options;; ++p) {
        const char* bar = std::strchr(p, '|');
        const std::string name(p, bar ? size_t(bar - p) : std::strlen(p));
        if (toLowerAscii(name) == wanted) {
            out = float(index);
            return true;
        }
        if (!bar) return false;
        p = bar;
        ++index;
    }
}

bool applySet(Values& values, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        std::fprintf(stderr, "trellan geometry: --set needs \"Name=value\", got '%s'\n", assignment.c_str());
        return false;
    }
    const std::string name = trimSpaces(assignment.substr(0, eq));
    const std::string text = assignment.substr(eq + 1);
    const int32_t row = findParamRow(name.c_str());
    if (row < 0) {
        std::fprintf(stderr, "trellan geometry: no parameter named '%s'\n", name.c_str());
        return false;
    }
    const ParamDef& def = paramDefs[row];
    if (def.type == ParamType::Text || def.type == ParamType::File) {
        values.texts[size_t(row)] = text;
        return true;
    }
    const std::string word = toLowerAscii(trimSpaces(text));
    float v = 0.0f;
    if (def.type == ParamType::Boolean &&
        (word == "on" || word == "true" || word == "off" || word == "false")) {
        v = (word == "on" || word == "true") ? 1.0f : 0.0f;
    } else if (!parseNumber(word, v) &&
               !(def.type == ParamType::Option && optionIndex(def.options, word, v))) {
        std::fprintf(stderr, "trellan geometry: '%s' is not a value for \"%s\"\n", text.c_str(), def.name);
        return false;
    }
    values.numbers[size_t(row)] = stored(def, v);
    return true;
}

int32_t rounded(float v) {
    return int32_t(std::lround(v));
}

GeomRequest requestFrom(const Values& v, int32_t width, int32_t height) {
    auto P = [&](int32_t row) { return v.numbers[size_t(row)]; };
    GeomRequest r;
    r.layout = rounded(P(kSlices));
    r.screen = rounded(P(kScreen));
    r.sliceFrom = rounded(P(kSliceFrom));
    r.sliceTo = rounded(P(kSliceTo));
    r.nameFilter = v.texts[size_t(kNameFilter)];
    r.gridColumns = rounded(P(kGridColumns));
    r.gridRows = rounded(P(kGridRows));
    r.gridGap = P(kGridGap);
    r.joinMode = P(kJoinBorders) > 0.5f ? 2 : 0;
    r.cornerRadius = P(kCornerRadius);
    const StylePreset& row = stylePresets[styleIndex(P(kStyle))];
    r.periodPx = stylePeriodPx(row, P(kSize), P(kEffectHeight), P(kDetail));
    // The reaches the style draws to, as the frame request computes them.
    const float S = P(kSize), T = P(kThickness), H = P(kEffectHeight), E = P(kEnergy), A = P(kAudioReact);
    const float g = P(kGlow) > 0.001f ? P(kGlowSize) : 0.0f;
    const float w = std::fmax(0.6f, 0.16f * S * T);
    r.innerReach = row.fillsSlice == 1
                       ? 100000.0f
                       : 4.0f * w + P(kInset) + row.sizeDepth * S * std::fmax(1.0f, T) +
                             row.heightDepth * (0.35f * E + 0.8f) * H * (1.0f + 0.8f * A) +
                             2.0f * row.cornerDepth * std::fmax(4.0f * S, P(kCornerSize)) + 2.2f * g + 4.0f;
    r.outerReach = 2.2f * g + 3.0f + w;
    r.renderWidth = width;
    r.renderHeight = height;
    return r;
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
    Values values = defaults();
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
            if (!applySet(values, argv[++i])) return 2;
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

    const GeomRequest request = requestFrom(values, width, height);
    SliceGeom geometry;
    geometry.buildOutlines(request, set.get());
    geometry.buildBands(quantiseReach(request.innerReach), quantiseReach(request.outerReach));
    geometry.buildEdgeTable(request.periodPx);
    JsonWriter json(stdout);
    writeGeometry(json, geometry, request);
    return 0;
}

} // namespace fx::tool
