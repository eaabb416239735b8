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
        std::nth_element(
            index_.begin() + first, index_.begin() + first + half, index_.begin() + first + count,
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

// Half the diagonal of a square cell of side 1: every pixel of a cell lies
// within this many cell sides of its centre.
constexpr double kHalfDiagonal = 0.70710677;
// Px added to a grid's slack so that rounding of the distances computed at a
// cell centre never drops a primitive that owns a pixel of the cell.
constexpr double kSlackRounding = 0.05;

// The slack of a grid of cells of `size` px: a primitive can own a pixel of
// a cell only within the nearest primitive's distance to the cell centre
// plus twice the half diagonal (one to the pixel, one back).
double cellSlack(double size) {
    return size * kHalfDiagonal * 2.0 + kSlackRounding;
}

// The candidates one cell centre collected: leaf positions (~leaf for arcs)
// with their squared distance (straight pieces) or distance (arcs).
struct CellSearch {
    double best = 1e300;  // distance of the nearest primitive
    int32_t nearest = -1; // its leaf position
    size_t found = 0;
};

// A first bound of the nearest distance from (gx, gy): the primitive nearest
// to the last cell, else the nearest of all.
double startBound(const GridJob& job, int32_t hint, double gx, double gy) {
    if (hint >= 0) return distanceTo(job.leaves[hint], gx, gy);
    double f = 1e300;
    for (size_t k = 0; k < job.count; ++k) f = std::min(f, distanceTo(job.leaves[k], gx, gy));
    return f;
}

// Walks the tree with a bound that tightens as nearer primitives turn up:
// whatever ends within the nearest + slack is never pruned. Straight pieces
// are kept by their squared distance, arcs (stored as ~leaf) by their distance.
CellSearch searchCell(const GridJob& job, double gx, double gy, double f, int32_t* foundAt,
                      double* foundVal) {
    const GridPrim* leaves = job.leaves;
    double bound = f + job.slack;
    double bound2 = bound * bound, loose2 = bound2 * (1.0 + kSquareBand);
    double best2 = 1e300;
    CellSearch c;
    int32_t stack[64];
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
        // A leaf's box is tight: boxes of its single primitives would reject
        // almost nothing. Straight to the distance.
        for (int32_t k = n.first; k < n.first + n.count; ++k) {
            const GridPrim& w = leaves[k];
            double dist;
            if (!w.isArc) {
                const double d2 = straightDistance2(w, gx, gy);
                if (!(d2 <= loose2)) continue;
                foundAt[c.found] = k;
                foundVal[c.found++] = d2;
                if (!(d2 < best2)) continue;
                best2 = d2;
                dist = std::sqrt(d2);
            } else {
                dist = arcDistance(w, gx, gy);
                if (!(dist <= bound)) continue;
                foundAt[c.found] = ~k;
                foundVal[c.found++] = dist;
            }
            if (dist < c.best) {
                c.best = dist, c.nearest = k;
                if (c.best + job.slack < bound) {
                    bound = c.best + job.slack;
                    bound2 = bound * bound;
                    loose2 = bound2 * (1.0 + kSquareBand);
                }
            }
        }
    }
    return c;
}

// The candidates within the nearest + slack, as list entries; notes the first
// and last column of row r each primitive is listed in. Answers how many.
size_t listCell(const GridJob& job, int64_t r, int64_t c, const CellSearch& search, const int32_t* foundAt,
                const double* foundVal, float* entries, GridWorkerOut& out) {
    const double limit = search.best + job.slack;
    const double limit2 = limit * limit;
    const double sure2 = limit2 * (1.0 - kSquareBand), never2 = limit2 * (1.0 + kSquareBand);
    size_t listed = 0;
    for (size_t e = 0; e < search.found; ++e) {
        const int32_t at = foundAt[e];
        const double v = foundVal[e];
        if (at >= 0 ? !(v <= sure2) && (v > never2 || !(std::sqrt(v) <= limit)) : !(v <= limit)) continue;
        const int32_t local = job.leaves[at >= 0 ? at : ~at].local;
        entries[listed++] = float(job.firstPrimitive + size_t(local));
        if (out.rowSeen[size_t(local)] != r) {
            out.rowSeen[size_t(local)] = r;
            out.rowFirst[size_t(local)] = int32_t(c);
            out.rowTouched.push_back(local);
        }
        out.rowLast[size_t(local)] = int32_t(c);
    }
    return listed;
}

