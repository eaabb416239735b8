// A verbatim copy of the band stage before the kept buffers, compact records
// and background builds, for bands_bench only: timed beside the product and
// compared with it table by table. Not linked into the plug-in.
#include "bench/reference_bands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "geometry/band_quads.h"

namespace fx::reference {

namespace {

// Upper limit for both reaches; buildBands brings them into 2 to 16384, so 0.5 becomes 2 and 20000
// becomes 16384.
constexpr float kMaxReach = 16384.0f;

struct ChordBox {
    double minX, minY, maxX, maxY;
};

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line p lies.
// For (0,0), (10,0) and (5,3) it is 30.
double orient(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Projects the point on the segment and clamps to its ends. For (0,0) to (10,0) and the point
// (13,4), t is 1.3, clamped to 1, and the distance is 5. The floor of 1e-8 lets a zero-length
// segment act as a point instead of dividing by zero.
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
    // The comparisons are strict, so chords that only touch or lie on one line fall through to the
    // end point distances, which give 0 for a touch as well.
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return 0.0;
    return std::min({pointSegment(q.a.x, q.a.y, p.a.x, p.a.y, p.b.x, p.b.y),
                     pointSegment(q.b.x, q.b.y, p.a.x, p.a.y, p.b.x, p.b.y),
                     pointSegment(p.a.x, p.a.y, q.a.x, q.a.y, q.b.x, q.b.y),
                     pointSegment(p.b.x, p.b.y, q.a.x, q.a.y, q.b.x, q.b.y)});
}

using Candidate = std::pair<float, int32_t>; // (S, primitive): sorts by S, then index

// Per primitive of one unit, what the candidate search needs.
struct Reach {
    float radius = 0.0f; // search radius f
    float margin = 0.0f; // chord box growth g
};

// The unit's primitives sorted by chord box minX, so that a box query scans
// only those starting left of the query's right edge.
class ChordIndex {
public:
    // Stores boxes by position within the unit, while callers pass indices into the whole
    // primitive array; first_ converts between the two.
    ChordIndex(const std::vector<Primitive>& prims, size_t first, size_t end) : first_(first) {
        boxes_.reserve(end - first);
        for (size_t i = first; i < end; ++i) {
            const Primitive& p = prims[i];
            boxes_.push_back({std::min<double>(p.a.x, p.b.x), std::min<double>(p.a.y, p.b.y),
                              std::max<double>(p.a.x, p.b.x), std::max<double>(p.a.y, p.b.y)});
            // The widest box bounds how far left of a query a box can start and still reach it.
            widest_ = std::max(widest_, boxes_.back().maxX - boxes_.back().minX);
        }
        order_.resize(boxes_.size());
        for (size_t k = 0; k < order_.size(); ++k) order_[k] = k;
        // Ties go to the lower index, so the visiting order does not depend on how the sort treats
        // equal keys.
        std::sort(order_.begin(), order_.end(), [&](size_t l, size_t r) {
            return boxes_[l].minX < boxes_[r].minX || (boxes_[l].minX == boxes_[r].minX && l < r);
        });
        // A sorted copy of the left edges, which lets the binary searches run without going
        // through order_.
        keys_.resize(order_.size());
        for (size_t k = 0; k < order_.size(); ++k) keys_[k] = boxes_[order_[k]].minX;
    }

    const ChordBox& box(size_t i) const { return boxes_[i - first_]; }

