// The measures are deliberately simple and local: each names a place a person
// can look at in the contact sheet or in a render of that one case.
#include "tools/sweep/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <utility>

namespace fx::sweep {
namespace {

// Turns rendered frames into a few numbers: how far light spills past the shapes, how much two
// frames differ, how hard the cuts between owners are, how bright a frame peaks and how alike
// several crops are. The distance field must be built before spill can be measured against it, and
// the owner image must be decoded before seams can be. Each measure is one or more passes over the
// pixels that fill a result struct, and nothing is kept between calls. They share two yardsticks:
// the largest colour channel as brightness, and the largest difference over all four channels,
// alpha included, as the jump between two pixels.
int channelJump(const uint8_t* a, const uint8_t* b) {
    int m = 0;
    for (int k = 0; k < 4; ++k) m = std::max(m, std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k])));
    return m;
}

// Squared distances along one line (Felzenszwalb and Huttenlocher).
void distance1d(const std::vector<float>& f, std::vector<float>& out, std::vector<int>& v,
                std::vector<float>& z) {
    // Builds the lower envelope of the parabolas (x - p)^2 + f[p], then reads it off at each
    // position. v holds the positions p whose parabolas are on the envelope, and z the borders
    // between them, hence one entry more than v. Both are caller-owned scratch, so repeated calls
    // reuse their memory. f needs at least one element, because v[0] and z[1] are written
    // unconditionally.
    const int n = static_cast<int>(f.size());
    v.assign(static_cast<size_t>(n), 0);
    z.assign(static_cast<size_t>(n) + 1, 0.0f);
    int k = 0;
    v[0] = 0;
    z[0] = -1e30f;
    z[1] = 1e30f;
    for (int q = 1; q < n; ++q) {
        float s = 0;
        for (;;) {
            const int p = v[static_cast<size_t>(k)];
            // Where the parabolas of q and p cross. For f = {0, 9, 9}, q = 1 crosses p = 0 at 5; q
            // = 2 crosses p = 1 at 1.5, left of that border, so 1 is popped, and then crosses p =
            // 0 at 3.25. The result is {0, 1, 4}.
            s = ((f[static_cast<size_t>(q)] + static_cast<float>(q) * q) -
                 (f[static_cast<size_t>(p)] + static_cast<float>(p) * p)) /
                (2.0f * static_cast<float>(q - p));
            if (s <= z[static_cast<size_t>(k)] && k > 0)
                --k;
            else
                break;
        }
        if (s <= z[static_cast<size_t>(k)]) { // k == 0 and the new parabola is lower everywhere
            v[0] = q;
            z[0] = -1e30f;
            z[1] = 1e30f;
            continue;
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k) + 1] = 1e30f;
    }
    // The borders in z ascend, so k only moves forward and the read-out stays linear in n.
    k = 0;
    out.resize(static_cast<size_t>(n));
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<size_t>(k) + 1] < static_cast<float>(q)) ++k;
        const int p = v[static_cast<size_t>(k)];
        out[static_cast<size_t>(q)] =
            static_cast<float>(q - p) * static_cast<float>(q - p) + f[static_cast<size_t>(p)];
    }
}

} // namespace

// Alpha is left out, so callers that must also count dark but opaque pixels test px[3] themselves.
int brightness(const uint8_t* px) {
    return std::max({px[0], px[1], px[2]});
}

