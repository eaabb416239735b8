// Stage 2 of a rebuild: band quads with their mitred ends, neighbour
// candidates, complex units (handed to the cell grid), band instances and the
// band area; also the unit table copy. CPU only: uploads are the renderer's.
#include <algorithm>
#include <cmath>

#include "geometry/band_quads.h"
#include "geometry/slice_geom.h"

namespace fx {

namespace {

// No view is wider than this, so a larger reach changes no pixel; it would
// only blow up the quads and the cell grids.
constexpr float kMaxReach = 16384.0f;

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
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / std::max(dx * dx + dy * dy, 1e-8), 0.0, 1.0);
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

// ---------------------------------------------------------------------------
// Quad shapes: convex polygons in a primitive's frame or in render px.

// Beyond the corner a slanted end keeps this far, px along the side, from the
// line that splits the corner between two primitives.
constexpr double kEndMargin = 1.5;
// Slack, px, by which a neighbour's nearest point must stay inside its piece
// for a slanted end to count as exact.
constexpr double kInsideSlack = 0.01;
// Corners sharper than this lean (about 176 degrees) keep their rectangle.
constexpr double kMaxLean = 30.0;

struct Pt {
    double x, y;
};

// At most 4 corners plus one per cut.
struct Poly {
    Pt p[12];
    int n = 0;
};

// Keeps the part of `in` where nx * x + ny * y <= c.
Poly clipHalfPlane(const Poly& in, double nx, double ny, double c) {
    Poly out;
    for (int i = 0; i < in.n; ++i) {
        const Pt a = in.p[i], b = in.p[(i + 1) % in.n];
        const double da = nx * a.x + ny * a.y - c, db = nx * b.x + ny * b.y - c;
        if (da <= 0.0) out.p[out.n++] = a;
        if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) {
            const double t = da / (da - db);
            out.p[out.n++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
    }
    return out;
}

double polyArea(const Poly& poly) {
    double twice = 0.0;
    for (int i = 0; i < poly.n; ++i) {
        const Pt a = poly.p[i], b = poly.p[(i + 1) % poly.n];
        twice += a.x * b.y - a.y * b.x;
    }
    return 0.5 * std::fabs(twice);
}

Poly rectPoly(double x0, double y0, double x1, double y1) {
    Poly r;
    r.p[0] = {x0, y0}, r.p[1] = {x1, y0}, r.p[2] = {x1, y1}, r.p[3] = {x0, y1};
    r.n = 4;
    return r;
}

// A primitive's frame as the band vertex shader builds it.
struct Frame {
    double ax, ay, dx, dy, len;
    explicit Frame(const Primitive& p) : ax(p.a.x), ay(p.a.y) {
        const double ex = double(p.b.x) - ax, ey = double(p.b.y) - ay;
        len = std::max(std::hypot(ex, ey), 0.0001);
        dx = ex / len, dy = ey / len;
    }
    Pt world(Pt q) const { return {ax + q.x * dx - q.y * dy, ay + q.x * dy + q.y * dx}; }
    Pt local(double x, double y) const {
        const double rx = x - ax, ry = y - ay;
        return {rx * dx + ry * dy, -rx * dy + ry * dx};
    }
};

// A slanted end: along = cut + lean * across.
struct Slant {
    bool on = false;
    double cut = 0.0, lean = 0.0;
};

// The region a slanted end removes from `rect` (frame coordinates): where
// along < cut + lean * across at the start, > at the end.
Poly removedBy(const Poly& rect, const Slant& s, bool atEnd) {
    return atEnd ? clipHalfPlane(rect, -1.0, s.lean, -s.cut) : clipHalfPlane(rect, 1.0, -s.lean, s.cut);
}

// Ends of a straight piece at convex sharp corners follow the corner's
// bisector, which mirrors the two sides' lines onto each other. A removed
// pixel is nearer the neighbour than this piece (or as near through the
// shared vertex, and then the neighbour's line is the further one, so it
// wins the tie) when either
// - the neighbour is at least as long: mirrored, it covers this whole piece,
//   and a point is nearer to what lies on its own side of the mirror; or
// - the neighbour's nearest point to every removed pixel is on the neighbour
//   itself, not past its far end.
Slant straightEnd(const std::vector<Primitive>& prims, const Primitive& p, const Frame& f, const Poly& rect,
                  bool atEnd) {
    const int32_t smooth = atEnd ? kArcEnd : kArcStart, convex = atEnd ? kConvexEnd : kConvexStart;
    if ((p.flags & smooth) != 0 || (p.flags & convex) == 0) return {};
    const Primitive& o = prims[size_t(atEnd ? p.next : p.prev)];
    const double ox = double(o.b.x) - o.a.x, oy = double(o.b.y) - o.a.y;
    const double olen = std::hypot(ox, oy);
    if (!(olen > 2.0 * kInsideSlack)) return {};
    // Turn from the incoming chord to the outgoing one.
    const Pt in = atEnd ? Pt{f.dx, f.dy} : Pt{ox / olen, oy / olen};
    const Pt out = atEnd ? Pt{ox / olen, oy / olen} : Pt{f.dx, f.dy};
    const double lean = std::tan(0.5 * std::atan2(in.x * out.y - in.y * out.x, in.x * out.x + in.y * out.y));
    if (!(lean >= 0.0 && lean <= kMaxLean)) return {};
    const Slant s = atEnd ? Slant{true, f.len + kEndMargin, -lean} : Slant{true, -kEndMargin, lean};
    if (olen >= f.len - kInsideSlack) return s;
    const Poly removed = removedBy(rect, s, atEnd);
    // The removed region is convex: its corners bound the neighbour's parameter.
    const Pt corner = atEnd ? Pt{double(p.b.x), double(p.b.y)} : Pt{double(p.a.x), double(p.a.y)};
    for (int k = 0; k < removed.n; ++k) {
        const Pt q = f.world(removed.p[k]);
        const double t = atEnd ? ((q.x - corner.x) * out.x + (q.y - corner.y) * out.y)
                               : ((corner.x - q.x) * in.x + (corner.y - q.y) * in.y);
        if (t > olen - kInsideSlack) return {};
    }
    return s;
}

// Both ends of an arc half follow its radii through `a` and `b`. Its
// neighbours continue it smoothly, so a removed pixel on the near end's half
// (measured by this arc from that end point) is strictly nearer to the
// neighbour, whose curve leaves the end point towards the pixel; a removed
// pixel past the middle lies beyond the other radius as well. The two radii
// meet at the centre, where settleQuadBox ends the quad.
void arcEnds(const Primitive& p, const Frame& f, Slant& start, Slant& end) {
    const Pt c = f.local(p.centre.x, p.centre.y);
    if (!(std::fabs(c.y) > 0.01) || (p.flags & (kArcStart | kArcEnd)) != (kArcStart | kArcEnd)) return;
    start = {true, -kEndMargin, c.x / c.y};
    end = {true, f.len + kEndMargin, (c.x - f.len) / c.y};
}

} // namespace

namespace detail {

// Brings a quad whose rectangle was tightened (or whose ends cross) back to a
// convex quad: the across range shrinks to where the slanted ends leave room,
// the rectangle to the quad's bounding box, ends that no longer cut return to
// the defaults; an empty quad becomes all zeros. Never grows what it covers.
void settleQuadBox(SliceGeom::QuadBox& q) {
    using QuadBox = SliceGeom::QuadBox;
    const double lo = q.fromAlong, hi = q.toAlong;
    const bool cutFrom = std::isfinite(q.fromCut), cutTo = std::isfinite(q.toCut);
    const double fc = cutFrom ? q.fromCut : 0.0, fl = cutFrom ? q.fromLean : 0.0;
    const double tc = cutTo ? q.toCut : 0.0, tl = cutTo ? q.toLean : 0.0;
    // Across values where the quad has room: every condition below reads
    // coef * across <= rhs.
    double y0 = q.fromAcross, y1 = q.toAcross;
    bool room = lo < hi;
    auto keep = [&](double coef, double rhs) {
        if (coef > 0.0)
            y1 = std::min(y1, rhs / coef);
        else if (coef < 0.0)
            y0 = std::max(y0, rhs / coef);
        else if (!(rhs >= 0.0))
            room = false;
    };
    if (cutFrom) keep(fl, hi - fc);               // start line before the far rectangle edge
    if (cutTo) keep(-tl, tc - lo);                // end line after the near rectangle edge
    if (cutFrom && cutTo) keep(fl - tl, tc - fc); // start line before the end line
    if (!room || !(y1 > y0) || !std::isfinite(y0) || !std::isfinite(y1)) {
        q = QuadBox{};
        return;
    }
    const double s0 = cutFrom ? fc + fl * y0 : lo, s1 = cutFrom ? fc + fl * y1 : lo;
    const double e0 = cutTo ? tc + tl * y0 : hi, e1 = cutTo ? tc + tl * y1 : hi;
    q.fromAcross = float(y0);
    q.toAcross = float(y1);
    q.fromAlong = float(std::max(lo, std::min(s0, s1)));
    q.toAlong = float(std::min(hi, std::max(e0, e1)));
    // An end that stays outside the rectangle all the way cuts nothing.
    if (cutFrom && std::max(s0, s1) <= lo) q.fromCut = QuadBox{}.fromCut, q.fromLean = 0.0f;
    if (cutTo && std::min(e0, e1) >= hi) q.toCut = QuadBox{}.toCut, q.toLean = 0.0f;
    if (!(q.toAlong > q.fromAlong) || !(q.toAcross > q.fromAcross)) q = QuadBox{};
}

// The quad of primitive i: the rectangle of its reaches, with the ends
// slanted where that is exact.
SliceGeom::QuadBox mitredQuad(const std::vector<Primitive>& prims, size_t i, const SliceGeom::QuadBox& rect) {
    const Primitive& p = prims[i];
    const Frame f(p);
    const Poly r = rectPoly(rect.fromAlong, rect.fromAcross, rect.toAlong, rect.toAcross);
    Slant start, end;
    if (p.isArc) {
        arcEnds(p, f, start, end);
    } else {
        start = straightEnd(prims, p, f, r, false);
        end = straightEnd(prims, p, f, r, true);
    }
    SliceGeom::QuadBox q = rect;
    if (start.on) q.fromCut = float(start.cut), q.fromLean = float(start.lean);
    if (end.on) q.toCut = float(end.cut), q.toLean = float(end.lean);
    settleQuadBox(q);
    return q;
}

// The settled quad as a polygon in its frame.
Poly quadPoly(const SliceGeom::QuadBox& q) {
    if (!(q.toAlong > q.fromAlong && q.toAcross > q.fromAcross)) return Poly{};
    Poly poly = rectPoly(q.fromAlong, q.fromAcross, q.toAlong, q.toAcross);
    if (std::isfinite(q.fromCut)) poly = clipHalfPlane(poly, -1.0, double(q.fromLean), -double(q.fromCut));
    if (std::isfinite(q.toCut)) poly = clipHalfPlane(poly, 1.0, -double(q.toLean), double(q.toCut));
    return poly;
}

// Area of a quad inside the view rectangle (the whole quad without a view).
double areaInView(const Primitive& p, const SliceGeom::QuadBox& q, int32_t width, int32_t height) {
    const Frame f(p);
    Poly poly = quadPoly(q);
    for (int k = 0; k < poly.n; ++k) poly.p[k] = f.world(poly.p[k]);
    if (width > 0 && height > 0) {
        poly = clipHalfPlane(poly, -1.0, 0.0, 0.0);
        poly = clipHalfPlane(poly, 1.0, 0.0, double(width));
        poly = clipHalfPlane(poly, 0.0, -1.0, 0.0);
        poly = clipHalfPlane(poly, 0.0, 1.0, double(height));
    }
    return polyArea(poly);
}

// Along of a quad's end edge at `across`: its slanted line, or the rectangle
// edge when the end does not slant.
float endAlong(float cut, float lean, float across, float rectEdge) {
    return std::isfinite(cut) ? cut + lean * across : rectEdge;
}

} // namespace detail

float quantiseReach(float reach) {
    const float x = reach >= 2.0f ? reach : 2.0f;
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
    const float rin = innerReach >= 2.0f ? std::min(innerReach, kMaxReach) : 2.0f;
    const float rout = outerReach >= 2.0f ? std::min(outerReach, kMaxReach) : 2.0f;
    const size_t count = primitives_.size();
    resetNeighbours(count);
    quadBoxes_.resize(count);
    std::vector<Reach>& reaches = scratch_.reaches;
    reaches.resize(count);

    for (size_t i = 0; i < count; ++i) {
        const Primitive& p = primitives_[i];
        const UnitBounds& u = unitBounds_[size_t(p.unit)];
        const float half = 0.5f * std::min(u.maxX - u.minX, u.maxY - u.minY) + 2.0f;
        const float d = std::min(p.innerExtent, rin);
        const float e = std::max(std::min(half, d), 0.0f);
        float startExt, endExt;
        if (p.isArc) {
            startExt = endExt = 1.5f + std::max(rout, e);
        } else {
            startExt = std::min(std::fabs(p.trimStart), 2.5f) * (p.trimStart >= 0.0f ? rout : e) + 1.5f;
            endExt = std::min(std::fabs(p.trimEnd), 2.5f) * (p.trimEnd >= 0.0f ? rout : e) + 1.5f;
        }
        const float dPrime = std::min(half, d);
        const float chord = std::max(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y), 0.0001f);
        const float inner = dPrime >= 0.0f ? dPrime + 1.5f : 1.5f;
        QuadBox rect;
        rect.fromAlong = -startExt;
        rect.toAlong = chord + endExt;
        rect.fromAcross = -(rout + 1.5f + p.bulge);
        rect.toAcross = p.bulge + inner;
        quadBoxes_[i] = mitredQuad(primitives_, i, rect);

        const float eHalf = std::max(rout + 1.5f + p.bulge, inner + p.bulge);
        const float ext = std::max(startExt, endExt);
        reaches[i].radius = 2.0f * std::sqrt(eHalf * eHalf + ext * ext) + 2.0f;
        reaches[i].margin = p.bulge + reaches[i].radius + 64.0f;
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
        std::copy(record, record + kBandInstanceFloats, bandInstances_.begin() + std::ptrdiff_t(i * kBandInstanceFloats));
        bandArea_ += areaInView(p, q, viewWidth_, viewHeight_);
    }
    return true;
}

} // namespace fx
