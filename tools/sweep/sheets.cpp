/*
 * Shrinks a sweep's renders to small tiles and joins saved tiles into one labelled mosaic per
 * stage and case. stageBox picks the part of the frame to show and thumbnail scales it down; the
 * caller saves the result under a folder per fixture and case, named by style number. writeSheets
 * later walks those folders, so it works from what is on disk and can run in another process than
 * the one that rendered. Folder names, file names and the first word of each row's `where` are the
 * only links between the two halves, so they have to agree.
 */
#include "tools/sweep/sheets.h"

#include "shaders/style_table.h"
#include "tools/trellan/label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace fx::sweep {

// The rings are y up and the box is y down, so top and bottom swap: in a 720 px frame, rings from
// y = 100 to 300 with a margin of 60 give rows 360 to 680. Without a single point the whole frame
// is returned.
Box stageBox(const std::vector<std::vector<float>>& rings, int32_t width, int32_t height, int32_t margin) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& ring : rings)
        for (size_t i = 0; i + 1 < ring.size(); i += 2) {
            x0 = std::min(x0, ring[i]);
            x1 = std::max(x1, ring[i]);
            y0 = std::min(y0, ring[i + 1]);
            y1 = std::max(y1, ring[i + 1]);
        }
    if (x0 > x1) return {0, 0, width, height};
    const auto H = static_cast<float>(height);
    Box b{static_cast<int32_t>(std::floor(x0)) - margin, static_cast<int32_t>(std::floor(H - y1)) - margin,
          static_cast<int32_t>(std::ceil(x1)) + margin, static_cast<int32_t>(std::ceil(H - y0)) + margin};
    // The near corner is clamped first and the far one then kept at least 1 px beyond it, so a
    // stage off the frame still gives a box with some area; thumbnail() divides by its sides.
    b.x0 = std::clamp(b.x0, 0, width - 1);
    b.y0 = std::clamp(b.y0, 0, height - 1);
    b.x1 = std::clamp(b.x1, b.x0 + 1, width);
    b.y1 = std::clamp(b.y1, b.y0 + 1, height);
    return b;
}

host::Image thumbnail(const host::Image& img, const Box& crop, int32_t maxW, int32_t maxH) {
    const int32_t cw = crop.x1 - crop.x0, ch = crop.y1 - crop.y0;
    // The 1.0 keeps a small crop from being enlarged. 1280 x 720 into 384 x 216 scales by 0.3, and
    // output column 0 then averages source columns 0 to 2.
    const double scale = std::min({1.0, static_cast<double>(maxW) / cw, static_cast<double>(maxH) / ch});
    host::Image t;
    t.width = std::max(1, static_cast<int32_t>(std::lround(cw * scale)));
    t.height = std::max(1, static_cast<int32_t>(std::lround(ch * scale)));
    t.rgba.assign(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4, 0);
    for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x) {
            const int32_t sx0 = crop.x0 + static_cast<int32_t>(x / scale),
                          sx1 = std::max(sx0 + 1, crop.x0 + static_cast<int32_t>((x + 1) / scale));
            const int32_t sy0 = crop.y0 + static_cast<int32_t>(y / scale),
                          sy1 = std::max(sy0 + 1, crop.y0 + static_cast<int32_t>((y + 1) / scale));
            uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
            for (int32_t sy = sy0; sy < std::min(sy1, img.height); ++sy)
                for (int32_t sx = sx0; sx < std::min(sx1, img.width); ++sx) {
                    const uint8_t* p = img.at(sx, sy);
                    for (int k = 0; k < 4; ++k) sum[k] += p[k];
                    ++n;
                }
            uint8_t* o = t.at(x, y);
            for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(n ? sum[k] / n : 0);
            o[3] = 255; // the frame over black, as the measures see it
        }
    return t;
}

void writeSheets(const std::string& dir, const std::vector<SheetRow>& rows) {
    namespace fs = std::filesystem;
    const fs::path tiles = fs::path(dir) / "tiles", sheets = fs::path(dir) / "sheets";
    std::error_code ec;
    if (!fs::is_directory(tiles, ec)) return;
    fs::create_directories(sheets, ec);
    // Faults by (fixture, style): the case label is the first word of `where`.
    std::map<std::pair<std::string, int>, std::vector<const SheetRow*>> faults;
    std::set<std::pair<std::string, std::string>> faultyCases;
    for (const SheetRow& r : rows)
        if (r.fault) {
            // These pointers refer into `rows`, which stays untouched while the sheets are drawn.
            faults[{r.fixture, r.style}].push_back(&r);
            faultyCases.insert({r.fixture, r.where.substr(0, r.where.find(' '))});
        }
    int written = 0;
    for (const auto& fixtureDir : fs::directory_iterator(tiles, ec)) {
        const std::string fixture = fixtureDir.path().filename().string();
        for (const auto& caseDir : fs::directory_iterator(fixtureDir.path(), ec)) {
            const std::string label = caseDir.path().filename().string();
            if (label != "base" && !faultyCases.count({fixture, label})) continue;
            std::map<int, host::Image> tileOf;
            int32_t tw = 1, th = 1;
            for (const auto& file : fs::directory_iterator(caseDir.path(), ec)) {
                host::Image t;
                if (!host::loadPng(file.path().string(), t)) continue;
                tw = std::max(tw, t.width);
                th = std::max(th, t.height);
                // The file name is the style number, which fixes the tile's place in the grid.
                tileOf[std::atoi(file.path().stem().string().c_str())] = std::move(t);
            }
            if (tileOf.empty()) continue;
            constexpr int kColumns = 6;
            const int32_t cellW = tw + 4, cellH = th + 4;
            // The highest style number sets the row count, not the number of tiles. With six
            // columns, style 13 sits in row 2, column 1 (both from 0) on every sheet, and styles
            // that were not rendered leave a black gap.
            const int rowsN = (static_cast<int>(tileOf.rbegin()->first) / kColumns) + 1;
            host::Image sheet;
            sheet.width = cellW * kColumns;
            sheet.height = cellH * rowsN;
            sheet.rgba.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4, 0);
            for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
            for (const auto& [style, t] : tileOf) {
                const int32_t ox = (style % kColumns) * cellW + 2, oy = (style / kColumns) * cellH + 2;
                for (int32_t y = 0; y < t.height; ++y)
                    for (int32_t x = 0; x < t.width; ++x)
                        std::copy_n(t.at(x, y), 4, sheet.at(ox + x, oy + y));
                tool::drawLabel(sheet, ox + 2, oy + 2, std::to_string(style) + " " + stylePresets[style].name,
                                1);
                int line = 0;
                auto it = faults.find({fixture, style});
                if (it == faults.end()) continue;
                for (const SheetRow* r : it->second) {
                    // A fault is written on the sheet of the case it names; one without a place
                    // goes on the base sheet.
                    if (r->where.substr(0, r->where.find(' ')) != label &&
                        !(label == "base" && r->where.empty()))
                        continue;
                    char text[64];
                    std::snprintf(text, sizeof text, "%s %.1f", r->check.c_str(), r->value);
                    tool::drawLabel(sheet, ox + 2, oy + 14 + 11 * line++, text, 1);
                }
            }
            const fs::path out = sheets / (fixture + "_" + label + ".png");
            if (host::savePng(out.string(), sheet)) ++written;
        }
    }
    std::printf("contact sheets: %d in %s\n", written, sheets.string().c_str());
}

} // namespace fx::sweep
