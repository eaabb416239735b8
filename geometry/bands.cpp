// Stage 2 of a rebuild: band quads (their shapes are band_quads.cpp's),
// neighbour candidates, complex units (handed to the cell grid), band
// instances and the band area. CPU only: uploads are the renderer's.
#include <algorithm>
#include <cmath>

#include "geometry/band_quads.h"
#include "geometry/slice_geom.h"

namespace fx {

namespace {

// No view is wider than this, so a larger reach changes no pixel; it would
// only blow up the quads and the cell grids.
constexpr float kMaxReach = 16384.0f;
// Smallest reach a band is built for, px: thinner bands still need whole
// pixels to antialias in. quantiseReach starts its steps here too.
constexpr float kMinReach = 2.0f;
// Largest trim factor a corner pushes a quad's end out by: a very sharp
// corner would otherwise stretch its mitre far beyond the corner.
constexpr float kMaxTrim = 2.5f;
// Search radius of a neighbour: two quads can share a pixel only when their
// chords are closer than their two half diagonals together; plus this slack, px.
constexpr float kSearchSlack = 2.0f;
// Px the chord-box query looks beyond the search radius and this piece's
// bulge: room for the other piece's bulge, which the exact distance test
// subtracts. Generous, as the exact test decides.
constexpr float kQueryMargin = 64.0f;

using detail::areaInView;
using detail::Candidate;
using detail::ChordBox;
using detail::endAlong;
using detail::mitredQuad;
using Reach = detail::SearchReach;
using detail::settleQuadBox;

double orient(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

double pointSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t =
        std::clamp(((px - ax) * dx + (py - ay) * dy) / std::max(dx * dx + dy * dy, 1e-8), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Distance between two chords: 0 when they properly cross, else the nearest
// end point to the other chord.
double chordDistance(const Primitive& p, const Primitive& q) {
    const double o1 = orient(p.a.x, p.a.y, p.b.x, p.b.y, q.a.x, q.a.y);
    const double o2 = orient(p.a.x, p.a.y, p.b.x, p.b.y, q.b.x, q.b.y);
    const double o3 = orient(q.a.x, q.a.y, q.b.x, q.b.y, p.a.x, p.a.y);
    const double o4 = orient(q.a.x, q.a.y, q.b.x, q.b.y, p.b.x, p.b.y);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return 0.0;
    return std::min({pointSegment(q.a.x, q.a.y, p.a.x, p.a.y, p.b.x, p.b.y),
                     pointSegment(q.b.x, q.b.y, p.a.x, p.a.y, p.b.x, p.b.y),
                     pointSegment(p.a.x, p.a.y, q.a.x, q.a.y, q.b.x, q.b.y),
                     pointSegment(p.b.x, p.b.y, q.a.x, q.a.y, q.b.x, q.b.y)});
}

// The unit's primitives sorted by chord box minX, so that a box query scans
// only those starting left of the query's right edge. Works in the kept
// buffers of the band stage.
class ChordIndex {
public:
    ChordIndex(const std::vector<Primitive>& prims, size_t first, size_t end, detail::BandScratch& s)
        : first_(first), boxes_(s.chordBoxes), order_(s.chordOrder), keys_(s.chordKeys) {
        boxes_.clear();
        for (size_t i = first; i < end; ++i) {
            const Primitive& p = prims[i];
            boxes_.push_back({std::min<double>(p.a.x, p.b.x), std::min<double>(p.a.y, p.b.y),
                              std::max<double>(p.a.x, p.b.x), std::max<double>(p.a.y, p.b.y)});
            widest_ = std::max(widest_, boxes_.back().maxX - boxes_.back().minX);
        }
        order_.resize(boxes_.size());
        for (size_t k = 0; k < order_.size(); ++k) order_[k] = int32_t(k);
        std::sort(order_.begin(), order_.end(), [&](int32_t l, int32_t r) {
            const ChordBox &a = boxes_[size_t(l)], &b = boxes_[size_t(r)];
            return a.minX < b.minX || (a.minX == b.minX && l < r);
        });
        keys_.resize(order_.size());
        for (size_t k = 0; k < order_.size(); ++k) keys_[k] = boxes_[size_t(order_[k])].minX;
    }

    const ChordBox& box(size_t i) const { return boxes_[i - first_]; }

    // Every other primitive whose chord box meets i's chord box grown by g.
    template <class Visit> void overlapping(size_t i, double g, Visit&& visit) const {
        const ChordBox& b = box(i);
        const double x0 = b.minX - g, y0 = b.minY - g, x1 = b.maxX + g, y1 = b.maxY + g;
        auto from = std::lower_bound(keys_.begin(), keys_.end(), x0 - widest_);
        auto to = std::upper_bound(keys_.begin(), keys_.end(), x1);
        for (auto it = from; it < to; ++it) {
            const size_t k = size_t(order_[size_t(it - keys_.begin())]);
            if (k + first_ == i) continue;
            const ChordBox& o = boxes_[k];
            if (o.maxX >= x0 && o.minY <= y1 && o.maxY >= y0) visit(k + first_);
        }
    }

private:
    size_t first_;
    std::vector<ChordBox>& boxes_;
    std::vector<int32_t>& order_;
    std::vector<double>& keys_;
    double widest_ = 0.0;
};

void collectCandidates(const std::vector<Primitive>& prims, const ChordIndex& index, size_t i, const Reach& r,
                       std::vector<Candidate>& out) {
    out.clear();
    const Primitive& p = prims[i];
    index.overlapping(i, double(r.margin), [&](size_t k) {
        const Primitive& q = prims[k];
        const double s = std::max(0.0, chordDistance(p, q) - double(p.bulge) - double(q.bulge));
        if (s <= double(r.radius)) out.push_back({float(s), int32_t(k)});
    });
}

// The first `keep` candidates, in order, as primitive i's neighbour list.
void takeNeighbours(const std::vector<Candidate>& found, size_t keep, std::vector<int32_t>& list,
                    std::vector<float>& distances) {
    list.clear();
    distances.clear();
    for (size_t k = 0; k < keep; ++k) {
        list.push_back(found[k].k);
        distances.push_back(found[k].s);
    }
}

// Clears the cancel flag of the stage in hand when the stage returns.
class CancelScope {
public:
    CancelScope(const std::atomic<bool>*& slot, const std::atomic<bool>* flag) : slot_(slot) { slot_ = flag; }
    ~CancelScope() { slot_ = nullptr; }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>*& slot_;
};

} // namespace

float quantiseReach(float reach) {
    const float x = reach >= kMinReach ? reach : kMinReach;
    return std::pow(1.25f, std::ceil(std::log(x) / std::log(1.25f)));
}

void SliceGeom::clearBands() {
    quadBoxes_.clear();
    bandInstances_.clear();
    bandArea_ = 0.0;
    complexUnits_ = 0;
    gridTable_.assign(kGridTableFloats, 0.0f);
    cellTable_.clear();
    listTable_.clear();
    lastGridWorkers_ = 0;
    for (auto& list : neighbours_) list.clear();
    for (auto& list : neighbourGaps_) list.clear();
}

// Inner lists keep their capacity from one rebuild to the next.
void SliceGeom::resetNeighbours(size_t count) {
    neighbours_.resize(count);
    neighbourGaps_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        neighbours_[i].clear();
        neighbourGaps_[i].clear();
    }
}

bool SliceGeom::mayBuildCellGrids() const {
    size_t first = 0;
    const size_t count = primitives_.size();
    while (first < count) {
        size_t end = first + 1;
        while (end < count && primitives_[end].unit == primitives_[first].unit) ++end;
        if (end - first > kMaxNeighbours + 1) return true;
        first = end;
    }
    return false;
}

bool SliceGeom::buildBands(float innerReach, float outerReach, const std::atomic<bool>* cancel) {
    const CancelScope scope(cancel_, cancel);
    clearBands();
    // Written so that NaN falls to the floor as well.
    const float rin = innerReach >= kMinReach ? std::min(innerReach, kMaxReach) : kMinReach;
    const float rout = outerReach >= kMinReach ? std::min(outerReach, kMaxReach) : kMinReach;
    const size_t count = primitives_.size();
    resetNeighbours(count);
    quadBoxes_.resize(count);
    std::vector<Reach>& reaches = scratch_.reaches;
    reaches.resize(count);

    for (size_t i = 0; i < count; ++i) {
        const Primitive& p = primitives_[i];
        const UnitBounds& u = unitBounds_[size_t(p.unit)];
        const float half = 0.5f * std::min(u.maxX - u.minX, u.maxY - u.minY) + kHalfUnitSlack;
        const float d = std::min(p.innerExtent, rin);
        const float e = std::max(std::min(half, d), 0.0f);
        float startExt, endExt;
        if (p.isArc) {
            startExt = endExt = kAaMargin + std::max(rout, e);
        } else {
            startExt =
                std::min(std::fabs(p.trimStart), kMaxTrim) * (p.trimStart >= 0.0f ? rout : e) + kAaMargin;
            endExt = std::min(std::fabs(p.trimEnd), kMaxTrim) * (p.trimEnd >= 0.0f ? rout : e) + kAaMargin;
        }
        const float dPrime = std::min(half, d);
        const float chord = std::max(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y), 0.0001f);
        const float inner = dPrime >= 0.0f ? dPrime + kAaMargin : kAaMargin;
        QuadBox rect;
        rect.fromAlong = -startExt;
        rect.toAlong = chord + endExt;
        rect.fromAcross = -(rout + kAaMargin + p.bulge);
        rect.toAcross = p.bulge + inner;
        quadBoxes_[i] = mitredQuad(primitives_, i, rect);

        const float eHalf = std::max(rout + kAaMargin + p.bulge, inner + p.bulge);
        const float ext = std::max(startExt, endExt);
        reaches[i].radius = 2.0f * std::sqrt(eHalf * eHalf + ext * ext) + kSearchSlack;
        reaches[i].margin = p.bulge + reaches[i].radius + kQueryMargin;
    }

