// Shared fixture of the style tests: small layouts written in the host's file
// format, the real effect driven through plugMain under a frame clock the test
// steps itself, and pixel helpers in layout coordinates (x right, y down).
// It asserts nothing about any one style; the test files do.
#pragma once

#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/trellan.h"
#include "slices/slice_source.h"
#include "tests/support/shapes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace fx::styletest {

namespace fs = std::filesystem;
using Points = Ring;
using test::rectXYWH;
using test::star;

// A layout in the host's file format; points in composition px, y down.
inline std::string layoutXml(const std::vector<Points>& slices, int compW, int compH) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"styles\">\n<ScreenSetup "
         "name=\"ScreenSetup\">\n"
      << "<CurrentCompositionTextureSize width=\"" << compW << "\" height=\"" << compH << "\"/>\n<screens>\n"
      << "<Screen name=\"Screen 1\"><layers>\n";
    int n = 0;
    for (const Points& pts : slices) {
        ++n;
        x << "<Polygon uniqueId=\"" << n
          << "\"><Params name=\"Common\"><Param name=\"Name\" T=\"STRING\" value=\"S" << n
          << "\"/></Params>\n<InputContour closed=\"1\"><points>\n";
        for (auto [px, py] : pts) x << "<v x=\"" << px << "\" y=\"" << py << "\"/>\n";
        x << "</points></InputContour></Polygon>\n";
    }
    x << "</layers></Screen>\n</screens>\n</ScreenSetup>\n</XmlState>\n";
    return x.str();
}

inline bool drawn(const uint8_t* px) {
    return px[3] > 0;
}

// Distance from (x, y) to the closed polygon's boundary.
inline float outlineDistance(const Points& poly, float x, float y) {
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto [ax, ay] = poly[i];
        const auto [bx, by] = poly[(i + 1) % poly.size()];
        const float dx = bx - ax, dy = by - ay;
        const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
        const float s = std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f);
        best = std::min(best, std::hypot(x - (ax + s * dx), y - (ay + s * dy)));
    }
    return best;
}

// Even-odd inside test.
inline bool insidePolygon(const Points& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto [xi, yi] = poly[i];
        const auto [xj, yj] = poly[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Signed depth of a pixel centre: positive inside the slice, like the shaders' depth.
inline float depthOf(const Points& poly, int x, int y) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    const float d = outlineDistance(poly, px, py);
    return insidePolygon(poly, px, py) ? d : -d;
}

// How far outside the outline a pixel centre lies as the frame's mitre joins
// measure it: the distance to the nearest side, but where the nearest point
// is a corner, the larger of the distances to the two sides' lines (the bands
// end on those lines, not on a circle round the corner). Negative inside.
inline float mitreOutside(const Points& poly, int x, int y) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    if (insidePolygon(poly, px, py)) return -outlineDistance(poly, px, py);
    const size_t n = poly.size();
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const auto [ax, ay] = poly[i];
        const auto [bx, by] = poly[(i + 1) % n];
        area += static_cast<double>(ax) * by - static_cast<double>(bx) * ay;
    }
    const float side = area > 0.0 ? 1.0f : -1.0f;
    // Signed distance to the line of edge i, positive on its outer side.
    auto lineOut = [&](size_t i) {
        const auto [ax, ay] = poly[i % n];
        const auto [bx, by] = poly[(i + 1) % n];
        const float dx = bx - ax, dy = by - ay, len = std::max(std::hypot(dx, dy), 1e-6f);
        return side * ((px - ax) * dy - (py - ay) * dx) / len;
    };
    float best = std::numeric_limits<float>::max();
    size_t bestEdge = 0;
    float bestT = 0.5f;
    for (size_t i = 0; i < n; ++i) {
        const auto [ax, ay] = poly[i];
        const auto [bx, by] = poly[(i + 1) % n];
        const float dx = bx - ax, dy = by - ay, len2 = std::max(dx * dx + dy * dy, 1e-12f);
        const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f);
        const float d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
        if (d < best) best = d, bestEdge = i, bestT = t;
    }
    if (bestT > 0.0f && bestT < 1.0f) return best;
    const size_t corner = bestT <= 0.0f ? bestEdge : bestEdge + 1; // vertex index
    return std::max(lineOut(corner + n - 1), lineOut(corner));
}

// Drawn pixels farther outside every slice than `limit` px (mitre measure),
// reporting the first few.
inline int drawnOutside(const fx::host::Image& img, const std::vector<Points>& slices, float limit) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (!drawn(img.at(x, y))) continue;
            float out = std::numeric_limits<float>::max();
            for (const Points& s : slices) out = std::min(out, mitreOutside(s, x, y));
            if (out > limit && ++n <= 3)
                ADD_FAILURE() << "drawn " << out << " px outside at " << x << "," << y;
        }
    return n;
}

