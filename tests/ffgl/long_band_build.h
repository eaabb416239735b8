// A layout and settings whose band stage runs long on the band worker: a
// grid of slices of 256 short wiggles each (the most a slice keeps), every
// one a unit crowded enough for a cell grid of its own, under the widest
// band, in a view of kLongBuildWidth x kLongBuildHeight. The unload child
// unloads the module while such a build runs; a pipeline test checks that the
// same steps do leave one running. The slice source reads the file on its own
// thread, whenever a busy machine lets it, and the plug-in answers nothing
// about it; what it draws does tell. So the layout also holds a plain
// rectangle, "Marker", framed first with narrow bands: once its frame is
// drawn the file's set is on show, and the next frame, with the name filter
// on the wiggles and the widest band, builds their outlines in the frame and
// hands their bands to the worker (a set is on show to draw meanwhile).
#pragma once

#include "host/plugin_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fx::test {

// Real units, as the headless host sends them.
struct LongBuildSetting {
    const char* name;
    float value;
};
inline constexpr LongBuildSetting kLongBuildSettings[] = {{"Size", 200.0f}, {"Effect Height", 1500.0f}};
// The view the build is for: the composition (1920 x 1080) at half size.
inline constexpr int kLongBuildWidth = 960;
inline constexpr int kLongBuildHeight = 540;

// The layout file's text: 4 x 4 wiggly rings on a 1920 x 1080 composition,
// named W1 to W16, and the rectangle "Marker" in the middle.
inline std::string longBandBuildLayout() {
    constexpr int kColumns = 4, kRows = 4, kPoints = 256;
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"long build\">\n<ScreenSetup "
         "name=\"ScreenSetup\">\n<CurrentCompositionTextureSize width=\"1920\" height=\"1080\"/>\n<screens>\n"
         "<Screen name=\"Screen 1\"><layers>\n";
    x << "<Polygon uniqueId=\"100\"><Params name=\"Common\"><Param name=\"Name\" T=\"STRING\" "
         "value=\"Marker\"/></Params>\n<InputContour closed=\"1\"><points>\n"
      << "<v x=\"760\" y=\"340\"/>\n<v x=\"1160\" y=\"340\"/>\n<v x=\"1160\" y=\"740\"/>\n"
      << "<v x=\"760\" y=\"740\"/>\n</points></InputContour></Polygon>\n";
    for (int k = 0; k < kColumns * kRows; ++k) {
        const double cx = 1920.0 * (k % kColumns + 0.5) / kColumns,
                     cy = 1080.0 * (k / kColumns + 0.5) / kRows;
        const double radius = 0.4 * 1080.0 / kRows;
        x << "<Polygon uniqueId=\"" << k + 1
          << "\"><Params name=\"Common\"><Param name=\"Name\" T=\"STRING\" value=\"W" << k + 1
          << "\"/></Params>\n<InputContour closed=\"1\"><points>\n";
        for (int i = 0; i < kPoints; ++i) {
            const double t = 6.283185307179586 * i / kPoints;
            const double r = radius * (1.0 + 0.08 * std::sin(32.0 * t));
            x << "<v x=\"" << cx + r * std::cos(t) << "\" y=\"" << cy + r * std::sin(t) << "\"/>\n";
        }
        x << "</points></InputContour></Polygon>\n";
    }
    x << "</layers></Screen>\n</screens>\n</ScreenSetup>\n</XmlState>\n";
    return x.str();
}

// Lit pixels near the marker's outline (view px, a margin round its
// rectangle): none while the full frame stands in for the file's set.
inline int64_t litNearMarker(const host::Image& img) {
    int64_t lit = 0;
    const int32_t x0 = kLongBuildWidth * 760 / 1920 - 16, x1 = kLongBuildWidth * 1160 / 1920 + 16;
    const int32_t y0 = kLongBuildHeight * 340 / 1080 - 16, y1 = kLongBuildHeight * 740 / 1080 + 16;
    for (int32_t y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, img.width); ++x)
            if (img.at(x, y)[3] > 0) ++lit;
    return lit;
}

// Runs the steps on an instance of kLongBuildWidth x kLongBuildHeight with a
// layout file written at `layout`; the build runs on the worker when it
// returns "", else it says which step failed.
inline std::string startLongBandBuild(host::PluginHost& host, host::PluginInstance& instance,
                                      const std::filesystem::path& layout,
                                      std::chrono::seconds wait = std::chrono::seconds(60)) {
    std::ofstream(layout) << longBandBuildLayout();
    auto text = [&](const char* name, const std::string& value) {
        const int32_t index = host.description().find(name);
        return index >= 0 && instance.setText(uint32_t(index), value);
    };
    auto set = [&](const char* name, float value) {
        const int32_t index = host.description().find(name);
        return index >= 0 && instance.setParam(uint32_t(index), value);
    };
    // Narrow bands: the full frame's stay well clear of the marker.
    if (!text("Preset File", layout.string()) || !text("Name Filter", "Marker") || !set("Frame Only", 1.0f) ||
        !set("Size", 1.0f) || !set("Effect Height", 4.0f))
        return "the marker's settings were refused";
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (!instance.processFrame().succeeded()) return "a frame before the set was on show failed";
        if (litNearMarker(instance.readPixels()) > 0) break;
        if (std::chrono::steady_clock::now() > until) return "the layout's marker was never drawn";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!text("Name Filter", "W")) return "no Name Filter";
    for (const LongBuildSetting& s : kLongBuildSettings)
        if (!set(s.name, s.value)) return std::string("no ") + s.name;
    if (!instance.processFrame().succeeded()) return "the frame starting the build failed";
    return "";
}

} // namespace fx::test