    // Every other primitive whose chord box meets i's chord box grown by g.
    template <class Visit> void overlapping(size_t i, double g, Visit&& visit) const {
        const ChordBox& b = box(i);
        const double x0 = b.minX - g, y0 = b.minY - g, x1 = b.maxX + g, y1 = b.maxY + g;
        // A box starting left of x0 - widest_ must end before x0. With x0 = 100 and a widest box
        // of 30 the scan can start at 70. The search only narrows by x; the test in the loop
        // decides the overlap.
        auto from = std::lower_bound(keys_.begin(), keys_.end(), x0 - widest_);
        auto to = std::upper_bound(keys_.begin(), keys_.end(), x1);
        for (auto it = from; it < to; ++it) {
            const size_t k = order_[size_t(it - keys_.begin())];
            if (k + first_ == i) continue;
            const ChordBox& o = boxes_[k];
            if (o.maxX >= x0 && o.minY <= y1 && o.maxY >= y0) visit(k + first_);
        }
    }

private:
    size_t first_;
    std::vector<ChordBox> boxes_;
    std::vector<size_t> order_;
    std::vector<double> keys_;
    double widest_ = 0.0;
};

// Fills out with the primitives of the same unit whose gap S to primitive i is within its radius,
// in no useful order; callers sort. S is the chord distance less both bulges, floored at 0: chords
// 20 apart with bulges 3 and 2 give 15.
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

// Double-precision copy of one primitive for the grid stage, with the direction and box worked out
// once because the cell loop reads them many times.
struct Work {
    double ax, ay, bx, by;
    double dx, dy; // unit chord direction
    bool isArc;
    double cx, cy, radius, turn;
    double minX, minY, maxX, maxY; // chord box grown by the bulge
};

// A negative left marks a leaf, which uses first and count as a range of the tree's index list.
// Inner nodes use left and right as node numbers.
struct BvhNode {
    float minX, minY, maxX, maxY;
    int32_t left, right;
    int32_t first, count;
};
static_assert(sizeof(BvhNode) == 32, "tree nodes are 32 bytes");

// Squared distance from a point to a box, 0 inside it. For the box 0 to 10 on both axes and the
// point (13,-4) it is 9 + 16 = 25.
double boxDistance2(double x, double y, double minX, double minY, double maxX, double maxY) {
    const double dx = std::max({minX - x, 0.0, x - maxX});
    const double dy = std::max({minY - y, 0.0, y - maxY});
    return dx * dx + dy * dy;
}

double distanceTo(const Work& w, double x, double y) {
    if (w.isArc) {
        const double vx = x - w.cx, vy = y - w.cy;
        const double sx = w.ax - w.cx, sy = w.ay - w.cy, ex = w.bx - w.cx, ey = w.by - w.cy;
        // Both products are non-negative when the direction from the centre lies between the two
        // ends, which holds as a test for sweeps up to a half turn. With centre (0,0), ends (10,0)
        // and (0,10) and turn 1, the point (3,4) gives 40 and 30, so the distance is |5 - 10| = 5.
        // Outside that wedge the nearer end point counts.
        if (w.turn * (sx * vy - sy * vx) >= 0.0 && w.turn * (vx * ey - vy * ex) >= 0.0)
            return std::fabs(std::sqrt(vx * vx + vy * vy) - w.radius);
        return std::sqrt(std::min((x - w.ax) * (x - w.ax) + (y - w.ay) * (y - w.ay),
                                  (x - w.bx) * (x - w.bx) + (y - w.by) * (y - w.by)));
    }
    const double abx = w.bx - w.ax, aby = w.by - w.ay;
    const double t =
        std::clamp(((x - w.ax) * abx + (y - w.ay) * aby) / std::max(abx * abx + aby * aby, 1e-8), 0.0, 1.0);
    const double ex = x - (w.ax + t * abx), ey = y - (w.ay + t * aby);
    return std::sqrt(ex * ex + ey * ey);
}

class Tree {
public:
    // Keeps a reference to the vector, so work must outlive the tree and stay unchanged. Building
    // permutes only index_; the primitives themselves do not move.
    Tree(const std::vector<Work>& work) : work_(work) {
        index_.resize(work.size());
        for (size_t i = 0; i < index_.size(); ++i) index_[i] = int32_t(i);
        // A split starts from at least five items and leaves at least two on each side, so there
        // are fewer than 2n nodes.
        nodes_.reserve(2 * work.size());
        build(0, int32_t(work.size()));
    }