// Marks the pixels inside any shape with 0 and the rest with a huge value, then runs the 1D
// transform down every column and along every row. Shapes are filled one at a time, so overlapping
// shapes add up instead of cancelling under the even-odd rule.
DistanceField outsideDistance(const std::vector<Shape>& shapes, int32_t width, int32_t height) {
    DistanceField field;
    field.width = width;
    field.height = height;
    // Large but finite: with a real infinity the subtraction in distance1d would give NaN wherever
    // two unmarked pixels meet.
    const float inf = 1e12f;
    std::vector<float> g(static_cast<size_t>(width) * static_cast<size_t>(height), inf);
    std::vector<float> xs;
    for (const Shape& shape : shapes) {
        for (int32_t row = 0; row < height; ++row) {
            // Samples at the pixel centre and flips the axis: with height 4, row 0 lies at y =
            // 3.5.
            const float y = static_cast<float>(height) - (static_cast<float>(row) + 0.5f); // render px, y up
            xs.clear();
            for (const std::vector<float>& ring : shape) {
                const size_t n = ring.size() / 2;
                if (n < 3) continue;
                for (size_t i = 0; i < n; ++i) {
                    const float ax = ring[2 * i], ay = ring[2 * i + 1];
                    const float bx = ring[2 * ((i + 1) % n)], by = ring[2 * ((i + 1) % n) + 1];
                    // An edge counts only when its ends lie on different sides of y, with an end
                    // exactly on y counted as below. A vertex on the scan line is therefore not
                    // counted twice by a contour passing through it, and horizontal edges drop out
                    // before the division by by - ay.
                    if ((ay > y) == (by > y)) continue;
                    xs.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
                }
            }
            // Crossings of all rings of the shape are sorted together, so consecutive pairs bound
            // the filled spans and a hole's ring splits a span in two.
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Only pixels whose centre lies within the span are filled: crossings at 2.3 and
                // 5.6 give pixels 2 to 5, centres 2.5 to 5.5. Clamping keeps the writes inside the
                // row.
                const int32_t from = std::max<int32_t>(0, static_cast<int32_t>(std::ceil(xs[i] - 0.5f)));
                const int32_t to =
                    std::min<int32_t>(width - 1, static_cast<int32_t>(std::floor(xs[i + 1] - 0.5f)));
                for (int32_t x = from; x <= to; ++x) g[static_cast<size_t>(row) * width + x] = 0.0f;
            }
        }
    }
    std::vector<float> line, out, z;
    std::vector<int> v;
    // Columns first, leaving squared vertical distances in g; the row pass then adds the
    // horizontal part. A nearest inside pixel 3 columns and 4 rows away gives 16, then 9 + 16 =
    // 25, a distance of 5 and a stored 4.5. The values must stay squared until the second pass is
    // done.
    for (int32_t x = 0; x < width; ++x) {
        line.resize(static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            line[static_cast<size_t>(y)] = g[static_cast<size_t>(y) * width + x];
        distance1d(line, out, v, z);
        for (int32_t y = 0; y < height; ++y)
            g[static_cast<size_t>(y) * width + x] = out[static_cast<size_t>(y)];
    }
    field.d.resize(g.size());
    for (int32_t y = 0; y < height; ++y) {
        line.assign(g.begin() + static_cast<std::ptrdiff_t>(y) * width,
                    g.begin() + static_cast<std::ptrdiff_t>(y + 1) * width);
        distance1d(line, out, v, z);
        for (int32_t x = 0; x < width; ++x) {
            // From the nearest inside pixel centre to the edge is about half a pixel.
            const float d =
                out[static_cast<size_t>(x)] >= inf * 0.5f ? 1e6f : std::sqrt(out[static_cast<size_t>(x)]);
            field.d[static_cast<size_t>(y) * width + x] = d > 0.0f ? std::max(d - 0.5f, 0.0f) : 0.0f;
        }
    }
    return field;
}

// The field must cover the image and have the same width, since it is indexed with the image's
// coordinates. Where no shape covers any pixel centre the field is 1e6 throughout, so every pixel
// that is bright enough counts as outside.
Outside measureOutside(const host::Image& img, const DistanceField& field, float limit, int level) {
    Outside r;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const float d = field.at(x, y);
            if (d <= limit || brightness(img.at(x, y)) < level) continue;
            ++r.count;
            // Strictly greater, so among equally distant pixels the first in row order is
            // reported.
            if (d > r.farthest) {
                r.farthest = d;
                r.x = x;
                r.y = y;
            }
        }
    return r;
}