    std::vector<Candidate>& found = scratch_.found;
    size_t first = 0;
    while (first < count) {
        if (cancelled()) return false;
        size_t end = first + 1;
        while (end < count && primitives_[end].unit == primitives_[first].unit) ++end;
        const ChordIndex index(primitives_, first, end, scratch_);

        // Complexity first: a unit that grids needs no candidate lists at all
        // (the grid empties the lists written before it found out).
        bool complex = false;
        for (size_t i = first; i < end; ++i) {
            if ((i & 255) == 0 && cancelled()) return false;
            collectCandidates(primitives_, index, i, reaches[i], found);
            if (found.size() > kMaxNeighbours) {
                complex = true;
                break;
            }
            std::sort(found.begin(), found.end());
            takeNeighbours(found, found.size(), neighbours_[i], neighbourGaps_[i]);
        }
        if (complex && !gridUnit(first, end, quadBoxes_)) {
            if (cancelled()) return false;
            for (size_t i = first; i < end; ++i) {
                if ((i & 63) == 0 && cancelled()) return false;
                collectCandidates(primitives_, index, i, reaches[i], found);
                const size_t keep = std::min(found.size(), kMaxNeighbours);
                std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(keep), found.end());
                takeNeighbours(found, keep, neighbours_[i], neighbourGaps_[i]);
            }
        }
        first = end;
    }

