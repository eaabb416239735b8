// Cell grids of complex units: per square cell, every primitive that can own a
// pixel of it, found through a bounding-volume tree and split by grid rows
// over short-lived worker threads; band quads shrink to the cells they own.
// Cells and list entries go straight into the kept table copies; nothing here
// uploads.
#include <algorithm>
#include <cmath>
#include <thread>

#include "geometry/slice_geom.h"

namespace fx {

namespace {

using detail::BvhNode;
using detail::GridAxis;
using detail::GridExtents;
using detail::GridPrim;
using detail::GridWorkerOut;

constexpr GridExtents kNoExtents{1e30, -1e30, 1e30, -1e30};

double boxDistance2(double x, double y, double minX, double minY, double maxX, double maxY) {
    const double dx = std::max(std::max(minX - x, 0.0), x - maxX);
    const double dy = std::max(std::max(minY - y, 0.0), y - maxY);
    return dx * dx + dy * dy;
}

// Exact distance from (x, y) to an arc half; every table value depends on
// these bits, so the arithmetic stays in this order.
double arcDistance(const GridPrim& w, double x, double y) {
    const double ax = w.ax, ay = w.ay, bx = w.bx, by = w.by;
    const double cx = w.cx, cy = w.cy, turn = w.turn;
    const double vx = x - cx, vy = y - cy;
    const double sx = ax - cx, sy = ay - cy, ex = bx - cx, ey = by - cy;
    if (turn * (sx * vy - sy * vx) >= 0.0 && turn * (vx * ey - vy * ex) >= 0.0)
        return std::fabs(std::sqrt(vx * vx + vy * vy) - double(w.radius));
    return std::sqrt(
        std::min((x - ax) * (x - ax) + (y - ay) * (y - ay), (x - bx) * (x - bx) + (y - by) * (y - by)));
}

// Squared distance from (x, y) to a straight piece: its square root is the
// exact distance. Without branches: which end a cell centre falls beyond is
// as good as random along a crowded outline.
[[gnu::always_inline]] inline double straightDistance2(const GridPrim& w, double x, double y) {
    const double ax = w.ax, ay = w.ay, abx = w.abx, aby = w.aby, den = w.den;
    const double num = (x - ax) * abx + (y - ay) * aby;
    double ex, ey;
    if (num <= 0.0) {
        ex = x - ax, ey = y - ay;
    } else if (num >= den) {
        ex = x - (ax + abx), ey = y - (ay + aby);
    } else {
        const double t = num / den;
        ex = x - (ax + t * abx), ey = y - (ay + t * aby);
    }
    return ex * ex + ey * ey;
}

double distanceTo(const GridPrim& w, double x, double y) {
    return w.isArc ? arcDistance(w, x, y) : std::sqrt(straightDistance2(w, x, y));
}

// A square root is correctly rounded, hence monotonic: sqrt(v) <= limit is
// certain below limit^2 (1 - kSquareBand) and impossible above
// limit^2 (1 + kSquareBand); only between them is the root taken.
constexpr double kSquareBand = 1e-12;

// Bounding-volume tree over one unit, nodes appended root first, a node's
// children after it, left before right. `boxes` holds the exact grown chord
// boxes (4 doubles per primitive); the split sorts by their centres.
class TreeBuilder {
public:
    TreeBuilder(const std::vector<double>& boxes, std::vector<int32_t>& index, std::vector<BvhNode>& nodes)
        : boxes_(boxes), index_(index), nodes_(nodes) {}