// Tiles of `size` x `size` px lying inside `slice`, deeper than `depth`, that
// are almost all drawn: thin lines never fill one, noise does.
inline int solidTiles(const fx::host::Image& img, const Points& slice, int size, float depth) {
    int n = 0;
    for (int y0 = 0; y0 + size <= img.height; y0 += size)
        for (int x0 = 0; x0 + size <= img.width; x0 += size) {
            if (depthOf(slice, x0, y0) < depth || depthOf(slice, x0 + size - 1, y0) < depth ||
                depthOf(slice, x0, y0 + size - 1) < depth ||
                depthOf(slice, x0 + size - 1, y0 + size - 1) < depth)
                continue;
            int covered = 0;
            for (int y = y0; y < y0 + size; ++y)
                for (int x = x0; x < x0 + size; ++x) covered += img.at(x, y)[3] > 32;
            n += covered * 10 >= size * size * 9;
        }
    return n;
}

// Writes the layout to `file` and has the slice source publish it, so the
// next frame already draws it.
inline std::string publishLayout(const fs::path& file, const std::vector<Points>& slices, int compW,
                                 int compH) {
    std::ofstream(file) << layoutXml(slices, compW, compH);
    fx::SliceSource& source = fx::SliceSource::instance();
    const uint64_t begun = source.scansBegun();
    source.setPresetPath(file.string());
    source.start();
    EXPECT_TRUE(source.waitForScan(begun, std::chrono::seconds(5)));
    return file.string();
}

class StyleFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("trellan-styles-" + std::to_string(::getpid()));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void SetUp() override {
        fs::create_directories(dir);
        clock = 0.0;
        fx::setTimeSource(&readClock);
        host = std::make_unique<fx::host::PluginHost>(&plugMain);
        ASSERT_TRUE(host->start());
    }
    void TearDown() override {
        inst.reset();
        fx::setOwnerDiagnostics(false);
        ASSERT_TRUE(host->stop());
        fx::setTimeSource(nullptr);
    }

    std::string useLayout(const std::vector<Points>& slices, int compW, int compH) {
        return publishLayout(dir / ("layout-" + std::to_string(++layouts) + ".xml"), slices, compW, compH);
    }

    // A fresh instance over a layout as large as the viewport, so layout
    // coordinates are image coordinates. Still, unflickering settings: the
    // tests look at shapes and colours, not at the shimmer.
    void make(const std::vector<Points>& slices, int w, int h) {
        const std::string layout = useLayout(slices, w, h);
        inst.reset();
        inst = host->instantiate(w, h);
        ASSERT_TRUE(inst);
        ASSERT_TRUE(inst->setText(index("Preset File"), layout));
        frames = 0;
        clock = 0.0;
        set("Flicker", 0);
    }

    uint32_t index(const char* name) const { return static_cast<uint32_t>(host->description().find(name)); }
    void set(const char* name, float v) { ASSERT_TRUE(inst->setParam(index(name), v)) << name; }
    // Colour parameters take four host values: hue, saturation, brightness, alpha.
    void setColour(const char* name, float hue, float sat, float val) {
        const uint32_t at = index(name);
        ASSERT_TRUE(inst->setParam(at, hue) && inst->setParam(at + 1, sat) && inst->setParam(at + 2, val) &&
                    inst->setParam(at + 3, 1.0f))
            << name;
    }

    // One frame; the first frame of an instance is at effect time 0.
    fx::host::Image frame() {
        fx::host::FrameResult r = inst->processFrame();
        EXPECT_TRUE(r.succeeded());
        ++frames;
        return inst->readPixels();
    }
    // Frames in steps of at most 0.1 s until the frame clock has advanced by
    // `seconds` since this instance's first frame (effect time, with
    // "Animation Speed" 1); the frame at exactly `seconds` is returned.
    fx::host::Image frameAt(double seconds) {
        if (frames == 0) frame();
        while (clock + 0.1 < seconds - 1e-9) {
            clock += 0.1;
            frame();
        }
        clock = std::max(clock, seconds);
        return frame();
    }
    double elapsed() const { return clock; }

    static double readClock() { return 1000.0 + clock; }

    static inline fs::path dir;
    static inline double clock = 0.0;
    int layouts = 0;
    int frames = 0;
    std::unique_ptr<fx::host::PluginHost> host;
    std::unique_ptr<fx::host::PluginInstance> inst;
};

} // namespace fx::styletest