    // Depth first, left before right; `visit` gets every primitive whose
    // grown box lies within `bound` of (x, y).
    template <class Visit> void query(double x, double y, double bound, Visit&& visit) const {
        // Comparing squares saves the roots but needs a bound that is not negative.
        const double bound2 = bound * bound;
        // Each level leaves at most one waiting node on the stack, and halving an int32_t count
        // down to four takes about 30 levels, so 64 slots suffice.
        int32_t stack[64];
        int32_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const BvhNode& n = nodes_[size_t(stack[--top])];
            if (boxDistance2(x, y, n.minX, n.minY, n.maxX, n.maxY) > bound2) continue;
            if (n.left < 0) {
                for (int32_t k = n.first; k < n.first + n.count; ++k) {
                    const int32_t i = index_[size_t(k)];
                    const Work& w = work_[size_t(i)];
                    // The leaf's box may pass while single members do not, so each member's own
                    // double-precision box is tested too.
                    if (boxDistance2(x, y, w.minX, w.minY, w.maxX, w.maxY) <= bound2) visit(i);
                }
                continue;
            }
            // Right goes on first so that left comes off first; this fixed order also sets the
            // order of the entries in the cell lists.
            stack[top++] = n.right;
            stack[top++] = n.left;
        }
    }

private:
    int32_t build(int32_t first, int32_t count) {
        // The node is pushed before its children, which makes the root node 0. It is addressed by
        // number from then on, since the recursive calls append to nodes_ and a reference could go
        // stale.
        const int32_t self = int32_t(nodes_.size());
        BvhNode node{1e30f, 1e30f, -1e30f, -1e30f, -1, -1, 0, 0};
        for (int32_t k = first; k < first + count; ++k) {
            const Work& w = work_[size_t(index_[size_t(k)])];
            node.minX = std::min(node.minX, float(w.minX));
            node.minY = std::min(node.minY, float(w.minY));
            node.maxX = std::max(node.maxX, float(w.maxX));
            node.maxY = std::max(node.maxY, float(w.maxY));
        }
        // Float boxes must still contain the double ones.
        node.minX = std::nextafter(node.minX, -1e30f);
        node.minY = std::nextafter(node.minY, -1e30f);
        node.maxX = std::nextafter(node.maxX, 1e30f);
        node.maxY = std::nextafter(node.maxY, 1e30f);
        nodes_.push_back(node);
        if (count <= 4) {
            nodes_[size_t(self)].first = first;
            nodes_[size_t(self)].count = count;
            return self;
        }
        const bool alongX = node.maxX - node.minX >= node.maxY - node.minY;
        const int32_t half = count / 2;
        // Twice the centre, which is enough because the values are only compared with one another.
        auto centre = [&](int32_t i) {
            const Work& w = work_[size_t(i)];
            return alongX ? w.minX + w.maxX : w.minY + w.maxY;
        };
        // Splits around the median of the longer side without sorting fully. The tie on index
        // fixes which primitives land in each half even when centres coincide. Nine items become 4
        // and 5.
        std::nth_element(
            index_.begin() + first, index_.begin() + first + half, index_.begin() + first + count,
            [&](int32_t l, int32_t r) { return centre(l) < centre(r) || (centre(l) == centre(r) && l < r); });
        const int32_t left = build(first, half);
        const int32_t right = build(first + half, count - half);
        nodes_[size_t(self)].left = left;
        nodes_[size_t(self)].right = right;
        return self;
    }