Change measureChange(const host::Image& a, const host::Image& b, int jump) {
    Change r;
    // Frames of different size are not compared: the result keeps its defaults, with lit at 0 and
    // the box at -1.
    if (a.width != b.width || a.height != b.height) return r;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const uint8_t *pa = a.at(x, y), *pb = b.at(x, y);
            // A pixel dark in both frames is left out so that empty background does not dilute the
            // share. Testing alpha too keeps opaque black in.
            if (std::max(
                    {brightness(pa), brightness(pb), static_cast<int>(pa[3]), static_cast<int>(pb[3])}) <= 16)
                continue;
            ++r.lit;
            if (channelJump(pa, pb) <= jump) continue;
            // The first changed pixel seeds the box; the default -1 would otherwise win every min.
            // Unlike Box, x1 and y1 here are inclusive.
            if (r.changed++ == 0) {
                r.x0 = r.x1 = x;
                r.y0 = r.y1 = y;
            }
            r.x0 = std::min(r.x0, x);
            r.x1 = std::max(r.x1, x);
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
        }
    r.share = r.lit > 0 ? static_cast<double>(r.changed) / static_cast<double>(r.lit) : 0.0;
    return r;
}

std::vector<int32_t> decodeOwners(const host::Image& owners) {
    std::vector<int32_t> ids(static_cast<size_t>(owners.width) * static_cast<size_t>(owners.height), -1);
    for (int32_t y = 0; y < owners.height; ++y)
        for (int32_t x = 0; x < owners.width; ++x) {
            const uint8_t* px = owners.at(x, y);
            // Rounds to the nearest step: alpha 0 to 15 is no owner, 16 to 47 is one, and 48
            // upwards is more than one.
            const int count = (px[3] + 16) / 32; // the diagnostic's step is an eighth of full scale
            int32_t& id = ids[static_cast<size_t>(y) * owners.width + x];
            // The stored number is one higher than the id, low byte in red: red 5 and green 1 give
            // 5 + 256 - 1 = 260.
            if (count == 1)
                id = static_cast<int32_t>(px[0]) + 256 * static_cast<int32_t>(px[1]) - 1;
            else if (count > 1)
                id = -2;
        }
    return ids;
}

// Px out from a boundary on each side where a step must still show to count as one.
constexpr int32_t kSeamLineReach = 3;