    bandInstances_.assign(count * kBandInstanceFloats, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const Primitive& p = primitives_[i];
        QuadBox& q = quadBoxes_[i];
        // A grid may have tightened the rectangle under a slanted end.
        settleQuadBox(q);
        // The band vertex shader floors the chord length the same way.
        const float chord = std::max(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y), 0.0001f);
        // One row per vertex attribute: iAB, iIdx, iExt, iEnds.
        // clang-format off
        const float record[kBandInstanceFloats] = {
            p.a.x, p.a.y, p.b.x, p.b.y,
            float(i), float(p.unit), p.bulge, q.toAcross - p.bulge,
            -q.fromAlong, q.toAlong - chord, -q.fromAcross - p.bulge, 0.0f,
            endAlong(q.fromCut, q.fromLean, q.fromAcross, q.fromAlong),
            endAlong(q.fromCut, q.fromLean, q.toAcross, q.fromAlong),
            endAlong(q.toCut, q.toLean, q.fromAcross, q.toAlong),
            endAlong(q.toCut, q.toLean, q.toAcross, q.toAlong)};
        // clang-format on
        std::copy(record, record + kBandInstanceFloats,
                  bandInstances_.begin() + std::ptrdiff_t(i * kBandInstanceFloats));
        bandArea_ += areaInView(p, q, viewWidth_, viewHeight_);
    }
    return true;
}

} // namespace fx
