// Figures of the frame pipeline, printed, never asserted: the render hook's
// CPU work on frames where nothing changed, and for chosen styles on a stage
// the band area against the frame area, the fragments the band pass shades
// per owned pixel, and milliseconds per frame on the software renderer; per
// style, its own band program against the edge field alone and against the
// all-styles program, and the cost of the first frame after a style switch;
// on request, what each saving of the ownership test is worth per frame.
//
//   frame_bench [--layout FILE.xml] [--size WxH] [--styles 11,0,29] [--frames N]
//               [--section cpu|styles|programs|switch|ownership]...   (default: all)
//               [--ownership ROUNDS]   (the ownership section runs only with ROUNDS > 0)
//   --styles also narrows the programs section (default: every style).
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/trellan.h"
#include "render/gl.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"
#include "slices/slice_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace {

double gClock = 1000.0;
double benchClock() {
    return gClock;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A stage of many small slices: the 100-slice layout of the CPU figure.
std::string gridLayout(int columns, int rows, int w, int h) {
    std::ostringstream x;
    x << "<XmlState name=\"bench\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize width=\""
      << w << "\" height=\"" << h << "\"/><screens><Screen name=\"S\"><layers>\n";
    const float cw = static_cast<float>(w) / columns, ch = static_cast<float>(h) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float x0 = c * cw + 4, y0 = r * ch + 4, x1 = (c + 1) * cw - 4, y1 = (r + 1) * ch - 4;
            x << "<Slice uniqueId=\"" << r * columns + c << "\"><InputRect><v x=\"" << x0 << "\" y=\"" << y0
              << "\"/><v x=\"" << x1 << "\" y=\"" << y0 << "\"/><v x=\"" << x1 << "\" y=\"" << y1
              << "\"/><v x=\"" << x0 << "\" y=\"" << y1 << "\"/></InputRect></Slice>\n";
        }
    x << "</layers></Screen></screens></ScreenSetup></XmlState>\n";
    return x.str();
}

// Round slices, each a polygon of many sides: every side keeps a long list of
// neighbours, where stopping the search early can matter.
std::string roundLayout(int columns, int rows, int sides, int w, int h) {
    std::ostringstream x;
    x << "<XmlState name=\"bench\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize width=\""
      << w << "\" height=\"" << h << "\"/><screens><Screen name=\"S\"><layers>\n";
    const float cw = static_cast<float>(w) / columns, ch = static_cast<float>(h) / rows;
    const float radius = 0.4f * std::min(cw, ch);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            x << "<Polygon uniqueId=\"" << r * columns + c << "\"><InputContour closed=\"1\"><points>";
            for (int k = 0; k < sides; ++k) {
                const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
                x << "<v x=\"" << (c + 0.5f) * cw + radius * std::cos(a) << "\" y=\""
                  << (r + 0.5f) * ch + radius * std::sin(a) << "\"/>";
            }
            x << "</points><segments>" << std::string(static_cast<size_t>(sides), 'L')
              << "</segments></InputContour></Polygon>\n";
        }
    x << "</layers></Screen></screens></ScreenSetup></XmlState>\n";
    return x.str();
}

void publish(const std::string& path) {
    fx::SliceSource& source = fx::SliceSource::instance();
    const uint64_t begun = source.scansBegun();
    source.setPresetPath(path);
    source.start();
    source.waitForScan(begun, std::chrono::seconds(5));
}

struct Bench {
    fx::host::PluginHost host{&plugMain};
    std::unique_ptr<fx::host::PluginInstance> inst;