    int32_t build(int32_t first, int32_t count) {
        const int32_t self = int32_t(nodes_.size());
        BvhNode node{1e30f, 1e30f, -1e30f, -1e30f, -1, -1, 0, 0};
        for (int32_t k = first; k < first + count; ++k) {
            const double* b = box(index_[size_t(k)]);
            node.minX = std::min(node.minX, float(b[0]));
            node.minY = std::min(node.minY, float(b[1]));
            node.maxX = std::max(node.maxX, float(b[2]));
            node.maxY = std::max(node.maxY, float(b[3]));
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
        auto centre = [&](int32_t i) {
            const double* b = box(i);
            return alongX ? b[0] + b[2] : b[1] + b[3];
        };
        std::nth_element(index_.begin() + first, index_.begin() + first + half, index_.begin() + first + count,
                         [&](int32_t l, int32_t r) { return centre(l) < centre(r) || (centre(l) == centre(r) && l < r); });
        const int32_t left = build(first, half);
        const int32_t right = build(first + half, count - half);
        nodes_[size_t(self)].left = left;
        nodes_[size_t(self)].right = right;
        return self;
    }

private:
    const double* box(int32_t i) const { return boxes_.data() + size_t(i) * 4; }

    const std::vector<double>& boxes_;
    std::vector<int32_t>& index_;
    std::vector<BvhNode>& nodes_;
};

struct GridJob {
    const GridPrim* leaves;
    const GridAxis* axes;
    const BvhNode* nodes;
    size_t count; // primitives of the unit
    const uint8_t* touched;
    double originX, originY, size, slack;
    int64_t columns;
    size_t firstPrimitive;
    size_t listBudget;
    const std::atomic<bool>* cancel;
};

// One worker's rows. Cells go to `cells` (two floats per cell of its rows,
// first entry relative to `list`'s size when the worker began), entries are
// appended to `list`.
void runWorker(const GridJob& job, int64_t rowFrom, int64_t rowTo, float* cells, std::vector<float>& list,
               GridWorkerOut& out) {
    try {
        out.failed = false;
        out.extents.assign(job.count, kNoExtents);
        out.rowSeen.assign(job.count, -1);
        out.rowFirst.resize(job.count);
        out.rowLast.resize(job.count);
        out.rowTouched.clear();
        // Candidates of the cell in hand, and the entries it lists; neither
        // can outnumber the unit's primitives.
        out.foundAt.resize(job.count);
        out.foundVal.resize(job.count);
        out.entries.resize(job.count);
        int32_t* const foundAt = out.foundAt.data();
        double* const foundVal = out.foundVal.data();
        float* const entries = out.entries.data();
        const size_t listStart = list.size();
        const GridPrim* leaves = job.leaves;
        // The nearest primitive of the last cell evaluated (leaf position): a
        // tight bound for the next one. It changes no result, only the work.
        int32_t hint = -1;
        const double h = 0.5 * job.size;
        int32_t stack[64];
        for (int64_t r = rowFrom; r < rowTo; ++r) {
            if (job.cancel && job.cancel->load(std::memory_order_relaxed)) {
                out.failed = true;
                return;
            }
            for (int64_t c = 0; c < job.columns; ++c, cells += 2) {
                const size_t before = list.size() - listStart;
                if (!job.touched[r * job.columns + c]) {
                    cells[0] = float(before);
                    cells[1] = 0.0f;
                    continue;
                }
                const double gx = job.originX + (double(c) + 0.5) * job.size;
                const double gy = job.originY + (double(r) + 0.5) * job.size;
                double f;
                if (hint >= 0) {
                    f = distanceTo(leaves[hint], gx, gy);
                } else {
                    f = 1e300;
                    for (size_t k = 0; k < job.count; ++k) f = std::min(f, distanceTo(leaves[k], gx, gy));
                }
                // Walk with a bound that tightens as nearer primitives turn up:
                // whatever ends within the nearest + slack is never pruned.
                // Straight pieces are kept by their squared distance, arcs
                // (stored as ~leaf) by their distance.
                double bound = f + job.slack;
                double bound2 = bound * bound, loose2 = bound2 * (1.0 + kSquareBand);
                double best = 1e300, best2 = 1e300;
                int32_t nearest = -1;
                size_t found = 0;
                int32_t top = 0;
                stack[top++] = 0;
                while (top > 0) {
                    const BvhNode& n = job.nodes[size_t(stack[--top])];
                    if (boxDistance2(gx, gy, n.minX, n.minY, n.maxX, n.maxY) > bound2) continue;
                    if (n.left >= 0) {
                        stack[top++] = n.right;
                        stack[top++] = n.left;
                        continue;
                    }
                    // A leaf's box is tight: boxes of its single primitives
                    // would reject almost nothing. Straight to the distance.
                    for (int32_t k = n.first; k < n.first + n.count; ++k) {
                        const GridPrim& w = leaves[k];
                        double dist;
                        if (!w.isArc) {
                            const double d2 = straightDistance2(w, gx, gy);
                            if (!(d2 <= loose2)) continue;
                            foundAt[found] = k;
                            foundVal[found++] = d2;
                            if (!(d2 < best2)) continue;
                            best2 = d2;
                            dist = std::sqrt(d2);
                        } else {
                            dist = arcDistance(w, gx, gy);
                            if (!(dist <= bound)) continue;
                            foundAt[found] = ~k;
                            foundVal[found++] = dist;
                        }
                        if (dist < best) {
                            best = dist, nearest = k;
                            if (best + job.slack < bound) {
                                bound = best + job.slack;
                                bound2 = bound * bound;
                                loose2 = bound2 * (1.0 + kSquareBand);
                            }
                        }
                    }
                }
                if (nearest >= 0) hint = nearest;
                const double limit = best + job.slack;
                const double limit2 = limit * limit;
                const double sure2 = limit2 * (1.0 - kSquareBand), never2 = limit2 * (1.0 + kSquareBand);
                size_t listed = 0;
                for (size_t e = 0; e < found; ++e) {
                    const int32_t at = foundAt[e];
                    const double v = foundVal[e];
                    if (at >= 0 ? !(v <= sure2) && (v > never2 || !(std::sqrt(v) <= limit)) : !(v <= limit))
                        continue;
                    const int32_t local = leaves[at >= 0 ? at : ~at].local;
                    entries[listed++] = float(job.firstPrimitive + size_t(local));
                    if (out.rowSeen[size_t(local)] != r) {
                        out.rowSeen[size_t(local)] = r;
                        out.rowFirst[size_t(local)] = int32_t(c);
                        out.rowTouched.push_back(local);
                    }
                    out.rowLast[size_t(local)] = int32_t(c);
                }
                list.insert(list.end(), entries, entries + listed);
                const size_t after = list.size() - listStart;
                if (after > job.listBudget) {
                    out.failed = true;
                    return;
                }
                cells[0] = float(before);
                cells[1] = float(after - before);
            }
            // A primitive's extents over the cells it is listed in: along and
            // across are monotonic in the column (every rounding step is),
            // so a row's first and last listed cells bound all of them.
            const double gy = job.originY + (double(r) + 0.5) * job.size;
            for (const int32_t local : out.rowTouched) {
                const GridAxis& w = job.axes[local];
                const double spread = h * (std::fabs(w.dx) + std::fabs(w.dy));
                GridExtents& x = out.extents[size_t(local)];
                for (const int32_t c : {out.rowFirst[size_t(local)], out.rowLast[size_t(local)]}) {
                    const double gx = job.originX + (double(c) + 0.5) * job.size;
                    const double along = (gx - w.ax) * w.dx + (gy - w.ay) * w.dy;
                    const double across = (gx - w.ax) * -w.dy + (gy - w.ay) * w.dx;
                    x.minAlong = std::min(x.minAlong, along - spread);
                    x.maxAlong = std::max(x.maxAlong, along + spread);
                    x.minAcross = std::min(x.minAcross, across - spread);
                    x.maxAcross = std::max(x.maxAcross, across + spread);
                }
            }
            out.rowTouched.clear();
        }
    } catch (...) {
        out.failed = true;
    }
}

} // namespace

bool SliceGeom::gridUnit(uint64_t first, uint64_t end, std::vector<QuadBox>& boxes) {
    if (end > primitives_.size() || end > boxes.size() || first >= end) return false;
    const size_t n = size_t(end - first);
    detail::BandScratch& s = scratch_;

    // World box of the unit's quads; per primitive its axis and grown chord box.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    s.axes.resize(n);
    s.boxes.resize(n * 4);
    s.quadWorld.resize(n * 4);
    for (size_t k = 0; k < n; ++k) {
        const Primitive& p = primitives_[size_t(first) + k];
        GridAxis& w = s.axes[k];
        const double ax = p.a.x, ay = p.a.y, bx = p.b.x, by = p.b.y;
        const double len = std::max(std::hypot(bx - ax, by - ay), 0.0001);
        w = {ax, ay, (bx - ax) / len, (by - ay) / len};
        const double g = p.bulge;
        double* b = s.boxes.data() + k * 4;
        b[0] = std::min(ax, bx) - g, b[1] = std::min(ay, by) - g;
        b[2] = std::max(ax, bx) + g, b[3] = std::max(ay, by) + g;
        const QuadBox& q = boxes[size_t(first) + k];
        double* qb = s.quadWorld.data() + k * 4;
        qb[0] = qb[1] = 1e300;
        qb[2] = qb[3] = -1e300;
        for (double along : {double(q.fromAlong), double(q.toAlong)})
            for (double across : {double(q.fromAcross), double(q.toAcross)}) {
                const double x = ax + along * w.dx - across * w.dy;
                const double y = ay + along * w.dy + across * w.dx;
                qb[0] = std::min(qb[0], x), qb[1] = std::min(qb[1], y);
                qb[2] = std::max(qb[2], x), qb[3] = std::max(qb[3], y);
            }
        minX = std::min(minX, qb[0]), minY = std::min(minY, qb[1]);
        maxX = std::max(maxX, qb[2]), maxY = std::max(maxY, qb[3]);
    }
    if (!(maxX > minX && maxY > minY) || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY)) return false;

