// Cell grids of complex units: per square cell, every primitive that can own a
// pixel of it, found through a bounding-volume tree and split by grid rows
// over short-lived worker threads; band quads shrink to the cells they own.
// Tables are CPU copies only; nothing here uploads.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <thread>

#include "geometry/slice_geom.h"

namespace fx {

namespace {

struct Work {
    double ax, ay, bx, by;
    double dx, dy; // unit chord direction
    bool isArc;
    double cx, cy, radius, turn;
    double minX, minY, maxX, maxY; // chord box grown by the bulge
};

struct BvhNode {
    float minX, minY, maxX, maxY;
    int32_t left, right;
    int32_t first, count;
};
static_assert(sizeof(BvhNode) == 32, "tree nodes are 32 bytes");

double boxDistance2(double x, double y, double minX, double minY, double maxX, double maxY) {
    const double dx = std::max({minX - x, 0.0, x - maxX});
    const double dy = std::max({minY - y, 0.0, y - maxY});
    return dx * dx + dy * dy;
}

double distanceTo(const Work& w, double x, double y) {
    if (w.isArc) {
        const double vx = x - w.cx, vy = y - w.cy;
        const double sx = w.ax - w.cx, sy = w.ay - w.cy, ex = w.bx - w.cx, ey = w.by - w.cy;
        if (w.turn * (sx * vy - sy * vx) >= 0.0 && w.turn * (vx * ey - vy * ex) >= 0.0)
            return std::fabs(std::sqrt(vx * vx + vy * vy) - w.radius);
        return std::sqrt(std::min((x - w.ax) * (x - w.ax) + (y - w.ay) * (y - w.ay), (x - w.bx) * (x - w.bx) + (y - w.by) * (y - w.by)));
    }
    const double abx = w.bx - w.ax, aby = w.by - w.ay;
    const double t = std::clamp(((x - w.ax) * abx + (y - w.ay) * aby) / std::max(abx * abx + aby * aby, 1e-8), 0.0, 1.0);
    const double ex = x - (w.ax + t * abx), ey = y - (w.ay + t * aby);
    return std::sqrt(ex * ex + ey * ey);
}

class Tree {
public:
    Tree(const std::vector<Work>& work) : work_(work) {
        index_.resize(work.size());
        for (size_t i = 0; i < index_.size(); ++i) index_[i] = int32_t(i);
        nodes_.reserve(2 * work.size());
        build(0, int32_t(work.size()));
    }

    // Depth first, left before right; `visit` gets every primitive whose
    // grown box lies within `bound` of (x, y).
    template <class Visit> void query(double x, double y, double bound, Visit&& visit) const {
        const double bound2 = bound * bound;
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
                    if (boxDistance2(x, y, w.minX, w.minY, w.maxX, w.maxY) <= bound2) visit(i);
                }
                continue;
            }
            stack[top++] = n.right;
            stack[top++] = n.left;
        }
    }

