// trellan render: frames of the plug-in, rendered through its own plugMain
// in the headless host at exact frame times, written as PNG. Frames are
// stepped at a fixed rate from 0 to the requested time, so marching patterns
// and the intro behave as they do in a host.
#include "plugin/params.h"
#include "shaders/shader_sources.h"
#include "tools/trellan/commands.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fx::tool {
namespace {

const char* const kTool = "trellan render";

void printHelp(std::FILE* to) {
    std::fputs("usage: trellan render [--layout FILE.xml] [--documents DIR] [--style NAME|NUMBER]\n"
               "                      [--time SECONDS] [--fps F] [--size WxH] [--input FILE.png|testcard]\n"
               "                      [--set \"Parameter Name=value\"]... [--bpm B] [--audio LEVEL]\n"
               "                      [--diagnose owners] --out FILE.png\n\n"
               "Renders one frame of the plug-in at the given time (default 2 s), stepping frames\n"
               "at F per second (default 60) from 0. Without --layout the plug-in's own automatic\n"
               "search under the Documents folder (or DIR) picks the layout. --diagnose owners\n"
               "draws how many band primitives own each pixel instead of the style, and prints\n"
               "the counts. Within one unit every pixel has one owner; where the bands of two\n"
               "units meet (slices closer than their reaches, not joined) the counts add up.\n",
               to);
}

bool parseSize(const char* text, int32_t& w, int32_t& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

bool parseFloat(const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out) && out >= lo && out <= hi;
}

struct Options {
    RenderSetup setup;
    std::string out;
    double time = 2.0, fps = 60.0, bpm = 0.0, audio = -1.0;
    ParamValues values = defaultParamValues();
};

int parse(int argc, char** argv, Options& o) {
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
        if (a == "--layout") {
            o.setup.layout = next;
        } else if (a == "--documents") {
            o.setup.documents = next;
        } else if (a == "--style") {
            const int32_t style = styleByNameOrNumber(next);
            if (style < 0) {
                std::fprintf(stderr, "%s: no style '%s'; the styles are:\n%s", kTool, next, styleList().c_str());
                return 2;
            }
            o.values.numbers[kStyle] = static_cast<float>(style);
            o.values.given[kStyle] = true;
        } else if (a == "--time") {
            ok = parseFloat(next, 0.0, 3600.0, o.time);
        } else if (a == "--fps") {
            ok = parseFloat(next, 10.0, 1000.0, o.fps); // steps above 0.1 s would stall the frame clock
        } else if (a == "--size") {
            ok = parseSize(next, o.setup.width, o.setup.height);
        } else if (a == "--input") {
            o.setup.input = next;
        } else if (a == "--set") {
            if (!applyParamAssignment(o.values, next, kTool)) return 2;
        } else if (a == "--bpm") {
            ok = parseFloat(next, 1.0, 999.0, o.bpm);
        } else if (a == "--audio") {
            ok = parseFloat(next, 0.0, 1.0, o.audio);
        } else if (a == "--diagnose") {
            ok = std::string(next) == "owners";
            o.setup.ownerDiagnostics = ok;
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
    return -1;
}

// Owner counts drawn by the diagnostic program: n owners read back as n steps.
void reportOwners(const host::Image& img) {
    const int step = static_cast<int>(std::lround(shaders::kOwnerStep * 255.0));
    long long counts[3] = {0, 0, 0};
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const int n = (img.at(x, y)[3] + step / 2) / step;
            ++counts[n > 2 ? 2 : n];
        }
    std::printf("owners: 0: %lld  1: %lld  more: %lld\n", counts[0], counts[1], counts[2]);
}

} // namespace

int runRender(int argc, char** argv) {
    Options o;
    if (int rc = parse(argc, argv, o); rc >= 0) return rc;
    auto session = RenderSession::open(o.setup, kTool);
    if (!session || !session->apply(o.values)) return 1;
    if (o.audio >= 0.0) session->setAudioLevel(static_cast<float>(o.audio));
    if (!session->runTo(o.time, o.fps, o.bpm)) return 1;
    const host::Image img = session->pixels();
    std::string error;
    if (!host::savePng(o.out, img, &error)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kTool, o.out.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s\n", o.out.c_str());
    if (o.setup.ownerDiagnostics) reportOwners(img);
    return 0;
}

} // namespace fx::tool