// Sums the jumps at every owner boundary per cell and owner pair, then keeps the cell with the
// highest ratio. owners must come from a frame of the same size, and cell must be positive.
Seam measureSeams(const host::Image& img, const std::vector<int32_t>& owners, int cell, int minPairs) {
    Seam r;
    const int32_t W = img.width, H = img.height;
    if (owners.size() != static_cast<size_t>(W) * static_cast<size_t>(H)) {
        r.usable = false;
        return r;
    }
    auto owner = [&](int32_t x, int32_t y) -> int32_t {
        // -3 differs from every decoded owner, so the frame's border never counts as a boundary,
        // and a neighbour test against a real owner doubles as the bounds check before img.at.
        if (x < 0 || y < 0 || x >= W || y >= H) return -3;
        return owners[static_cast<size_t>(y) * W + x];
    };
    // Every lit pixel is owned; when many are not, the frame was drawn at a
    // reduced size and upscaled, and the owner map does not describe it.
    int64_t lit = 0, strays = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (img.at(x, y)[3] > 8) {
                ++lit;
                if (owner(x, y) == -1) ++strays;
            }
    // More than 5 % is too many: of 1000 lit pixels 50 strays still pass, 51 do not.
    if (lit > 0 && strays * 20 > lit) {
        r.usable = false;
        return r;
    }
    // Sums and counts for the three means: across the boundary, along it, and one pixel further
    // in. Each has its own count because some neighbours belong to another owner and are skipped.
    struct Acc {
        double cross = 0, along = 0, adj = 0;
        int nc = 0, nal = 0, nadj = 0;
    };
    std::map<std::pair<int64_t, int64_t>, Acc> acc; // (cell, owner pair)
    // Rounded up so a partial last column gets its own cell: 100 px at 16 makes 7. The same value
    // later splits the cell number back into column and row.
    const int32_t cellsX = (W + cell - 1) / cell;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int32_t op = owner(x, y);
            if (op == -2) continue;
            // Looking only right and down visits each pair of neighbouring pixels once.
            for (int dir = 0; dir < 2; ++dir) {
                const int32_t dx = dir == 0 ? 1 : 0, dy = dir == 0 ? 0 : 1;
                const int32_t qx = x + dx, qy = y + dy, oq = owner(qx, qy);
                if (oq == -3 || oq == -2 || oq == op || (op < 0 && oq < 0)) continue;
                const uint8_t *p = img.at(x, y), *q = img.at(qx, qy);
                // Ordering the two owners puts a boundary in the same accumulator whichever side
                // is met first.
                const int64_t lo = std::min(op, oq), hi = std::max(op, oq);
                const int64_t cellId = static_cast<int64_t>(y / cell) * cellsX + x / cell;
                Acc& a = acc[{cellId, lo * 16384 + hi}];
                // A step runs on either side of the boundary; a thin line lying along it (a crack, a spark,
                // a stripe's edge) is gone again three pixels out, where both owners still hold: a person
                // sees a line there, not a cut.
                int jump = channelJump(p, q);
                // For a horizontal pair at x = 10 and 11 these are x = 7 and 14. If the jump is
                // 200 at the boundary but 5 out there, 5 is what counts; if either owner has
                // already ended, the boundary jump stands.
                const int32_t fx = x - kSeamLineReach * dx, fy = y - kSeamLineReach * dy;
                const int32_t gx = qx + kSeamLineReach * dx, gy = qy + kSeamLineReach * dy;
                if (owner(fx, fy) == op && owner(gx, gy) == oq)
                    jump = std::min(jump, channelJump(img.at(fx, fy), img.at(gx, gy)));
                a.cross += jump;
                ++a.nc;
                // The same step one pixel further in on each side, where the same owner holds.
                if (owner(x - dx, y - dy) == op) {
                    a.adj += channelJump(img.at(x - dx, y - dy), p);
                    ++a.nadj;
                }
                if (owner(qx + dx, qy + dy) == oq) {
                    a.adj += channelJump(q, img.at(qx + dx, qy + dy));
                    ++a.nadj;
                }
                // Along the boundary: the perpendicular steps that stay with the same owner.
                for (int s = -1; s <= 1; s += 2) {
                    // Swapping dx and dy turns the step by 90 degrees: a left-right pair is
                    // compared with its neighbours above and below.
                    const int32_t ex = dy * s, ey = dx * s;
                    if (owner(x + ex, y + ey) == op) {
                        a.along += channelJump(p, img.at(x + ex, y + ey));
                        ++a.nal;
                    }
                    if (owner(qx + ex, qy + ey) == oq) {
                        a.along += channelJump(q, img.at(qx + ex, qy + ey));
                        ++a.nal;
                    }
                }
            }
        }
    for (const auto& [key, a] : acc) {
        // A mean over very few pairs would let a single odd pixel decide the worst cell.
        if (a.nc < minPairs) continue;
        ++r.cells;
        const double across = a.cross / a.nc;
        const double along = a.nal > 0 ? a.along / a.nal : 0.0;
        const double adj = a.nadj > 0 ? a.adj / a.nadj : 0.0;
        // The floor of 4 avoids dividing by zero and stops faint steps in flat areas from scoring
        // high. A cut of 120 levels between flat areas gives 120 / 4 = 30; a gradient stepping 10
        // both across and along gives 1.
        const double ratio = across / std::max({along, adj, 4.0});
        if (ratio > r.ratio) {
            r.ratio = ratio;
            r.across = across;
            // Centre of the cell: number 121 with 120 columns of 16 px gives x = 24 and y = 24.
            // For a partial cell at the edge it can lie beyond the frame.
            r.x = static_cast<int32_t>(key.first % cellsX) * cell + cell / 2;
            r.y = static_cast<int32_t>(key.first / cellsX) * cell + cell / 2;
            r.ownerA = static_cast<int32_t>(key.second / 16384);
            r.ownerB = static_cast<int32_t>(key.second % 16384);
        }
    }
    return r;
}