    const std::vector<Work>& work_;
    std::vector<int32_t> index_;
    std::vector<BvhNode> nodes_;
};

// Starts inverted, so the first cell sets both ends. A primitive that no cell lists stays
// inverted, and gridUnit then empties its quad.
struct Extents {
    double minAlong = 1e30, maxAlong = -1e30, minAcross = 1e30, maxAcross = -1e30;
};

// Each worker writes only to its own object, so no locking is needed; gridUnit merges them after
// the join.
struct WorkerOut {
    std::vector<float> cells; // (first entry relative to this worker's list, count)
    std::vector<float> list;
    std::vector<Extents> extents;
    bool failed = false;
};

// Read-only input shared by the workers. It points at locals of gridUnit, so all threads must be
// joined before that function returns.
struct GridJob {
    const std::vector<Work>* work;
    const Tree* tree;
    const uint8_t* touched; // per cell: some quad of the unit reaches it
    double originX, originY, size, slack;
    int64_t columns;
    size_t firstPrimitive;
    // Each worker checks its own list against the full budget; the sum over all workers is checked
    // after the join.
    size_t listBudget;
};

void runWorker(const GridJob& job, int64_t rowFrom, int64_t rowTo, WorkerOut& out) {
    // An exception that left a thread's function would end the process, so any failure, such as
    // running out of memory, becomes a flag here.
    try {
        const std::vector<Work>& work = *job.work;
        const size_t n = work.size();
        out.extents.assign(n, Extents{});
        out.cells.reserve(size_t((rowTo - rowFrom) * job.columns) * 2);
        std::vector<std::pair<int32_t, double>> found;
        // The nearest primitive of the last cell evaluated: a tight bound for
        // the next one. It changes no result, only the work of the walk.
        int32_t hint = -1;
        for (int64_t r = rowFrom; r < rowTo; ++r) {
            for (int64_t c = 0; c < job.columns; ++c) {
                if (!job.touched[r * job.columns + c]) {
                    // Even an empty cell gets its pair of values, because the table is addressed
                    // by row and column and a skipped cell would shift the ones after it.
                    out.cells.push_back(float(out.list.size()));
                    out.cells.push_back(0.0f);
                    continue;
                }
                // Distances are taken at the cell's centre: with origin 0 and size 4, column 3 has
                // its centre at 14.
                const double gx = job.originX + (double(c) + 0.5) * job.size;
                const double gy = job.originY + (double(r) + 0.5) * job.size;
                double f;
                if (hint >= 0) {
                    // The distance to any real primitive is at least the smallest distance, so the
                    // bound below can be too wide but never too narrow. Only the first cell a
                    // worker evaluates has to scan all primitives.
                    f = distanceTo(work[size_t(hint)], gx, gy);
                } else {
                    f = 1e300;
                    for (const Work& w : work) f = std::min(f, distanceTo(w, gx, gy));
                }
                const double bound = f + job.slack;
                found.clear();
                job.tree->query(gx, gy, bound, [&](int32_t i) {
                    const double dist = distanceTo(work[size_t(i)], gx, gy);
                    if (dist <= bound) found.push_back({i, dist});
                });
                // The lower index wins ties, so the choice does not depend on the order in which
                // the tree was walked.
                int32_t nearest = -1;
                double best = 0.0;
                for (const auto& [i, dist] : found)
                    if (nearest < 0 || dist < best || (dist == best && i < nearest)) nearest = i, best = dist;
                if (nearest >= 0) hint = nearest;
                const size_t before = out.list.size();
                const double h = 0.5 * job.size;
                for (const auto& [i, dist] : found) {
                    // Second filter against the true nearest distance, since the bound came from
                    // the hint and may have let in more. It makes the list independent of the
                    // hint, and so of how rows were divided among workers.
                    if (dist > best + job.slack) continue;
                    // Stored as an index into the whole primitive array, not into the unit. A
                    // float holds whole numbers exactly up to 2^24.
                    out.list.push_back(float(job.firstPrimitive + size_t(i)));
                    const Work& w = work[size_t(i)];
                    // Half the width of the square cell as seen along the chord. For size 4 and
                    // direction (0.6, 0.8) it is 2 * 1.4 = 2.8. The across direction (-dy, dx) has
                    // the same sum, so one value serves both axes.
                    const double spread = h * (std::fabs(w.dx) + std::fabs(w.dy));
                    const double along = (gx - w.ax) * w.dx + (gy - w.ay) * w.dy;
                    const double across = (gx - w.ax) * -w.dy + (gy - w.ay) * w.dx;
                    Extents& e = out.extents[size_t(i)];
                    // Widened by the spread so that the range covers the entire cell and not just
                    // its centre; the quad is later cut to this range.
                    e.minAlong = std::min(e.minAlong, along - spread);
                    e.maxAlong = std::max(e.maxAlong, along + spread);
                    e.minAcross = std::min(e.minAcross, across - spread);
                    e.maxAcross = std::max(e.maxAcross, across + spread);
                }
                // Checked once per cell, so the list can pass the budget by one cell's entries
                // before the worker stops.
                if (out.list.size() > job.listBudget) {
                    out.failed = true;
                    return;
                }
                out.cells.push_back(float(before));
                out.cells.push_back(float(out.list.size() - before));
            }
        }
    } catch (...) {
        out.failed = true;
    }
}

// Builds the cell grid for one unit and tightens its quads. Each return of false comes before the
// first write to out or boxes, so the caller can fall back to neighbour lists without undoing
// anything.
bool gridUnit(const std::vector<Primitive>& prims, int32_t forcedWorkers, BandTables& out, uint64_t first,
              uint64_t end, std::vector<SliceGeom::QuadBox>& boxes) {
    if (end > prims.size() || end > boxes.size() || first >= end) return false;
    const size_t n = size_t(end - first);

    // World box of the unit's quads.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    std::vector<Work> work(n);
    std::vector<std::array<double, 4>> quadBoxes(n); // world box of each quad
    for (size_t k = 0; k < n; ++k) {
        const Primitive& p = prims[size_t(first) + k];
        Work& w = work[k];
        w.ax = p.a.x, w.ay = p.a.y, w.bx = p.b.x, w.by = p.b.y;
        // The floor gives a zero-length chord the direction (0,0) instead of a division by zero.
        const double len = std::max(std::hypot(w.bx - w.ax, w.by - w.ay), 0.0001);
        w.dx = (w.bx - w.ax) / len, w.dy = (w.by - w.ay) / len;
        w.isArc = p.isArc;
        w.cx = p.centre.x, w.cy = p.centre.y, w.radius = p.radius, w.turn = p.turn;
        const double g = p.bulge;
        w.minX = std::min(w.ax, w.bx) - g, w.maxX = std::max(w.ax, w.bx) + g;
        w.minY = std::min(w.ay, w.by) - g, w.maxY = std::max(w.ay, w.by) + g;
        const SliceGeom::QuadBox& q = boxes[size_t(first) + k];
        std::array<double, 4>& qb = quadBoxes[k];
        qb = {1e300, 1e300, -1e300, -1e300};
        // Turns the four corners from along and across into world coordinates, with (-dy, dx) as
        // the across axis. runWorker projects with the same axes, so the two must agree.
        for (double along : {double(q.fromAlong), double(q.toAlong)})
            for (double across : {double(q.fromAcross), double(q.toAcross)}) {
                const double x = w.ax + along * w.dx - across * w.dy;
                const double y = w.ay + along * w.dy + across * w.dx;
                qb = {std::min(qb[0], x), std::min(qb[1], y), std::max(qb[2], x), std::max(qb[3], y)};
            }
        minX = std::min(minX, qb[0]), minY = std::min(minY, qb[1]);
        maxX = std::max(maxX, qb[2]), maxY = std::max(maxY, qb[3]);
    }
    // Written as a negated comparison so that NaN is rejected along with empty boxes; infinite
    // extents are caught by the other two tests.
    if (!(maxX > minX && maxY > minY) || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY))
        return false;

