// Edge field, rivals: where two sides that do not meet at a corner share a border (the two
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
    float s; // px along its ring from the ring's start, as FxEdge's s
    float L; // its ring's length
};

FxSide fxSideAt(int j, vec2 p) {
    vec4 t0 = fxET(j, 0);
    vec4 t1 = fxET(j, 1);
    vec4 t4 = fxET(j, 4);
    FxSide r;
    vec4 t3 = fxET(j, 3);
    r.N = max(t3.y, 0.001);
    r.L = t3.x;
    if (t4.z > 0.0) {
        r.d = fxArcSide(p, t0, t1, t4, r.kp, r.kc);
        r.rng = vec2(-1e9, 1e9);
        r.s = t1.x + r.kp.z;
        return r;
    }
    vec2 td = fxAlong(p, t0, t1.y);
    r.d = td.y;
    float s0;
    fxStraightSide(j, t1, fxET(j, 2), td.x, td.y, 0.0, r.kp, r.kc, r.rng, s0);
    r.s = s0 + r.kp.z;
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
    // The sides a blend weighs (fxBl* of the walk): primitives, -1 for none, and their distances.
    int bj[kBlendSides];
    float bd[kBlendSides];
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
    // The second side is the ring neighbour at the owner's nearer end (fxEdge).
    r.j2 = e.j2;
#ifndef FX_RIVAL_IN_WALK
    fxRivalStart(p, fxET(me, 0), fxET(me, 4));
    fxRivalWithin(reach);
    fxWalk(p, me, fxET(me, 2), 0.0, false);
#endif
    r.dMe = fxRvMe;
    r.dR = r.dMe + reach;
    // The walk tracked up to a bound on the reach; the reach asked for may be shorter.
    r.bj[0] = fxBlD0 < r.dR ? fxBlJ0 : -1;
    r.bj[1] = fxBlD1 < r.dR ? fxBlJ1 : -1;
    r.bj[2] = fxBlD2 < r.dR ? fxBlJ2 : -1;
    r.bd[0] = fxBlD0;
    r.bd[1] = fxBlD1;
    r.bd[2] = fxBlD2;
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