    const double originX = minX - 1.0, originY = minY - 1.0;
    const double ex = maxX + 1.0 - originX, ey = maxY + 1.0 - originY;
    double size = std::sqrt(ex * ey / gridCells_);
    if (!(size > 1.0)) size = 1.0;
    const double columnsD = std::max(1.0, std::ceil(ex / size)), rowsD = std::max(1.0, std::ceil(ey / size));
    const size_t cellsBefore = cellTable_.size() / 2, listBefore = listTable_.size();
    if (!(columnsD * rowsD + double(cellsBefore) <= double(kMaxCells))) return false;
    const int64_t columns = int64_t(columnsD), rows = int64_t(rowsD);
    const int64_t cells = columns * rows;
    const double slack = size * 0.70710677 * 2.0 + 0.05;

    // Cells that no quad of the unit touches are never read by the shader
    // (no fragment of the unit lies there); they keep an empty list instead
    // of listing the distant outline. One cell of margin absorbs rounding.
    s.touched.assign(size_t(cells), 0);
    for (size_t k = 0; k < n; ++k) {
        const double* qb = s.quadWorld.data() + k * 4;
        const int64_t c0 = std::max<int64_t>(0, int64_t(std::floor((qb[0] - originX) / size)) - 1);
        const int64_t c1 = std::min<int64_t>(columns - 1, int64_t(std::floor((qb[2] - originX) / size)) + 1);
        const int64_t r0 = std::max<int64_t>(0, int64_t(std::floor((qb[1] - originY) / size)) - 1);
        const int64_t r1 = std::min<int64_t>(rows - 1, int64_t(std::floor((qb[3] - originY) / size)) + 1);
        for (int64_t r = r0; r <= r1; ++r)
            std::fill_n(s.touched.begin() + r * columns + c0, std::max<int64_t>(0, c1 - c0 + 1), 1);
    }

