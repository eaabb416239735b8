// The generated stages are plain geometry: every shape is written as the host
// writes a contour, every rectangle as an input rectangle.
#include "tools/sweep/fixtures.h"

#include "slices/preset_reader.h"
#include "slices/slice_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fx::sweep {
namespace {

constexpr float kPi = 3.14159265f;

Polygon rect(float x0, float y0, float x1, float y1) {
    return {x0, y0, x1, y0, x1, y1, x0, y1};
}

Polygon ellipse(float cx, float cy, float rx, float ry, int n = 96) {
    Polygon p;
    for (int k = 0; k < n; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
        p.push_back(cx + rx * std::cos(a));
        p.push_back(cy + ry * std::sin(a));
    }
    return p;
}

Polygon rotatedSquare(float cx, float cy, float side, float degrees) {
    Polygon p;
    const float a = degrees * kPi / 180.0f, h = 0.5f * side;
    const float cs = std::cos(a), sn = std::sin(a);
    for (const auto& c : {std::pair{-h, -h}, std::pair{h, -h}, std::pair{h, h}, std::pair{-h, h}}) {
        p.push_back(cx + c.first * cs - c.second * sn);
        p.push_back(cy + c.first * sn + c.second * cs);
    }
    return p;
}

// A straight left side closed by the right half of an ellipse.
Polygon dShape(float x0, float cy, float rx, float ry) {
    Polygon p{x0, cy + ry, x0, cy - ry};
    for (int k = 1; k < 48; ++k) {
        const float a = -0.5f * kPi + kPi * static_cast<float>(k) / 48.0f;
        p.push_back(x0 + rx * std::cos(a));
        p.push_back(cy + ry * std::sin(a));
    }
    return p;
}

std::vector<Polygon> grid(int columns, int rows, float w, float h, float gap, float compW, float compH) {
    std::vector<Polygon> out;
    const float x0 = 0.5f * (compW - (columns * w + (columns - 1) * gap));
    const float y0 = 0.5f * (compH - (rows * h + (rows - 1) * gap));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float x = x0 + c * (w + gap), y = y0 + r * (h + gap);
            out.push_back(rect(x, y, x + w, y + h));
        }
    return out;
}

Fixture make(const std::string& name, std::vector<Polygon> slices, uint32_t roles, int32_t w = 1280,
             int32_t h = 720, bool join = false) {
    Fixture f;
    f.name = name;
    f.width = w;
    f.height = h;
    f.join = join;
    f.roles = roles;
    f.xml = layoutXml(slices, static_cast<float>(w), static_cast<float>(h));
    return f;
}

} // namespace

std::string layoutXml(const std::vector<Polygon>& slices, float compWidth, float compHeight) {
    std::ostringstream x;
    x.precision(9);
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"sweep\">\n<ScreenSetup "
         "name=\"ScreenSetup\">\n"
      << "<CurrentCompositionTextureSize width=\"" << compWidth << "\" height=\"" << compHeight << "\"/>\n"
      << "<screens><Screen name=\"S\"><layers>\n";
    int id = 1;
    for (const Polygon& p : slices) {
        const bool isRect = p.size() == 8;
        x << (isRect ? "<Slice" : "<Polygon") << " uniqueId=\"" << id++ << "\">"
          << (isRect ? "<InputRect orientation=\"0\">" : "<InputContour closed=\"1\"><points>");
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            x << "<v x=\"" << p[i] << "\" y=\"" << p[i + 1] << "\"/>";
        x << (isRect ? "</InputRect></Slice>\n" : "</points></InputContour></Polygon>\n");
    }
    x << "</layers></Screen></screens></ScreenSetup></XmlState>\n";
    return x.str();
}

