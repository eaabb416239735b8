// Edge field: fxEdge, the ownership test and FxEdge filled for the owner.

// The side beyond the sharp corner at the owner's (me) nearer end, or its run's, read from primitive o as
// FxEdge's second side; its pattern also comes back for the mitre's swap.
void fxSecondSide(inout FxEdge e, int o, int me, bool atEnd, bool convex, vec4 t3, vec2 p, out vec4 okp,
                  out vec4 okc, out vec2 orng, out float odl, out float os0, out float oside) {
    fxOtherSide(o, me, atEnd, t3, p, okp, okc, orng, odl, os0, oside);
    e.has2 = true;
    e.cvx = convex;
    e.kp2 = okp;
    e.kc2 = okc;
    e.d2 = odl;
    e.rng2 = orng;
    e.j2 = o;
}

bool fxEdge(out FxEdge e) {
    int me = int(vIdx.x + 0.5);
    vec4 t0 = fxET(me, 0);
    vec4 t2 = fxET(me, 2);
    vec4 t4 = fxET(me, 4);
    // The pixel centre, identical for every primitive whose quad covers it (an
    // interpolated position would not be).
    precise vec2 p = (gl_FragCoord.xy - uFragOrg) * uFragScale;
    precise float dme = fxD2(p, t0, t4);
#ifdef FX_RIVAL_IN_WALK
    // e.d never exceeds the distance to the owner but by rounding, which the slack covers.
    fxRivalStart(p, t0, t4);
    fxRivalWithin(fxRivalReachBound(fxRvMe * 1.0001 + 0.01));
#endif
    if (!fxWalk(p, me, t2, dme, true)) return false;

    vec4 t1 = fxET(me, 1);
    vec4 t3 = fxET(me, 3);
    int flags = int(t2.z + 0.5);
    vec2 a = t0.xy;
    vec2 b = t0.zw;
    e.side = t3.z;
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
        e.d = fxArcSide(p, t0, t1, t4, e.kp, e.kc);
        e.d1 = e.d;
        // The corner this half belongs to: its sibling half is the ring neighbour on the same circle.
        int nx = int(t2.y + 0.5);
        int pv = int(t2.x + 0.5);
        bool first = fxSameArc(t4, fxET(nx, 4));
        int sib = first ? nx : pv;
        if (sib != me && fxSameArc(t4, fxET(sib, 4))) {
            vec4 sib0 = fxET(sib, 0);
            vec4 sib2 = fxET(sib, 2);
            float la = fxStraightLen(first ? pv : nx);
            int far = int((first ? sib2.y : sib2.x) + 0.5);
            float lb = fxStraightLen(far);
            fxRoundCorner(e, p, first ? a : b, first ? sib0.zw : sib0.xy, t4, t1.y, la, lb);
            // The side beyond the corner's far half, for blends that must know the corner (no pattern read).
            if (lb > 0.0) e.j2 = far;
        }
    } else {
        vec2 td = fxAlong(p, t0, t1.y);
        float tt = td.x;
        float dl = td.y;
        e.d = dl;
        e.d1 = dl;
        bool atEnd = tt > 0.5 * t1.y;
        bool beyond = tt < 0.0 || tt > t1.y;
        vec2 V = atEnd ? b : a;
        bool joinsArc = atEnd ? (flags & kArcEnd) != 0 : (flags & kArcStart) != 0;
        // At a shallow vertex there is no corner: beyond the end the owner's
        // own line is the mitred distance, and the run carries the pattern on.
        bool shallow = atEnd ? (flags & kShallowEnd) != 0 : (flags & kShallowStart) != 0;
        float along = tt;
        if (joinsArc && beyond) {
            // The arc owns the area beyond this end; only stray corner pixels land here.
            e.d = (dl >= 0.0 ? 1.0 : -1.0) * length(p - V);
            e.d1 = e.d;
            along = clamp(tt, 0.0, t1.y);
        }
        // Read once, whichever side ends up first: a software rasteriser runs
        // every branch for all its pixels.
        fxStraightSide(me, t1, t2, along, dl, 0.0, e.kp, e.kc, e.rng, s0);
        if (!joinsArc && !shallow) {
            int o = int((atEnd ? t2.y : t2.x) + 0.5);
            bool convex = atEnd ? (flags & kConvexEnd) != 0 : (flags & kConvexStart) != 0;
            vec4 okp;
            vec4 okc;
            vec2 orng;
            float odl;
            float os0;
            float oside;
            fxSecondSide(e, o, me, atEnd, convex, t3, p, okp, okc, orng, odl, os0, oside);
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
            // The corner's own half-turn, alike from both sides and from every piece of a run.
            e.cm = atEnd ? fxET(me, 5).y : fxET(me, 5).x;
            e.cw = min(e.kp.w, e.kp2.w);
        } else if (shallow && !joinsArc) {
            // A piece inside a run (a curve given as points): the run's nearer end may be a sharp corner
            // whose second side reaches this far, as the piece at the corner sees it.
            bool convex;
            bool runEnd;
            int o = fxRunCorner(t4, e.kp.z, e.kp.w, convex, runEnd);
            if (o >= 0) {
                vec4 okp;
                vec4 okc;
                vec2 orng;
                float odl;
                float os0;
                float oside;
                fxSecondSide(e, o, me, runEnd, convex, t3, p, okp, okc, orng, odl, os0, oside);
                // Corner pieces measure from the line of the run's piece at the corner, as that piece does.
                int a = int((runEnd ? fxET(o, 2).x : fxET(o, 2).y) + 0.5);
                vec4 a0 = fxET(a, 0);
                e.hasC = true;
                e.cvxC = convex;
                e.cq = vec2(fxAlong(p, a0, fxET(a, 1).y).y, odl);
                e.cm = runEnd ? fxET(a, 5).y : fxET(a, 5).x;
                e.cw = min(e.kp.w, e.kp2.w);
            }
        } else if (joinsArc) {
            // A rounded corner: its two arc halves, then the straight side beyond them.
            int near = int((atEnd ? t2.y : t2.x) + 0.5);
            vec4 near2 = fxET(near, 2);
            vec4 near4 = fxET(near, 4);
            int far = int((atEnd ? near2.y : near2.x) + 0.5);
            vec4 far0 = fxET(far, 0);
            vec4 far2 = fxET(far, 2);
            if (far != me && fxSameArc(near4, fxET(far, 4))) {
                int o = int((atEnd ? far2.y : far2.x) + 0.5);
                float lo = fxStraightLen(o);
                fxRoundCorner(e, p, V, atEnd ? far0.zw : far0.xy, near4, fxET(near, 1).y, t1.y, lo);
                if (lo > 0.0 && o != me) {
                    float os0;
                    float oside;
                    fxOtherSide(o, me, atEnd, t3, p, e.kp2, e.kc2, e.rng2, e.d2, os0, oside);
                    // Its shapes end where its straight part meets the arc: the arc's owners draw the ones
                    // on the arc, and those on its line's run-on outside the arc belong to nobody.
                    if (atEnd)
                        e.rng2.x = e.kp2.x;
                    else
                        e.rng2.y = e.kp2.x + e.kp2.y;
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
