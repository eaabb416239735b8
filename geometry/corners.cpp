// Corner fitting in double precision; results are stored as floats. Each arc
// is split at its midpoint so that each side owns exactly half of it.
#include "geometry/corners.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

struct D2 {
    double x, y;
};

D2 toD(Vec2 p) {
    return {p.x, p.y};
}
Vec2 toF(D2 p) {
    return {float(p.x), float(p.y)};
}

// Every early return leaves the three points on the vertex, so fitCorners can join edges through
// tangentIn and tangentOut without asking whether an arc exists.
CornerFit fitVertex(Vec2 pf, Vec2 vf, Vec2 qf, double r) {
    CornerFit fit;
    fit.tangentIn = fit.mid = fit.tangentOut = vf;
    const D2 p = toD(pf), v = toD(vf), q = toD(qf);
    const double a = std::hypot(v.x - p.x, v.y - p.y);
    const double b = std::hypot(q.x - v.x, q.y - v.y);
    // A vanishing edge leaves the turn undefined: keep the vertex a corner.
    if (!(a > 0.001) || !(b > 0.001)) return fit;
    const D2 u{(v.x - p.x) / a, (v.y - p.y) / a};
    const D2 w{(q.x - v.x) / b, (q.y - v.y) / b};
    // Signed turn from u to w, from their cross and dot products; its sign later picks the side
    // the centre lies on.
    const double t = std::atan2(u.x * w.y - u.y * w.x, u.x * w.x + u.y * w.y);
    const double at = std::fabs(t);
    fit.shallow = at < kShallowTurn;
    // shallow is already stored here, so a sharp vertex with too small a radius gets no arc but
    // still starts a new side. The negated test also catches a NaN radius.
    if (fit.shallow || !(r > 0.05)) return fit;
    if (!(at > 0.03 && at < 3.05)) return fit;
    const double tanHalf = std::tan(at * 0.5);
    // Each corner takes at most half of its shorter edge, so arcs at both ends of an edge cannot
    // overlap. With edges 10 and 4, a right angle and r = 5, ell is min(2, 5) = 2 and rho shrinks
    // to 2.
    const double ell = std::min(0.5 * std::min(a, b), r * tanHalf);
    const double rho = ell / tanHalf;
    if (!(rho > 0.5)) return fit;
    const double s = t > 0.0 ? 1.0 : -1.0;
    const D2 A{v.x - u.x * ell, v.y - u.y * ell};
    const D2 B{v.x + w.x * ell, v.y + w.y * ell};
    // (-u.y, u.x) is the normal of the incoming edge; s flips it towards the inside of the turn.
    const D2 c{A.x - s * rho * u.y, A.y + s * rho * u.x};
    // The arc from A to B sweeps t about c, so rotating A by half of it gives the midpoint.
    const double ca = std::cos(t * 0.5), sa = std::sin(t * 0.5);
    const D2 rel{A.x - c.x, A.y - c.y};
    const D2 m{c.x + rel.x * ca - rel.y * sa, c.y + rel.x * sa + rel.y * ca};
    fit.arc = true;
    fit.tangentIn = toF(A);
    fit.mid = toF(m);
    fit.tangentOut = toF(B);
    fit.centre = toF(c);
    fit.radius = float(rho);
    fit.turn = float(s);
    return fit;
}

OutlinePiece arcHalf(const CornerFit& fit, Vec2 from, Vec2 to, int32_t side) {
    OutlinePiece piece;
    piece.start = from;
    piece.end = to;
    piece.side = side;
    piece.isArc = true;
    piece.centre = fit.centre;
    piece.radius = fit.radius;
    piece.turn = fit.turn;
    return piece;
}

} // namespace

std::vector<OutlinePiece> fitCorners(const Ring& ring, float cornerRadius) {
    std::vector<OutlinePiece> pieces;
    const size_t n = ring.size();
    if (n < 3) return pieces;
    std::vector<CornerFit> fits(n);
    for (size_t k = 0; k < n; ++k)
        fits[k] = fitVertex(ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n], double(cornerRadius));

    // Start at the first real corner, if there is one.
    size_t first = 0;
    while (first < n && fits[first].shallow) ++first;
    if (first == n) first = 0;

    // Each vertex step adds at most a half arc, a straight and another half arc.
    pieces.reserve(3 * n);
    int32_t side = -1;
    for (size_t i = 0; i < n; ++i) {
        const size_t k = (first + i) % n;
        const CornerFit& here = fits[k];
        const CornerFit& there = fits[(k + 1) % n];
        // The i == 0 case opens side 0 even when all vertices are shallow.
        if (i == 0 || !here.shallow) ++side;
        if (here.arc) pieces.push_back(arcHalf(here, here.mid, here.tangentOut, side));
        const Vec2 from = here.tangentOut;
        const Vec2 to = there.tangentIn;
        // Two arcs that each take half the edge meet in its middle and leave no straight between
        // them.
        if (std::hypot(double(to.x) - from.x, double(to.y) - from.y) > 0.02) {
            OutlinePiece straight;
            straight.start = from;
            straight.end = to;
            straight.side = side;
            straight.shallowEnd = there.shallow;
            pieces.push_back(straight);
        }
        // On the last step there is the starting vertex, so its first half closes the ring on the
        // last side.
        if (there.arc) pieces.push_back(arcHalf(there, there.tangentIn, there.mid, side));
    }
    return pieces;
}

} // namespace fx
