// framedump: renders one fixed list of frames through a plug-in module file
// (Trellan.so natively, Trellan.dll under Wine) and writes them as PNGs, and
// compares two such folders channel by channel. It never links the plug-in:
// both sides go through plugMain exactly as a host does.
//
//   framedump render MODULE OUTDIR STAGE_XML
//   framedump compare REFERENCE_DIR OTHER_DIR [TOLERANCE]
//   framedump info MODULE      (prints the plug-in's own version, major.minor)
//
// The module reads its own steady clock, so no two runs can share a frame
// time after the first frame. Every frame dumped is therefore the first frame
// of a fresh instance: step 0, restarted, all animation clocks at 0. A
// warm-up instance with the same settings runs first so the process-wide
// slice source has read the case's layout before the fresh instance draws,
// and a frame is kept only once two fresh first frames agree exactly.
#include "host/gl_context.h"
#include "host/image.h"
#include "host/plugin_host.h"
#include "render/gl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Setting {
    const char* name; // host parameter name
    float value;      // real units; option index; 0/1 for switches
};

enum class Layout { Stage, Joined };

struct FrameCase {
    const char* name;
    int32_t width;
    int32_t height;
    Layout layout;
    std::vector<Setting> settings;
};

// Styled frames over both layouts, the grid and the full frame, a reduced
// layer and a frame that draws nothing but the base. Defaults elsewhere.
const std::vector<FrameCase>& frameCases() {
    static const std::vector<FrameCase> cases = {
        {"base-only", 480, 270, Layout::Stage, {{"Reveal", 0.0f}}},
        {"electric-stage", 480, 270, Layout::Stage, {{"Style", 0.0f}}},
        {"fire-grid",
         480,
         270,
         Layout::Stage,
         {{"Slices", 1.0f},
          {"Grid Columns", 3.0f},
          {"Grid Rows", 2.0f},
          {"Grid Gap", 20.0f},
          {"Style", 1.0f}}},
        {"honeycomb-full-frame",
         480,
         270,
         Layout::Stage,
         {{"Slices", 2.0f}, {"Style", 13.0f}, {"Corner Radius", 40.0f}}},
        {"neon-joined",
         480,
         270,
         Layout::Joined,
         {{"Join Borders", 1.0f}, {"Corner Radius", 30.0f}, {"Style", 2.0f}}},
        {"glass-rainbow-half-reveal",
         480,
         270,
         Layout::Stage,
         {{"Style", 14.0f}, {"Colors", 3.0f}, {"Reveal", 0.6f}, {"Reveal Mode", 1.0f}, {"Source Mix", 0.5f}}},
        // A wide glow makes the bands of this costly style cover the view
        // several times over: the layer-scale rule draws it at 0.8 and scales up.
        {"electric-reduced", 960, 540, Layout::Stage, {{"Style", 0.0f}, {"Glow Size", 120.0f}}},
    };
    return cases;
}

// Two rectangles sharing an edge, so "Join Borders" has something to unite.
const char kJoinedLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<XmlState name="Joined">
  <ScreenSetup name="ScreenSetup">
    <CurrentCompositionTextureSize width="1920" height="1080"/>
    <screens>
      <Screen name="Wall">
        <layers>
          <Slice><Params name="Common"><Param name="Name" value="Left"/></Params>
            <InputRect><v x="200" y="200"/><v x="960" y="200"/><v x="960" y="880"/><v x="200" y="880"/></InputRect></Slice>
          <Slice><Params name="Common"><Param name="Name" value="Right"/></Params>
            <InputRect><v x="960" y="320"/><v x="1720" y="320"/><v x="1720" y="760"/><v x="960" y="760"/></InputRect></Slice>
        </layers>
      </Screen>
    </screens>
  </ScreenSetup>
</XmlState>
)";

bool applySettings(const fx::host::PluginHost& host, fx::host::PluginInstance& inst, const FrameCase& c,
                   const std::string& layoutPath) {
    const fx::host::PluginDescription& desc = host.description();
    const int32_t presetIndex = desc.find("Preset File");
    if (presetIndex < 0 || !inst.setText(static_cast<uint32_t>(presetIndex), layoutPath)) {
        std::fprintf(stderr, "framedump: cannot set \"Preset File\"\n");
        return false;
    }
    for (const Setting& s : c.settings) {
        const int32_t index = desc.find(s.name);
        if (index < 0 || !inst.setParam(static_cast<uint32_t>(index), s.value)) {
            std::fprintf(stderr, "framedump: %s: cannot set \"%s\"\n", c.name, s.name);
            return false;
        }
    }
    return true;
}

// The first frame of a fresh instance with the case's settings.
bool firstFrame(fx::host::PluginHost& host, const FrameCase& c, const std::string& layout,
                fx::host::Image& out, std::string& error) {
    auto inst = host.instantiate(c.width, c.height, {}, &error);
    if (!inst || !applySettings(host, *inst, c, layout)) return false;
    if (!inst->processFrame().succeeded()) {
        error = "the frame failed";
        return false;
    }
    out = inst->readPixels();
    return !out.empty();
}

