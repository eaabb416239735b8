// Figures of the frame pipeline, printed, never asserted: the render hook's
// CPU work on frames where nothing changed, and for chosen styles on a stage
// the band area against the frame area, the fragments the band pass shades
// per owned pixel, and milliseconds per frame on the software renderer; on
// request, what each saving of the ownership test is worth per frame.
//
//   frame_bench [--layout FILE.xml] [--size WxH] [--styles 11,0,29] [--frames N] [--ownership ROUNDS]
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/trellan.h"
#include "render/gl.h"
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
double benchClock() { return gClock; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A stage of many small slices: the 100-slice layout of the CPU figure.
std::string gridLayout(int columns, int rows, int w, int h) {
    std::ostringstream x;
    x << "<XmlState name=\"bench\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize width=\"" << w
      << "\" height=\"" << h << "\"/><screens><Screen name=\"S\"><layers>\n";
    const float cw = static_cast<float>(w) / columns, ch = static_cast<float>(h) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float x0 = c * cw + 4, y0 = r * ch + 4, x1 = (c + 1) * cw - 4, y1 = (r + 1) * ch - 4;
            x << "<Slice uniqueId=\"" << r * columns + c << "\"><InputRect><v x=\"" << x0 << "\" y=\"" << y0
              << "\"/><v x=\"" << x1 << "\" y=\"" << y0 << "\"/><v x=\"" << x1 << "\" y=\"" << y1 << "\"/><v x=\""
              << x0 << "\" y=\"" << y1 << "\"/></InputRect></Slice>\n";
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
                fx::kStyleNames[style], w, h, rounds);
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
    int ownershipRounds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--layout") layout = v;
        else if (a == "--ownership")
            ownershipRounds = std::max(0, std::atoi(v.c_str()));
        else if (a == "--size") std::sscanf(v.c_str(), "%dx%d", &w, &h);
        else if (a == "--frames") frames = std::max(1, std::atoi(v.c_str()));
        else if (a == "--styles") {
            styles.clear();
            std::stringstream ss(v);
            for (std::string n; std::getline(ss, n, ',');) styles.push_back(std::atoi(n.c_str()));
        }
    }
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
    {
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
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("unchanged frame, 100 slices, %dx%d: %.1f us per frame (median of 200; units %zu, outline builds %lld)\n",
                    w, h, median(us), b.effect().geometryGpu().geometry().units().size(),
                    static_cast<long long>(b.effect().geometryGpu().counters().outlineBuilds));
        b.inst.reset();
        b.host.stop();
        std::filesystem::remove(file);
    }

    // 2. Styles on the stage.
    publish(stage);
    std::printf("\n%-16s %10s %12s %12s %14s %10s\n", "style", "band px", "band/frame", "owned px", "shaded/owned",
                "ms/frame");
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
        std::printf("%-16s %10.0f %12.3f %12lld %14.2f %10.1f\n", fx::kStyleNames[style], bandArea,
                    bandArea / (static_cast<double>(w) * h), owned, owned ? bandArea / owned : 0.0, median(ms));
        b.inst.reset();
        b.host.stop();
    }
    // 3. Savings of the ownership test, on request: with the owners program
    // and with the first style's program, on the stage and on round slices.
    if (ownershipRounds > 0 && !styles.empty()) {
        const std::filesystem::path rounds =
            std::filesystem::temp_directory_path() / "trellan-bench-round.xml";
        std::ofstream(rounds) << roundLayout(3, 2, 24, w, h);
        for (const std::string& file : {stage, rounds.string()}) {
            publish(file);
            std::printf("\n%s", file.c_str());
            for (bool owners : {true, false})
                if (!timeOwnershipVariants(file, w, h, styles.front(), owners, ownershipRounds)) return 1;
        }
        std::filesystem::remove(rounds);
    }
    fx::setTimeSource(nullptr);
    return 0;
}