// A primitive's extents over the cells of row r it is listed in: along and
// across are monotonic in the column (every rounding step is), so the row's
// first and last listed cells bound all of them.
void growRowExtents(const GridJob& job, int64_t r, GridWorkerOut& out) {
    const double h = 0.5 * job.size;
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

// Sizes the worker's buffers for one unit and empties its row records.
void prepareWorker(const GridJob& job, GridWorkerOut& out) {
    out.failed = false;
    out.extents.assign(job.count, kNoExtents);
    out.rowSeen.assign(job.count, -1);
    out.rowFirst.resize(job.count);
    out.rowLast.resize(job.count);
    out.rowTouched.clear();
    // Candidates of the cell in hand, and the entries it lists; neither can
    // outnumber the unit's primitives.
    out.foundAt.resize(job.count);
    out.foundVal.resize(job.count);
    out.entries.resize(job.count);
}

// One worker's rows. Cells go to `cells` (two floats per cell of its rows,
// first entry relative to `list`'s size when the worker began), entries are
// appended to `list`.
void runWorker(const GridJob& job, int64_t rowFrom, int64_t rowTo, float* cells, std::vector<float>& list,
               GridWorkerOut& out) {
    try {
        prepareWorker(job, out);
        const size_t listStart = list.size();
        // The nearest primitive of the last cell evaluated (leaf position): a
        // tight bound for the next one. It changes no result, only the work.
        int32_t hint = -1;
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
                const CellSearch search = searchCell(job, gx, gy, startBound(job, hint, gx, gy),
                                                     out.foundAt.data(), out.foundVal.data());
                if (search.nearest >= 0) hint = search.nearest;
                const size_t listed = listCell(job, r, c, search, out.foundAt.data(), out.foundVal.data(),
                                               out.entries.data(), out);
                list.insert(list.end(), out.entries.data(), out.entries.data() + listed);
                const size_t after = list.size() - listStart;
                if (after > job.listBudget) {
                    out.failed = true;
                    return;
                }
                cells[0] = float(before);
                cells[1] = float(after - before);
            }
            growRowExtents(job, r, out);
        }
    } catch (...) {
        out.failed = true;
    }
}

// The square cells of one unit's grid, in render px.
struct GridShape {
    double originX = 0.0, originY = 0.0, size = 1.0, slack = 0.0;
    int64_t columns = 0, rows = 0;
    int64_t cells() const { return columns * rows; }
};

// Px of room left around the unit's quads on every side of its grid.
constexpr double kGridBorder = 1.0;
// Grids of more cells than this split their rows over several workers when
// the hardware has the threads; smaller ones are done sooner on one.
constexpr int64_t kOneWorkerCells = 4095;

