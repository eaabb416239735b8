// Edge field: the walk over the primitives that may own a pixel instead of the one whose band quad drew
// it, with the exact distance arithmetic of the ownership test, and the tracking of the rival sides
// (rivals.glsl) the same walk visits.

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
    vec4 o = fxET(k, 0);
    vec4 oc = fxET(k, 4);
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

// Rival tracking (for fxRival, rivals.glsl). The candidates a rival is chosen from are the ones the
// ownership walk visits anyway, so programs of styles that blend with a rival track it there and
// skip a second walk; the all-styles program, whose style is known only at run time, walks again.
// (No line continuations: GLSL 4.1 has none.)
#ifdef FX_STYLE_NUMBER
#if FX_STYLE_NUMBER == 0 || FX_STYLE_NUMBER == 1 || FX_STYLE_NUMBER == 7 || FX_STYLE_NUMBER == 8 || FX_STYLE_NUMBER == 9 || FX_STYLE_NUMBER == 22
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
// The nearest primitives of the three nearest sides other than the owner's, facing or not (a corner's
// second side, the sides beyond a short side, the side across a thin slice; all four sides meet in the
// middle of a small square): patterns that blend every side near a pixel (flames, fogs) weigh them alike
// from every owner, the owner's own side being its nearest. Nearest first; the last distance bounds the
// tracking.
const int kBlendSides = 3;
// Scalars, not arrays: a software rasteriser indexes arrays by value slowly, and the walk updates these
// for every candidate.
int fxBlJ0;
int fxBlJ1;
int fxBlJ2;
float fxBlD0;
float fxBlD1;
float fxBlD2;
vec2 fxBlK0; // their sides, as fxSideKey
vec2 fxBlK1;
vec2 fxBlK2;
vec2 fxRvKey; // the owner's side

// A side of a ring: its number, and the ring's length to tell rings apart.
vec2 fxSideKey(int j) {
    return fxET(j, 3).zx;
}

// Starts the tracking for the owner (texels 0 and 4) at pixel p.
void fxRivalStart(vec2 p, vec4 o, vec4 oc) {
    fxRvFm = fxFoot(p, o, oc);
    fxRvMe = length(fxRvFm.xy - p);
    fxRvJ0 = -1;
    fxRvJ1 = -1;
    fxRvCos0 = 0.0;
    fxRvCos1 = 0.0;
    fxBlJ0 = -1;
    fxBlJ1 = -1;
    fxBlJ2 = -1;
    fxRvKey = fxSideKey(int(vIdx.x + 0.5));
}

// Candidates count up to `reach` px further away than the owner.
void fxRivalWithin(float reach) {
    fxRvD0 = fxRvMe + reach;
    fxRvD1 = fxRvD0;
    fxBlD0 = fxRvD0;
    fxBlD1 = fxRvD0;
    fxBlD2 = fxRvD0;
}

// A slot group whose gap bound exceeds what a candidate within the tracked distance could have ends
// the walk of the neighbour slots (as the ownership search's does for owners).
float fxRivalGapLimit() {
    return (fxRvMe + max(fxRvD1, fxBlD2)) * 1.0001 + 0.001;
}

// Candidate j at dj px (nearer than the last slot) with side key `key` for the blend (fxBl*): kept in
// order, one piece a side, a nearer piece of a tracked side taking its place.
void fxBlendSee(int j, float dj, vec2 key) {
    if (fxBlJ0 >= 0 && key == fxBlK0) {
        if (dj < fxBlD0) {
            fxBlJ0 = j;
            fxBlD0 = dj;
        }
        return;
    }
    bool in1 = fxBlJ1 >= 0 && key == fxBlK1;
    bool in2 = !in1 && fxBlJ2 >= 0 && key == fxBlK2;
    if ((in1 && dj >= fxBlD1) || (in2 && dj >= fxBlD2)) return;
    // The slot given up: the side's own where it is tracked, else the last.
    if (dj < fxBlD0 || dj < fxBlD1) {
        if (!in1) {
            fxBlJ2 = fxBlJ1;
            fxBlD2 = fxBlD1;
            fxBlK2 = fxBlK1;
        }
        if (dj < fxBlD0) {
            fxBlJ1 = fxBlJ0;
            fxBlD1 = fxBlD0;
            fxBlK1 = fxBlK0;
            fxBlJ0 = j;
            fxBlD0 = dj;
            fxBlK0 = key;
        } else {
            fxBlJ1 = j;
            fxBlD1 = dj;
            fxBlK1 = key;
        }
        return;
    }
    fxBlJ2 = j;
    fxBlD2 = dj;
    fxBlK2 = key;
}

