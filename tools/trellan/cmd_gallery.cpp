// trellan gallery: one labelled tile per style, all of them in one PNG, each
// rendered through the plug-in's own plugMain as trellan render does, with a
// fresh session per tile so every tile shows its style at the same time.
#include "plugin/params.h"
#include "shaders/style_table.h"
#include "tools/trellan/commands.h"
#include "tools/trellan/label.h"
#include "tools/trellan/layout_check.h"
#include "tools/trellan/options.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace fx::tool {
namespace {

// Turns the command-line text into a checked Job, then renders the styles one after another into a
// single in-memory sheet. addGallery only binds options and hands back a callable; the work starts
// when that callable enters run, which calls check first. The PNG is written once, after the last
// tile, so a tile that fails leaves no partial sheet. Progress and errors go to stderr, and stdout
// gets just the output path.
const char* const kTool = "trellan gallery";
constexpr int kColumns = 6;
// Rounds up so a part-filled last row still gets space: 13 styles would give (13 + 5) / 6 = 3
// rows.
constexpr int kRows = (kStyleCount + kColumns - 1) / kColumns;

struct Options {
    LayoutOptions layout;
    ParamOptions params;
    // Kept as text so that defaults and typed values pass through the same range checks in check.
    std::string time = "2", fps = "10", size = "480x270", input = "testcard", out;
};

struct Job {
    RenderSetup setup;
    double time = 2.0, fps = 10.0;
    ParamValues values = defaultParamValues();
};

// -1 when the job can run, else the exit status.
int check(const Options& o, Job& j) {
    // The lower limit of 10 fps keeps a frame step at 0.1 s or less; longer steps would stall the
    // plug-in's clock.
    if (!readNumber(o.time, 0.0, kMaxTime, false, "--time", kTool, j.time) ||
        !readNumber(o.fps, 10.0, 1000.0, false, "--fps", kTool, j.fps) ||
        !readSize(o.size, "--size", kTool, j.setup.width, j.setup.height))
        return 2;
    j.setup.input = o.input;
    j.setup.documents = o.layout.documents;
    // Parsed apart from j.values because the choice of the built-in grid below depends on whether
    // the user gave a preset file.
    ParamValues user = defaultParamValues();
    if (!applyParamOptions(o.params, user, kTool)) return 2;
    const bool fileGiven = !o.layout.layout.empty() || !o.layout.documents.empty() || user.given[kPresetFile];
    if (!fileGiven) {
        for (const char* s : {"Slices=Grid", "Grid Columns=2", "Grid Rows=1", "Grid Gap=24"})
            if (!applyParamAssignment(j.values, s, kTool)) return 1;
    }
    // Must follow the grid assignments: a user's "Grid Gap=10" then replaces 24 while the other
    // grid values stay.
    takeGiven(j.values, user);
    if (j.values.given[kStyle])
        std::fprintf(stderr, "%s: \"Style\" is set per tile; the given style is ignored\n", kTool);
    if (fileGiven) {
        LayoutFile layout;
        if (!prepareLayout(o.layout.layout, o.layout.documents, j.values, kTool, layout)) return 1;
        // The resolved path travels in the setup, so the "Preset File" parameter is no longer
        // marked as given.
        if (!o.layout.layout.empty() || !layout.path.empty()) {
            j.setup.layout = layout.path;
            j.values.given[kPresetFile] = false;
        }
    }
    return -1;
}

int run(const Options& opts) {
    Job o;
    if (int rc = check(opts, o); rc >= 0) return rc;
    const int32_t tw = o.setup.width, th = o.setup.height;
    host::Image sheet;
    sheet.width = tw * kColumns;
    sheet.height = th * kRows;
    // Widened to size_t before multiplying, four channels per pixel. The zero fill leaves cells
    // after the last style transparent.
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4, 0);
    const int scale = th >= 200 ? 2 : 1;

    for (int32_t style = 0; style < kStyleCount; ++style) {
        // A copy per tile, so the job's shared values keep no trace of the style set here.
        ParamValues v = o.values;
        v.numbers[kStyle] = static_cast<float>(style);
        v.given[kStyle] = true;
        // A fresh session per tile: the frame clock runs from 0 for every style.
        auto session = RenderSession::open(o.setup, kTool);
        if (!session || !session->apply(v) || !session->runTo(o.time, o.fps)) return 1;
        const host::Image tile = session->pixels();
        // Column and row of the tile in pixels: style 8 at 480x270 lands in column 2, row 1, so at
        // (960, 270).
        const int32_t ox = (style % kColumns) * tw, oy = (style / kColumns) * th;
        // Limited to the smaller of both sizes, so a tile of unexpected size neither spills into
        // its neighbour nor is read past its edge.
        for (int32_t y = 0; y < std::min(th, tile.height); ++y)
            for (int32_t x = 0; x < std::min(tw, tile.width); ++x)
                std::copy_n(tile.at(x, y), 4, sheet.at(ox + x, oy + y));
        // Drawn on the sheet after the copy, which would otherwise overwrite it.
        drawLabel(sheet, ox + 4, oy + 4, std::to_string(style) + " " + stylePresets[style].name, scale);
        std::fprintf(stderr, "\r%s: %d/%d", kTool, style + 1, kStyleCount);
    }
    std::fprintf(stderr, "\n");
    std::string error;
    if (!host::savePng(opts.out, sheet, &error)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kTool, opts.out.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s\n", opts.out.c_str());
    return 0;
}

} // namespace

std::function<int()> addGallery(CLI::App& app) {
    // Shared with the returned callable because CLI11 keeps references to these fields and fills
    // them during parsing, after this function has returned.
    auto o = std::make_shared<Options>();
    CLI::App* c = app.add_subcommand("gallery", "render every style into one labelled contact sheet (PNG)");
    addLayoutOptions(*c, o->layout);
    addParamOptions(*c, o->params);
    c->add_option("--time", o->time, "seconds from the first frame (default 2)")->type_name("SECONDS");
    c->add_option("--fps", o->fps, "frames per second, 10 to 1000 (default 10)")->type_name("F");
    c->add_option("--size", o->size, "tile size WxH (default 480x270)")->type_name("WxH");
    c->add_option("--input", o->input, "the layer's input: FILE.png or testcard (default)")
        ->type_name("FILE.png");
    c->add_option("--out", o->out, "FILE.png")->type_name("FILE.png")->required();
    c->footer("Renders every style at the given time into tiles of WxH, six across, each labelled\n"
              "with the style's number and name (trellan styles lists them). Without --layout or\n"
              "--documents the tiles frame a built-in two-cell grid (Slices=Grid, 2 x 1, gap 24 px);\n"
              "--set values apply on top, to every tile. \"Style\" is set per tile: --style is ignored.");
    return [o] { return run(*o); };
}

} // namespace fx::tool
