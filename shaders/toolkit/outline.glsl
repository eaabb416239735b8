// Style toolkit: the outline as a style measures it: along sides, at corners, rows of shapes and dashes.

float cAlong(FxEdge e, float D) {
    if (e.kc.z != 0.0) return 0.0;
    if (e.kc.w == 0.0) return min(e.kp.z - D * e.kc.x, (e.kp.w - e.kp.z) - D * e.kc.y);
    vec2 tr = fxTrims(e.kc, D);
    return min(e.kp.z - tr.x, (e.kp.w - e.kp.z) - tr.y);
}

float sideLen(FxEdge e, float D) {
    if (e.kc.z != 0.0) return 0.0;
    return e.kp.w - fxTrimSum(e.kc, D);
}

vec2 cornerSin(FxEdge e) {
    float m = e.cm;
    return vec2(1.0 / sqrt(1.0 + m * m), 2.0 * m / (1.0 + m * m));
}

float chamLine(FxEdge e, float c) {
    vec2 hs2 = cornerSin(e);
    return (e.cq.x + e.cq.y - c * hs2.y) / (2.0 * hs2.x);
}

// Measured from the lines of the corner's two sides, so a chamfer stays when the corner is rounded and
// fades into the arc as the radius grows.
float sdCham(FxEdge e, float c) {
    if (e.hasC && e.cvxC && c > 0.0) return min(e.d, chamLine(e, c));
    return e.d;
}

// The chamfer of c px that the nearest convex corner can take for a line drawn `depth` px inside the
// chamfered outline: at most half the shorter of the corner's two sides, less what the line at that depth
// runs on past the cut. Pixels only know the corner nearer to them, so a longer cut (a large Corner Size on
// small slices or the short sides of a star) would be drawn from one half of a side and missed from the
// other: hard-edged gaps at the corners.
float chamferFit(FxEdge e, float c, float depth) {
    if (!(e.hasC && e.cvxC)) return c;
    float m = e.cm;
    float run = max(depth, 0.0) * m / (1.0 + sqrt(1.0 + m * m)); // depth * tan(quarter turn)
    return clamp(0.5 * e.cw - run, 0.0, c);
}

float sdNotch(FxEdge e, float n) {
    if (e.hasC && e.cvxC && n > 0.0) return min(e.d, max(e.cq.x - n, e.cq.y - n));
    return e.d;
}

// Where pieces sit in the nearest convex corner: depths below both of its sides' lines, counted from where
// a rounded corner's arc passes, so a piece keeps its place against the outline at every corner radius.
// False away from convex corners.
bool convexCorner(FxEdge e, out vec2 q) {
    q = e.cq - e.cr;
    return e.hasC && e.cvxC;
}

// Depth as the distance to the outline, for fades that reach deep inside: e.d, but behind a sharp concave
// corner the distance to its vertex. e.d is mitred there (square contours), so it jumps where that corner's
// ground meets a third side's deeper in (the middle of an L's bend).
float outlineDepth(FxEdge e) {
    if (!e.has2 || e.cvx || e.kc.z != 0.0 || e.d <= 0.0) return e.d;
    float b = max(-e.kp.z, e.kp.z - e.kp.w); // px beyond the side's end, at the corner
    return b > 0.0 ? length(vec2(b, e.d1)) : e.d;
}

void sideOf(FxEdge e, int s, out vec4 kp, out vec4 kc, out vec2 rng, out float d) {
    if (s == 0) {
        kp = e.kp;
        kc = e.kc;
        rng = e.rng;
        d = e.d1;
    } else {
        kp = e.kp2;
        kc = e.kc2;
        rng = e.rng2;
        d = e.d2;
    }
}

// Angle of v; the exact centre has no defined atan, so it gets angle 0 instead
// of a driver-dependent value.
float angleOf(vec2 v) {
    return atan(v.y, (v.x == 0.0 && v.y == 0.0) ? 1.0 : v.x);
}

// A shape number along the outline folded into one loop of n shapes, so a shape
// seen from across the ring's start keeps its identity (numbers jump by n there).
float loopCell(float c, float n) {
    float m = max(floor(n + 0.5), 1.0);
    return c - m * floor((c + 0.5) / m);
}

// The side of a corner (0 the owner's, 1 the second) that starts earlier along
// the outline. Blends that depend on order run that side first, so both owners
// of a corner merge the two sides alike and no seam shows on the bisector.
int earlierSide(FxEdge e) {
    return (e.has2 && loopCell(e.kp2.x, e.N) < loopCell(e.kp.x, e.N)) ? 1 : 0;
}