private:
    int32_t build(int32_t first, int32_t count) {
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
        auto centre = [&](int32_t i) {
            const Work& w = work_[size_t(i)];
            return alongX ? w.minX + w.maxX : w.minY + w.maxY;
        };
        std::nth_element(index_.begin() + first, index_.begin() + first + half, index_.begin() + first + count,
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

struct Extents {
    double minAlong = 1e30, maxAlong = -1e30, minAcross = 1e30, maxAcross = -1e30;
};

struct WorkerOut {
    std::vector<float> cells; // (first entry relative to this worker's list, count)
    std::vector<float> list;
    std::vector<Extents> extents;
    bool failed = false;
};

struct GridJob {
    const std::vector<Work>* work;
    const Tree* tree;
    const uint8_t* touched; // per cell: some quad of the unit reaches it
    double originX, originY, size, slack;
    int64_t columns;
    size_t firstPrimitive;
    size_t listBudget;
};

void runWorker(const GridJob& job, int64_t rowFrom, int64_t rowTo, WorkerOut& out) {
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
                    out.cells.push_back(float(out.list.size()));
                    out.cells.push_back(0.0f);
                    continue;
                }
                const double gx = job.originX + (double(c) + 0.5) * job.size;
                const double gy = job.originY + (double(r) + 0.5) * job.size;
                double f;
                if (hint >= 0) {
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
                int32_t nearest = -1;
                double best = 0.0;
                for (const auto& [i, dist] : found)
                    if (nearest < 0 || dist < best || (dist == best && i < nearest)) nearest = i, best = dist;
                if (nearest >= 0) hint = nearest;
                const size_t before = out.list.size();
                const double h = 0.5 * job.size;
                for (const auto& [i, dist] : found) {
                    if (dist > best + job.slack) continue;
                    out.list.push_back(float(job.firstPrimitive + size_t(i)));
                    const Work& w = work[size_t(i)];
                    const double spread = h * (std::fabs(w.dx) + std::fabs(w.dy));
                    const double along = (gx - w.ax) * w.dx + (gy - w.ay) * w.dy;
                    const double across = (gx - w.ax) * -w.dy + (gy - w.ay) * w.dx;
                    Extents& e = out.extents[size_t(i)];
                    e.minAlong = std::min(e.minAlong, along - spread);
                    e.maxAlong = std::max(e.maxAlong, along + spread);
                    e.minAcross = std::min(e.minAcross, across - spread);
                    e.maxAcross = std::max(e.maxAcross, across + spread);
                }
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

} // namespace

bool SliceGeom::gridUnit(uint64_t first, uint64_t end, std::vector<QuadBox>& boxes) {
    if (end > primitives_.size() || end > boxes.size() || first >= end) return false;
    const size_t n = size_t(end - first);

    // World box of the unit's quads.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    std::vector<Work> work(n);
    std::vector<std::array<double, 4>> quadBoxes(n); // world box of each quad
    for (size_t k = 0; k < n; ++k) {
        const Primitive& p = primitives_[size_t(first) + k];
        Work& w = work[k];
        w.ax = p.a.x, w.ay = p.a.y, w.bx = p.b.x, w.by = p.b.y;
        const double len = std::max(std::hypot(w.bx - w.ax, w.by - w.ay), 0.0001);
        w.dx = (w.bx - w.ax) / len, w.dy = (w.by - w.ay) / len;
        w.isArc = p.isArc;
        w.cx = p.centre.x, w.cy = p.centre.y, w.radius = p.radius, w.turn = p.turn;
        const double g = p.bulge;
        w.minX = std::min(w.ax, w.bx) - g, w.maxX = std::max(w.ax, w.bx) + g;
        w.minY = std::min(w.ay, w.by) - g, w.maxY = std::max(w.ay, w.by) + g;
        const QuadBox& q = boxes[size_t(first) + k];
        std::array<double, 4>& qb = quadBoxes[k];
        qb = {1e300, 1e300, -1e300, -1e300};
        for (double along : {double(q.fromAlong), double(q.toAlong)})
            for (double across : {double(q.fromAcross), double(q.toAcross)}) {
                const double x = w.ax + along * w.dx - across * w.dy;
                const double y = w.ay + along * w.dy + across * w.dx;
                qb = {std::min(qb[0], x), std::min(qb[1], y), std::max(qb[2], x), std::max(qb[3], y)};
            }
        minX = std::min(minX, qb[0]), minY = std::min(minY, qb[1]);
        maxX = std::max(maxX, qb[2]), maxY = std::max(maxY, qb[3]);
    }
    if (!(maxX > minX && maxY > minY) || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY)) return false;

    const double originX = minX - 1.0, originY = minY - 1.0;
    const double ex = maxX + 1.0 - originX, ey = maxY + 1.0 - originY;
    double size = std::sqrt(ex * ey / 49152.0);
    if (!(size > 1.0)) size = 1.0;
    const double columnsD = std::max(1.0, std::ceil(ex / size)), rowsD = std::max(1.0, std::ceil(ey / size));
    const double existing = double(cellTable_.size() / 2);
    if (!(columnsD * rowsD + existing <= double(kMaxCells))) return false;
    const int64_t columns = int64_t(columnsD), rows = int64_t(rowsD);
    const int64_t cells = columns * rows;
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
        for (int64_t r = r0; r <= r1; ++r) std::fill_n(touched.begin() + r * columns + c0, std::max<int64_t>(0, c1 - c0 + 1), 1);
    }

    const Tree tree(work);
    int32_t threads = 1;
    if (forcedWorkers_ > 0) {
        threads = std::min(forcedWorkers_, kMaxGridWorkers);
    } else if (cells > 4095) {
        threads = std::clamp(int32_t(std::thread::hardware_concurrency()), 1, kMaxGridWorkers);
    }
    const int32_t workers = int32_t(std::min<int64_t>(rows, threads));

    const size_t budget = kMaxListEntries > listTable_.size() ? kMaxListEntries - listTable_.size() : 0;
    const GridJob job{&work, &tree, touched.data(), originX, originY, size, slack, columns, size_t(first), budget};
    std::vector<WorkerOut> outs(static_cast<size_t>(workers));
    auto rowOf = [&](int32_t w) { return rows * w / workers; };
    {
        std::vector<std::thread> pool;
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
        for (int32_t w = started; w < workers; ++w)
            runWorker(job, rowOf(w), rowOf(w + 1), outs[size_t(w)]);
        for (std::thread& t : pool) t.join();
    }
    size_t entries = 0;
    for (const WorkerOut& o : outs) {
        if (o.failed) return false;
        entries += o.list.size();
    }
    if (entries > budget) return false;

    // Merge in worker order: cells are row-major, list entries in row order.
    const size_t firstCell = cellTable_.size() / 2;
    // Geometric growth: an exact reserve per unit would copy the whole table
    // once per complex unit.
    auto grow = [](std::vector<float>& v, size_t extra) {
        if (v.size() + extra > v.capacity()) v.reserve(std::max(v.size() + extra, 2 * v.capacity()));
    };
    grow(cellTable_, size_t(cells) * 2);
    grow(listTable_, entries);
    std::vector<Extents> extents(n);
    for (const WorkerOut& o : outs) {
        const float shift = float(listTable_.size());
        for (size_t k = 0; k < o.cells.size(); k += 2) {
            cellTable_.push_back(o.cells[k] + shift);
            cellTable_.push_back(o.cells[k + 1]);
        }
        listTable_.insert(listTable_.end(), o.list.begin(), o.list.end());
        for (size_t k = 0; k < n; ++k) {
            extents[k].minAlong = std::min(extents[k].minAlong, o.extents[k].minAlong);
            extents[k].maxAlong = std::max(extents[k].maxAlong, o.extents[k].maxAlong);
            extents[k].minAcross = std::min(extents[k].minAcross, o.extents[k].minAcross);
            extents[k].maxAcross = std::max(extents[k].maxAcross, o.extents[k].maxAcross);
        }
    }
    lastGridWorkers_ = std::max(lastGridWorkers_, workers);
    ++complexUnits_;

    for (size_t k = 0; k < n; ++k) {
        QuadBox& q = boxes[size_t(first) + k];
        const Extents& e = extents[k];
        q.fromAlong = float(std::max(e.minAlong, double(q.fromAlong)));
        q.toAlong = float(std::min(e.maxAlong, double(q.toAlong)));
        q.fromAcross = float(std::max(e.minAcross, double(q.fromAcross)));
        q.toAcross = float(std::min(e.maxAcross, double(q.toAcross)));
        if (q.toAlong <= q.fromAlong || q.toAcross <= q.fromAcross) q = QuadBox{};
        if (size_t(first) + k < neighbours_.size()) neighbours_[size_t(first) + k].clear();
    }

    const size_t unit = size_t(primitives_[size_t(first)].unit);
    if (2 * unit + 1 < kGridTableFloats / 4) {
        float* t = gridTable_.data() + unit * 8;
        const float texels[8] = {float(originX), float(originY), float(1.0 / size), float(columns),
                                 float(rows),    float(firstCell), 0.0f,            0.0f};
        std::copy(texels, texels + 8, t);
    }
    return true;
}

} // namespace fx