    s.treeIndex.resize(n);
    for (size_t i = 0; i < n; ++i) s.treeIndex[i] = int32_t(i);
    s.nodes.clear();
    s.nodes.reserve(2 * n);
    TreeBuilder(s.boxes, s.treeIndex, s.nodes).build(0, int32_t(n));
    s.leaves.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const int32_t local = s.treeIndex[k];
        const Primitive& p = primitives_[size_t(first) + size_t(local)];
        const double abx = double(p.b.x) - double(p.a.x), aby = double(p.b.y) - double(p.a.y);
        s.leaves[k] = {p.a.x,    p.a.y, p.b.x, p.b.y, p.centre.x, p.centre.y, p.radius, p.turn, abx, aby,
                       std::max(abx * abx + aby * aby, 1e-8), local, p.isArc ? 1 : 0};
    }

    int32_t threads = 1;
    if (forcedWorkers_ > 0) {
        threads = std::min(forcedWorkers_, kMaxGridWorkers);
    } else if (cells > 4095) {
        threads = std::clamp(int32_t(std::thread::hardware_concurrency()), 1, kMaxGridWorkers);
    }
    const int32_t workers = int32_t(std::min<int64_t>(rows, threads));

    const size_t budget = kMaxListEntries > listBefore ? kMaxListEntries - listBefore : 0;
    const GridJob job{s.leaves.data(), s.axes.data(), s.nodes.data(), n,     s.touched.data(),
                      originX,         originY,       size,           slack, columns,
                      size_t(first),   budget,        cancel_};
    if (s.workers.size() < size_t(workers)) s.workers.resize(size_t(workers));
    // Every worker writes its own rows of the unit's cells in place; worker 0
    // appends its entries to the list table itself, the others to their own
    // lists, appended in row order after the join.
    cellTable_.resize((cellsBefore + size_t(cells)) * 2);
    auto rowOf = [&](int32_t w) { return rows * w / workers; };
    auto runRows = [&](int32_t w) {
        float* at = cellTable_.data() + (cellsBefore + size_t(rowOf(w) * columns)) * 2;
        std::vector<float>& list = w == 0 ? listTable_ : s.workers[size_t(w)].list;
        if (w != 0) list.clear();
        runWorker(job, rowOf(w), rowOf(w + 1), at, list, s.workers[size_t(w)]);
    };
    {
        std::vector<std::thread> pool;
        int32_t started = 1;
        try {
            pool.reserve(size_t(workers - 1));
            for (; started < workers; ++started) pool.emplace_back(runRows, started);
        } catch (...) {
            // No more threads: the calling thread does the rest itself.
        }
        runRows(0);
        for (int32_t w = started; w < workers; ++w) runRows(w);
        for (std::thread& t : pool) t.join();
    }
    size_t entries = listTable_.size() - listBefore;
    bool failed = false;
    for (int32_t w = 0; w < workers; ++w) {
        failed |= s.workers[size_t(w)].failed;
        if (w > 0) entries += s.workers[size_t(w)].list.size();
    }
    if (failed || entries > budget) {
        cellTable_.resize(cellsBefore * 2);
        listTable_.resize(listBefore);
        return false;
    }

