// trellan gallery: one labelled tile per style, all thirty in one PNG, each
// rendered through the plug-in's own plugMain as trellan render does, with a
// fresh session per tile so every tile shows its style at the same time.
// Labels come from a tiny built-in bitmap font; no font files, no text layout.
#include "plugin/params.h"
#include "shaders/style_presets.h"
#include "tools/trellan/commands.h"
#include "tools/trellan/layout_check.h"
#include "tools/trellan/options.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace fx::tool {
namespace {

const char* const kTool = "trellan gallery";
constexpr int kColumns = 6;
constexpr int kRows = 5;

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost column.
struct Glyph {
    char c;
    uint8_t rows[7];
};
const Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
};

// Null for a space and for characters the font lacks: they leave a gap.
const Glyph* glyphFor(char c) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kFont)
        if (g.c == up) return &g;
    return nullptr;
}

// Darkens a box behind the text so labels read over any frame, then writes
// the text in white at `scale` pixels per font pixel.
void drawLabel(host::Image& img, int x0, int y0, const std::string& text, int scale) {
    const int pad = 2 * scale, advance = 6 * scale;
    const int w = static_cast<int>(text.size()) * advance - scale + 2 * pad, h = 7 * scale + 2 * pad;
    for (int y = std::max(y0, 0); y < std::min(y0 + h, img.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, img.width); ++x) {
            uint8_t* px = img.at(x, y);
            for (int k = 0; k < 3; ++k) px[k] = static_cast<uint8_t>(px[k] * 3 / 10);
            px[3] = std::max<uint8_t>(px[3], 200);
        }
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = glyphFor(text[i]);
        if (!g) continue;
        const int gx = x0 + pad + static_cast<int>(i) * advance, gy = y0 + pad;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c) {
                if (!(g->rows[r] & (0x10 >> c))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const int x = gx + c * scale + sx, y = gy + r * scale + sy;
                        if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                        uint8_t* px = img.at(x, y);
                        px[0] = px[1] = px[2] = px[3] = 255;
                    }
            }
    }
}

struct Options {
    LayoutOptions layout;
    ParamOptions params;
    std::string time = "2", fps = "10", size = "480x270", input = "testcard", out;
};

struct Job {
    RenderSetup setup;
    double time = 2.0, fps = 10.0;
    ParamValues values = defaultParamValues();
};

// -1 when the job can run, else the exit status.
int check(const Options& o, Job& j) {
    if (!readNumber(o.time, 0.0, kMaxTime, false, "--time", kTool, j.time) ||
        !readNumber(o.fps, 10.0, 1000.0, false, "--fps", kTool, j.fps) ||
        !readSize(o.size, "--size", kTool, j.setup.width, j.setup.height))
        return 2;
    j.setup.input = o.input;
    j.setup.documents = o.layout.documents;
    ParamValues user = defaultParamValues();
    if (!applyParamOptions(o.params, user, kTool)) return 2;
    const bool fileGiven = !o.layout.layout.empty() || !o.layout.documents.empty() || user.given[kPresetFile];
    if (!fileGiven) {
        for (const char* s : {"Slices=Grid", "Grid Columns=2", "Grid Rows=1", "Grid Gap=24"})
            if (!applyParamAssignment(j.values, s, kTool)) return 1;
    }
    for (size_t row = 0; row < user.given.size(); ++row) {
        if (!user.given[row]) continue;
        j.values.numbers[row] = user.numbers[row];
        j.values.texts[row] = user.texts[row];
        j.values.given[row] = true;
    }
    if (j.values.given[kStyle])
        std::fprintf(stderr, "%s: \"Style\" is set per tile; the given style is ignored\n", kTool);
    if (fileGiven) {
        LayoutFile layout;
        if (!prepareLayout(o.layout.layout, o.layout.documents, j.values, kTool, layout)) return 1;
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
    if (!host::savePng(opts.out, sheet, &error)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kTool, opts.out.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s\n", opts.out.c_str());
    return 0;
}

} // namespace

std::function<int()> addGallery(CLI::App& app) {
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
    c->footer("Renders every style at the given time into tiles of WxH, six across and five down,\n"
              "each labelled with the style's number and name. Without --layout or --documents the\n"
              "tiles frame a built-in two-cell grid (Slices=Grid, 2 x 1, gap 24 px); --set values\n"
              "apply on top, to every tile. \"Style\" is set per tile: --style is ignored.");
    return [o] { return run(*o); };
}

} // namespace fx::tool