int render(const std::string& modulePath, const fs::path& outDir, const std::string& stagePath) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    const fs::path joinedPath = outDir / "joined-layout.xml";
    std::ofstream(joinedPath, std::ios::binary | std::ios::trunc) << kJoinedLayout;

    std::string error;
    auto context = fx::host::GlContext::create({}, &error);
    if (!context) {
        std::fprintf(stderr, "framedump: no GL 4.1 core context: %s\n", error.c_str());
        return 1;
    }
    if (!fx::loadGl()) {
        std::fprintf(stderr, "framedump: GL entry points or version unusable\n");
        return 1;
    }
    const char* renderer = reinterpret_cast<const char*>(fx::gl.getString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(fx::gl.getString(GL_VERSION));
    std::printf("renderer: %s | %s\n", renderer ? renderer : "?", version ? version : "?");

    auto host = fx::host::PluginHost::open(modulePath, &error);
    if (!host || !host->start(&error)) {
        std::fprintf(stderr, "framedump: %s: %s\n", modulePath.c_str(), error.c_str());
        return 1;
    }

    int failures = 0;
    std::string lastLayout;
    for (const FrameCase& c : frameCases()) {
        const std::string layout = c.layout == Layout::Stage ? stagePath : joinedPath.u8string();
        // Warm-up: hands the slice source this case's layout. A new path wakes
        // its worker at once; a second's wait covers that scan many times over.
        {
            auto warm = host->instantiate(c.width, c.height, {}, &error);
            if (!warm || !applySettings(*host, *warm, c, layout) || !warm->processFrame().succeeded()) {
                std::fprintf(stderr, "framedump: %s: warm-up failed %s\n", c.name, error.c_str());
                ++failures;
                continue;
            }
            if (layout != lastLayout) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            lastLayout = layout;
            warm->processFrame();
        }
        // Two fresh first frames half a second apart must agree: the slice set
        // held still in between, and the first frame depends on nothing else.
        fx::host::Image image;
        bool settled = false;
        for (int attempt = 0; attempt < 6 && !settled; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
            fx::host::Image next;
            if (!firstFrame(*host, c, layout, next, error)) break;
            settled = !image.empty() && next.rgba == image.rgba;
            image = std::move(next);
        }
        const fs::path png = outDir / (std::string(c.name) + ".png");
        if (!settled || !fx::host::savePng(png.u8string(), image, &error)) {
            std::fprintf(stderr, "framedump: %s: %s %s\n", c.name,
                         settled ? "cannot write the PNG" : "no two equal first frames", error.c_str());
            ++failures;
            continue;
        }
        std::printf("wrote %s (%dx%d)\n", png.filename().u8string().c_str(), image.width, image.height);
    }
    host->stop();
    return failures == 0 ? 0 : 1;
}

int compare(const fs::path& referenceDir, const fs::path& otherDir, int tolerance) {
    int failures = 0;
    int largest = 0;
    int compared = 0;
    for (const FrameCase& c : frameCases()) {
        const std::string file = std::string(c.name) + ".png";
        fx::host::Image a;
        fx::host::Image b;
        std::string error;
        if (!fx::host::loadPng((referenceDir / file).u8string(), a, &error) ||
            !fx::host::loadPng((otherDir / file).u8string(), b, &error)) {
            std::printf("%-28s MISSING %s\n", c.name, error.c_str());
            ++failures;
            continue;
        }
        if (a.width != b.width || a.height != b.height) {
            std::printf("%-28s SIZE %dx%d vs %dx%d\n", c.name, a.width, a.height, b.width, b.height);
            ++failures;
            continue;
        }
        int maxDiff = 0;
        size_t over = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i) {
            const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
            maxDiff = std::max(maxDiff, d);
            if (d > tolerance) ++over;
        }
        largest = std::max(largest, maxDiff);
        ++compared;
        // Shown, not judged: until a style draws, every frame equals the base.
        fx::host::Image base;
        const bool styled = c.name != std::string("base-only") &&
                            fx::host::loadPng((referenceDir / "base-only.png").u8string(), base) &&
                            base.width == a.width && base.height == a.height && base.rgba != a.rgba;
        std::printf("%-28s max channel difference %3d, channels over %d: %zu%s\n", c.name, maxDiff, tolerance,
                    over, styled ? ", differs from base-only" : "");
        if (maxDiff > tolerance) ++failures;
    }
    std::printf("compared %d frames, largest channel difference %d (allowed %d)\n", compared, largest,
                tolerance);
    return failures == 0 ? 0 : 1;
}

// The version the module reports to a host (extended info), as the release
// checks compare it with the DLL's version resource. No GL is needed.
int info(const std::string& module) {
    std::string error;
    std::unique_ptr<fx::host::PluginHost> host = fx::host::PluginHost::open(module, &error);
    if (!host) {
        std::fprintf(stderr, "framedump: cannot load %s: %s\n", module.c_str(), error.c_str());
        return 1;
    }
    const auto* ext =
        static_cast<const ffgl::ExtendedInfo*>(host->call(ffgl::kGetExtendedInfo, ffgl::fromU32(0)).p);
    if (!ext) {
        std::fprintf(stderr, "framedump: %s answers no extended info\n", module.c_str());
        return 1;
    }
    std::printf("%u.%u\n", static_cast<unsigned>(ext->versionMajor),
                static_cast<unsigned>(ext->versionMinor));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && argc == 5) return render(argv[2], fs::u8path(argv[3]), argv[4]);
    if (mode == "info" && argc == 3) return info(argv[2]);
    if (mode == "compare" && (argc == 4 || argc == 5))
        return compare(fs::u8path(argv[2]), fs::u8path(argv[3]), argc == 5 ? std::atoi(argv[4]) : 1);
    std::fputs("usage: framedump render MODULE OUTDIR STAGE_XML\n"
               "       framedump compare REFERENCE_DIR OTHER_DIR [TOLERANCE]\n"
               "       framedump info MODULE\n",
               stderr);
    return 2;
}