    const double originX = minX - 1.0, originY = minY - 1.0;
    const double ex = maxX + 1.0 - originX, ey = maxY + 1.0 - originY;
    // Aims at about 49152 square cells. An area of 1920 by 1080 gives a size of about 6.495, so
    // 296 columns and 167 rows; rounding up brings that to 49432. Small units stop at cells of
    // size 1.
    double size = std::sqrt(ex * ey / 49152.0);
    if (!(size > 1.0)) size = 1.0;
    const double columnsD = std::max(1.0, std::ceil(ex / size)), rowsD = std::max(1.0, std::ceil(ey / size));
    const double existing = double(out.cellTable.size() / 2);
    // The limit covers the cells of all units together, two floats each in the table. The product
    // is tested as a double, before the conversion to integers.
    if (!(columnsD * rowsD + existing <= double(kMaxCells))) return false;
    const int64_t columns = int64_t(columnsD), rows = int64_t(rowsD);
    const int64_t cells = columns * rows;
    // A point in a cell is at most 0.7071 * size from the centre, so a distance can change by that
    // much in either direction. A primitive that is nearest somewhere in the cell is therefore
    // within twice that of the best at the centre; 0.05 is added on top. Size 4 gives about 5.71.
    const double slack = size * 0.70710677 * 2.0 + 0.05;

    // Cells that no quad of the unit touches are never read by the shader
    // (no fragment of the unit lies there); they keep an empty list instead
    // of listing the distant outline. One cell of margin absorbs rounding.
    std::vector<uint8_t> touched(size_t(cells), 0);
    for (const std::array<double, 4>& qb : quadBoxes) {
        const int64_t c0 = std::max<int64_t>(0, int64_t(std::floor((qb[0] - originX) / size)) - 1);
        const int64_t c1 = std::min<int64_t>(columns - 1, int64_t(std::floor((qb[2] - originX) / size)) + 1);
        const int64_t r0 = std::max<int64_t>(0, int64_t(std::floor((qb[1] - originY) / size)) - 1);
        const int64_t r1 = std::min<int64_t>(rows - 1, int64_t(std::floor((qb[3] - originY) / size)) + 1);
        for (int64_t r = r0; r <= r1; ++r)
            std::fill_n(touched.begin() + r * columns + c0, std::max<int64_t>(0, c1 - c0 + 1), 1);
    }

    const Tree tree(work);
    int32_t threads = 1;
    // A forced count skips the size threshold. Otherwise threads start only from 4096 cells, and
    // the clamp covers hardware_concurrency returning 0.
    if (forcedWorkers > 0) {
        threads = std::min(forcedWorkers, kMaxGridWorkers);
    } else if (cells > 4095) {
        threads = std::clamp(int32_t(std::thread::hardware_concurrency()), 1, kMaxGridWorkers);
    }
    // Never more workers than rows, so none gets an empty share.
    const int32_t workers = int32_t(std::min<int64_t>(rows, threads));

