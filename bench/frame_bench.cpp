// Figures of the frame pipeline, printed, never asserted: the render hook's
// CPU work on frames where nothing changed, and for chosen styles on a stage
// the band area against the frame area, the fragments the band pass shades
// per owned pixel, and milliseconds per frame on the software renderer.
//
//   frame_bench [--layout FILE.xml] [--size WxH] [--styles 11,29] [--frames N]
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/trellan.h"
#include "slices/slice_source.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
    std::string layout = "samples/stage.xml";
    int w = 1920, h = 1080, frames = 5;
    std::vector<int> styles = {11, 29};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--layout") layout = v;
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
    fx::setTimeSource(nullptr);
    return 0;
}
