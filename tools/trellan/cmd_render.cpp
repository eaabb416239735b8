// trellan render: one frame of the plug-in, rendered through its own plugMain
// in the headless host at an exact frame time, written as a PNG. Frames are
// stepped at a fixed rate from 0 to the requested time, so marching patterns
// and the intro behave as they do in a host.
#include "host/gl_context.h"
#include "host/image.h"
#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/params.h"
#include "slices/slice_source.h"
#include "tools/trellan/commands.h"
#include "tools/trellan/param_values.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace fx::tool {
namespace {

const char* const kTool = "trellan render";

void printHelp(std::FILE* to) {
    std::fputs("usage: trellan render [--layout FILE.xml] [--documents DIR] [--style NAME|NUMBER]\n"
               "                      [--time SECONDS] [--fps F] [--size WxH] [--input FILE.png|testcard]\n"
               "                      [--set \"Parameter Name=value\"]... [--bpm B] [--audio LEVEL]\n"
               "                      --out FILE.png\n\n"
               "Renders one frame of the plug-in at the given time (default 2 s), stepping frames\n"
               "at F per second (default 60) from 0. Without --layout the plug-in's own automatic\n"
               "search under the Documents folder (or DIR) picks the layout.\n",
               to);
}

double gClock = 0.0;
double renderClock() { return gClock; }

bool parseSize(const char* text, int32_t& w, int32_t& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

bool parseFloat(const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out) && out >= lo && out <= hi;
}

struct Options {
    std::string layout, documents, input = "testcard", out;
    int32_t style = -1;
    double time = 2.0, fps = 60.0, bpm = 0.0, audio = -1.0;
    int32_t width = 1920, height = 1080;
    ParamValues values = defaultParamValues();
};

int parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&]() {
            if (!next) std::fprintf(stderr, "%s: %s needs a value\n", kTool, a.c_str());
            return next != nullptr;
        };
        if (a == "--help" || a == "-h") {
            printHelp(stdout);
            return 0;
        } else if (a == "--layout") {
            if (!need()) return 2;
            o.layout = argv[++i];
        } else if (a == "--documents") {
            if (!need()) return 2;
            o.documents = argv[++i];
        } else if (a == "--style") {
            if (!need()) return 2;
            o.style = styleByNameOrNumber(argv[++i]);
            if (o.style < 0) {
                std::fprintf(stderr, "%s: no style '%s'; the styles are:\n%s", kTool, argv[i], styleList().c_str());
                return 2;
            }
        } else if (a == "--time") {
            if (!need() || !parseFloat(argv[++i], 0.0, 3600.0, o.time)) return 2;
        } else if (a == "--fps") {
            if (!need() || !parseFloat(argv[++i], 1.0, 1000.0, o.fps)) return 2;
        } else if (a == "--size") {
            if (!need() || !parseSize(argv[++i], o.width, o.height)) {
                std::fprintf(stderr, "%s: --size takes WxH\n", kTool);
                return 2;
            }
        } else if (a == "--input") {
            if (!need()) return 2;
            o.input = argv[++i];
        } else if (a == "--set") {
            if (!need() || !applyParamAssignment(o.values, argv[++i], kTool)) return 2;
        } else if (a == "--bpm") {
            if (!need() || !parseFloat(argv[++i], 1.0, 999.0, o.bpm)) return 2;
        } else if (a == "--audio") {
            if (!need() || !parseFloat(argv[++i], 0.0, 1.0, o.audio)) return 2;
        } else if (a == "--out") {
            if (!need()) return 2;
            o.out = argv[++i];
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\n", kTool, a.c_str());
            printHelp(stderr);
            return 2;
        }
    }
    if (o.out.empty()) {
        std::fprintf(stderr, "%s: --out FILE.png is required\n", kTool);
        return 2;
    }
    if (o.style >= 0) {
        o.values.numbers[kStyle] = static_cast<float>(o.style);
        o.values.given[kStyle] = true;
    }
    return -1;
}

