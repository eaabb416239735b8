// Edge field: a side's pattern as FxEdge holds it, read from the edge table for straight primitives and
// corner arc halves alike, and how its line shortens with depth.

float fxCross(vec2 a, vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// p in the frame of straight primitive (texel 0 `o`, length `len`): x along it
// from its start, y towards its solid side.
vec2 fxAlong(vec2 p, vec4 o, float len) {
    vec2 dir = (o.zw - o.xy) / max(len, 0.0001);
    return vec2(dot(p - o.xy, dir), dot(p - o.xy, vec2(-dir.y, dir.x)));
}

// A straight piece between shallow vertices reads its pattern as part of its run
// (texel 5's zw and texel 6 of primitive j, t5 its texel 5), which then acts as one
// straight side: kp and kc of the run, s0 moved to the run's start. The place along it
// is fanned between the piece's bisectors at shallow vertices, as an arc's is by angle,
// so it does not jump where two pieces of the run meet, at any depth; at the pixel's own
// depth it is the plain projection. kp.z comes in as px along the piece, dl is the depth.
void fxRunSide(int j, int flags, float len, vec4 t5, float dl, inout vec4 kp, inout vec4 kc, inout float s0) {
    vec4 t6 = fxET(j, 6);
    float a = (flags & kShallowStart) != 0 ? t5.x : 0.0;
    float b = (flags & kShallowEnd) != 0 ? t5.y : 0.0;
    float u = (kp.z - dl * a) / max(len - dl * (a + b), 0.001);
    kc.x = t6.x + t5.x - a + u * (a + b);
    kc.y = t6.y - kc.x;
    kc.z = 0.0;
    kc.w = 0.0;
    s0 -= t5.z;
    kp = vec4(t6.z, t6.w, t5.z + u * len, t5.w);
}

// Beside a rounded corner a side's line inside the outline is trimmed as at a sharp corner once the depth
// passes the arc's radius (fxTrims): the trim per px and the radius come from the arc half at that end.
// Pieces of runs read their run's trims instead.
void fxRoundTrims(vec4 t2, int flags, inout vec4 kc) {
    if ((flags & (kArcStart | kArcEnd)) == 0 || (flags & (kShallowStart | kShallowEnd)) != 0) return;
    vec2 r = vec2(0.0);
    if ((flags & kArcStart) != 0) {
        int j = int(t2.x + 0.5);
        vec4 a4 = fxET(j, 4);
        r.x = max(a4.z, 0.0001);
        kc.x = a4.w * min(tan(min(fxET(j, 1).y / r.x, 1.4)), 6.0);
    }
    if ((flags & kArcEnd) != 0) {
        int j = int(t2.y + 0.5);
        vec4 a4 = fxET(j, 4);
        r.y = max(a4.z, 0.0001);
        kc.y = a4.w * min(tan(min(fxET(j, 1).y / r.y, 1.4)), 6.0);
    }
    vec2 q = floor(min(r, vec2(511.0)) * 8.0 + 0.5);
    kc.w = q.x + 4096.0 * q.y;
}

// Corner arc half (texels t0, t1, t4) seen from p: px along the arc from its start,
// clamped to it, and the signed distance; off the arc's angle, its nearer end.
vec2 fxArcAt(vec2 p, vec4 t0, vec4 t1, vec4 t4) {
    float r = t4.z;
    float w = t4.w;
    vec2 c = t4.xy;
    vec2 a = t0.xy;
    vec2 b = t0.zw;
    vec2 v = p - c;
    float lv = max(length(v), 0.0001);
    float sweep = max(t1.y / r, 0.0001);
    float th;
    float d;
    if (w * fxCross(a - c, v) >= 0.0 && w * fxCross(v, b - c) >= 0.0) {
        th = acos(clamp(dot(a - c, v) / (r * lv), -1.0, 1.0));
        d = w * (r - lv);
    } else {
        float da = length(p - a);
        float db = length(p - b);
        th = da < db ? 0.0 : sweep;
        d = (w * (r - lv) >= 0.0 ? 1.0 : -1.0) * min(da, db);
    }
    return vec2(clamp(th, 0.0, sweep) * r, d);
}

// Corner arc half (texels t0, t1, t4) at p: its pattern as FxEdge holds a side's (kp, kc); returns the
// signed distance.
float fxArcSide(vec2 p, vec4 t0, vec4 t1, vec4 t4, out vec4 kp, out vec4 kc) {
    vec2 ad = fxArcAt(p, t0, t1, t4);
    kp = vec4(t1.z, t1.w, ad.x, t1.y);
    // The arc inside a convex corner shortens with depth.
    kc = vec4(0.0, 0.0, t4.w * max(t1.y / t4.z, 0.0001), 0.0);
    return ad.y;
}

// Straight primitive j (texels t1, t2) for a pixel `along` px along it and `depth` px below its line: its
// pattern as FxEdge holds a side's (kp, kc, rng) and s0, the place along the ring where it starts. A piece
// of a run reads its run's. seamN moves the range by whole loops of the ring (fxOtherSide).
void fxStraightSide(int j, vec4 t1, vec4 t2, float along, float depth, float seamN, out vec4 kp, out vec4 kc,
                    out vec2 rng, out float s0) {
    int flags = int(t2.z + 0.5);
    vec4 t5 = fxET(j, 5);
    kp = vec4(t1.z, t1.w, along, t1.y);
    kc = vec4(t5.x, t5.y, 0.0, 0.0);
    fxRoundTrims(t2, flags, kc);
    // Ends at corner arcs and at shallow vertices leave the side's pattern open.
    float c0 = t1.z + seamN;
    rng = vec2((flags & (kArcStart | kShallowStart)) == 0 ? c0 : -1e9,
               (flags & (kArcEnd | kShallowEnd)) == 0 ? c0 + t1.w : 1e9);
    s0 = t1.x;
    if ((flags & (kShallowStart | kShallowEnd)) != 0) {
        fxRunSide(j, flags, t1.y, t5, depth, kp, kc, s0);
        // Every piece of a run ends its shapes at the run's sharp corners, not only the pieces there: on a
        // curve of short pieces the inner ones own pixels near those corners too.
        vec2 rc = fxET(j, 4).xy;
        if (rc.x != 0.0) rng.x = kp.x + seamN;
        if (rc.y != 0.0) rng.y = kp.x + kp.y + seamN;
    }
}

// The sharp corner at the nearer end of the run of straight piece j (t4 its texel 4) for a pixel `along` px
// into the run of length `len`: the primitive across it, or -1 at a rounded corner or on a closed loop;
// convex, and whether it is the run's end.
int fxRunCorner(vec4 t4, float along, float len, out bool convex, out bool atEnd) {
    atEnd = along > 0.5 * len;
    float code = atEnd ? t4.y : t4.x;
    convex = code > 0.0;
    return code == 0.0 ? -1 : int(abs(code) + 0.5) - 1;
}

// Length of primitive j when it is straight, else 0.
float fxStraightLen(int j) {
    return fxET(j, 4).z > 0.0 ? 0.0 : fxET(j, 1).y;
}

// Beside a rounded corner kc.w packs the arc radii at the side's start and end (1/8 px, start + 4096 * end);
// 0 where both corners are sharp.
vec2 fxRadii(vec4 kc) {
    float e = floor(kc.w / 4096.0);
    return vec2(kc.w - 4096.0 * e, e) * 0.125;
}

// How much a side's line `depth` px inside the outline is shorter than the side at its start (x) and end
// (y). At a sharp corner the mitre trim per px times the depth. Beside a rounded corner nothing while the
// arc still runs between the lines, and the mitre trim of the depth past the arc's radius once the arc has
// shrunk to nothing: so patterns inside move continuously as the corner radius leaves 0.
vec2 fxTrims(vec4 kc, float depth) {
    vec2 r = fxRadii(kc);
    return kc.xy * (vec2(depth) - clamp(vec2(depth), vec2(0.0), r));
}

// The two trims together, as the sharp corner's formula has always summed them.
float fxTrimSum(vec4 kc, float depth) {
    if (kc.w == 0.0) return depth * (kc.x + kc.y);
    vec2 tr = fxTrims(kc, depth);
    return tr.x + tr.y;
}

float fxTrimStart(vec4 kc, float depth) {
    return kc.w == 0.0 ? depth * kc.x : fxTrims(kc, depth).x;
}