    // Workers counted their first entries from their own lists; each moves by
    // the list size in front of it, and the later ones' entries follow.
    for (int32_t w = 0; w < workers; ++w) {
        const float shift = float(w == 0 ? listBefore : listTable_.size());
        if (shift != 0.0f) {
            float* c = cellTable_.data() + (cellsBefore + size_t(rowOf(w) * columns)) * 2;
            float* const stop = cellTable_.data() + (cellsBefore + size_t(rowOf(w + 1) * columns)) * 2;
            for (; c < stop; c += 2) c[0] += shift;
        }
        if (w > 0) {
            const std::vector<float>& list = s.workers[size_t(w)].list;
            listTable_.insert(listTable_.end(), list.begin(), list.end());
        }
    }
    const GridExtents* extents = s.workers[0].extents.data();
    if (workers > 1) {
        s.extents = s.workers[0].extents;
        for (int32_t w = 1; w < workers; ++w)
            for (size_t k = 0; k < n; ++k) {
                GridExtents& e = s.extents[k];
                const GridExtents& o = s.workers[size_t(w)].extents[k];
                e.minAlong = std::min(e.minAlong, o.minAlong);
                e.maxAlong = std::max(e.maxAlong, o.maxAlong);
                e.minAcross = std::min(e.minAcross, o.minAcross);
                e.maxAcross = std::max(e.maxAcross, o.maxAcross);
            }
        extents = s.extents.data();
    }
    lastGridWorkers_ = std::max(lastGridWorkers_, workers);
    ++complexUnits_;

    for (size_t k = 0; k < n; ++k) {
        QuadBox& q = boxes[size_t(first) + k];
        const GridExtents& e = extents[k];
        q.fromAlong = float(std::max(e.minAlong, double(q.fromAlong)));
        q.toAlong = float(std::min(e.maxAlong, double(q.toAlong)));
        q.fromAcross = float(std::max(e.minAcross, double(q.fromAcross)));
        q.toAcross = float(std::min(e.maxAcross, double(q.toAcross)));
        if (q.toAlong <= q.fromAlong || q.toAcross <= q.fromAcross) q = QuadBox{};
        if (size_t(first) + k < neighbours_.size()) {
            neighbours_[size_t(first) + k].clear();
            neighbourGaps_[size_t(first) + k].clear();
        }
    }

    const size_t unit = size_t(primitives_[size_t(first)].unit);
    if (2 * unit + 1 < kGridTableFloats / 4) {
        float* t = gridTable_.data() + unit * 8;
        const float texels[8] = {float(originX),
                                 float(originY),
                                 float(1.0 / size),
                                 float(columns),
                                 float(rows),
                                 float(cellsBefore),
                                 0.0f,
                                 0.0f};
        std::copy(texels, texels + 8, t);
    }
    return true;
}

} // namespace fx
