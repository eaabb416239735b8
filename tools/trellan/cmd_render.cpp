// trellan render: frames of the plug-in, rendered through its own plugMain
// in the headless host at exact frame times, written as PNG. Frames are
// stepped at a fixed rate from 0 to the requested time, so marching patterns
// and the intro behave as they do in a host. With --frames it writes a
// numbered sequence and, when ffmpeg is on the PATH, an animation from it;
// it never encodes video itself.
#include "plugin/params.h"
#include "shaders/shader_sources.h"
#include "tools/trellan/commands.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fx::tool {
namespace {

const char* const kTool = "trellan render";

void printHelp(std::FILE* to) {
    std::fputs("usage: trellan render [--layout FILE.xml] [--documents DIR] [--style NAME|NUMBER]\n"
               "                      [--time SECONDS] [--fps F] [--size WxH] [--input FILE.png|testcard]\n"
               "                      [--set \"Parameter Name=value\"]... [--bpm B] [--audio LEVEL|beat]\n"
               "                      [--frames N] [--diagnose owners] --out FILE.png|FILE.gif|FILE.mp4\n\n"
               "Renders one frame of the plug-in at the given time (default 2 s), stepping frames\n"
               "at F per second (default 60) from 0. --frames N writes N frames instead, the first\n"
               "at --time and then one every 1/F s, as OUT-0000.png, OUT-0001.png, ... (OUT is --out\n"
               "without its extension), and, when ffmpeg is installed, OUT.gif (or OUT.mp4 when\n"
               "--out ends in .mp4) played at F per second. --audio LEVEL sends a constant spectrum;\n"
               "--audio beat a synthetic beat pulsing at --bpm (120 without it) and, unless --set\n"
               "gives it, \"Audio React\" 1, so \"EQ Bars\" and the audio react move.\n"
               "Without --layout the plug-in's own automatic search under the Documents folder\n"
               "(or DIR) picks the layout. --diagnose owners draws how many band primitives own\n"
               "each pixel instead of the style, and prints the counts. Within one unit every\n"
               "pixel has one owner; where the bands of two units meet (slices closer than their\n"
               "reaches, not joined) the counts add up.\n",
               to);
}

std::string extensionOf(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

struct Options {
    RenderSetup setup;
    std::string out;
    double time = 2.0, fps = 60.0, bpm = 0.0, audio = -1.0;
    bool beat = false;
    int32_t frames = 0; // 0: one still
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
        if (parseSharedRenderOption(a, next, o.setup, o.time, o.fps, ok)) {
            // layout, documents, time, fps, size or input: taken
        } else if (a == "--style") {
            const int32_t style = styleByNameOrNumber(next);
            if (style < 0) {
                std::fprintf(stderr, "%s: no style '%s'; the styles are:\n%s", kTool, next, styleList().c_str());
                return 2;
            }
            o.values.numbers[kStyle] = static_cast<float>(style);
            o.values.given[kStyle] = true;
        } else if (a == "--set") {
            if (!applyParamAssignment(o.values, next, kTool)) return 2;
        } else if (a == "--bpm") {
            ok = parseFloat(next, 1.0, 999.0, o.bpm);
        } else if (a == "--audio") {
            o.beat = std::string(next) == "beat";
            ok = o.beat || parseFloat(next, 0.0, 1.0, o.audio);
        } else if (a == "--frames") {
            double n = 0.0;
            ok = parseFloat(next, 1.0, 100000.0, n) && n == std::floor(n);
            o.frames = static_cast<int32_t>(n);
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
    const std::string ext = extensionOf(o.out);
    if (ext != ".png" && !(o.frames > 0 && (ext == ".gif" || ext == ".mp4"))) {
        std::fprintf(stderr, "%s: --out must end in .png%s\n", kTool, o.frames > 0 ? ", .gif or .mp4" : "");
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

bool writePng(const std::string& path, const host::Image& img) {
    std::string error;
    if (host::savePng(path, img, &error)) return true;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kTool, path.c_str(), error.c_str());
    return false;
}

// Single quotes keep any path one word for the shell.
std::string shellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Frames at `fps` from --time on; then the animation when ffmpeg can make it.
int writeSequence(RenderSession& session, const Options& o) {
    const std::string ext = extensionOf(o.out);
    const std::string stem = o.out.substr(0, o.out.size() - ext.size());
    char name[32];
    for (int32_t k = 0; k < o.frames; ++k) {
        if (!session.runTo(o.time + k / o.fps, o.fps, o.bpm)) return 1;
        std::snprintf(name, sizeof name, "-%04d.png", static_cast<int>(k));
        if (!writePng(stem + name, session.pixels())) return 1;
    }
    std::snprintf(name, sizeof name, "-%04d.png", static_cast<int>(o.frames - 1));
    std::printf("%d frames: %s-0000.png ... %s%s\n", static_cast<int>(o.frames), stem.c_str(), stem.c_str(), name);

    const std::string movie = stem + (ext == ".mp4" ? ".mp4" : ".gif");
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        std::printf("ffmpeg is not installed: no %s (the frames are written)\n", movie.c_str());
        return 0;
    }
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", o.fps);
    // A palette made from the frames themselves keeps the neon colours in a GIF;
    // H.264 needs even sizes and 4:2:0 to play everywhere.
    const std::string filter = ext == ".mp4" ? "-vf 'pad=ceil(iw/2)*2:ceil(ih/2)*2' -c:v libx264 -pix_fmt yuv420p"
                                             : "-vf 'split[a][b];[a]palettegen[p];[b][p]paletteuse' -loop 0";
    std::string pattern; // ffmpeg reads % in the input name as a pattern
    for (char c : stem) pattern += c == '%' ? std::string("%%") : std::string(1, c);
    const std::string cmd = "ffmpeg -y -loglevel error -framerate " + std::string(rate) + " -i " +
                            shellQuoted(pattern + "-%04d.png") + " " + filter + " " + shellQuoted(movie);
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "%s: ffmpeg could not make %s (the frames are written)\n", kTool, movie.c_str());
        return 1;
    }
    std::printf("%s\n", movie.c_str());
    return 0;
}

} // namespace

int runRender(int argc, char** argv) {
    Options o;
    if (int rc = parse(argc, argv, o); rc >= 0) return rc;
    auto session = RenderSession::open(o.setup, kTool);
    if (!session || !session->apply(o.values)) return 1;
    if (o.audio >= 0.0) session->setAudioLevel(static_cast<float>(o.audio));
    if (o.beat) {
        // The beat is there to be seen: react to it unless told otherwise.
        if (!o.values.given[kAudioReact]) {
            o.values.numbers[kAudioReact] = 1.0f;
            o.values.given[kAudioReact] = true;
            if (!session->apply(o.values)) return 1;
        }
        const double bpm = o.bpm;
        session->setAudioSource([bpm](double t) { return syntheticBeat(t, bpm); });
    }
    if (o.frames > 0) return writeSequence(*session, o);
    if (!session->runTo(o.time, o.fps, o.bpm)) return 1;
    const host::Image img = session->pixels();
    if (!writePng(o.out, img)) return 1;
    std::printf("%s\n", o.out.c_str());
    if (o.setup.ownerDiagnostics) reportOwners(img);
    return 0;
}

} // namespace fx::tool
