// trellan render: frames of the plug-in, rendered through its own plugMain
// in the headless host at exact frame times, written as PNG. The plug-in's
// clocks step at a fixed rate from 0 to the requested time, so marching
// patterns and the intro behave as they do in a host; only the last frames
// before it are drawn. With --frames it writes a
// numbered sequence and, when ffmpeg is on the PATH, an animation from it;
// it never encodes video itself.
#include "plugin/params.h"
#include "shaders/shader_sources.h"
#include "tools/trellan/commands.h"
#include "tools/trellan/layout_check.h"
#include "tools/trellan/options.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fx::tool {
namespace {

const char* const kTool = "trellan render";

std::string extensionOf(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

struct Options {
    LayoutOptions layout;
    ParamOptions params;
    std::string time = "2", fps = "60", size = "1920x1080", input = "testcard", bpm, audio, frames, diagnose,
                out;
    bool stepAll = false;
};

// What the command line asks for, checked.
struct Job {
    RenderSetup setup;
    std::string out;
    double time = 2.0, fps = 60.0, bpm = 0.0, audio = -1.0;
    bool beat = false;
    int32_t frames = 0; // 0: one still
    ParamValues values = defaultParamValues();
};

// -1 when the job can run, else the exit status.
int check(const Options& o, Job& j) {
    if (!readNumber(o.time, 0.0, kMaxTime, false, "--time", kTool, j.time) ||
        !readNumber(o.fps, 10.0, 1000.0, false, "--fps", kTool,
                    j.fps) || // steps above 0.1 s would stall the clock
        !readSize(o.size, "--size", kTool, j.setup.width, j.setup.height))
        return 2;
    if (!o.bpm.empty() && !readNumber(o.bpm, 1.0, 999.0, false, "--bpm", kTool, j.bpm)) return 2;
    j.beat = o.audio == "beat";
    if (!o.audio.empty() && !j.beat && !readNumber(o.audio, 0.0, 1.0, false, "--audio", kTool, j.audio))
        return 2;
    double frames = 0.0;
    if (!o.frames.empty() && !readNumber(o.frames, 1.0, 100000.0, true, "--frames", kTool, frames)) return 2;
    j.frames = static_cast<int32_t>(frames);
    if (!o.diagnose.empty() && o.diagnose != "owners" && o.diagnose != "owner-ids") {
        std::fprintf(stderr, "%s: bad value '%s' for --diagnose: accepted owners, owner-ids\n", kTool,
                     o.diagnose.c_str());
        return 2;
    }
    j.setup.ownerDiagnostics = !o.diagnose.empty();
    j.setup.ownerIds = o.diagnose == "owner-ids";
    j.setup.input = o.input;
    j.setup.documents = o.layout.documents;
    j.out = o.out;
    const std::string ext = extensionOf(o.out);
    if (ext != ".png" && !(j.frames > 0 && (ext == ".gif" || ext == ".mp4"))) {
        std::fprintf(stderr, "%s: --out must end in .png%s\n", kTool, j.frames > 0 ? ", .gif or .mp4" : "");
        return 2;
    }
    if (!applyParamOptions(o.params, j.values, kTool)) return 2;
    LayoutFile layout;
    if (!prepareLayout(o.layout.layout, o.layout.documents, j.values, kTool, layout)) return 1;
    // A file given by the user reaches the plug-in as the file the tool read.
    if (!o.layout.layout.empty() || !layout.path.empty()) {
        j.setup.layout = layout.path;
        j.values.given[kPresetFile] = false;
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
int writeSequence(RenderSession& session, const Job& o) {
    const std::string ext = extensionOf(o.out);
    const std::string stem = o.out.substr(0, o.out.size() - ext.size());
    char name[32];
    for (int32_t k = 0; k < o.frames; ++k) {
        if (!session.runTo(o.time + k / o.fps, o.fps, o.bpm)) return 1;
        std::snprintf(name, sizeof name, "-%04d.png", static_cast<int>(k));
        if (!writePng(stem + name, session.pixels())) return 1;
    }
    std::snprintf(name, sizeof name, "-%04d.png", static_cast<int>(o.frames - 1));
    std::printf("%d frames: %s-0000.png ... %s%s\n", static_cast<int>(o.frames), stem.c_str(), stem.c_str(),
                name);

    const std::string movie = stem + (ext == ".mp4" ? ".mp4" : ".gif");
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        std::printf("ffmpeg is not installed: no %s (the frames are written)\n", movie.c_str());
        return 0;
    }
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", o.fps);
    // A palette made from the frames themselves keeps the neon colours in a GIF;
    // H.264 needs even sizes and 4:2:0 to play everywhere.
    const std::string filter = ext == ".mp4"
                                   ? "-vf 'pad=ceil(iw/2)*2:ceil(ih/2)*2' -c:v libx264 -pix_fmt yuv420p"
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

int run(const Options& opts) {
    Job o;
    if (int rc = check(opts, o); rc >= 0) return rc;
    auto session = RenderSession::open(o.setup, kTool);
    if (!session || !session->apply(o.values)) return 1;
    session->setStepAll(opts.stepAll);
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
    if (o.setup.ownerDiagnostics && !o.setup.ownerIds) reportOwners(img);
    return 0;
}

} // namespace

std::function<int()> addRender(CLI::App& app) {
    auto o = std::make_shared<Options>();
    CLI::App* c = app.add_subcommand("render", "render frames of the plug-in in the headless host (PNG)");
    addLayoutOptions(*c, o->layout);
    addParamOptions(*c, o->params);
    c->add_option("--time", o->time, "seconds from the first frame (default 2)")->type_name("SECONDS");
    c->add_option("--fps", o->fps, "frames per second, 10 to 1000 (default 60)")->type_name("F");
    c->add_option("--size", o->size, "WxH (default 1920x1080)")->type_name("WxH");
    c->add_option("--input", o->input, "the layer's input: FILE.png or testcard (default)")
        ->type_name("FILE.png");
    c->add_option("--bpm", o->bpm, "the host's tempo, 1 to 999")->type_name("B");
    c->add_option("--audio", o->audio, "a constant spectrum LEVEL (0 to 1), or beat")
        ->type_name("LEVEL|beat");
    c->add_option("--frames", o->frames, "write N frames from --time on, one every 1/F s")->type_name("N");
    c->add_option("--diagnose", o->diagnose,
                  "owners: draw how many band primitives own each pixel; owner-ids: which one (its "
                  "number + 1, low byte in red, high byte in green)")
        ->type_name("owners|owner-ids");
    c->add_flag("--step-all", o->stepAll,
                "draw every frame from 0 instead of jumping to --time (slow; a check)");
    c->add_option("--out", o->out, "FILE.png, or FILE.gif / FILE.mp4 with --frames")
        ->type_name("FILE")
        ->required();
    c->footer("Renders one frame of the plug-in at the given time as a host stepping frames at F\n"
              "per second from 0 would show it; frames before the last moments only move the\n"
              "plug-in's clocks, so a late time costs about as much as an early one. --frames N\n"
              "writes N frames instead, the first at --time and then one every 1/F s, as\n"
              "OUT-0000.png, OUT-0001.png, ... (OUT is --out without its extension), and, when\n"
              "ffmpeg is installed, OUT.gif (or OUT.mp4 when --out ends in .mp4) played at F per\n"
              "second. --audio LEVEL sends a constant spectrum; --audio beat a synthetic beat\n"
              "pulsing at --bpm (120 without it) and, unless --set gives it, \"Audio React\" 1, so\n"
              "\"EQ Bars\" and the audio react move. Without --layout the plug-in's own automatic\n"
              "search under the Documents folder (or DIR) picks the layout. --diagnose owners draws\n"
              "how many band primitives own each pixel instead of the style, and prints the counts.\n"
              "Within one unit every pixel has one owner; where the bands of two units meet (slices\n"
              "closer than their reaches, not joined) the counts add up.");
    return [o] { return run(*o); };
}

} // namespace fx::tool