vec2 cellAt(vec4 kp, vec4 kc, vec2 rng, float d, float depth, float phase, float c) {
    float lo = ceil(rng.x + phase - 1e-4);
    float hi = ceil(rng.y + phase - 1e-4) - 1.0;
    if (c < lo || c > hi) return vec2(1e5, 1e5);
    return fxLocal(kp, kc, d, depth, fxKraw(kp, kc, depth) + phase - c);
}

// A rate in cycles per pattern period rounded to a whole number of cycles around the loop (at least one),
// so a pattern running at it meets itself where the ring starts.
float loopRate(float perPeriod, float N) {
    float n = max(floor(N + 0.5), 1.0);
    return max(floor(perPeriod * n + 0.5), 1.0) / n;
}

// Depth of the line a pattern deep inside measures its place on: its own depth, but never so deep that
// the line keeps less than half its side's length. Past that (short sides, small slices, narrow tips) the
// position along a line at the pattern's depth races towards infinity and the pattern breaks into noise.
float patternLineDepth(vec4 kp, vec4 kc, float D) {
    float shrink = kc.x + kc.y + kc.z;
    if (kc.w == 0.0 || kc.x < 0.0 || kc.y < 0.0) return shrink > 0.0 ? min(D, 0.5 * kp.w / shrink) : D;
    // Beside rounded corners each end starts to shrink once the depth passes its arc's radius.
    vec2 r = fxRadii(kc);
    bool startFirst = r.x <= r.y;
    float r1 = startFirst ? r.x : r.y;
    float r2 = startFirst ? r.y : r.x;
    float s1 = startFirst ? kc.x : kc.y;
    float halfLen = 0.5 * kp.w;
    if (s1 * (r2 - r1) >= halfLen) return min(D, r1 + halfLen / max(s1, 1e-6));
    if (shrink <= 0.0) return D;
    return min(D, r2 + (halfLen - s1 * (r2 - r1)) / shrink);
}

// How far, in px along its line, a pixel lies beyond the ends of a side's line `depth` px inside, at ends that
// are corners (negative within). Where a side is shorter than what lies at that depth needs, its line there has
// no length at all and nothing of it may be drawn: without this a side carrying no whole pattern period would
// stretch its dash along all of its line, through the slice and out of it.
float lineEndsDist(vec4 kp, vec4 kc, vec2 rng, float depth) {
    float xl = kp.z - fxTrimStart(kc, depth);
    float a = rng.x > -1e8 ? -xl : -1e9;
    float b = rng.y < 1e8 ? xl - (kp.w - fxTrimSum(kc, depth)) : -1e9;
    return max(a, b);
}

// fxDashDist, the distance to the nearest dash of a dashed band between depths lo and hi, but on short sides
// the dashes are placed along a shallower line that keeps half the side's length (patternLineDepth): rows
// deeper than a side is long would otherwise race into noise and scatter dashes far past the side's ends.
// A row ends where its side's line at its depth ends (lineEndsDist).
float dashRowDist(FxEdge e, float lo, float hi, float phase, float h) {
    float D = 0.5 * (lo + hi);
    float hwid = 0.5 * (hi - lo);
    float Dl = patternLineDepth(e.kp, e.kc, D);
    vec2 q = fxDashPos(e.kp, e.kc, e.rng, e.d1 - (D - Dl), Dl, phase, h);
    float r = max(length(vec2(q.x, max(abs(q.y) - hwid, 0.0))), lineEndsDist(e.kp, e.kc, e.rng, D));
    if (e.has2) {
        Dl = patternLineDepth(e.kp2, e.kc2, D);
        q = fxDashPos(e.kp2, e.kc2, e.rng2, e.d2 - (D - Dl), Dl, phase, h);
        r = min(r, max(length(vec2(q.x, max(abs(q.y) - hwid, 0.0))), lineEndsDist(e.kp2, e.kc2, e.rng2, D)));
    }
    return r;
}

// A style's pieces fitted to a slice too thin for them, when at full size they reach `depth` px in and may
// fill `share` of the box's smaller half size: f, the scale that fits (1 where the slice holds them), and the
// size unit, inset and line half width scaled by it (the line no thinner than 1 px where it was thicker).
// The glow shrinks with the picture, to 0.3 of it at least: packed tubes' full glow would add up far outside
// the slice.
float fitToSlice(float depth, float share, out float uf, out float inf, out float wf) {
    float f = clamp(share * hm / depth, 0.0, 1.0);
    uf = u * f;
    inf = ins * f;
    wf = max(hw * f, min(hw, 1.0));
    SIG *= max(f, 0.3);
    return f;
}