// Candidate j (not the owner), dj2 its squared distance as the ownership test measured it, or 0
// where not measured: that only spares the foot of candidates that are plainly too far.
void fxRivalSee(vec2 p, int j, float dj2) {
    float lim = max(fxRvD1, fxBlD2) * 1.0001 + 0.001;
    if (dj2 >= lim * lim) return;
    vec4 oc = fxET(j, 4);
    vec4 fj = fxFoot(p, fxET(j, 0), oc);
    float dj = length(fj.xy - p);
    float c = dot(fxRvFm.zw, fj.zw);
    if (dj < fxBlD2) {
        vec2 key = fxSideKey(j);
        // The owner's own side counts only where it comes back to face the owner.
        if (key != fxRvKey || c <= -0.2) fxBlendSee(j, dj, key);
    }
    if (dj >= fxRvD1) return;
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

// Candidate j of the walk (fxWalk): false when it wins p from me, dme being me's squared distance.
bool fxWalkSees(vec2 p, int me, int j, float dme, bool own) {
    if (!own) {
        fxRivalSee(p, j, 0.0);
        return true;
    }
    precise float dj = fxD2(p, fxET(j, 0), fxET(j, 4));
    if (dj < dme || (dj == dme && fxLoses(p, me, j))) return false;
#ifdef FX_RIVAL_IN_WALK
    fxRivalSee(p, j, dj);
#endif
    return true;
}

// The gap bound of a group of neighbour slots past which neither it nor any later group matters.
float fxWalkBound(float dme, bool own) {
    if (!own) return fxRivalGapLimit();
#ifdef FX_OWN_NO_EARLY_EXIT
    // Only the frame benchmark defines it, to time the search without the early exit.
    return uintBitsToFloat(0x7f800000u);
#else
    // A neighbour can be nearer only if it lies within twice this distance of the primitive. The slack
    // covers rounding, so the search never stops before a possible winner.
    float reach = 2.0 * sqrt(dme) * 1.0001 + 0.001;
#ifdef FX_RIVAL_IN_WALK
    return max(reach, fxRivalGapLimit());
#else
    return reach;
#endif
#endif
}

// Walks the primitives that may matter at p besides me (texel 2 `t2`): the list of p's grid cell where
// me's unit has a grid, else me's neighbour slots, each group of kGapGroup slots carrying a lower bound of
// the gaps of its own and all later slots. own: the ownership test, false as soon as a candidate wins p
// (or the cell does not list me), dme me's squared distance; the rival tracking sees the candidates too
// where FX_RIVAL_IN_WALK asks. Otherwise only the rival tracking sees them (fxRival).
bool fxWalk(vec2 p, int me, vec4 t2, float dme, bool own) {
    ivec2 list = fxCellList(p);
    if (list.y >= 0) {
        bool listed = false;
        for (int n = 0; n < list.y; ++n) {
            int j = fxListEntry(list.x + n);
            if (j == me) {
                listed = true;
                continue;
            }
            if (!fxWalkSees(p, me, j, dme, own)) return false;
        }
        return listed;
    }
    int count = min(int(t2.w + 0.5), kMaxNeighbours);
    vec4 gaps = fxET(me, 7);
    // Four slots a texel.
    for (int n = 0; n < count; n += 4) {
        if (n % kGapGroup == 0 && gaps[n / kGapGroup] > fxWalkBound(dme, own)) break;
        vec4 slots = fxET(me, 8 + n / 4);
        for (int k = 0; k < 4 && n + k < count; ++k) {
            float slot = slots[k];
            if (slot < -0.5) continue;
            if (!fxWalkSees(p, me, int(slot + 0.5), dme, own)) return false;
        }
    }
    return true;
}