Peak measurePeak(const host::Image& img) {
    Peak r;
    std::vector<int> hist(256, 0), histA(256, 0);
    int64_t litA = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const uint8_t* px = img.at(x, y);
            const int b = brightness(px);
            r.max = std::max(r.max, b);
            if (b > 127) ++r.aboveHalf;
            // Near-black pixels stay out of the histogram, so a large empty background does not
            // pull the percentile down.
            if (b > 8) {
                ++hist[static_cast<size_t>(b)];
                ++r.lit;
            }
            if (px[3] > 8) {
                ++histA[px[3]];
                ++litA;
            }
        }
    // Walks down from 255 until at least 1 % of the n pixels are seen: with n = 1000 it stops at
    // the tenth brightest, and with 100 or fewer it returns the maximum. n must be positive, as 0
    // would satisfy the test at once and return 255, hence the checks at both calls.
    auto p99 = [](const std::vector<int>& h, int64_t n) {
        int64_t seen = 0;
        for (int v = 255; v >= 0; --v) {
            seen += h[static_cast<size_t>(v)];
            if (seen * 100 >= n) return v;
        }
        return 0;
    };
    r.p99 = r.lit > 0 ? p99(hist, r.lit) : 0;
    r.alphaP99 = litA > 0 ? p99(histA, litA) : 0;
    return r;
}

// Compares each other crop with the reference pixel by pixel and by lit area. A reference index
// out of range returns the defaults, with compared at 0.
Sameness measureSameness(const host::Image& img, const std::vector<Box>& crops, size_t reference) {
    Sameness r;
    if (reference >= crops.size()) return r;
    const Box& ref = crops[reference];
    // The reference's size is used for every crop; the others supply their top-left corner and,
    // for the reported centre, their box.
    const int32_t w = ref.x1 - ref.x0, h = ref.y1 - ref.y0;
    auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < img.width && y < img.height; };
    auto coverage = [&](const Box& b) {
        int64_t n = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (inside(b.x0 + x, b.y0 + y) && brightness(img.at(b.x0 + x, b.y0 + y)) > 32) ++n;
        return n;
    };
    const int64_t refCover = coverage(ref);
    for (size_t i = 0; i < crops.size(); ++i) {
        if (i == reference) continue;
        const Box& b = crops[i];
        int64_t lit = 0, differ = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Positions off the frame in either crop are skipped here, whereas coverage counts
                // them as unlit.
                if (!inside(b.x0 + x, b.y0 + y) || !inside(ref.x0 + x, ref.y0 + y)) continue;
                const uint8_t *p = img.at(b.x0 + x, b.y0 + y), *q = img.at(ref.x0 + x, ref.y0 + y);
                if (std::max(
                        {brightness(p), brightness(q), static_cast<int>(p[3]), static_cast<int>(q[3])}) <= 16)
                    continue;
                ++lit;
                if (channelJump(p, q) > 64) ++differ;
            }
        ++r.compared;
        const double share = lit > 0 ? static_cast<double>(differ) / static_cast<double>(lit) : 0.0;
        // The position follows the pixel comparison only; it stays -1 when no crop has a differing
        // pixel, even if coverage differs.
        if (share > r.exact) {
            r.exact = share;
            r.x = (b.x0 + b.x1) / 2;
            r.y = (b.y0 + b.y1) / 2;
        }
        const int64_t cover = coverage(b);
        // Relative to the reference: 150 lit pixels against 200 give 0.25. With an empty reference
        // the divisor is 1, so the result is the crop's own pixel count.
        const double rel = std::abs(static_cast<double>(cover - refCover)) /
                           static_cast<double>(std::max<int64_t>(refCover, 1));
        r.coverage = std::max(r.coverage, rel);
    }
    return r;
}

} // namespace fx::sweep