// Per primitive of the unit (primitives first .. first + n - 1): its axis,
// its chord box grown by its bulge and the world box of its quad, into the
// scratch; `bounds` gets the world box of all the quads. False when that box
// is empty or not finite.
bool measureUnit(const std::vector<Primitive>& prims, size_t first, size_t n,
                 const std::vector<SliceGeom::QuadBox>& boxes, detail::BandScratch& s, double bounds[4]) {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    s.axes.resize(n);
    s.boxes.resize(n * 4);
    s.quadWorld.resize(n * 4);
    for (size_t k = 0; k < n; ++k) {
        const Primitive& p = prims[first + k];
        GridAxis& w = s.axes[k];
        const double ax = p.a.x, ay = p.a.y, bx = p.b.x, by = p.b.y;
        const double len = std::max(std::hypot(bx - ax, by - ay), 0.0001);
        w = {ax, ay, (bx - ax) / len, (by - ay) / len};
        const double g = p.bulge;
        double* b = s.boxes.data() + k * 4;
        b[0] = std::min(ax, bx) - g, b[1] = std::min(ay, by) - g;
        b[2] = std::max(ax, bx) + g, b[3] = std::max(ay, by) + g;
        const SliceGeom::QuadBox& q = boxes[first + k];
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
    bounds[0] = minX, bounds[1] = minY, bounds[2] = maxX, bounds[3] = maxY;
    return maxX > minX && maxY > minY && std::isfinite(maxX - minX) && std::isfinite(maxY - minY);
}

// Square cells over the quads' box, about `gridCells` of them, at least 1 px.
// False when the grid would take the cell table past kMaxCells.
bool chooseGrid(const double bounds[4], double gridCells, size_t cellsBefore, GridShape& g) {
    g.originX = bounds[0] - kGridBorder, g.originY = bounds[1] - kGridBorder;
    const double ex = bounds[2] + kGridBorder - g.originX, ey = bounds[3] + kGridBorder - g.originY;
    g.size = std::sqrt(ex * ey / gridCells);
    if (!(g.size > 1.0)) g.size = 1.0;
    const double columnsD = std::max(1.0, std::ceil(ex / g.size)),
                 rowsD = std::max(1.0, std::ceil(ey / g.size));
    if (!(columnsD * rowsD + double(cellsBefore) <= double(kMaxCells))) return false;
    g.columns = int64_t(columnsD), g.rows = int64_t(rowsD);
    g.slack = cellSlack(g.size);
    return true;
}

// Cells that no quad of the unit touches are never read by the shader (no
// fragment of the unit lies there); they keep an empty list instead of
// listing the distant outline. One cell of margin absorbs rounding.
void markTouchedCells(const GridShape& g, size_t n, detail::BandScratch& s) {
    s.touched.assign(size_t(g.cells()), 0);
    for (size_t k = 0; k < n; ++k) {
        const double* qb = s.quadWorld.data() + k * 4;
        const int64_t c0 = std::max<int64_t>(0, int64_t(std::floor((qb[0] - g.originX) / g.size)) - 1);
        const int64_t c1 =
            std::min<int64_t>(g.columns - 1, int64_t(std::floor((qb[2] - g.originX) / g.size)) + 1);
        const int64_t r0 = std::max<int64_t>(0, int64_t(std::floor((qb[1] - g.originY) / g.size)) - 1);
        const int64_t r1 =
            std::min<int64_t>(g.rows - 1, int64_t(std::floor((qb[3] - g.originY) / g.size)) + 1);
        for (int64_t r = r0; r <= r1; ++r)
            std::fill_n(s.touched.begin() + r * g.columns + c0, std::max<int64_t>(0, c1 - c0 + 1), 1);
    }
}

// The tree over the unit's grown chord boxes, and its leaves in tree order.
void buildTree(const std::vector<Primitive>& prims, size_t first, size_t n, detail::BandScratch& s) {
    s.treeIndex.resize(n);
    for (size_t i = 0; i < n; ++i) s.treeIndex[i] = int32_t(i);
    s.nodes.clear();
    s.nodes.reserve(2 * n);
    TreeBuilder(s.boxes, s.treeIndex, s.nodes).build(0, int32_t(n));
    s.leaves.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const int32_t local = s.treeIndex[k];
        const Primitive& p = prims[first + size_t(local)];
        const double abx = double(p.b.x) - double(p.a.x), aby = double(p.b.y) - double(p.a.y);
        s.leaves[k] = {p.a.x,
                       p.a.y,
                       p.b.x,
                       p.b.y,
                       p.centre.x,
                       p.centre.y,
                       p.radius,
                       p.turn,
                       abx,
                       aby,
                       std::max(abx * abx + aby * aby, 1e-8),
                       local,
                       p.isArc ? 1 : 0};
    }
}

// Workers for a grid: as forced, else by size and hardware; never more than rows.
int32_t gridWorkerCount(int32_t forced, const GridShape& g) {
    int32_t threads = 1;
    if (forced > 0) {
        threads = std::min(forced, kMaxGridWorkers);
    } else if (g.cells() > kOneWorkerCells) {
        threads = std::clamp(int32_t(std::thread::hardware_concurrency()), 1, kMaxGridWorkers);
    }
    return int32_t(std::min<int64_t>(g.rows, threads));
}

