// Slice selection, slice-to-render-px mapping, generated layouts and ring
// cleaning. Reads the slice set only; never touches the polygon library.
#include "geometry/outlines.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "slices/slice_set.h"
#include "slices/text.h"

namespace fx {

namespace {

// Turns a rebuild request into cleaned rings in render px, with y pointing up. collectOutlines
// picks the source: grid cells, the slices chosen by selectSlices, or the full frame when the
// other layouts leave nothing. Slice points are scaled from composition to render size and flipped
// vertically, then cleaned before their size and area are tested, so the tests see the ring that
// is handed on. Filter pieces and slice names are both lowercased, which makes name matching
// ignore ASCII case.
std::vector<std::string> splitFilter(std::string_view filter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one step past the last character so that the final piece is stored without a trailing
    // separator. The end test comes first in the condition, so that position is never read.
    for (size_t i = 0; i <= filter.size(); ++i) {
        if (i == filter.size() || filter[i] == ',' || filter[i] == ';') {
            std::string piece = toLowerAscii(trimSpaces(filter.substr(start, i - start)));
            // An empty piece would be found in every name, so a stray comma as in "a,,b" would
            // otherwise select all slices.
            if (!piece.empty()) pieces.push_back(std::move(piece));
            start = i + 1;
        }
    }
    return pieces;
}

bool finiteRing(const Ring& ring) {
    for (const Vec2& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

} // namespace

// The from/to range counts only slices that pass the enabled, screen and name tests, starting at
// 1. If slices 0, 1, 2 and 4 pass, a range of 2 to 3 returns indices 1 and 2. A sliceFrom of 0 or
// 1 starts at the first match.
std::vector<size_t> selectSlices(const SliceSet& set, int32_t screen, int32_t sliceFrom, int32_t sliceTo,
                                 std::string_view nameFilter) {
    const std::vector<std::string> pieces = splitFilter(nameFilter);
    std::vector<size_t> chosen;
    int64_t ordinal = 0;
    for (size_t i = 0; i < set.slices.size(); ++i) {
        const Slice& slice = set.slices[i];
        if (!slice.enabled) continue;
        if (screen > 0 && slice.screen != screen) continue;
        if (!pieces.empty()) {
            const std::string name = toLowerAscii(slice.name);
            const bool hit = std::any_of(pieces.begin(), pieces.end(), [&](const std::string& piece) {
                return name.find(piece) != std::string::npos;
            });
            if (!hit) continue;
        }
        ++ordinal;
        if (ordinal >= sliceFrom && (sliceTo <= 0 || ordinal <= sliceTo)) chosen.push_back(i);
    }
    return chosen;
}

// Compacts in place, with kept trailing i. The distance is taken to the last kept point rather
// than the previous input point, so tiny steps add up: of points at 0, 0.03 and 0.06 px, the first
// and third stay. Comparisons with NaN are false, so non-finite points survive for the callers'
// own checks.
void cleanRing(Ring& ring) {
    constexpr double minGap2 = 0.05 * 0.05;
    auto near = [&](const Vec2& p, const Vec2& q) {
        const double dx = double(p.x) - double(q.x);
        const double dy = double(p.y) - double(q.y);
        return dx * dx + dy * dy < minGap2;
    };
    size_t kept = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (kept > 0 && near(ring[i], ring[kept - 1])) continue;
        ring[kept++] = ring[i];
    }
    ring.resize(kept);
    while (ring.size() > 1 && near(ring.back(), ring.front())) ring.pop_back();
}

double ringArea(const Ring& ring) {
    const size_t n = ring.size();
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2& p = ring[i];
        const Vec2& q = ring[(i + 1) % n];
        sum += double(p.x) * double(q.y) - double(q.x) * double(p.y);
    }
    return sum * 0.5;
}

Ring fullFrameOutline(int32_t renderWidth, int32_t renderHeight) {
    const float w = float(renderWidth);
    const float h = float(renderHeight);
    // Listed clockwise from the top left, so ringArea gives a negative value here; buildOutlines
    // later reverses such a ring.
    return Ring{{0.0f, h}, {w, h}, {w, 0.0f}, {0.0f, 0.0f}};
}

// The gap also surrounds the grid, so two columns have three gaps. At width 100 and gap 10, each
// cell is (100 - 30) / 2 = 35 px wide, spanning 10 to 45 and 55 to 90.
std::vector<Ring> gridOutlines(const GeomRequest& request) {
    const int32_t columns = std::clamp(request.gridColumns, 1, 64);
    const int32_t rows = std::clamp(request.gridRows, 1, 64);
    const double width = request.renderWidth;
    const double height = request.renderHeight;
    // Written so that NaN lands on 0 as well.
    double gap = request.gridGap > 0.0f ? double(request.gridGap) : 0.0;
    double w = (width - (columns + 1) * gap) / columns;
    double h = (height - (rows + 1) * gap) / rows;
    // A gap that leaves cells under 2 px in either direction is dropped in both, and the cells
    // then fill the frame edge to edge. At width 100 with two columns, a gap of 33 would leave 0.5
    // px, so the cells become 50 px wide.
    if (!(w >= 2.0) || !(h >= 2.0)) {
        gap = 0.0;
        w = width / columns;
        h = height / rows;
    }
    std::vector<Ring> cells;
    // Up to 64 x 64 cells can be asked for, more than the cap allows. Rows are filled from the
    // top, so it is the lowest ones that are cut.
    for (int32_t j = 0; j < rows && cells.size() < kMaxOutlines; ++j) {
        for (int32_t k = 0; k < columns && cells.size() < kMaxOutlines; ++k) {
            const float x0 = float(k * (gap + w) + gap);
            const float x1 = float(k * (gap + w) + gap + w);
            const float yt = float(height - gap - j * (gap + h));
            const float yb = float(height - gap - j * (gap + h) - h);
            cells.push_back(Ring{{x0, yt}, {x1, yt}, {x1, yb}, {x0, yb}});
        }
    }
    return cells;
}

std::vector<Ring> collectOutlines(const GeomRequest& request, const SliceSet* set) {
    std::vector<Ring> outlines;
    if (request.layout == 1) {
        outlines = gridOutlines(request);
        for (Ring& cell : outlines) cleanRing(cell);
    } else if (request.layout == 0 && set != nullptr && !set->slices.empty()) {
        const double rw = request.renderWidth;
        const double rh = request.renderHeight;
        // A composition size of 1 or less, or NaN, falls back to the render size, which makes the
        // scale 1 and avoids dividing by zero.
        const double cw = set->compWidth > 1.0f ? double(set->compWidth) : rw;
        const double ch = set->compHeight > 1.0f ? double(set->compHeight) : rh;
        const std::vector<size_t> chosen =
            selectSlices(*set, request.screen, request.sliceFrom, request.sliceTo, request.nameFilter);
        for (size_t index : chosen) {
            // Counts accepted rings, so slices rejected further down use up no place.
            if (outlines.size() >= kMaxOutlines) break;
            const std::vector<float>& pts = set->slices[index].points;
            Ring ring;
            ring.reserve(pts.size() / 2);
            // Points are stored as x, y pairs, and an odd last value is ignored. With a
            // composition height of 1080 and a render height of 540, y = 270 maps to (1080 - 270)
            // * 540 / 1080 = 405.
            for (size_t i = 0; i + 1 < pts.size(); i += 2)
                ring.push_back({float(pts[i] * rw / cw), float((ch - pts[i + 1]) * rh / ch)});
            cleanRing(ring);
            // A non-finite point would poison every later sum; the reader
            // should never let one through, so such a slice is simply skipped.
            if (ring.size() < 3 || !finiteRing(ring)) continue;
            const double area = ringArea(ring);
            // The negated comparison also rejects a NaN area; the second test is there for an
            // infinite one.
            if (!(std::fabs(area) >= 1.0) || !std::isfinite(area)) continue;
            outlines.push_back(std::move(ring));
        }
    }
    // A grid always has at least one cell, so this serves the other layouts. cleanRing shrinks the
    // frame of a zero-sized viewport below 3 points, and buildOutlines then skips it.
    if (outlines.empty() && request.layout != 1) {
        outlines.push_back(fullFrameOutline(request.renderWidth, request.renderHeight));
        cleanRing(outlines.back());
    }
    return outlines;
}

} // namespace fx