    bool open(int w, int h, const std::string& layout) {
        if (!host.start()) return false;
        inst = host.instantiate(w, h);
        return inst && inst->setText(index("Preset File"), layout);
    }
    uint32_t index(const char* name) { return static_cast<uint32_t>(host.description().find(name)); }
    void set(const char* name, float v) { inst->setParam(index(name), v); }
    fx::Trellan& effect() { return *static_cast<fx::Trellan*>(static_cast<ffgl::Instance*>(inst->handle())); }
    double frameMs() {
        gClock += 1.0 / 60.0;
        const auto t0 = std::chrono::steady_clock::now();
        inst->processFrame();
        inst->readPixels(); // waits for the frame to finish
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

// ---------------------------------------------------------------------------
// Band programs: one per style against the edge field alone and against the
// all-styles program, and what a style switch costs.

const char* allStylesBody(int32_t) {
    return fx::shaders::stylePassFragmentBody();
}

// One host with instances that differ only in where their band programs come from.
struct ProgramBench {
    fx::host::PluginHost host{&plugMain};
    std::vector<std::unique_ptr<fx::host::PluginInstance>> insts;

    ~ProgramBench() {
        insts.clear();
        host.stop();
    }
    uint32_t index(const char* name) { return static_cast<uint32_t>(host.description().find(name)); }
    // A new instance over `layout`, its programs from `source` (null: one per style) or the owners
    // diagnostic.
    fx::host::PluginInstance* add(int w, int h, const std::string& layout, fx::StyleBodySource source,
                                  bool owners) {
        if (!host.started() && !host.start()) return nullptr;
        fx::setOwnerDiagnostics(owners);
        fx::setStyleBodySource(source);
        insts.push_back(host.instantiate(w, h));
        fx::setOwnerDiagnostics(false);
        fx::setStyleBodySource(nullptr);
        fx::host::PluginInstance* inst = insts.back().get();
        if (!inst || !inst->setText(index("Preset File"), layout)) return nullptr;
        // The base a clear in every variant, as in the owners diagnostic: frames differ only in the band
        // pass.
        inst->setParam(index("Frame Only"), 1.0f);
        return inst;
    }
};

// A frame to glFinish, in ms.
double finishedFrameMs(fx::host::PluginInstance& inst) {
    gClock += 1.0 / 60.0;
    const auto t0 = std::chrono::steady_clock::now();
    inst.processFrame();
    fx::gl.finish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Per style, ms per frame of its own program, of the owners program (the edge field alone, over the
// same style's bands) and of the all-styles program, the three interleaved frame by frame so the
// machine's load drifts over all of them alike.
bool benchStylePrograms(const std::string& stage, int w, int h, int frames, const std::vector<int>& only) {
    ProgramBench b;
    fx::host::PluginInstance* own = b.add(w, h, stage, nullptr, false);
    fx::host::PluginInstance* owners = b.add(w, h, stage, nullptr, true);
    fx::host::PluginInstance* all = b.add(w, h, stage, &allStylesBody, false);
    if (!own || !owners || !all) return false;
    fx::host::PluginInstance* variants[] = {own, owners, all};
    std::printf(
        "\nBand programs on %s at %dx%d: median ms per frame to glFinish of %d frames after 2 warm-up\n"
        "frames (the warm-up builds the programs); \"Frame Only\" on, so the base is a clear in all three.\n"
        "style: the style's own program; owners: the edge field alone over the same bands; all: the one\n"
        "program of every style. Ratios within this run.\n\n",
        stage.c_str(), w, h, frames);
    std::printf("%-16s %9s %9s %9s %14s %12s\n", "style", "style ms", "owners ms", "all ms", "style/owners",
                "all/style");
    double worst = 0.0;
    int worstStyle = 0;
    std::vector<int> styles = only;
    if (styles.empty())
        for (int style = 0; style < fx::kStyleCount; ++style) styles.push_back(style);
    for (int style : styles) {
        std::vector<double> ms[3];
        for (fx::host::PluginInstance* inst : variants)
            inst->setParam(b.index("Style"), static_cast<float>(style));
        for (int k = 0; k < frames + 2; ++k)
            for (int v = 0; v < 3; ++v) {
                const double t = finishedFrameMs(*variants[v]);
                if (k >= 2) ms[v].push_back(t);
            }
        const double mine = median(ms[0]), edge = median(ms[1]), every = median(ms[2]);
        std::printf("%-16s %9.1f %9.1f %9.1f %13.2fx %11.2fx\n", fx::stylePresets[style].name, mine, edge,
                    every, mine / edge, every / mine);
        if (mine / edge > worst) worst = mine / edge, worstStyle = style;
    }
    std::printf("largest style/owners: %.2fx (%s)\n", worst, fx::stylePresets[worstStyle].name);
    return true;
}

// The first frame after a style switch, with and without the driver's parallel compilation, against
// the first frame of an instance as it was with the all-styles program (which compiled that program).
// Mesa's shader cache is off for the run, so every build compiles.
bool benchStyleSwitch(const std::string& stage, int w, int h, const std::vector<int>& styles) {
    if (!fx::loadGl()) return false; // the extension check comes with the entry points
    const bool offered = fx::gl.parallelShaderCompile;
    constexpr int kRepeats = 3;
    auto firstFrameMs = [&](fx::StyleBodySource source, int style) {
        ProgramBench b;
        fx::host::PluginInstance* inst = b.add(w, h, stage, source, false);
        if (!inst) return -1.0;
        inst->setParam(b.index("Style"), static_cast<float>(style));
        return finishedFrameMs(*inst);
    };
    // Warm on a style far from every measured one, then the switch frame.
    auto switchFrameMs = [&](bool parallel, int style) {
        ProgramBench b;
        fx::host::PluginInstance* inst = b.add(w, h, stage, nullptr, false);
        if (!inst) return -1.0;
        fx::gl.parallelShaderCompile = parallel && offered;
        inst->setParam(b.index("Style"), static_cast<float>(style == 21 ? 20 : 21));
        finishedFrameMs(*inst);
        finishedFrameMs(*inst);
        inst->setParam(b.index("Style"), static_cast<float>(style));
        const double t = finishedFrameMs(*inst);
        fx::gl.parallelShaderCompile = offered;
        return t;
    };
    std::printf(
        "\nStyle switch on %s at %dx%d: ms to glFinish, median of %d fresh instances each; the\n"
        "driver %s parallel compilation. before: the first frame of an instance with the all-styles\n"
        "program (it compiles that program); first: the first frame with the style's own program;\n"
        "switch: the frame that changes to the style, warm on another style before, without and with\n"
        "the driver's parallel compilation in use.\n\n",
        stage.c_str(), w, h, kRepeats, offered ? "offers" : "does not offer");
    std::printf("%-16s %10s %10s %14s %14s %12s %12s\n", "style", "before ms", "first ms", "switch ms",
                "switch par ms", "switch/bef", "par/bef");
    for (int style : styles) {
        std::vector<double> before, first, plain, parallel;
        for (int r = 0; r < kRepeats; ++r) {
            before.push_back(firstFrameMs(&allStylesBody, style));
            first.push_back(firstFrameMs(nullptr, style));
            plain.push_back(switchFrameMs(false, style));
            parallel.push_back(switchFrameMs(true, style));
        }
        const double b0 = median(before), f0 = median(first), s0 = median(plain), p0 = median(parallel);
        std::printf("%-16s %10.0f %10.0f %14.0f %14.0f %11.2fx %11.2fx\n", fx::stylePresets[style].name, b0,
                    f0, s0, p0, s0 / b0, p0 / b0);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The ownership test's savings, each timed against the same frames without
// it. The programs are the plug-in's own, compiled with the edge field's
// measuring defines (FX_OWN_NO_*) slipped in after the version line.

std::string gExtraDefines;
PFNGLSHADERSOURCEPROC gShaderSource = nullptr;

void APIENTRY shaderSourceWithDefines(GLuint shader, GLsizei count, const GLchar* const* strings,
                                      const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text.append(strings[i], lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(strings[i]));
    const size_t line = text.find('\n');
    if (line != std::string::npos) text.insert(line + 1, gExtraDefines);
    const GLchar* joined = text.c_str();
    gShaderSource(shader, 1, &joined, nullptr);
}

struct OwnershipVariant {
    const char* name;
    const char* defines;
};

const OwnershipVariant kOwnershipVariants[] = {
    {"none", "#define FX_OWN_NO_EARLY_EXIT\n"},
    {"early exit", ""},
};

int largestDifference(const fx::host::Image& a, const fx::host::Image& b) {
    if (a.rgba.size() != b.rgba.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return most;
}

// One instance per variant on one host, frames taken in turn at the same
// clock, so every variant draws the same pictures and the ratios are paired.
bool timeOwnershipVariants(const std::string& stage, int w, int h, int style, bool owners, int rounds) {
    constexpr size_t n = sizeof kOwnershipVariants / sizeof kOwnershipVariants[0];
    fx::setOwnerDiagnostics(owners);
    fx::host::PluginHost host{&plugMain};
    if (!host.start() || !fx::loadGl()) return false;
    const uint32_t presetFile = static_cast<uint32_t>(host.description().find("Preset File"));
    const uint32_t styleParam = static_cast<uint32_t>(host.description().find("Style"));
    std::vector<std::unique_ptr<fx::host::PluginInstance>> insts;
    gShaderSource = fx::gl.shaderSource;
    fx::gl.shaderSource = &shaderSourceWithDefines;
    for (const OwnershipVariant& v : kOwnershipVariants) {
        gExtraDefines = v.defines;
        insts.push_back(host.instantiate(w, h));
        if (!insts.back() || !insts.back()->setText(presetFile, stage)) break;
        insts.back()->setParam(styleParam, static_cast<float>(style));
        insts.back()->processFrame(); // compiles this variant's programs
    }
    fx::gl.shaderSource = gShaderSource;
    fx::setOwnerDiagnostics(false);
    if (insts.size() != n || !insts.back()) return false;

    std::vector<std::vector<double>> ms(n), ratio(n);
    std::vector<fx::host::Image> last(n);
    // Round 0 warms up and is not counted; each round starts with another
    // variant, so no variant always runs first.
    for (int r = 0; r <= rounds; ++r) {
        gClock += 1.0 / 60.0;
        std::vector<double> round(n);
        for (size_t k = 0; k < n; ++k) {
            const size_t v = (k + size_t(r)) % n;
            const auto t0 = std::chrono::steady_clock::now();
            insts[v]->processFrame();
            last[v] = insts[v]->readPixels(); // waits for the frame to finish
            round[v] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        for (size_t v = 0; r > 0 && v < n; ++v) {
            ms[v].push_back(round[v]);
            ratio[v].push_back(round[v] / round[0]);
        }
    }
    std::printf("\nownership savings, %s program (%s), %dx%d, %d rounds:\n", owners ? "owners" : "style",
                fx::stylePresets[style].name, w, h, rounds);
    std::printf("%-16s %10s %16s %16s\n", "saving", "ms/frame", "ratio to none", "largest diff");
    for (size_t v = 0; v < n; ++v)
        std::printf("%-16s %10.1f %16.3f %16d\n", kOwnershipVariants[v].name, median(ms[v]), median(ratio[v]),
                    largestDifference(last[v], last[0]));
    insts.clear();
    host.stop();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string layout = "samples/stage.xml";
    int w = 1920, h = 1080, frames = 5;
    std::vector<int> styles = {11, 0, 29};
    std::vector<std::string> sections;
    int ownershipRounds = 0;
    bool stylesGiven = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--layout")
            layout = v;
        else if (a == "--section")
            sections.push_back(v);
        else if (a == "--ownership")
            ownershipRounds = std::max(0, std::atoi(v.c_str()));
        else if (a == "--size")
            std::sscanf(v.c_str(), "%dx%d", &w, &h);
        else if (a == "--frames")
            frames = std::max(1, std::atoi(v.c_str()));
        else if (a == "--styles") {
            stylesGiven = true;
            styles.clear();
            std::stringstream ss(v);
            for (std::string n; std::getline(ss, n, ',');) styles.push_back(std::atoi(n.c_str()));
        }
    }
    auto wanted = [&](const char* section) {
        return sections.empty() || std::find(sections.begin(), sections.end(), section) != sections.end();
    };
    const int ownershipStyle = styles.empty() ? 11 : styles.front();
    // --styles also narrows the programs section, which otherwise covers every style.
    const std::vector<int> programStyles = stylesGiven ? styles : std::vector<int>{};
    if (!wanted("styles")) styles.clear();
    // Program builds are measured: every one compiles, none comes from Mesa's disk cache.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string error;
    auto context = fx::host::GlContext::create({}, &error);
    if (!context) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    fx::setTimeSource(&benchClock);
    const std::string stage = std::filesystem::absolute(layout).string();

    // 1. The hook's own work when nothing changes: 100 slices, reveal 0 so no
    // band is drawn and Frame Only so the base is a clear, not a blit.
    if (wanted("cpu")) {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "trellan-bench-100.xml";
        std::ofstream(file) << gridLayout(10, 10, w, h);
        publish(file.string());
        Bench b;
        if (!b.open(w, h, file.string())) return 1;
        b.set("Reveal", 0);
        b.set("Frame Only", 1);
        b.inst->processFrame();
        std::vector<double> us;
        for (int i = 0; i < 200; ++i) {
            gClock += 1.0 / 60.0;
            const auto t0 = std::chrono::steady_clock::now();
            b.inst->processFrame();
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("unchanged frame, 100 slices, %dx%d: %.1f us per frame (median of 200; units %zu, "
                    "outline builds %lld)\n",
                    w, h, median(us), b.effect().geometryGpu().geometry().units().size(),
                    static_cast<long long>(b.effect().geometryGpu().counters().outlineBuilds));
        b.inst.reset();
        b.host.stop();
        std::filesystem::remove(file);
    }

    // 2. Styles on the stage.
    publish(stage);
    if (!styles.empty())
        std::printf("\n%-16s %10s %12s %12s %14s %10s\n", "style", "band px", "band/frame", "owned px",
                    "shaded/owned", "ms/frame");
    for (int style : styles) {
        double bandArea = 0.0;
        long long owned = 0;
        {
            fx::setOwnerDiagnostics(true);
            Bench b;
            if (!b.open(w, h, stage)) return 1;
            b.set("Style", static_cast<float>(style));
            b.frameMs();
            const fx::host::Image img = b.inst->readPixels();
            for (int32_t y = 0; y < img.height; ++y)
                for (int32_t x = 0; x < img.width; ++x) owned += img.at(x, y)[3] >= 16 ? 1 : 0;
            bandArea = b.effect().geometryGpu().geometry().bandArea();
            b.inst.reset();
            b.host.stop();
            fx::setOwnerDiagnostics(false);
        }
        Bench b;
        if (!b.open(w, h, stage)) return 1;
        b.set("Style", static_cast<float>(style));
        b.frameMs();
        b.frameMs();
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) ms.push_back(b.frameMs());
        std::printf("%-16s %10.0f %12.3f %12lld %14.2f %10.1f\n", fx::stylePresets[style].name, bandArea,
                    bandArea / (static_cast<double>(w) * h), owned, owned ? bandArea / owned : 0.0,
                    median(ms));
        b.inst.reset();
        b.host.stop();
    }
    // 3. Band programs per style, and style switches.
    if (wanted("programs") && !benchStylePrograms(stage, w, h, frames, programStyles)) return 1;
    if (wanted("switch") && !benchStyleSwitch(stage, w, h, {11, 0, 28})) return 1;
    // 4. Savings of the ownership test, on request: with the owners program
    // and with the first style's program, on the stage and on round slices.
    if (ownershipRounds > 0 && wanted("ownership")) {
        const std::filesystem::path rounds =
            std::filesystem::temp_directory_path() / "trellan-bench-round.xml";
        std::ofstream(rounds) << roundLayout(3, 2, 24, w, h);
        for (const std::string& file : {stage, rounds.string()}) {
            publish(file);
            std::printf("\n%s", file.c_str());
            for (bool owners : {true, false})
                if (!timeOwnershipVariants(file, w, h, ownershipStyle, owners, ownershipRounds)) return 1;
        }
        std::filesystem::remove(rounds);
    }
    fx::setTimeSource(nullptr);
    return 0;
}