float kOf(vec4 kp) {
    return kp.x + kp.y * kp.z / max(kp.w, 1e-3);
}

// A ring without a single corner (a circle, an ellipse) is one side with no middle or corner to hang pieces
// on. It gets four corners on its box's diagonals and four side middles on its axes instead, placed by the
// pixel's angle in the box, so they stay there wherever the ring starts. r.x: px along the outline from the
// nearest of those corners; r.y: from the nearest middle; r.z: the length of a quarter. False on other rings.
bool ringQuarter(FxEdge e, out vec3 r) {
    r = vec3(0.0);
    if (e.sides >= 1.5) return false;
    vec2 b = max(e.uv.zw, vec2(1.0));
    vec2 n = (p - e.uv.xy) / b;
    float a = angleOf(n);
    float dc = abs(mod(a, 1.5707963) - 0.7853982);
    // px per radian of that angle where the pixel is, on the box's ellipse
    float s = length(vec2(b.x * sin(a), b.y * cos(a)));
    float q = 0.7853982 * (b.x + b.y);
    r = vec3(dc * s, (0.7853982 - dc) * s, q);
    return true;
}

// How many px along its sides a piece placed by its depths below both lines of the nearest corner reaches per
// px of those depths: 1 at a right angle, more at wide and at sharp corners. Pieces longer than half the
// corner's shorter side are cut off where the other corner of that side becomes the nearer one.
float cornerSpread(FxEdge e) {
    return max(e.cm, 1.0 / max(e.cm, 1e-3));
}

// Primitive j's texels 0 and 4, as rayOutOf reads them.
struct FxRayPiece {
    vec4 t0;
    vec4 t4;
};

FxRayPiece rayPiece(int j) {
    return FxRayPiece(fxET(j, 0), fxET(j, 4));
}

// px from q along the unit direction dv to where it leaves the slice through piece g (its segment, or its
// arc within the arc's angle); 1e9 when it does not. Lines and circles are not followed past their ends:
// at a concave corner or beside a rounded one they run on inside the slice.
float rayOutOf(FxRayPiece g, vec2 q, vec2 dv) {
    vec2 a = g.t0.xy;
    vec2 b = g.t0.zw;
    if (g.t4.z > 0.0) {
        vec2 c = g.t4.xy;
        float w = g.t4.w;
        vec2 v = q - c;
        float bq = dot(v, dv);
        float disc = bq * bq - (dot(v, v) - g.t4.z * g.t4.z);
        if (disc < 0.0) return 1e9;
        float root = sqrt(disc);
        // The slice lies inside the circle when w > 0: it is left outwards, at the far crossing.
        float tt = w > 0.0 ? -bq + root : -bq - root;
        vec2 h = v + tt * dv;
        bool onArc = w * fxCross(a - c, h) >= 0.0 && w * fxCross(h, b - c) >= 0.0;
        return tt >= 0.0 && onArc ? tt : 1e9;
    }
    vec2 ab = b - a;
    float len = max(length(ab), 1e-4);
    vec2 dir = ab / len;
    vec2 n = vec2(-dir.y, dir.x); // towards the solid side
    float dl = dot(q - a, n);
    float out_ = -dot(dv, n);
    if (dl < -1.0 || out_ <= 1e-4) return 1e9;
    float tt = max(dl, 0.0) / out_;
    float along = dot(q + tt * dv - a, dir);
    return along >= -1.0 && along <= len + 1.0 ? tt : 1e9;
}

// px from q along the unit direction dv to the edge of the unit box.
float rayOutBox(vec2 q, vec2 dv) {
    vec2 toBox = (ub.zw - (q - ub.xy) * sign(dv)) / max(abs(dv), vec2(1e-3));
    return min(toBox.x, toBox.y);
}

