// Edge field: decides which primitive owns a fragment and fills FxEdge (distance, place along the ring,
// corner situation, pattern parameters of both sides). Reads only the lookup tables; draws nothing itself.
uniform sampler2D uEdgeTex;
uniform sampler2D uUnitTex;
uniform sampler2D uGridTex;
uniform sampler2D uCellTex;
uniform sampler2D uListTex;
uniform int uJoin; // only the mitre join (0) exists
uniform vec2 uFragOrg;
uniform vec2 uFragScale;
flat in vec2 vIdx;

// A cell lists each primitive of its unit at most once, so no list the
// geometry builds is longer than the primitive limit (kMaxCellList on the CPU
// side): the loop reads every list whole. Longer is corrupt data, not
// geometry; the cap keeps a bad table from stalling the host's GPU.
#define FX_CELL_LIST_MAX 8192

struct FxEdge {
    float d;
    float s;
    float k;
    float L;
    float N;
    float side;
    float sides;
    float unit;
    vec4 uv;
    float corner;
    vec4 kp;
    vec4 kc;
    float d1;
    bool has2;
    bool cvx;
    float d2;
    vec4 kp2;
    vec4 kc2;
    vec2 rng;
    vec2 rng2;
    // The nearest corner, sharp or rounded, for pieces drawn at corners: hasC when there is one, cvxC when it
    // is convex; cq the depths below its two sides' lines (the owner's first); cr how far a rounded corner's
    // arc passes inside those lines (0 when sharp); cm tan of half its turn; cw the shorter of its two sides.
    bool hasC;
    bool cvxC;
    vec2 cq;
    float cr;
    float cm;
    float cw;
    // A rounded corner's second side, for patterns that blend across the corner (has2 stays false there:
    // that side's shapes would run on along its line outside the arc): blend2 with kp2, kc2, rng2, d2 filled;
    // cu the pixel's place along the corner's bisector from the arc centre, outwards (-1e9 at sharp corners),
    // crad the arc radius; j2 the second side's primitive (-1 without one).
    bool blend2;
    float cu;
    float crad;
    int j2;
};

vec4 fxET(int i) {
    return texelFetch(uEdgeTex, ivec2(i & 255, i >> 8), 0);
}

vec2 fxFragPx() {
    return (gl_FragCoord.xy - uFragOrg) * uFragScale;
}

