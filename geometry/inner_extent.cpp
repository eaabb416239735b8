// Inner extents: for every primitive, how far its unit reaches behind its
// line. The farthest start point in a direction is a support query on the
// convex hull, so a unit of n primitives costs n log n, not n squared.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/slice_geom.h"

namespace fx {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

struct P2 {
    double x, y;
};

double cross3(const P2& o, const P2& a, const P2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise hull without collinear points (monotone chain).
std::vector<P2> convexHull(std::vector<P2> pts) {
    std::sort(pts.begin(), pts.end(),
              [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    if (pts.size() < 3) return pts;
    std::vector<P2> hull(2 * pts.size());
    size_t k = 0;
    for (const P2& p : pts) {
        while (k >= 2 && cross3(hull[k - 2], hull[k - 1], p) <= 0.0) --k;
        hull[k++] = p;
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross3(hull[k - 2], hull[k - 1], pts[i]) <= 0.0) --k;
        hull[k++] = pts[i];
    }
    hull.resize(k - 1);
    return hull;
}

class Support {
public:
    explicit Support(std::vector<P2> hull) : hull_(std::move(hull)) {
        const size_t m = hull_.size();
        if (m < 3) return;
        // Angles of the outward edge normals, unwrapped so they increase.
        angles_.resize(m);
        for (size_t i = 0; i < m; ++i) {
            const P2& a = hull_[i];
            const P2& b = hull_[(i + 1) % m];
            angles_[i] = std::atan2(-(b.x - a.x), b.y - a.y);
            while (i > 0 && angles_[i] < angles_[i - 1]) angles_[i] += kTwoPi;
        }
    }

    // max over the points of p · (nx, ny)
    double farthest(double nx, double ny) const {
        const size_t m = hull_.size();
        if (m < 3) {
            double best = -HUGE_VAL;
            for (const P2& p : hull_) best = std::max(best, p.x * nx + p.y * ny);
            return best;
        }
        double phi = std::atan2(ny, nx);
        while (phi < angles_[0]) phi += kTwoPi;
        while (phi >= angles_[0] + kTwoPi) phi -= kTwoPi;
        const size_t idx =
            size_t(std::lower_bound(angles_.begin(), angles_.end(), phi) - angles_.begin()) % m;
        // The neighbours as well, so that rounding in the angles cannot miss the true vertex.
        double best = -HUGE_VAL;
        for (size_t d : {m - 1, size_t(0), size_t(1)}) {
            const P2& p = hull_[(idx + d) % m];
            best = std::max(best, p.x * nx + p.y * ny);
        }
        return best;
    }

private:
    std::vector<P2> hull_;
    std::vector<double> angles_;
};

} // namespace

void computeInnerExtents(Primitive* first, size_t count) {
    if (count == 0) return;
    double bulge = 0.0;
    std::vector<P2> starts(count);
    for (size_t i = 0; i < count; ++i) {
        bulge = std::max(bulge, double(first[i].bulge));
        starts[i] = {first[i].a.x, first[i].a.y};
    }
    const Support support(convexHull(std::move(starts)));
    for (size_t i = 0; i < count; ++i) {
        Primitive& p = first[i];
        const double dx = double(p.b.x) - p.a.x, dy = double(p.b.y) - p.a.y;
        const double len = std::max(std::hypot(dx, dy), 0.0001);
        const double nx = -dy / len, ny = dx / len;
        const double reach = support.farthest(nx, ny) - (double(p.a.x) * nx + double(p.a.y) * ny);
        p.innerExtent = float(bulge + std::max(0.0, reach));
    }
}

} // namespace fx