// px from the pixel along dv to the outline, never past the unit box's edge. Read from the owner and its
// ring neighbours; a ray that leaves through none of them (slanting across a curve's short pieces, or past
// a rounded corner's two arc halves) is followed on along the ring, the way it heads, for a few pieces more.
float rayOut(vec2 dv) {
    int me = int(vIdx.x + 0.5);
    vec4 t2 = fxET(me, 2);
    int p1 = int(t2.x + 0.5);
    int n1 = int(t2.y + 0.5);
    FxRayPiece own = rayPiece(me);
    float t = min(rayOutOf(own, p, dv), min(rayOutOf(rayPiece(p1), p, dv), rayOutOf(rayPiece(n1), p, dv)));
    if (t >= 1e9) {
        bool ahead = dot(dv, own.t0.zw - own.t0.xy) > 0.0;
        int j = ahead ? n1 : p1;
        for (int k = 0; k < 10 && t >= 1e9; ++k) {
            vec4 tj = fxET(j, 2);
            j = int((ahead ? tj.y : tj.x) + 0.5);
            t = rayOutOf(rayPiece(j), p, dv);
        }
    }
    return min(t, rayOutBox(p, dv));
}

// A side's pattern as sideOf gives it, and where it starts along the ring (key), to order the sides by.
struct NearSide {
    vec4 kp;
    vec4 kc;
    vec2 rng;
    float d;
    float key;
};

NearSide nearSideOf(FxEdge e, int s) {
    NearSide r;
    sideOf(e, s, r.kp, r.kc, r.rng, r.d);
    r.key = loopCell(r.kp.x, e.N);
    return r;
}

void swapSides(inout NearSide a, inout NearSide b) {
    if (b.key < a.key) {
        NearSide c = a;
        a = b;
        b = c;
    }
}

// The first n of s0..s3 in the order of the sides' starts, once per pixel (the rest keep their places).
void sortSides(int n, inout NearSide s0, inout NearSide s1, inout NearSide s2, inout NearSide s3) {
    if (n < 2) return;
    if (n == 2) {
        swapSides(s0, s1);
        return;
    }
    if (n == 3) s3.key = 1e9;
    swapSides(s0, s1);
    swapSides(s2, s3);
    swapSides(s0, s2);
    swapSides(s1, s3);
    swapSides(s1, s2);
}

