// Stage 1 of a rebuild (outlines, units, primitives, corner bits, trims,
// boxes) and the pattern numbers of stage 3. Polygon joining is behind
// join.h; the GL upload of the tables is the renderer's business.
#include "geometry/slice_geom.h"

#include <algorithm>
#include <cmath>

#include "geometry/corners.h"
#include "geometry/join.h"
#include "geometry/outlines.h"

namespace fx {

namespace {

// Far outside pixel coordinates: a box starts inverted (minimum 1e9, maximum -1e9), so that the
// first primitive's ends replace all four sides.
constexpr float kBoxStart = 1.0e9f;

// Positive when v turns counter-clockwise from u (y up), which is a left turn along a ring.
double cross(double ux, double uy, double vx, double vy) {
    return ux * vy - uy * vx;
}

bool finite(const Ring& ring) {
    return std::all_of(ring.begin(), ring.end(),
                       [](const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Mitre trim per px of depth where a chord `from` turns into a chord `to`.
float trimBetween(double fx, double fy, double tx, double ty) {
    // The signed turn from cross and dot products needs no normalised chords. A left turn of 90
    // degrees gives tan(45) = 1, so the line loses 1 px at that end per px of depth; a right turn
    // gives a negative trim, so it grows.
    const double theta = std::atan2(cross(fx, fy, tx, ty), fx * tx + fy * ty);
    // The tangent runs away as a turn nears 180 degrees; the clamp takes hold at about 161
    // degrees.
    return float(std::clamp(std::tan(theta * 0.5), -6.0, 6.0));
}

} // namespace

void SliceGeom::clear() {
    units_.clear();
    unitBounds_.clear();
    primitives_.clear();
    primitiveRings_.clear();
    sideLengths_.clear();
    neighbours_.clear();
    neighbourGaps_.clear();
    countStarts_.clear();
    counts_.clear();
    runCountStarts_.clear();
    runCounts_.clear();
    ringPeriods_.clear();
    edgeTable_.clear();
    period_ = 0.0f;
    viewWidth_ = 0;
    viewHeight_ = 0;
    bandInstanceCount_ = 0;
    clearBands();
}

void SliceGeom::buildOutlines(const GeomRequest& request, const SliceSet* set) {
    // Must come first: addRing appends, and takes its primitive and ring indices from the current
    // vector sizes.
    clear();
    viewWidth_ = request.renderWidth;
    viewHeight_ = request.renderHeight;
    std::vector<Ring> outlines = collectOutlines(request, set);

    std::vector<Unit> candidates;
    // A lone outline has nothing to join and takes the plain path below, where each outline
    // becomes a unit without holes.
    if (request.joinMode == 2 && outlines.size() > 1) {
        candidates = joinOutlines(outlines);
    } else {
        candidates.reserve(outlines.size());
        for (Ring& outline : outlines) candidates.push_back(Unit{{std::move(outline)}});
    }
    if (candidates.size() > kMaxUnits) candidates.resize(kMaxUnits);

    units_.reserve(candidates.size());
    unitBounds_.reserve(candidates.size());
    for (Unit& candidate : candidates) {
        // Each candidate pushes one unit and one box below, even when all its rings are rejected,
        // so this index stays valid for both vectors.
        const int32_t unit = int32_t(units_.size());
        const size_t first = primitives_.size();
        UnitBounds box{kBoxStart, kBoxStart, -kBoxStart, -kBoxStart};
        Unit accepted;
        for (size_t r = 0; r < candidate.rings.size(); ++r) {
            Ring& ring = candidate.rings[r];
            cleanRing(ring);
            // Cleaning can leave fewer than three points, so the size is tested after it.
            if (ring.size() < 3 || !finite(ring)) continue;
            const double area = ringArea(ring);
            // Drops slivers under half a square pixel; the negated form would reject a NaN area
            // too.
            if (!(std::fabs(area) >= 0.5)) continue;
            // Solid side on the left: outer rings counter-clockwise, holes clockwise.
            if (r == 0 ? !(area > 0.0) : area > 0.0) std::reverse(ring.begin(), ring.end());
            const size_t before = primitives_.size();
            addRing(ring, request.cornerRadius, unit, box);
            // addRing reports a refused ring only by adding nothing, so the size comparison
            // decides whether the unit keeps it.
            if (primitives_.size() != before) accepted.rings.push_back(std::move(ring));
        }
        // Without an accepted ring the box would still be inverted and give half sizes of -1e9 in
        // the unit table, so zeros are stored instead.
        unitBounds_.push_back(accepted.rings.empty() ? UnitBounds{} : box);
        units_.push_back(std::move(accepted));
        // Waits until all rings are in, because the extents use the farthest start point and
        // largest bulge of the whole unit. The unit's primitives are contiguous from `first`.
        computeInnerExtents(primitives_.data() + first, primitives_.size() - first);
    }

    outlinesDone();
}

void SliceGeom::copyOutlinesFrom(const SliceGeom& other) {
    // Copying from itself would lose everything, since clear() would empty the source.
    if (&other == this) return;
    clear();
    // Assignment keeps this geometry's capacity where it suffices.
    units_ = other.units_;
    unitBounds_ = other.unitBounds_;
    primitives_ = other.primitives_;
    primitiveRings_ = other.primitiveRings_;
    sideLengths_ = other.sideLengths_;
    viewWidth_ = other.viewWidth_;
    viewHeight_ = other.viewHeight_;
    // Pattern numbers, period and edge table stay cleared rather than copied, so buildEdgeTable
    // has to run on this geometry too.
    outlinesDone();
}

void SliceGeom::outlinesDone() {
    resetNeighbours(primitives_.size());
    bandInstanceCount_ = primitives_.size();
    // The unit table: each unit's box as centre and half sizes; units the
    // table cannot hold are left out, texels beyond the last unit stay 0.
    std::fill(unitTable_.begin(), unitTable_.end(), 0.0f);
    const size_t units = std::min(unitBounds_.size(), kUnitTableFloats / 4);
    for (size_t i = 0; i < units; ++i) {
        const UnitBounds& b = unitBounds_[i];
        float* texel = unitTable_.data() + i * 4;
        // A box from x = 10 to x = 30 becomes centre 20 and half width 10.
        texel[0] = (b.minX + b.maxX) * 0.5f;
        texel[1] = (b.minY + b.maxY) * 0.5f;
        texel[2] = (b.maxX - b.minX) * 0.5f;
        texel[3] = (b.maxY - b.minY) * 0.5f;
    }
    unitTableDirty_ = true;
}

void SliceGeom::addRing(const Ring& ring, float cornerRadius, int32_t unit, UnitBounds& box) {
    const std::vector<OutlinePiece> pieces = fitCorners(ring, cornerRadius);
    const size_t n = pieces.size();
    // A ring goes in whole or not at all, since a partial one would leave prev and next pointing
    // at missing primitives. A later, smaller ring may still fit.
    if (n <= 2 || primitives_.size() + n > kMaxPrimitives) return;

    const int32_t t = int32_t(primitives_.size());
    const int32_t ringIndex = int32_t(sideLengths_.size());
    int32_t maxSide = 0;
    for (const OutlinePiece& piece : pieces) maxSide = std::max(maxSide, piece.side);
    // One slot per side number from 0 to maxSide; a number that no piece carries keeps length 0.
    std::vector<double> sides(size_t(maxSide) + 1, 0.0);

    double s = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const OutlinePiece& piece = pieces[k];
        Primitive p;
        p.a = piece.start;
        p.b = piece.end;
        p.side = piece.side;
        p.isArc = piece.isArc;
        p.unit = unit;
        p.ringFirst = t;
        // Indices into primitives_, wrapping within the ring. Adding n first avoids unsigned
        // underflow: with n = 4, piece 0 gets t + 3 as its predecessor.
        p.prev = t + int32_t((k + n - 1) % n);
        p.next = t + int32_t((k + 1) % n);
        double length;
        if (piece.isArc) {
            const double sx = double(piece.start.x) - piece.centre.x,
                         sy = double(piece.start.y) - piece.centre.y;
            const double ex = double(piece.end.x) - piece.centre.x, ey = double(piece.end.y) - piece.centre.y;
            // The signed angle between the two end radii, which is at most half a turn. A quarter
            // arc of radius 10 is 15.71 px long and bulges 2.93 px beyond its chord.
            const double sweep = std::atan2(cross(sx, sy, ex, ey), sx * ex + sy * ey);
            length = std::max(std::fabs(sweep) * piece.radius, 0.001);
            p.centre = piece.centre;
            p.radius = piece.radius;
            p.turn = piece.turn;
            p.bulge = float((1.0 - std::cos(sweep * 0.5)) * piece.radius);
        } else {
            length = std::max(
                std::hypot(double(piece.end.x) - piece.start.x, double(piece.end.y) - piece.start.y), 0.001);
        }
        p.length = float(length);
        p.s0 = float(s);
        // Sums the rounded float that was stored, not the double, so that s0, side lengths and
        // ring length agree with the lengths later stages read.
        s += double(p.length);
        sides[size_t(piece.side)] += double(p.length);
        primitives_.push_back(p);
        primitiveRings_.push_back(ringIndex);
    }

    std::vector<float> sideLengths(sides.size());
    std::transform(sides.begin(), sides.end(), sideLengths.begin(), [](double v) { return float(v); });
    sideLengths_.push_back(std::move(sideLengths));

    // A second pass, because the first piece needs its predecessor, the last one of the ring, to
    // exist already.
    for (size_t k = 0; k < n; ++k) {
        Primitive& p = primitives_[size_t(t) + k];
        const Primitive& prev = primitives_[size_t(p.prev)];
        const Primitive& next = primitives_[size_t(p.next)];
        const double ox = double(p.b.x) - p.a.x, oy = double(p.b.y) - p.a.y;
        const double px = double(prev.b.x) - prev.a.x, py = double(prev.b.y) - prev.a.y;
        const double nx = double(next.b.x) - next.a.x, ny = double(next.b.y) - next.a.y;
        p.ringLength = float(s);
        p.flags = 0;
        // The solid side is on the left for outer rings and holes alike, so a left turn is convex
        // in both. The small tolerance counts a straight continuation as convex.
        if (cross(px, py, ox, oy) >= -0.0001) p.flags |= kConvexStart;
        if (cross(ox, oy, nx, ny) >= -0.0001) p.flags |= kConvexEnd;
        if (p.isArc || prev.isArc) p.flags |= kArcStart;
        if (p.isArc || next.isArc) p.flags |= kArcEnd;
        // Shallowness is stored at a piece's end only, so the start bit comes from the piece
        // before.
        if (pieces[(k + n - 1) % n].shallowEnd) p.flags |= kShallowStart;
        if (pieces[k].shallowEnd) p.flags |= kShallowEnd;
        // Only a vertex between two straight pieces is mitred. Both pieces there compute the same
        // trim, as trimEnd of one and trimStart of the next.
        p.trimStart = (p.isArc || prev.isArc) ? 0.0f : trimBetween(px, py, ox, oy);
        p.trimEnd = (p.isArc || next.isArc) ? 0.0f : trimBetween(ox, oy, nx, ny);

        // An arc can leave its chord by up to its bulge, so both ends are widened by it in each
        // direction; straight pieces have 0.
        const float g = p.bulge;
        box.minX = std::min({box.minX, p.a.x - g, p.b.x - g});
        box.minY = std::min({box.minY, p.a.y - g, p.b.y - g});
        box.maxX = std::max({box.maxX, p.a.x + g, p.b.x + g});
        box.maxY = std::max({box.maxY, p.a.y + g, p.b.y + g});
    }
    // Last, since it reads the flags and trims of all pieces of the ring.
    layOutRuns(primitives_.data() + t, n);
}

void SliceGeom::layOutRuns(Primitive* ring, size_t n) {
    auto trims = [](const Primitive& p) { return double(p.trimStart) + double(p.trimEnd); };
    // A ring that is all one run: the pieces start at no corner, so lay the
    // loop out between a copy before and one after it.
    if (std::all_of(ring, ring + n, [](const Primitive& p) { return (p.flags & kShallowEnd) != 0; })) {
        double length = 0.0, trim = 0.0;
        for (size_t k = 0; k < n; ++k) length += double(ring[k].length), trim += trims(ring[k]);
        // Starting one loop in puts this copy in the middle: a loop of 100 px gets runStart values
        // from 100 up and a runLength of 300. The run corners stay 0.
        double s = length, t = trim;
        for (size_t k = 0; k < n; ++k) {
            Primitive& p = ring[k];
            p.runStart = float(s);
            p.runLength = float(3.0 * length);
            p.runTrim = float(t);
            p.runTrims = float(3.0 * trim);
            s += double(p.length);
            t += trims(p);
        }
        return;
    }
    // Otherwise the ring starts at a real corner, so no run wraps past its end.
    for (size_t first = 0; first < n;) {
        // `end` goes one past the piece after the last shallow vertex, so shallow ends of yes,
        // yes, no form a run of three. A piece that belongs to no run keeps its zero run fields.
        size_t end = first + 1;
        if ((ring[first].flags & kShallowEnd) == 0) {
            first = end;
            continue;
        }
        while (end < n && (ring[end - 1].flags & kShallowEnd) != 0) ++end;
        double length = 0.0, trim = 0.0;
        for (size_t k = first; k < end; ++k) length += double(ring[k].length), trim += trims(ring[k]);
        const Primitive& head = ring[first];
        const Primitive& tail = ring[end - 1];
        // The + 1 keeps primitive 0 apart from "none": across a convex corner it gives 1, across a
        // concave one -1. The arc bit is tested first, as it can be set together with the convex
        // bit.
        const int32_t cornerStart = (head.flags & kArcStart) != 0      ? 0
                                    : (head.flags & kConvexStart) != 0 ? head.prev + 1
                                                                       : -(head.prev + 1);
        const int32_t cornerEnd = (tail.flags & kArcEnd) != 0      ? 0
                                  : (tail.flags & kConvexEnd) != 0 ? tail.next + 1
                                                                   : -(tail.next + 1);
        // Sums before each piece: lengths 3, 4 and 5 give runStart 0, 3 and 7, with runLength 12
        // on all three.
        double s = 0.0, t = 0.0;
        for (size_t k = first; k < end; ++k) {
            Primitive& p = ring[k];
            p.runStart = float(s);
            p.runLength = float(length);
            p.runTrim = float(t);
            p.runTrims = float(trim);
            p.runCornerStart = cornerStart;
            p.runCornerEnd = cornerEnd;
            s += double(p.length);
            t += trims(p);
        }
        first = end;
    }
}

void SliceGeom::buildEdgeTable(float periodPx) {
    // Written so that NaN falls back to the floor as well.
    const double period = periodPx >= 0.5f ? double(periodPx) : 0.5;
    period_ = float(period);
    const size_t count = primitives_.size();
    countStarts_.assign(count, 0.0f);
    counts_.assign(count, 0.0f);
    runCountStarts_.assign(count, 0.0f);
    runCounts_.assign(count, 0.0f);
    ringPeriods_.assign(sideLengths_.size(), 1.0f);

    // Rings are consecutive runs of primitives sharing `ringFirst`.
    size_t first = 0;
    while (first < count) {
        size_t end = first + 1;
        while (end < count && primitives_[end].ringFirst == primitives_[first].ringFirst) ++end;
        const int32_t ring = primitiveRings_[first];

        // Side lengths again in double, so that each side's counts add up to
        // its whole number of periods as exactly as the floats allow.
        std::vector<double> lengths(sideLengths_[size_t(ring)].size(), 0.0);
        for (size_t j = first; j < end; ++j)
            lengths[size_t(primitives_[j].side)] += double(primitives_[j].length);
        std::vector<double> density(lengths.size(), 0.0);
        double total = 0.0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            // Also skips side numbers without pieces, which would divide by zero.
            if (lengths[i] > 0.001) {
                // Rounds to the nearest whole number of periods and stretches them to fit: 103 px
                // at period 10 gives 10 periods of 10.3 px. A side under half a period gets none,
                // so its density is 0.
                const double whole = std::floor(lengths[i] / period + 0.5);
                density[i] = whole / lengths[i];
                total += whole;
            }
        }
        // At least 1, even when all sides of the ring round to no period.
        ringPeriods_[size_t(ring)] = float(std::max(1.0, std::floor(total + 0.5)));

        double running = 0.0;
        for (size_t j = first; j < end; ++j) {
            const Primitive& p = primitives_[j];
            const double rate = density[size_t(p.side)];
            const double c = rate * double(p.length);
            countStarts_[j] = float(running);
            counts_[j] = float(c);
            if ((p.flags & (kShallowStart | kShallowEnd)) != 0) {
                // Walks back from this piece's start to the run's at this piece's own density: at
                // 5 with 0.1 per px and runStart 20, the run starts at 3. In a run closing on
                // itself this can be negative.
                runCountStarts_[j] = float(running - rate * double(p.runStart));
                runCounts_[j] = float(rate * double(p.runLength));
            }
            // Adds the unrounded double, so float errors do not pile up around the ring.
            running += c;
        }
        first = end;
    }
    // Packs the numbers just computed together with the neighbour lists as they stand, so the band
    // stage has to come before this call for its lists to be included.
    packEdgeTable();
}

} // namespace fx
