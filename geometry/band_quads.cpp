// Band quad shapes: a primitive's rectangle with its ends slanted where that
// is exact, settled back to a convex quad, its area in the view and its end
// edges as the instance record holds them. Convex polygons in a primitive's
// frame or in render px.
#include "geometry/band_quads.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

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

} // namespace fx