// Runs the workers over their rows and joins their lists into the tables in
// row order. False, with both tables as they were, when a worker failed or
// the entries would pass the budget.
bool runGridWorkers(const GridJob& job, const GridShape& g, int32_t workers, size_t cellsBefore,
                    std::vector<float>& cellTable, std::vector<float>& listTable, detail::BandScratch& s) {
    const size_t listBefore = listTable.size();
    if (s.workers.size() < size_t(workers)) s.workers.resize(size_t(workers));
    // Every worker writes its own rows of the unit's cells in place; worker 0
    // appends its entries to the list table itself, the others to their own
    // lists, appended in row order after the join.
    cellTable.resize((cellsBefore + size_t(g.cells())) * 2);
    auto rowOf = [&](int32_t w) { return g.rows * w / workers; };
    auto runRows = [&](int32_t w) {
        float* at = cellTable.data() + (cellsBefore + size_t(rowOf(w) * g.columns)) * 2;
        std::vector<float>& list = w == 0 ? listTable : s.workers[size_t(w)].list;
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
    size_t entries = listTable.size() - listBefore;
    bool failed = false;
    for (int32_t w = 0; w < workers; ++w) {
        failed |= s.workers[size_t(w)].failed;
        if (w > 0) entries += s.workers[size_t(w)].list.size();
    }
    if (failed || entries > job.listBudget) {
        cellTable.resize(cellsBefore * 2);
        listTable.resize(listBefore);
        return false;
    }

    // Workers counted their first entries from their own lists; each moves by
    // the list size in front of it, and the later ones' entries follow.
    for (int32_t w = 0; w < workers; ++w) {
        const float shift = float(w == 0 ? listBefore : listTable.size());
        if (shift != 0.0f) {
            float* c = cellTable.data() + (cellsBefore + size_t(rowOf(w) * g.columns)) * 2;
            float* const stop = cellTable.data() + (cellsBefore + size_t(rowOf(w + 1) * g.columns)) * 2;
            for (; c < stop; c += 2) c[0] += shift;
        }
        if (w > 0) {
            const std::vector<float>& list = s.workers[size_t(w)].list;
            listTable.insert(listTable.end(), list.begin(), list.end());
        }
    }
    return true;
}

// Every primitive's extents over all workers' rows.
const GridExtents* mergedExtents(detail::BandScratch& s, int32_t workers, size_t n) {
    if (workers <= 1) return s.workers[0].extents.data();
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
    return s.extents.data();
}

// The unit's two grid texels: origin, inverse cell size, columns, rows and
// its first cell. Units beyond the table have none.
void writeGridTexels(std::vector<float>& gridTable, size_t unit, const GridShape& g, size_t cellsBefore) {
    if (!(2 * unit + 1 < kGridTableFloats / 4)) return;
    const float texels[8] = {float(g.originX),
                             float(g.originY),
                             float(1.0 / g.size),
                             float(g.columns),
                             float(g.rows),
                             float(cellsBefore),
                             0.0f,
                             0.0f};
    std::copy(texels, texels + 8, gridTable.data() + unit * 8);
}

} // namespace

bool SliceGeom::gridUnit(uint64_t first, uint64_t end, std::vector<QuadBox>& boxes) {
    if (end > primitives_.size() || end > boxes.size() || first >= end) return false;
    const size_t n = size_t(end - first);
    detail::BandScratch& s = scratch_;

    double bounds[4];
    if (!measureUnit(primitives_, size_t(first), n, boxes, s, bounds)) return false;
    const size_t cellsBefore = cellTable_.size() / 2, listBefore = listTable_.size();
    GridShape g;
    if (!chooseGrid(bounds, gridCells_, cellsBefore, g)) return false;
    markTouchedCells(g, n, s);
    buildTree(primitives_, size_t(first), n, s);

    const int32_t workers = gridWorkerCount(forcedWorkers_, g);
    const size_t budget = kMaxListEntries > listBefore ? kMaxListEntries - listBefore : 0;
    const GridJob job{s.leaves.data(), s.axes.data(), s.nodes.data(), n,       s.touched.data(),
                      g.originX,       g.originY,     g.size,         g.slack, g.columns,
                      size_t(first),   budget,        cancel_};
    if (!runGridWorkers(job, g, workers, cellsBefore, cellTable_, listTable_, s)) return false;
    const GridExtents* extents = mergedExtents(s, workers, n);
    lastGridWorkers_ = std::max(lastGridWorkers_, workers);
    ++complexUnits_;

    // Quads shrink to the cells their primitive is listed in; the grid
    // replaces the unit's neighbour lists.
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
    writeGridTexels(gridTable_, size_t(primitives_[size_t(first)].unit), g, cellsBefore);
    return true;
}

} // namespace fx
