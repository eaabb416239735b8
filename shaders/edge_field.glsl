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
    vec3 kc;
    float d1;
    bool has2;
    bool cvx;
    float d2;
    vec4 kp2;
    vec3 kc2;
    vec2 rng;
    vec2 rng2;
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

float fxKof(vec4 kp, vec3 kc, float depth) {
    return kp.x + kp.y * clamp((kp.z - depth * kc.x) / max(kp.w - depth * (kc.x + kc.y), 0.001), 0.0, 1.0);
}

float fxK(FxEdge e, float depth) {
    return fxKof(e.kp, e.kc, depth);
}

float fxKraw(vec4 kp, vec3 kc, float depth) {
    return kp.x + kp.y * (kp.z - depth * kc.x) / max(kp.w - depth * (kc.x + kc.y), 0.001);
}

float fxPeriodPx(vec4 kp, vec3 kc, float depth) {
    return max(kp.w - depth * (kc.x + kc.y + kc.z), 0.001) / max(kp.y, 0.001);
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

vec2 fxLocal(vec4 kp, vec3 kc, float d, float depth, float dk) {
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

vec2 fxDashPos(vec4 kp, vec3 kc, vec2 rng, float d, float depth, float phase, float h) {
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
    return vec2(dk * max(kp.w - depth * (kc.x + kc.y), 0.001) / max(kp.y, 0.001), d - depth);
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

vec2 fxCellOf(vec4 kp, vec3 kc, vec2 rng, float d, float depth, float phase) {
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

float fxCellId(vec4 kp, vec3 kc, vec2 rng, float depth, float phase) {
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

bool fxEdge(out FxEdge e) {
    int me = int(vIdx.x + 0.5);
    vec4 t0 = fxET(16 * me);
    vec4 t2 = fxET(16 * me + 2);
    vec4 t4 = fxET(16 * me + 4);
    // The pixel centre, identical for every primitive whose quad covers it (an
    // interpolated position would not be).
    precise vec2 p = (gl_FragCoord.xy - uFragOrg) * uFragScale;
    precise float dme = fxD2(p, t0, t4);

    int u = int(vIdx.y + 0.5);
    vec4 g0 = texelFetch(uGridTex, ivec2((2 * u) & 255, (2 * u) >> 8), 0);
    if (g0.z > 0.0) {
        vec4 g1 = texelFetch(uGridTex, ivec2((2 * u + 1) & 255, (2 * u + 1) >> 8), 0);
        int nx = max(int(g0.w + 0.5), 1);
        int ny = max(int(g1.x + 0.5), 1);
        vec2 cf = clamp(floor((p - g0.xy) * g0.z), vec2(0.0), vec2(float(nx - 1), float(ny - 1)));
        int ci = int(g1.y + 0.5) + int(cf.y) * nx + int(cf.x);
        vec4 cell = texelFetch(uCellTex, ivec2(ci & 2047, ci >> 11), 0);
        int first = int(cell.x + 0.5);
        int count = min(int(cell.y + 0.5), FX_CELL_LIST_MAX);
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
        }
        if (!listed) return false;
    } else {
        int count = min(int(t2.w + 0.5), 32);
#ifndef FX_OWN_NO_EARLY_EXIT
        // A neighbour can be nearer only if it lies within twice this
        // distance of the primitive; each group of four slots carries a lower
        // bound of that for itself and all later groups. The slack covers
        // rounding, so the search never stops before a possible winner. Only
        // the frame benchmark defines FX_OWN_NO_EARLY_EXIT, to time without.
        float reach = 2.0 * sqrt(dme) * 1.0001 + 0.001;
        vec4 gaps0 = fxET(16 * me + 6);
        vec4 gaps1 = fxET(16 * me + 7);
#endif
        for (int g = 0; 4 * g < count; ++g) {
#ifndef FX_OWN_NO_EARLY_EXIT
            if ((g < 4 ? gaps0[g] : gaps1[g - 4]) > reach) break;
#endif
            vec4 slots = fxET(16 * me + 8 + g);
            for (int k = 0; k < 4 && 4 * g + k < count; ++k) {
                float slot = slots[k];
                if (slot < -0.5) continue;
                int j = int(slot + 0.5);
                precise float dj = fxD2(p, fxET(16 * j), fxET(16 * j + 4));
                if (dj < dme || (dj == dme && fxLoses(p, me, j))) return false;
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
    e.kc = vec3(0.0);
    float s0 = t1.x;
    e.has2 = false;
    e.cvx = true;
    e.d2 = 0.0;
    e.kp2 = vec4(0.0);
    e.kc2 = vec3(0.0);
    e.rng2 = vec2(0.0);
    e.rng = vec2(-1e9, 1e9);
    bool arc = t4.z > 0.0;

    if (arc) {
        float r = t4.z;
        float w = t4.w;
        vec2 c = t4.xy;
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
        e.kp.z = clamp(th, 0.0, sweep) * r;
        e.kc.z = w * sweep; // the arc inside a convex corner shortens with depth
        e.d = d;
        e.d1 = d;
    } else {
        float len = max(t1.y, 0.0001);
        vec2 dir = (b - a) / len;
        vec2 nrm = vec2(-dir.y, dir.x);
        float dl = dot(p - a, nrm);
        float tt = dot(p - a, dir);
        e.d = dl;
        e.d1 = dl;
        e.kp.z = tt;
        e.kc = vec3(t5.x, t5.y, 0.0);
        if ((flags & 4) == 0) e.rng.x = t1.z;
        if ((flags & 8) == 0) e.rng.y = t1.z + t1.w;
        bool atEnd = tt > 0.5 * t1.y;
        bool beyond = tt < 0.0 || tt > t1.y;
        vec2 V = atEnd ? b : a;
        bool joinsArc = atEnd ? (flags & 8) != 0 : (flags & 4) != 0;
        if (joinsArc) {
            // The arc owns the area beyond this end; only stray corner pixels land here.
            if (beyond) {
                e.d = (dl >= 0.0 ? 1.0 : -1.0) * length(p - V);
                e.d1 = e.d;
                e.kp.z = clamp(tt, 0.0, t1.y);
            }
        } else {
            int o = int((atEnd ? t2.y : t2.x) + 0.5);
            bool convex = atEnd ? (flags & 2) != 0 : (flags & 1) != 0;
            vec4 o0 = fxET(16 * o);
            vec4 o1 = fxET(16 * o + 1);
            vec4 o2 = fxET(16 * o + 2);
            vec4 o3 = fxET(16 * o + 3);
            vec4 o5 = fxET(16 * o + 5);
            vec2 odir = (o0.zw - o0.xy) / max(o1.y, 0.0001);
            float odl = dot(p - o0.xy, vec2(-odir.y, odir.x));
            float ott = dot(p - o0.xy, odir);
            vec4 okp = vec4(o1.z, o1.w, ott, o1.y);
            vec3 okc = vec3(o5.x, o5.y, 0.0);
            float os0 = o1.x;
            // Ring seam: read the neighbour across the ring's start as if the
            // ring carried on, so positions stay continuous.
            if (atEnd && o < me) {
                os0 += t3.x;
                okp.x += t3.y;
            }
            if (!atEnd && o > me) {
                os0 -= t3.x;
                okp.x -= t3.y;
            }
            int oflags = int(o2.z + 0.5);
            vec2 orng = vec2((oflags & 4) == 0 ? okp.x : -1e9, (oflags & 8) == 0 ? okp.x + okp.y : 1e9);
            e.has2 = true;
            e.cvx = convex;
            e.kp2 = okp;
            e.kc2 = okc;
            e.d2 = odl;
            e.rng2 = orng;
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
                    e.side = o3.z;
                }
            }
        }
    }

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
