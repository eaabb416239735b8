// trellan gallery: one labelled tile per style, all thirty in one PNG, each
// rendered through the plug-in's own plugMain as trellan render does, with a
// fresh session per tile so every tile shows its style at the same time.
#include "plugin/params.h"
#include "shaders/style_presets.h"
#include "tools/trellan/commands.h"
#include "tools/trellan/label.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fx::tool {
namespace {

const char* const kTool = "trellan gallery";
constexpr int kColumns = 6;
constexpr int kRows = 5;

void printHelp(std::FILE* to) {
    std::fputs("usage: trellan gallery [--layout FILE.xml] [--documents DIR] [--time SECONDS] [--fps F]\n"
               "                       [--size WxH] [--input FILE.png|testcard]\n"
               "                       [--set \"Parameter Name=value\"]... --out FILE.png\n\n"
               "Renders every style at the given time (default 2 s, frames stepped at F per\n"
               "second from 0, default 10) into tiles of WxH (default 480x270), six across and\n"
               "five down, each labelled with the style's number and name. Without --layout\n"
               "or --documents the tiles frame a built-in two-cell grid (Slices=Grid, 2 x 1,\n"
               "gap 24 px); --set values apply on top, to every tile.\n",
               to);
}

struct Options {
    RenderSetup setup;
    std::string out;
    double time = 2.0, fps = 10.0;
    ParamValues values = defaultParamValues();
};

int parse(int argc, char** argv, Options& o) {
    o.setup.width = 480;
    o.setup.height = 270;
    ParamValues user = defaultParamValues();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help" || a == "-h") {
            printHelp(stdout);
            return 0;
        }
        if (!next) {
            std::fprintf(stderr, "%s: %s needs a value\n", kTool, a.c_str());
            return 2;
        }
        ++i;
        bool ok = true;
        if (parseSharedRenderOption(a, next, o.setup, o.time, o.fps, ok)) {
            // layout, documents, time, fps, size or input: taken
        } else if (a == "--set") {
            if (!applyParamAssignment(user, next, kTool)) return 2;
        } else if (a == "--out") {
            o.out = next;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\n", kTool, a.c_str());
            printHelp(stderr);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "%s: bad value '%s' for %s\n", kTool, next, a.c_str());
            return 2;
        }
    }
    if (o.out.empty()) {
        std::fprintf(stderr, "%s: --out FILE.png is required\n", kTool);
        return 2;
    }
    if (o.setup.layout.empty() && o.setup.documents.empty()) {
        for (const char* s : {"Slices=Grid", "Grid Columns=2", "Grid Rows=1", "Grid Gap=24"})
            if (!applyParamAssignment(o.values, s, kTool)) return 1;
    }
    for (size_t row = 0; row < user.given.size(); ++row) {
        if (!user.given[row]) continue;
        o.values.numbers[row] = user.numbers[row];
        o.values.texts[row] = user.texts[row];
        o.values.given[row] = true;
    }
    if (o.values.given[kStyle])
        std::fprintf(stderr, "%s: \"Style\" is set per tile; the --set value is ignored\n", kTool);
    return -1;
}

} // namespace

int runGallery(int argc, char** argv) {
    Options o;
    if (int rc = parse(argc, argv, o); rc >= 0) return rc;
    const int32_t tw = o.setup.width, th = o.setup.height;
    host::Image sheet;
    sheet.width = tw * kColumns;
    sheet.height = th * kRows;
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4, 0);
    const int scale = th >= 200 ? 2 : 1;

    for (int32_t style = 0; style < kStylePresetCount; ++style) {
        ParamValues v = o.values;
        v.numbers[kStyle] = static_cast<float>(style);
        v.given[kStyle] = true;
        // A fresh session per tile: the frame clock runs from 0 for every style.
        auto session = RenderSession::open(o.setup, kTool);
        if (!session || !session->apply(v) || !session->runTo(o.time, o.fps)) return 1;
        const host::Image tile = session->pixels();
        const int32_t ox = (style % kColumns) * tw, oy = (style / kColumns) * th;
        for (int32_t y = 0; y < std::min(th, tile.height); ++y)
            for (int32_t x = 0; x < std::min(tw, tile.width); ++x)
                std::copy_n(tile.at(x, y), 4, sheet.at(ox + x, oy + y));
        drawLabel(sheet, ox + 4, oy + 4, std::to_string(style) + " " + stylePresets[style].name, scale);
        std::fprintf(stderr, "\r%s: %d/%d", kTool, style + 1, kStylePresetCount);
    }
    std::fprintf(stderr, "\n");
    std::string error;
    if (!host::savePng(o.out, sheet, &error)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kTool, o.out.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s\n", o.out.c_str());
    return 0;
}

} // namespace fx::tool