std::vector<Fixture> catalogue() {
    const uint32_t S = kRoleSettings, T = kRoleTimes, F = kRoleFast;
    std::vector<Fixture> c;
    // Two plain rectangles: the stage every style was first drawn for.
    c.push_back(make("rects", {rect(120, 140, 580, 440), rect(700, 200, 1160, 560)}, S));
    // U: arms 160 px wide, the notch open at the top.
    c.push_back(make("u", {{340, 120, 500, 120, 500, 460, 780, 460, 780, 120, 940, 120, 940, 620, 340, 620}},
                     S | T | F));
    c.push_back(make("l", {{300, 100, 460, 100, 460, 460, 980, 460, 980, 620, 300, 620}}, 0));
    c.push_back(
        make("t", {{240, 100, 1040, 100, 1040, 260, 720, 260, 720, 640, 560, 640, 560, 260, 240, 260}}, 0));
    c.push_back(make("circle", {ellipse(640, 360, 260, 260)}, S | T));
    c.push_back(make("ellipse", {ellipse(640, 360, 440, 220)}, 0));
    c.push_back(make("d", {dShape(420, 360, 420, 260)}, 0));
    c.push_back(make("triangle", {{640, 90, 1060, 630, 220, 630}}, S));
    c.push_back(make("square15", {rotatedSquare(640, 360, 380, 15)}, 0));
    c.push_back(make("square45", {rotatedSquare(640, 360, 380, 45)}, 0));
    // LED strips at 1920 x 1080: the thin ones are measured against the 30 px one.
    c.push_back(make("strip12", {rect(160, 534, 1760, 546)}, kRoleStrip12 | F, 1920, 1080));
    c.push_back(make("strip20", {rect(160, 530, 1760, 550)}, kRoleStrip20, 1920, 1080));
    c.push_back(make("strip30", {rect(160, 525, 1760, 555)}, kRoleStrip30 | S | F, 1920, 1080));
    c.push_back(make("pillar", {rect(620, 80, 660, 640)}, 0));
    c.push_back(make("small24", {rect(628, 348, 652, 372)}, kRoleSmall | F));
    // 64 equal 100 x 100 panels 20 px apart on a 1920 x 1080 composition shown
    // at 1280 x 720, as a host scales a layout: the panels' boxes are no whole
    // pixels and round differently, which must not change equal shapes.
    c.push_back(make("grid64", grid(8, 8, 100, 100, 20, 1920, 1080), kRoleEqual, 1920, 1080));
    c.back().width = 1280;
    c.back().height = 720;
    // 16 touching panels, joined and not.
    c.push_back(make("touch16", grid(4, 4, 100, 100, 0, 1280, 720), 0));
    c.push_back(make("touch16-join", grid(4, 4, 100, 100, 0, 1280, 720), 0, 1280, 720, true));
    // A crowd of 165 slices of 100 x 65 px.
    c.push_back(make("crowd", grid(15, 11, 100, 65, 24, 1920, 1080), kRoleEqual, 1920, 1080));
    c.push_back(make("full", {rect(0, 0, 1280, 720)}, 0));
    c.push_back(make(
        "partial", {rect(-200, -100, 400, 300), rect(1000, 500, 1500, 900), ellipse(640, 720, 200, 140)}, 0));
    return c;
}

std::vector<Fixture> hostFixtures(const std::string& folder) {
    std::vector<Fixture> out;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return out;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SliceSet set;
        if (!parseSliceSet(text.str(), set) || set.slices.empty()) continue; // index files name no slices
        std::set<int32_t> screens;
        for (const Slice& s : set.slices)
            if (s.enabled && s.screen >= 1 && s.screen <= 12) screens.insert(s.screen);
        std::string stem = path.stem().string();
        for (int32_t screen : screens) {
            Fixture f;
            f.name = stem + "#" + std::to_string(screen);
            f.layoutPath = std::filesystem::absolute(path, ec).string();
            f.screen = screen;
            // The head outline named in the report of these faults gets the settings sweeps too.
            if (stem.find("2-Faces") != std::string::npos && screen == 4) f.roles = kRoleSettings;
            out.push_back(std::move(f));
        }
    }
    return out;
}

} // namespace fx::sweep
