// The only file that talks to the polygon library (integer coordinates,
// fixed point with two decimals). No other geometry code sees its types.
#include "geometry/join.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "geometry/outlines.h"

namespace fx {

namespace {

// Converts float rings to integer paths, joins them through the polygon library, and converts the
// nested result back into units. joinOutlines first asks joinWithinBudget whether the set may be
// joined at all, then grows, unites, shrinks and unites again inside one try block, and last walks
// the contour tree and sorts the units. Between toFixed and toRing each length is in hundredths of
// a pixel, so 12.34 px travels as 1234.
constexpr double kScale = 100.0; // two decimals, as the joining was tuned for
// In scaled units, thus 50. Two outlines 0.8 px apart each grow by 0.5 px and so overlap, while a
// gap of 1.2 px stays open.
constexpr double kHalfPixel = 0.5 * kScale;
// High enough that all but extremely sharp corners keep their point when grown. A squared-off
// corner would not come back when the shape is shrunk again.
constexpr double kMiterLimit = 1000.0;
// Well inside the library's own range, so that the Int128 paths are never needed.
constexpr double kMaxScaled = 1.0e15;

ClipperLib::cInt toFixed(float v) {
    const double scaled = std::round(double(v) * kScale);
    // Out-of-range or non-finite input fails the whole join, like any other
    // failure inside the library.
    if (!(std::fabs(scaled) <= kMaxScaled)) throw std::range_error("coordinate out of range");
    return ClipperLib::cInt(scaled);
}

Ring toRing(const ClipperLib::Path& path) {
    Ring ring;
    ring.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path)
        ring.push_back({float(double(p.X) / kScale), float(double(p.Y) / kScale)});
    return ring;
}

ClipperLib::Paths offset(const ClipperLib::Paths& paths, double delta) {
    ClipperLib::ClipperOffset grower(kMiterLimit, 0.0);
    grower.AddPaths(paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    grower.Execute(out, delta);
    return out;
}

// Non-zero filling keeps an area solid however many outlines of the same winding cover it;
// even-odd filling would punch a hole wherever two of them overlap.
void unite(const ClipperLib::Paths& paths, ClipperLib::Paths& out) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// Same union, but the tree keeps which contour lies inside which, and that nesting is what later
// tells holes from outer rings.
void unite(const ClipperLib::Paths& paths, ClipperLib::PolyTree& out) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

struct EdgeBox {
    float minX, maxX, minY, maxY;
    uint32_t ring, index;
};

// Neighbouring edges share a vertex, so their boxes always touch and would be counted as
// crossings. The second test catches the wrap: in a ring of 4, edges 0 and 3 meet at point 0.
bool adjacent(const EdgeBox& a, const EdgeBox& b, const std::vector<Ring>& outlines) {
    if (a.ring != b.ring) return false;
    const uint32_t lo = std::min(a.index, b.index), hi = std::max(a.index, b.index);
    return hi - lo == 1 || (lo == 0 && hi + 1 == outlines[a.ring].size());
}

} // namespace

bool joinWithinBudget(const std::vector<Ring>& outlines) {
    std::vector<EdgeBox> edges;
    for (size_t r = 0; r < outlines.size(); ++r) {
        const Ring& ring = outlines[r];
        for (size_t i = 0; i < ring.size(); ++i) {
            const Vec2 a = ring[i], b = ring[i + 1 == ring.size() ? 0 : i + 1];
            // Checking only the start is enough, since each point is the start of exactly one
            // edge. It must happen before the sort, because a NaN would break its ordering.
            if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
            edges.push_back({std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y),
                             uint32_t(r), uint32_t(i)});
        }
    }
    // With edges ordered by left side, the inner loop can stop at the first one that begins beyond
    // e's right side.
    std::sort(edges.begin(), edges.end(), [](const EdgeBox& a, const EdgeBox& b) { return a.minX < b.minX; });
    size_t looked = 0, crossing = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        const EdgeBox& e = edges[i];
        for (size_t j = i + 1; j < edges.size() && edges[j].minX <= e.maxX; ++j) {
            // Counts pairs that overlap in x alone, which limits the cost of this scan itself even
            // when few boxes really meet.
            if (++looked > kJoinLookBudget) return false;
            const EdgeBox& f = edges[j];
            if (f.minY <= e.maxY && e.minY <= f.maxY && !adjacent(e, f, outlines) &&
                ++crossing > kJoinCrossingBudget)
                return false;
        }
    }
    return true;
}

std::vector<Unit> joinOutlines(const std::vector<Ring>& outlines) {
    std::vector<Unit> units;
    if (!joinWithinBudget(outlines)) return units;
    ClipperLib::PolyTree tree;
    try {
        ClipperLib::Paths input;
        input.reserve(outlines.size());
        for (const Ring& outline : outlines) {
            ClipperLib::Path path;
            path.reserve(outline.size());
            for (const Vec2& p : outline) path.push_back(ClipperLib::IntPoint(toFixed(p.x), toFixed(p.y)));
            // All outlines must wind the same way, or overlapping ones would cancel under the
            // non-zero rule instead of adding up.
            if (outline.size() >= 3 && ringArea(outline) < 0.0) ClipperLib::ReversePath(path);
            input.push_back(std::move(path));
        }
        ClipperLib::Paths merged;
        unite(offset(input, kHalfPixel), merged);
        const ClipperLib::Paths shrunk = offset(merged, -kHalfPixel);
        // If shrinking leaves nothing, the ungrown input is united instead, so the outlines are
        // still merged where they truly overlap.
        unite(shrunk.empty() ? input : shrunk, tree);
    } catch (...) {
        // The frame goes without geometry rather than the host seeing an error.
        tree.Clear();
        return units;
    }

    std::vector<const ClipperLib::PolyNode*> stack;
    // Pushed in reverse so that the first child is popped first.
    for (size_t i = tree.Childs.size(); i-- > 0;) stack.push_back(tree.Childs[i]);
    while (!stack.empty() && units.size() < kMaxUnits) {
        const ClipperLib::PolyNode* outer = stack.back();
        stack.pop_back();
        Unit unit;
        unit.rings.push_back(toRing(outer->Contour));
        // Tree levels alternate between outer contour and hole. A contour inside a hole is an
        // island, so it goes on the stack and becomes a unit of its own.
        for (const ClipperLib::PolyNode* hole : outer->Childs) {
            unit.rings.push_back(toRing(hole->Contour));
            for (size_t i = hole->Childs.size(); i-- > 0;) stack.push_back(hole->Childs[i]);
        }
        units.push_back(std::move(unit));
    }
    sortUnits(units);
    return units;
}

} // namespace fx