// The sides whose shapes may reach the pixel from up to `reach` px along the outline: the owner's pattern and
// the corner's second side (as sideOf gives them), then beyond either end of the owner's primitive the next
// sides as long as the sides passed are shorter than that, so a shape of a side beyond a short one is not
// cut where the pixels of the short side or of its neighbour do not draw it. A run's pieces carry one pattern
// and count once. Returns how many of s0..s3 it filled, in the order of the sides' starts (separate values:
// indexed arrays cost a software rasteriser dearly).
int nearSides(FxEdge e, float reach, float smallArc, out NearSide s0, out NearSide s1, out NearSide s2,
              out NearSide s3) {
    s0 = nearSideOf(e, 0);
    s1 = nearSideOf(e, 1);
    s2 = s1;
    s3 = s1;
    int n = e.has2 ? 2 : 1;
    // Far from both ends of the pattern's side (a run's, where the owner is a piece of one) nothing more.
    // Near a sharp corner of two sides longer than that, nothing more either: the cheap common case.
    if (e.corner >= reach || (e.has2 && min(e.kp.w, e.kp2.w) >= reach + e.corner + e.d1)) {
        sortSides(n, s0, s1, s2, s3);
        return n;
    }
    int me = int(vIdx.x + 0.5);
    vec4 t0 = fxET(me, 0);
    vec4 t1 = fxET(me, 1);
    vec4 t4 = fxET(me, 4);
    bool arcMe = t4.z > 0.0;
    float len = t1.y;
    float along = arcMe ? clamp(e.kp.z, 0.0, len) : fxAlong(p, t0, len).x;
    // A rounded corner's pieces each draw their own shapes only, all of them seen from every pixel near the
    // corner: an open range would run a side's shapes on past the arc in its own frame, which the arc and
    // the side beyond place elsewhere, and the bisector deep inside would cut them.
    // An arc of a radius below `smallArc` has no room for shapes of its own at their depth: each of its
    // halves hands its part of the range to the straight side beside it, as the corner's sides share a
    // sharp corner, so shapes stay where they were as the radius leaves 0.
    bool smallMe = arcMe && t4.z < smallArc;
    if (arcMe) s0.rng = smallMe ? vec2(s0.kp.x + 0.5) : vec2(s0.kp.x, s0.kp.x + s0.kp.y);
    if (!arcMe && min(along, len - along) >= reach) {
        sortSides(n, s0, s1, s2, s3);
        return n;
    }
    vec4 t2 = fxET(me, 2);
    vec4 t3 = fxET(me, 3);
    // Both ways at once, step by step, so where the slots run out the farthest sides are left out.
    vec2 run = vec2(along, len - along);
    ivec2 from = ivec2(me);
    vec4 fa = t2;
    vec4 fb = t2;
    bvec2 fromArc = bvec2(arcMe);
    // The range of the last small arc half passed each way, for the straight side beyond it.
    vec4 lastSmall = smallMe ? vec4(s0.kp.x, s0.kp.x + s0.kp.y, s0.kp.x, s0.kp.x + s0.kp.y) : vec4(0.0);
    bvec2 fromSmall = bvec2(smallMe);
    bvec2 stop = bvec2(false);
    for (int k = 0; k < 6; ++k) {
        int dir = k & 1;
        bool atEnd = dir == 1;
        if (stop[dir] || run[dir] >= reach || n == 4) {
            stop[dir] = true;
            continue;
        }
        vec4 f2 = atEnd ? fb : fa;
        int o = int((atEnd ? f2.y : f2.x) + 0.5);
        vec4 o4 = fxET(o, 4);
        bool arc = o4.z > 0.0;
        // Past a corner arc the owner's pattern may be the corner's second side's: stop there.
        if (o < 0 || o == me || o == from[dir] || ((arc || fromArc[dir]) && e.has2)) {
            stop[dir] = true;
            continue;
        }
        // Across a shallow vertex the pattern runs on as one: the side beyond draws the same shapes.
        bool shallow = (int(f2.z + 0.5) & (atEnd ? kShallowEnd : kShallowStart)) != 0;
        bool small = arc && o4.z < smallArc;
        bool seenSmall = fromSmall[dir];
        fromSmall[dir] = small;
        vec4 o1 = fxET(o, 1);
        run[dir] += o1.y;
        from[dir] = o;
        if (atEnd) fb = fxET(o, 2);
        else fa = fxET(o, 2);
        bool wasArc = fromArc[dir];
        fromArc[dir] = arc;
        if (shallow || (e.has2 && o == e.j2)) continue; // shallow, or the corner's second side, in already
        NearSide x;
        if (arc) {
            x.d = fxArcSide(p, fxET(o, 0), o1, o4, x.kp, x.kc);
            // Numbered on from the owner across the ring's start, as fxOtherSide numbers a straight side.
            if (atEnd && o < me) x.kp.x += t3.y;
            if (!atEnd && o > me) x.kp.x -= t3.y;
            x.rng = vec2(x.kp.x, x.kp.x + x.kp.y);
            if (small) {
                // The half next to a straight owner adds itself to the owner's range; the straight side
                // beyond takes the half next to it (lastSmall).
                if (atEnd) lastSmall.zw = x.rng;
                else lastSmall.xy = x.rng;
                if (k < 2 && !arcMe) {
                    if (atEnd) s0.rng.y = x.rng.y;
                    else s0.rng.x = x.rng.x;
                }
                continue;
            }
            if (k < 2 && !arcMe) {
                if (atEnd) s0.rng.y = s0.kp.x + s0.kp.y;
                else s0.rng.x = s0.kp.x;
            }
        } else {
            float os0;
            float oside;
            fxOtherSide(o, me, atEnd, t3, p, x.kp, x.kc, x.rng, x.d, os0, oside);
            if (wasArc) {
                if (atEnd) x.rng.x = seenSmall ? lastSmall.z : x.kp.x;
                else x.rng.y = seenSmall ? lastSmall.y : x.kp.x + x.kp.y;
            }
        }
        // A piece whose range holds no shape (a small arc between two shapes) takes no slot.
        if (ceil(x.rng.y - 1e-4) - 1.0 < ceil(x.rng.x - 1e-4)) continue;
        x.key = loopCell(x.kp.x, e.N);
        bool seen = abs(s0.kp.x - x.kp.x) < 1e-3 && abs(s0.kp.y - x.kp.y) < 1e-3;
        seen = seen || (n > 1 && abs(s1.kp.x - x.kp.x) < 1e-3 && abs(s1.kp.y - x.kp.y) < 1e-3);
        seen = seen || (n > 2 && abs(s2.kp.x - x.kp.x) < 1e-3 && abs(s2.kp.y - x.kp.y) < 1e-3);
        if (seen) continue;
        if (n == 1) s1 = x;
        else if (n == 2) s2 = x;
        else s3 = x;
        ++n;
    }
    sortSides(n, s0, s1, s2, s3);
    return n;
}