// Sends every given value to the instance in the host's real units.
bool applyValues(host::PluginHost& host, host::PluginInstance& inst, const ParamValues& v) {
    const host::PluginDescription& desc = host.description();
    for (int32_t row = 0; row < kParamCount; ++row) {
        if (!v.given[static_cast<size_t>(row)]) continue;
        const ParamDef& def = paramDefs[row];
        const int32_t index = desc.find(def.name);
        if (index < 0) return false;
        const uint32_t at = static_cast<uint32_t>(index);
        const float n = v.numbers[static_cast<size_t>(row)];
        bool ok = true;
        if (def.type == ParamType::Text || def.type == ParamType::File) {
            ok = inst.setText(at, v.texts[static_cast<size_t>(row)]);
        } else if (def.type == ParamType::Color) {
            const auto rgb = static_cast<uint32_t>(n);
            Hsv hsv = rgbToHsv(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f);
            ok = inst.setParam(at, hsv.h) && inst.setParam(at + 1, hsv.s) && inst.setParam(at + 2, hsv.v) &&
                 inst.setParam(at + 3, 1.0f);
        } else if (def.type == ParamType::Event) {
            ok = inst.setParam(at, n) && inst.setParam(at, 0.0f);
        } else {
            ok = inst.setParam(at, n);
        }
        if (!ok) {
            std::fprintf(stderr, "%s: the plug-in refused \"%s\"\n", kTool, def.name);
            return false;
        }
    }
    return true;
}

} // namespace

int runRender(int argc, char** argv) {
    Options o;
    if (int rc = parse(argc, argv, o); rc >= 0) return rc;

    host::Image input;
    if (o.input == "testcard") {
        input = host::makeTestCard(o.width, o.height);
    } else {
        std::string error;
        if (!host::loadPng(o.input, input, &error)) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", kTool, o.input.c_str(), error.c_str());
            return 1;
        }
    }

    std::string error;
    auto context = host::GlContext::create({}, &error);
    if (!context) {
        std::fprintf(stderr, "%s: no OpenGL 4.1 context: %s\n", kTool, error.c_str());
        return 1;
    }

    // The slice source reads on its own thread; have the layout in place
    // before the first frame so the picture does not depend on timing.
    SliceSource& source = SliceSource::instance();
    if (!o.documents.empty()) source.setDocumentsRoot(o.documents);
    if (!o.layout.empty()) {
        std::error_code ec;
        const std::string path = std::filesystem::absolute(o.layout, ec).string();
        o.values.texts[kPresetFile] = path;
        o.values.given[kPresetFile] = true;
        source.setPresetPath(path);
    }
    const uint64_t begun = source.scansBegun();
    source.start();
    source.waitForScan(begun, std::chrono::seconds(5));

    setTimeSource(&renderClock);
    host::PluginHost host(&plugMain);
    if (!host.start(&error)) {
        std::fprintf(stderr, "%s: the plug-in did not start: %s\n", kTool, error.c_str());
        return 1;
    }
    auto inst = host.instantiate(o.width, o.height, {}, &error);
    if (!inst || !inst->setInput(input)) {
        std::fprintf(stderr, "%s: no instance: %s\n", kTool, error.c_str());
        return 1;
    }
    if (!applyValues(host, *inst, o.values)) return 1;
    if (o.audio >= 0.0) {
        const int32_t fft = host.description().find("Audio FFT");
        inst->setFft(static_cast<uint32_t>(fft), std::vector<float>(2048, static_cast<float>(o.audio)));
    }

    const auto frames = static_cast<int64_t>(std::llround(o.time * o.fps));
    for (int64_t i = 0; i <= frames; ++i) {
        const double t = static_cast<double>(i) / o.fps;
        gClock = 1000.0 + t; // any steady origin above zero
        if (o.bpm > 0.0) {
            const double bars = t * o.bpm / 60.0 / 4.0;
            inst->setBeat(static_cast<float>(o.bpm), static_cast<float>(bars - std::floor(bars)));
        }
        if (!inst->processFrame().succeeded()) {
            std::fprintf(stderr, "%s: frame %lld failed\n", kTool, static_cast<long long>(i));
            return 1;
        }
    }
    if (!host::savePng(o.out, inst->readPixels(), &error)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kTool, o.out.c_str(), error.c_str());
        return 1;
    }
    inst.reset();
    host.stop();
    setTimeSource(nullptr);
    std::printf("%s\n", o.out.c_str());
    return 0;
}

} // namespace fx::tool