vec4 fxUnit(float u) {
    int i = int(u + 0.5);
    return texelFetch(uUnitTex, ivec2(i & 255, i >> 8), 0);
}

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
    vec4 t6 = fxET(16 * j + 6);
    float a = (flags & 16) != 0 ? t5.x : 0.0;
    float b = (flags & 32) != 0 ? t5.y : 0.0;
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
    if ((flags & 12) == 0 || (flags & 48) != 0) return;
    vec2 r = vec2(0.0);
    if ((flags & 4) != 0) {
        int j = int(t2.x + 0.5);
        vec4 a4 = fxET(16 * j + 4);
        r.x = max(a4.z, 0.0001);
        kc.x = a4.w * min(tan(min(fxET(16 * j + 1).y / r.x, 1.4)), 6.0);
    }
    if ((flags & 8) != 0) {
        int j = int(t2.y + 0.5);
        vec4 a4 = fxET(16 * j + 4);
        r.y = max(a4.z, 0.0001);
        kc.y = a4.w * min(tan(min(fxET(16 * j + 1).y / r.y, 1.4)), 6.0);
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

float fxKof(vec4 kp, vec4 kc, float depth) {
    return kp.x + kp.y * clamp((kp.z - fxTrimStart(kc, depth)) / max(kp.w - fxTrimSum(kc, depth), 0.001), 0.0, 1.0);
}

float fxK(FxEdge e, float depth) {
    return fxKof(e.kp, e.kc, depth);
}

float fxKraw(vec4 kp, vec4 kc, float depth) {
    return kp.x + kp.y * (kp.z - fxTrimStart(kc, depth)) / max(kp.w - fxTrimSum(kc, depth), 0.001);
}

float fxPeriodPx(vec4 kp, vec4 kc, float depth) {
    return max(kp.w - (fxTrimSum(kc, depth) + depth * kc.z), 0.001) / max(kp.y, 0.001);
}

float fxG(float x, float sigma) {
    return exp(-x * x / max(2.0 * sigma * sigma, 0.0001));
}

float fxBandGlow(FxEdge e, float lo, float hi, float sigma) {
    float o1 = fxG(max(lo - e.d1, 0.0), sigma);
    float i1 = fxG(max(e.d1 - hi, 0.0), sigma);
    if (!e.has2) return o1 * i1;
    float o2 = fxG(max(lo - e.d2, 0.0), sigma);
    float i2 = fxG(max(e.d2 - hi, 0.0), sigma);
    // Outside a convex corner both outer fall-offs multiply (a rounded glow);
    // inside a concave one the inner ones do, so no crease runs into the corner.
    if (e.cvx) return (o1 * o2) * (i1 + i2 - i1 * i2);
    return (o1 + o2 - o1 * o2) * (i1 * i2);
}

vec2 fxLocal(vec4 kp, vec4 kc, float d, float depth, float dk) {
    if (kc.z != 0.0) {
        float sweep = abs(kc.z);
        float sg = sign(kc.z);
        float r = kp.w / sweep;
        float lv = r - sg * d;
        float rl = r - sg * depth;
        float a = clamp(dk / max(kp.y, 0.001) * sweep, -3.14159, 3.14159);
        return vec2(lv * sin(a), sg * (rl - lv * cos(a)));
    }
    return vec2(dk * fxPeriodPx(kp, kc, depth), d - depth);
}

vec2 fxDashPos(vec4 kp, vec4 kc, vec2 rng, float d, float depth, float phase, float h) {
    float k = fxKraw(kp, kc, depth);
    float kl = clamp(k, rng.x, rng.y);
    float g = fract(kl + phase);
    float dk = k - kl;
    if (g > h && g < 1.0 - h) {
        float kL = kl - (g - h);
        float kR = kl + (1.0 - h - g);
        float dL = kL >= rng.x ? k - kL : 1e9;
        float dR = kR <= rng.y ? kR - k : 1e9;
        if (dL > 1e8 && dR > 1e8) return vec2(1e5, 1e5);
        dk = dL <= dR ? dL : -dR;
    }
    // Measured along the path, so nothing jumps where a side meets a corner arc.
    return vec2(dk * max(kp.w - fxTrimSum(kc, depth), 0.001) / max(kp.y, 0.001), d - depth);
}

float fxDashDist(FxEdge e, float lo, float hi, float phase, float h) {
    float D = 0.5 * (lo + hi);
    float hwid = 0.5 * (hi - lo);
    vec2 q = fxDashPos(e.kp, e.kc, e.rng, e.d1, D, phase, h);
    float r = length(vec2(q.x, max(abs(q.y) - hwid, 0.0)));
    if (e.has2) {
        vec2 q2 = fxDashPos(e.kp2, e.kc2, e.rng2, e.d2, D, phase, h);
        r = min(r, length(vec2(q2.x, max(abs(q2.y) - hwid, 0.0))));
    }
    return r;
}

float fxDashGlow(FxEdge e, float lo, float hi, float phase, float h, float sigma) {
    return fxG(fxDashDist(e, lo, hi, phase, h), sigma);
}

vec2 fxCellOf(vec4 kp, vec4 kc, vec2 rng, float d, float depth, float phase) {
    float u = fxKraw(kp, kc, depth) + phase;
    float lo = ceil(rng.x + phase - 0.0001);
    float hi = ceil(rng.y + phase - 0.0001) - 1.0;
    if (hi < lo) return vec2(1e5, 1e5);
    // Each shape stays in the frame of the side its centre is on.
    return fxLocal(kp, kc, d, depth, u - clamp(floor(u + 0.5), lo, hi));
}

vec4 fxCells(FxEdge e, float depth, float phase) {
    vec2 a = fxCellOf(e.kp, e.kc, e.rng, e.d1, depth, phase);
    vec2 b = e.has2 ? fxCellOf(e.kp2, e.kc2, e.rng2, e.d2, depth, phase) : vec2(1e5, 1e5);
    return vec4(a, b);
}

float fxCellId(vec4 kp, vec4 kc, vec2 rng, float depth, float phase) {
    float u = fxKraw(kp, kc, depth) + phase;
    float lo = ceil(rng.x + phase - 0.0001);
    float hi = ceil(rng.y + phase - 0.0001) - 1.0;
    return clamp(floor(u + 0.5), lo, max(lo, hi));
}

// Ownership arithmetic. Every intermediate is precise: two primitives that
// measure the same distance must get the same bits, or a pixel on a tie could
// be drawn twice or not at all.
float fxD2(vec2 p, vec4 o, vec4 oc) {
    if (oc.z > 0.0) {
        precise vec2 v = p - oc.xy;
        precise vec2 sa = o.xy - oc.xy;
        precise vec2 sb = o.zw - oc.xy;
        precise float ca = oc.w * (sa.x * v.y - sa.y * v.x);
        precise float cb = oc.w * (v.x * sb.y - v.y * sb.x);
        if (ca >= 0.0 && cb >= 0.0) {
            precise float rr = length(v) - oc.z;
            precise float arc = rr * rr;
            return arc;
        }
        precise vec2 pa = p - o.xy;
        precise vec2 pb = p - o.zw;
        precise float ends = min(dot(pa, pa), dot(pb, pb));
        return ends;
    }
    precise vec2 ab = o.zw - o.xy;
    precise vec2 ap = p - o.xy;
    precise vec2 bp = p - o.zw;
    precise float t = dot(ap, ab) / max(dot(ab, ab), 1e-8);
    precise float da = dot(ap, ap);
    precise float db = dot(bp, bp);
    if (t <= 0.0) return da;
    if (t >= 1.0) return db;
    precise vec2 q = ap - ab * t;
    // The end points too: rounding must never let a neighbour win a pixel on
    // this side's end normal.
    precise float dq = min(dot(q, q), min(da, db));
    return dq;
}

float fxLine(vec2 p, int k) {
    vec4 o = fxET(16 * k);
    vec4 oc = fxET(16 * k + 4);
    if (oc.z > 0.0) {
        precise vec2 v = p - oc.xy;
        precise float ring = abs(length(v) - oc.z);
        return ring;
    }
    precise vec2 ab = o.zw - o.xy;
    precise vec2 ap = p - o.xy;
    precise float c = abs(ab.x * ap.y - ab.y * ap.x) * inversesqrt(max(dot(ab, ab), 1e-12));
    return c;
}

// Between primitives exactly as far away (their nearest points are a shared
// vertex) the one whose line is further wins, which splits a corner wedge like
// a mitre; then the lower number.
bool fxLoses(vec2 p, int me, int j) {
    precise float lj = fxLine(p, j);
    precise float lm = fxLine(p, me);
    return lj > lm || (lj == lm && j < me);
}

// The list of the grid cell of the fragment's unit that holds p: its first entry and length;
// length -1 where the unit has no grid.
ivec2 fxCellList(vec2 p) {
    int u = int(vIdx.y + 0.5);
    vec4 g0 = texelFetch(uGridTex, ivec2((2 * u) & 255, (2 * u) >> 8), 0);
    if (!(g0.z > 0.0)) return ivec2(0, -1);
    vec4 g1 = texelFetch(uGridTex, ivec2((2 * u + 1) & 255, (2 * u + 1) >> 8), 0);
    int nx = max(int(g0.w + 0.5), 1);
    int ny = max(int(g1.x + 0.5), 1);
    vec2 cf = clamp(floor((p - g0.xy) * g0.z), vec2(0.0), vec2(float(nx - 1), float(ny - 1)));
    int ci = int(g1.y + 0.5) + int(cf.y) * nx + int(cf.x);
    vec4 cell = texelFetch(uCellTex, ivec2(ci & 2047, ci >> 11), 0);
    return ivec2(int(cell.x + 0.5), min(int(cell.y + 0.5), FX_CELL_LIST_MAX));
}

// The point of primitive (texels 0 and 4) nearest to p, and in zw the unit
// normal there towards the solid side.
vec4 fxFoot(vec2 p, vec4 o, vec4 oc) {
    if (oc.z > 0.0) {
        vec2 v = p - oc.xy;
        vec2 f = dot(p - o.xy, p - o.xy) <= dot(p - o.zw, p - o.zw) ? o.xy : o.zw;
        if (oc.w * fxCross(o.xy - oc.xy, v) >= 0.0 && oc.w * fxCross(v, o.zw - oc.xy) >= 0.0)
            f = oc.xy + v / max(length(v), 1e-6) * oc.z;
        return vec4(f, oc.w * (oc.xy - f) / oc.z);
    }
    vec2 ab = o.zw - o.xy;
    vec2 n = vec2(-ab.y, ab.x) / max(length(ab), 1e-6);
    return vec4(o.xy + ab * clamp(dot(p - o.xy, ab) / max(dot(ab, ab), 1e-8), 0.0, 1.0), n);
}

// Rival tracking (see fxRival below). The candidates a rival is chosen from are the ones the
// ownership walk visits anyway, so programs of styles that blend with a rival track it there and
// skip a second walk; the all-styles program, whose style is known only at run time, walks again.
// (No line continuations: GLSL 4.1 has none.)
#ifdef FX_STYLE_NUMBER
#if FX_STYLE_NUMBER == 0 || FX_STYLE_NUMBER == 1 || FX_STYLE_NUMBER == 7 || FX_STYLE_NUMBER == 9 || FX_STYLE_NUMBER == 22
#define FX_RIVAL_IN_WALK
// The style's: no reach its fxRival call asks for exceeds this at an owner dMe px away.
float fxRivalReachBound(float dMe);
#endif
#endif

// The two nearest candidates facing the owner, in walk order on ties: the corner's second side,
// known only after the walk, may be the nearer one.
int fxRvJ0;
int fxRvJ1;
float fxRvD0;
float fxRvD1;
float fxRvCos0;
float fxRvCos1;
vec4 fxRvFm; // the owner's foot and normal
float fxRvMe;

// Starts the tracking for the owner (texels 0 and 4) at pixel p.
void fxRivalStart(vec2 p, vec4 o, vec4 oc) {
    fxRvFm = fxFoot(p, o, oc);
    fxRvMe = length(fxRvFm.xy - p);
    fxRvJ0 = -1;
    fxRvJ1 = -1;
    fxRvCos0 = 0.0;
    fxRvCos1 = 0.0;
}

// Candidates count up to `reach` px further away than the owner.
void fxRivalWithin(float reach) {
    fxRvD0 = fxRvMe + reach;
    fxRvD1 = fxRvD0;
}

// A slot group whose gap bound exceeds what a rival within the tracked distance could have ends
// the walk of the neighbour slots (as the ownership search's does for owners).
float fxRivalGapLimit() {
    return (fxRvMe + fxRvD1) * 1.0001 + 0.001;
}

// Candidate j (not the owner), dj2 its squared distance as the ownership test measured it, or 0
// where not measured: that only spares the foot of candidates that are plainly too far.
void fxRivalSee(vec2 p, int j, float dj2) {
    float lim = fxRvD1 * 1.0001 + 0.001;
    if (dj2 >= lim * lim) return;
    vec4 fj = fxFoot(p, fxET(16 * j), fxET(16 * j + 4));
    float dj = length(fj.xy - p);
    if (dj >= fxRvD1) return;
    float c = dot(fxRvFm.zw, fj.zw);
    if (c > -0.2) return;
    if (dj < fxRvD0) {
        fxRvJ1 = fxRvJ0;
        fxRvD1 = fxRvD0;
        fxRvCos1 = fxRvCos0;
        fxRvJ0 = j;
        fxRvD0 = dj;
        fxRvCos0 = c;
    } else {
        fxRvJ1 = j;
        fxRvD1 = dj;
        fxRvCos1 = c;
    }
}

// The side beyond a corner, read from primitive o as pixel p sees it: its pattern parameters, range,
// depth below its line, place along the ring and side number. Ring seam: when o lies across the ring's
// start from the owner (me), it is read as if the ring carried on, so positions stay continuous.
void fxOtherSide(int o, int me, bool atEnd, vec4 t3, vec2 p, out vec4 okp, out vec4 okc, out vec2 orng, out float odl,
                 out float os0, out float oside) {
    vec4 o0 = fxET(16 * o);
    vec4 o1 = fxET(16 * o + 1);
    vec4 o2 = fxET(16 * o + 2);
    vec4 o5 = fxET(16 * o + 5);
    vec2 otd = fxAlong(p, o0, o1.y);
    odl = otd.y;
    okp = vec4(o1.z, o1.w, otd.x, o1.y);
    okc = vec4(o5.x, o5.y, 0.0, 0.0);
    os0 = o1.x;
    oside = fxET(16 * o + 3).z;
    int oflags = int(o2.z + 0.5);
    float seamL = 0.0;
    float seamN = 0.0;
    if (atEnd && o < me) {
        seamL = t3.x;
        seamN = t3.y;
    }
    if (!atEnd && o > me) {
        seamL = -t3.x;
        seamN = -t3.y;
    }
    float oc0 = o1.z + seamN;
    orng = vec2((oflags & 20) == 0 ? oc0 : -1e9, (oflags & 40) == 0 ? oc0 + o1.w : 1e9);
    fxRoundTrims(o2, oflags, okc);
    if ((oflags & 48) != 0) fxRunSide(o, oflags, o1.y, o5, odl, okp, okc, os0);
    okp.x += seamN;
    os0 += seamL;
}

// Length of primitive j when it is straight, else 0.
float fxStraightLen(int j) {
    return fxET(16 * j + 4).z > 0.0 ? 0.0 : fxET(16 * j + 1).y;
}

// The rounded corner of arc data c4 (centre, radius, turn) whose halves (hl px each) touch the owner's side
// at ta and the other side at tb; la, lb the two sides' straight lengths. Pieces at corners measure from
// both tangent lines, as at a sharp corner, so they sit alike on sharp and rounded corners and move
// continuously with the radius. Both sides and both halves compute it from the same numbers.
void fxRoundCorner(inout FxEdge e, vec2 p, vec2 ta, vec2 tb, vec4 c4, float hl, float la, float lb) {
    float r = max(c4.z, 0.0001);
    vec2 na = c4.w * (c4.xy - ta) / r;
    vec2 nb = c4.w * (c4.xy - tb) / r;
    float hs = min(hl / r, 1.4);
    e.hasC = true;
    e.cvxC = c4.w > 0.0;
    e.cq = vec2(dot(p - ta, na), dot(p - tb, nb));
    e.cr = r * (1.0 - cos(hs));
    e.cm = min(tan(hs), 6.0);
    e.cw = min(la, lb) + 2.0 * r * e.cm;
    vec2 bis = ta + tb - 2.0 * c4.xy;
    e.cu = dot(p - c4.xy, bis / max(length(bis), 0.0001));
    e.crad = r;
}

bool fxSameArc(vec4 a4, vec4 b4) {
    return b4.z > 0.0 && a4.x == b4.x && a4.y == b4.y && a4.z == b4.z;
}

bool fxEdge(out FxEdge e) {
    int me = int(vIdx.x + 0.5);
    vec4 t0 = fxET(16 * me);
    vec4 t2 = fxET(16 * me + 2);
    vec4 t4 = fxET(16 * me + 4);
    // The pixel centre, identical for every primitive whose quad covers it (an
    // interpolated position would not be).
    precise vec2 p = (gl_FragCoord.xy - uFragOrg) * uFragScale;
    precise float dme = fxD2(p, t0, t4);
#ifdef FX_RIVAL_IN_WALK
    // e.d never exceeds the distance to the owner but by rounding, which the slack covers.
    fxRivalStart(p, t0, t4);
    fxRivalWithin(fxRivalReachBound(fxRvMe * 1.0001 + 0.01));
#endif

    ivec2 list = fxCellList(p);
    if (list.y >= 0) {
        int first = list.x;
        int count = list.y;
        bool listed = false;
        for (int n = 0; n < count; ++n) {
            int li = first + n;
            int j = int(texelFetch(uListTex, ivec2(li & 2047, li >> 11), 0).x + 0.5);
            if (j == me) {
                listed = true;
                continue;
            }
            precise float dj = fxD2(p, fxET(16 * j), fxET(16 * j + 4));
            if (dj < dme || (dj == dme && fxLoses(p, me, j))) return false;
#ifdef FX_RIVAL_IN_WALK
            fxRivalSee(p, j, dj);
#endif
        }
        if (!listed) return false;
    } else {
        int count = min(int(t2.w + 0.5), 32);
#ifndef FX_OWN_NO_EARLY_EXIT
        // A neighbour can be nearer only if it lies within twice this
        // distance of the primitive; each group of eight slots carries a
        // lower bound of that for itself and all later groups. The slack
        // covers rounding, so the search never stops before a possible
        // winner. Only the frame benchmark defines FX_OWN_NO_EARLY_EXIT, to
        // time without.
        float reach = 2.0 * sqrt(dme) * 1.0001 + 0.001;
        vec4 gaps = fxET(16 * me + 7);
#endif
        for (int g = 0; 4 * g < count; ++g) {
#ifndef FX_OWN_NO_EARLY_EXIT
#ifdef FX_RIVAL_IN_WALK
            if ((g & 1) == 0 && gaps[g >> 1] > max(reach, fxRivalGapLimit())) break;
#else
            if ((g & 1) == 0 && gaps[g >> 1] > reach) break;
#endif
#endif
            vec4 slots = fxET(16 * me + 8 + g);
            for (int k = 0; k < 4 && 4 * g + k < count; ++k) {
                float slot = slots[k];
                if (slot < -0.5) continue;
                int j = int(slot + 0.5);
                precise float dj = fxD2(p, fxET(16 * j), fxET(16 * j + 4));
                if (dj < dme || (dj == dme && fxLoses(p, me, j))) return false;
#ifdef FX_RIVAL_IN_WALK
                fxRivalSee(p, j, dj);
#endif
            }
        }
    }

    vec4 t1 = fxET(16 * me + 1);
    vec4 t3 = fxET(16 * me + 3);
    vec4 t5 = fxET(16 * me + 5);
    int flags = int(t2.z + 0.5);
    vec2 a = t0.xy;
    vec2 b = t0.zw;
    e.side = t3.z;
    e.kp = vec4(t1.z, t1.w, 0.0, t1.y);
    e.kc = vec4(0.0);
    float s0 = t1.x;
    e.has2 = false;
    e.cvx = true;
    e.d2 = 0.0;
    e.kp2 = vec4(0.0);
    e.kc2 = vec4(0.0);
    e.rng2 = vec2(0.0);
    e.rng = vec2(-1e9, 1e9);
    e.hasC = false;
    e.cvxC = true;
    e.cq = vec2(0.0);
    e.cr = 0.0;
    e.cm = 0.0;
    e.cw = 0.0;
    e.blend2 = false;
    e.cu = -1e9;
    e.crad = 0.0;
    e.j2 = -1;
    bool arc = t4.z > 0.0;

    if (arc) {
        vec2 ad = fxArcAt(p, t0, t1, t4);
        e.kp.z = ad.x;
        e.kc.z = t4.w * max(t1.y / t4.z, 0.0001); // the arc inside a convex corner shortens with depth
        e.d = ad.y;
        e.d1 = ad.y;
        // The corner this half belongs to: its sibling half is the ring neighbour on the same circle.
        int nx = int(t2.y + 0.5);
        int pv = int(t2.x + 0.5);
        bool first = fxSameArc(t4, fxET(16 * nx + 4));
        int sib = first ? nx : pv;
        if (sib != me && fxSameArc(t4, fxET(16 * sib + 4))) {
            vec4 sib0 = fxET(16 * sib);
            vec4 sib2 = fxET(16 * sib + 2);
            float la = fxStraightLen(first ? pv : nx);
            float lb = fxStraightLen(int((first ? sib2.y : sib2.x) + 0.5));
            fxRoundCorner(e, p, first ? a : b, first ? sib0.zw : sib0.xy, t4, t1.y, la, lb);
        }
    } else {
        vec2 td = fxAlong(p, t0, t1.y);
        float tt = td.x;
        float dl = td.y;
        e.d = dl;
        e.d1 = dl;
        e.kp.z = tt;
        e.kc = vec4(t5.x, t5.y, 0.0, 0.0);
        fxRoundTrims(t2, flags, e.kc);
        // Ends at corner arcs and at shallow vertices leave the side's pattern open.
        if ((flags & 20) == 0) e.rng.x = t1.z;
        if ((flags & 40) == 0) e.rng.y = t1.z + t1.w;
        bool atEnd = tt > 0.5 * t1.y;
        bool beyond = tt < 0.0 || tt > t1.y;
        vec2 V = atEnd ? b : a;
        bool joinsArc = atEnd ? (flags & 8) != 0 : (flags & 4) != 0;
        // At a shallow vertex there is no corner: beyond the end the owner's
        // own line is the mitred distance, and the run carries the pattern on.
        bool shallow = atEnd ? (flags & 32) != 0 : (flags & 16) != 0;
        if (joinsArc && beyond) {
            // The arc owns the area beyond this end; only stray corner pixels land here.
            e.d = (dl >= 0.0 ? 1.0 : -1.0) * length(p - V);
            e.d1 = e.d;
            e.kp.z = clamp(tt, 0.0, t1.y);
        }
        // Read once, whichever side ends up first: a software rasteriser runs
        // every branch for all its pixels.
        if ((flags & 48) != 0) fxRunSide(me, flags, t1.y, t5, dl, e.kp, e.kc, s0);
        if (!joinsArc && !shallow) {
            int o = int((atEnd ? t2.y : t2.x) + 0.5);
            bool convex = atEnd ? (flags & 2) != 0 : (flags & 1) != 0;
            vec4 okp;
            vec4 okc;
            vec2 orng;
            float odl;
            float os0;
            float oside;
            fxOtherSide(o, me, atEnd, t3, p, okp, okc, orng, odl, os0, oside);
            e.has2 = true;
            e.cvx = convex;
            e.kp2 = okp;
            e.kc2 = okc;
            e.d2 = odl;
            e.rng2 = orng;
            e.j2 = o;
            if (beyond) {
                bool other = convex ? odl < dl : odl > dl;
                e.d = convex ? min(dl, odl) : max(dl, odl); // the mitred corner
                if (other) {
                    e.kp2 = e.kp;
                    e.kc2 = e.kc;
                    e.d2 = dl;
                    e.rng2 = e.rng;
                    e.kp = okp;
                    e.kc = okc;
                    s0 = os0;
                    e.d1 = odl;
                    e.rng = orng;
                    e.side = oside;
                }
            }
            e.hasC = true;
            e.cvxC = convex;
            e.cq = vec2(e.d1, e.d2);
            e.cm = e.kp.z < 0.5 * e.kp.w ? e.kc.x : e.kc.y;
            e.cw = min(e.kp.w, e.kp2.w);
        } else if (joinsArc) {
            // A rounded corner: its two arc halves, then the straight side beyond them.
            int near = int((atEnd ? t2.y : t2.x) + 0.5);
            vec4 near2 = fxET(16 * near + 2);
            vec4 near4 = fxET(16 * near + 4);
            int far = int((atEnd ? near2.y : near2.x) + 0.5);
            vec4 far0 = fxET(16 * far);
            vec4 far2 = fxET(16 * far + 2);
            if (far != me && fxSameArc(near4, fxET(16 * far + 4))) {
                int o = int((atEnd ? far2.y : far2.x) + 0.5);
                float lo = fxStraightLen(o);
                fxRoundCorner(e, p, V, atEnd ? far0.zw : far0.xy, near4, fxET(16 * near + 1).y, t1.y, lo);
                if (lo > 0.0 && o != me) {
                    float os0;
                    float oside;
                    fxOtherSide(o, me, atEnd, t3, p, e.kp2, e.kc2, e.rng2, e.d2, os0, oside);
                    e.blend2 = true;
                    e.j2 = o;
                }
            }
        }
    }

    e.blend2 = e.blend2 || e.has2;
    e.corner = arc ? 0.0 : max(min(e.kp.z, e.kp.w - e.kp.z), 0.0);
    e.s = s0 + e.kp.z;
    e.k = e.kp.x + e.kp.y * e.kp.z / max(e.kp.w, 0.0001);
    e.L = t3.x;
    e.N = max(t3.y, 0.001);
    e.sides = t3.w;
    e.unit = vIdx.y;
    e.uv = fxUnit(vIdx.y);
    return true;
}

// ---------------------------------------------------------------------------
// Rivals: where two sides that do not meet at a corner share a border (the two
// sides of a strip, the two sides of a star's arm away from its tip), a style
// that fills the slice blends their patterns across it, as it blends the two
// sides of a corner. Not part of the ownership test: only styles that ask pay.

// What primitive j gives pixel p when it owns it, away from its corners: the
// pattern parameters and the signed distance as FxEdge has them, and the
// pattern total of its ring.
struct FxSide {
    vec4 kp;
    vec4 kc;
    vec2 rng;
    float d;
    float N;
};

FxSide fxSideAt(int j, vec2 p) {
    vec4 t0 = fxET(16 * j);
    vec4 t1 = fxET(16 * j + 1);
    vec4 t2 = fxET(16 * j + 2);
    vec4 t4 = fxET(16 * j + 4);
    FxSide r;
    r.N = max(fxET(16 * j + 3).y, 0.001);
    r.kp = vec4(t1.z, t1.w, 0.0, t1.y);
    r.rng = vec2(-1e9, 1e9);
    if (t4.z > 0.0) {
        vec2 ad = fxArcAt(p, t0, t1, t4);
        r.kp.z = ad.x;
        r.kc = vec4(0.0, 0.0, t4.w * max(t1.y / t4.z, 0.0001), 0.0);
        r.d = ad.y;
        return r;
    }
    int flags = int(t2.z + 0.5);
    vec4 t5 = fxET(16 * j + 5);
    vec2 td = fxAlong(p, t0, t1.y);
    r.kp.z = td.x;
    r.kc = vec4(t5.x, t5.y, 0.0, 0.0);
    fxRoundTrims(t2, flags, r.kc);
    r.d = td.y;
    if ((flags & 20) == 0) r.rng.x = t1.z;
    if ((flags & 40) == 0) r.rng.y = t1.z + t1.w;
    float s0 = t1.x;
    if ((flags & 48) != 0) fxRunSide(j, flags, t1.y, t5, td.y, r.kp, r.kc, s0);
    return r;
}

struct FxRival {
    bool on;
    int j;      // the rival primitive
    int j2;     // the primitive of the corner's second side, -1 without one
    float face; // 0 .. 1: how squarely the two nearest points face each other across the pixel
    float dMe;  // px from the pixel to the owner
    float dR;   // px to the rival
    FxSide sd;
};

// The nearest primitive of the unit, other than the owner and the corner's
// second side, that faces the owner (their normals at the points nearest to
// the pixel more than about 100 degrees apart), within `reach` px of being as
// near as the owner. Adjacent pieces of one curve or corner never face each
// other so, and their patterns already run on without a seam.
FxRival fxRival(FxEdge e, float reach) {
    FxRival r;
    r.on = false;
    r.face = 0.0;
    int me = int(vIdx.x + 0.5);
    vec2 p = fxFragPx();
    vec4 t0 = fxET(16 * me);
    vec4 t2 = fxET(16 * me + 2);
    // The second side is the ring neighbour at the owner's nearer end (fxEdge).
    r.j2 = e.j2;
#ifndef FX_RIVAL_IN_WALK
    fxRivalStart(p, t0, fxET(16 * me + 4));
    fxRivalWithin(reach);
    ivec2 list = fxCellList(p);
    bool grid = list.y >= 0;
    int first = list.x;
    int count = grid ? list.y : min(int(t2.w + 0.5), 32);
    vec4 gaps = fxET(16 * me + 7);
    for (int n = 0; n < count; ++n) {
        int j;
        if (grid) {
            int li = first + n;
            j = int(texelFetch(uListTex, ivec2(li & 2047, li >> 11), 0).x + 0.5);
        } else {
            if ((n & 7) == 0 && gaps[n >> 3] > fxRivalGapLimit()) break;
            float slot = fxET(16 * me + 8 + (n >> 2))[n & 3];
            if (slot < -0.5) continue;
            j = int(slot + 0.5);
        }
        if (j != me) fxRivalSee(p, j, 0.0);
    }
#endif
    r.dMe = fxRvMe;
    r.dR = r.dMe + reach;
    bool second = fxRvJ0 == r.j2;
    int j = second ? fxRvJ1 : fxRvJ0;
    float dj = second ? fxRvD1 : fxRvD0;
    // The walk tracked up to a bound on the reach; the reach asked for may be shorter.
    if (j < 0 || dj >= r.dR) return r;
    r.on = true;
    r.j = j;
    r.dR = dj;
    r.face = smoothstep(-0.2, -0.5, second ? fxRvCos1 : fxRvCos0);
    r.sd = fxSideAt(r.j, p);
    return r;
}