    // The sizes are unsigned, so a plain subtraction would wrap to a huge budget once the table is
    // over the limit.
    const size_t budget = kMaxListEntries > out.listTable.size() ? kMaxListEntries - out.listTable.size() : 0;
    const GridJob job{&work, &tree, touched.data(), originX,       originY,
                      size,  slack, columns,        size_t(first), budget};
    // Sized before any thread starts and never resized after, since the threads hold references to
    // its elements.
    std::vector<WorkerOut> outs(static_cast<size_t>(workers));
    // Share w runs from rowOf(w) up to rowOf(w + 1). Ten rows for four workers split at 0, 2, 5, 7
    // and 10, with no row missed or done twice.
    auto rowOf = [&](int32_t w) { return rows * w / workers; };
    {
        std::vector<std::thread> pool;
        // Share 0 belongs to the calling thread. If starting a thread throws, started still names
        // the first share without one, and the loop after share 0 picks up from there.
        int32_t started = 1;
        try {
            pool.reserve(size_t(workers));
            for (; started < workers; ++started)
                pool.emplace_back(runWorker, std::cref(job), rowOf(started), rowOf(started + 1),
                                  std::ref(outs[size_t(started)]));
        } catch (...) {
            // No more threads: the calling thread does the rest itself.
        }
        runWorker(job, rowOf(0), rowOf(1), outs[0]);
        for (int32_t w = started; w < workers; ++w) runWorker(job, rowOf(w), rowOf(w + 1), outs[size_t(w)]);
        // Must come before the block ends: destroying a thread that has not been joined ends the
        // process.
        for (std::thread& t : pool) t.join();
    }
    size_t entries = 0;
    for (const WorkerOut& o : outs) {
        if (o.failed) return false;
        entries += o.list.size();
    }
    // Every worker may have kept within the budget while their sum does not.
    if (entries > budget) return false;

    // Merge in worker order: cells are row-major, list entries in row order.
    const size_t firstCell = out.cellTable.size() / 2;
    // Geometric growth: an exact reserve per unit would copy the whole table
    // once per complex unit.
    auto grow = [](std::vector<float>& v, size_t extra) {
        if (v.size() + extra > v.capacity()) v.reserve(std::max(v.size() + extra, 2 * v.capacity()));
    };
    grow(out.cellTable, size_t(cells) * 2);
    grow(out.listTable, entries);
    std::vector<Extents> extents(n);
    for (const WorkerOut& o : outs) {
        // Cell starts are relative to the worker's own list. With 500 entries already in the
        // table, a start of 12 becomes 512. It has to be read before this worker's list is
        // appended.
        const float shift = float(out.listTable.size());
        for (size_t k = 0; k < o.cells.size(); k += 2) {
            out.cellTable.push_back(o.cells[k] + shift);
            out.cellTable.push_back(o.cells[k + 1]);
        }
        out.listTable.insert(out.listTable.end(), o.list.begin(), o.list.end());
        // A primitive can be listed by several workers, so its range is the union of theirs.
        for (size_t k = 0; k < n; ++k) {
            extents[k].minAlong = std::min(extents[k].minAlong, o.extents[k].minAlong);
            extents[k].maxAlong = std::max(extents[k].maxAlong, o.extents[k].maxAlong);
            extents[k].minAcross = std::min(extents[k].minAcross, o.extents[k].minAcross);
            extents[k].maxAcross = std::max(extents[k].maxAcross, o.extents[k].maxAcross);
        }
    }
    out.lastGridWorkers = std::max(out.lastGridWorkers, workers);
    ++out.complexUnits;

    for (size_t k = 0; k < n; ++k) {
        SliceGeom::QuadBox& q = boxes[size_t(first) + k];
        const Extents& e = extents[k];
        // Intersects the quad with the cells that list the primitive, so it can only shrink: -20
        // to 50 along, with cells covering -8 to 40, becomes -8 to 40. A primitive in no cell ends
        // up reversed and gets a default box below.
        q.fromAlong = float(std::max(e.minAlong, double(q.fromAlong)));
        q.toAlong = float(std::min(e.maxAlong, double(q.toAlong)));
        q.fromAcross = float(std::max(e.minAcross, double(q.fromAcross)));
        q.toAcross = float(std::min(e.maxAcross, double(q.toAcross)));
        if (q.toAlong <= q.fromAlong || q.toAcross <= q.fromAcross) q = SliceGeom::QuadBox{};
        if (size_t(first) + k < out.neighbours.size()) out.neighbours[size_t(first) + k].clear();
    }

    const size_t unit = size_t(prims[size_t(first)].unit);
    // Each unit has two texels of four floats: unit 3 uses texels 6 and 7, floats 24 to 31. The
    // test keeps a high unit number from writing past the fixed-size table.
    if (2 * unit + 1 < kGridTableFloats / 4) {
        float* t = out.gridTable.data() + unit * 8;
        // The third value is the inverse size, so finding a cell takes a multiplication. The cell
        // number is firstCell + row * columns + column, counted in cells and not in floats.
        const float texels[8] = {float(originX),
                                 float(originY),
                                 float(1.0 / size),
                                 float(columns),
                                 float(rows),
                                 float(firstCell),
                                 0.0f,
                                 0.0f};
        std::copy(texels, texels + 8, t);
    }
    return true;
}

} // namespace

// Works in three passes: a rectangle and search radius per primitive, then neighbour lists or a
// grid per unit, then the instance records. The records come last because a grid may shrink the
// rectangles. A forcedWorkers of 0 or less leaves the thread count to gridUnit.
void buildBands(const SliceGeom& outlines, float innerReach, float outerReach, int32_t forcedWorkers,
                BandTables& out) {
    const std::vector<Primitive>& prims = outlines.primitives();
    const std::vector<UnitBounds>& bounds = outlines.unitBounds();
    // Cleared as before: the vectors keep their capacity between builds.
    out.quadBoxes.clear();
    out.bandInstances.clear();
    out.bandArea = 0.0;
    out.complexUnits = 0;
    out.gridTable.assign(kGridTableFloats, 0.0f);
    out.cellTable.clear();
    out.listTable.clear();
    out.lastGridWorkers = 0;
    for (auto& list : out.neighbours) list.clear();
    out.neighbourGaps.clear();
    // Written so that NaN falls to the floor as well.
    const float rin = innerReach >= 2.0f ? std::min(innerReach, kMaxReach) : 2.0f;
    const float rout = outerReach >= 2.0f ? std::min(outerReach, kMaxReach) : 2.0f;
    const size_t count = prims.size();
    out.neighbours.assign(count, {});
    out.neighbourGaps.assign(count, {});
    out.quadBoxes.resize(count);
    std::vector<Reach> reaches(count);

    for (size_t i = 0; i < count; ++i) {
        const Primitive& p = prims[i];
        const UnitBounds& u = bounds[size_t(p.unit)];
        // No point inside a box is farther from its edge than half the shorter side, so a deeper
        // inner reach gains nothing. A unit of 100 by 40 gives 20 + 2 = 22.
        const float half = 0.5f * std::min(u.maxX - u.minX, u.maxY - u.minY) + 2.0f;
        const float d = std::min(p.innerExtent, rin);
        const float e = std::max(std::min(half, d), 0.0f);
        float startExt, endExt;
        if (p.isArc) {
            startExt = endExt = 1.5f + std::max(rout, e);
        } else {
            // The sign of the trim picks the outer or the inner reach and its size scales it,
            // capped at 2.5. With rout = 30 and e = 20, a trim of 1 gives 31.5, -0.4 gives 9.5 and
            // 4 gives 76.5.
            startExt = std::min(std::fabs(p.trimStart), 2.5f) * (p.trimStart >= 0.0f ? rout : e) + 1.5f;
            endExt = std::min(std::fabs(p.trimEnd), 2.5f) * (p.trimEnd >= 0.0f ? rout : e) + 1.5f;
        }
        const float dPrime = std::min(half, d);
        const float chord = std::max(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y), 0.0001f);
        const float inner = dPrime >= 0.0f ? dPrime + 1.5f : 1.5f;
        SliceGeom::QuadBox rect;
        rect.fromAlong = -startExt;
        rect.toAlong = chord + endExt;
        // Negative across is the outer side and positive the inner side; the bulge widens both.
        rect.fromAcross = -(rout + 1.5f + p.bulge);
        rect.toAcross = p.bulge + inner;
        out.quadBoxes[i] = detail::mitredQuad(prims, i, rect);

        const float eHalf = std::max(rout + 1.5f + p.bulge, inner + p.bulge);
        const float ext = std::max(startExt, endExt);
        // Twice the farthest reach of the quad's corner from the chord, plus 2: 30 across and 40
        // along give 102. Doubling allows for another quad of the same reach coming the other way.
        reaches[i].radius = 2.0f * std::sqrt(eHalf * eHalf + ext * ext) + 2.0f;
        // The chord boxes ignore bulges, so the box search has to go wider than the radius. The
        // fixed 64 covers the other primitive's bulge up to that size.
        reaches[i].margin = p.bulge + reaches[i].radius + 64.0f;
    }

    std::vector<Candidate> found;
    size_t first = 0;
    while (first < count) {
        // A unit is a run of equal unit numbers, so its primitives must be adjacent in the array.
        size_t end = first + 1;
        while (end < count && prims[end].unit == prims[first].unit) ++end;
        // Built from this unit alone, which keeps primitives of other units out of the lists.
        const ChordIndex index(prims, first, end);

        // Complexity first: a unit that grids needs no candidate lists at all.
        bool complex = false;
        // Collected locally and moved out only once the unit proves simple, so a unit that turns
        // complex halfway leaves nothing behind in out.
        std::vector<std::vector<int32_t>> lists(end - first);
        std::vector<std::vector<float>> gaps(end - first);
        for (size_t i = first; i < end && !complex; ++i) {
            collectCandidates(prims, index, i, reaches[i], found);
            // One crowded primitive sends the whole unit to the grid. Exactly kMaxNeighbours still
            // counts as simple.
            if (found.size() > kMaxNeighbours) {
                complex = true;
                break;
            }
            std::sort(found.begin(), found.end());
            for (const Candidate& c : found) {
                lists[i - first].push_back(c.second);
                gaps[i - first].push_back(c.first);
            }
        }
        if (!complex) {
            for (size_t i = first; i < end; ++i) {
                out.neighbours[i] = std::move(lists[i - first]);
                out.neighbourGaps[i] = std::move(gaps[i - first]);
            }
        } else if (!gridUnit(prims, forcedWorkers, out, first, end, out.quadBoxes)) {
            // The grid was refused, so each primitive keeps only its nearest kMaxNeighbours. The
            // candidates are gathered again because the first pass stopped early, and only the
            // kept part is sorted.
            for (size_t i = first; i < end; ++i) {
                collectCandidates(prims, index, i, reaches[i], found);
                const size_t keep = std::min(found.size(), kMaxNeighbours);
                std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(keep), found.end());
                out.neighbours[i].clear();
                out.neighbourGaps[i].clear();
                for (size_t k = 0; k < keep; ++k) {
                    out.neighbours[i].push_back(found[k].second);
                    out.neighbourGaps[i].push_back(found[k].first);
                }
            }
        }
        first = end;
    }

    out.bandInstances.assign(count * kBandInstanceFloats, 0.0f);
    // The record gives the quad as amounts beyond the chord and bulge. For a chord of 100 and a
    // bulge of 3, a box from -8 to 110 along gives 8 and 10, and an outer edge at -34.5 gives
    // 31.5.
    for (size_t i = 0; i < count; ++i) {
        const Primitive& p = prims[i];
        SliceGeom::QuadBox& q = out.quadBoxes[i];
        // A grid may have tightened the rectangle under a slanted end.
        detail::settleQuadBox(q);
        // The band vertex shader floors the chord length the same way.
        const float chord = std::max(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y), 0.0001f);
        // clang-format off
        const float record[kBandInstanceFloats] = {
            p.a.x, p.a.y, p.b.x, p.b.y,
            float(i), float(p.unit), p.bulge, q.toAcross - p.bulge,
            -q.fromAlong, q.toAlong - chord, -q.fromAcross - p.bulge, 0.0f,
            detail::endAlong(q.fromCut, q.fromLean, q.fromAcross, q.fromAlong),
            detail::endAlong(q.fromCut, q.fromLean, q.toAcross, q.fromAlong),
            detail::endAlong(q.toCut, q.toLean, q.fromAcross, q.toAlong),
            detail::endAlong(q.toCut, q.toLean, q.toAcross, q.toAlong)};
        // clang-format on
        std::copy(record, record + kBandInstanceFloats,
                  out.bandInstances.begin() + std::ptrdiff_t(i * kBandInstanceFloats));
        // Summed from the settled boxes, so any tightening by a grid is already counted.
        out.bandArea += detail::areaInView(p, q, outlines.viewWidth(), outlines.viewHeight());
    }
}

} // namespace fx::reference
