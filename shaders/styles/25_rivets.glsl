// styles: 25
// Rivets: a heavy frame with a chamfered inner line, a riveted ring in every convex corner and short bars along the sides.
// Reads the edge record (d, d1, d2, kp, mm) and the corner size through sdCham; draws in the band only.

void rivet(vec2 cc, float v, float w, float g) {
    neon(abs(length(cc) - 1.1 * v), 0.7 * w, c0, 0.8 * g);
    shape(length(cc) - 0.3 * v, c2, 0.6 * g);
}

// A bar of half length b around a = 0 on the line D deep. A negative b (a side whose line at D is too short
// to hold the bar beside its neighbours' ownership wedges) thins it away instead of cutting it.
void rivetBar(FxEdge e, float a, float b, float D, float w, vec3 col, float glw) {
    neon(length(vec2(max(abs(a) - b, 0.0), e.d - D)), w, col, glw);
}

void style25(FxEdge e) {
    // On shallow slices and at large sizes the inset takes at most half the slice's half size and the depths
    // shrink to fit between that and its middle, so the inner bar stays above it. The glow shrinks with such
    // a slice, or it would spill far outside it.
    float I = min(ins, 0.5 * hm);
    float f = clamp((0.85 * hm - I - 0.5 * hw) / (3.5 * u), 0.0, 1.0);
    float v = u * f;
    float w = max(hw * f, kLineHalfWidthMin);
    float g = min(1.0, hm / 40.0);
    line(e, I + 0.6 * w, 0.7 * w, c0, 0.9 * g);

    float D1 = I + 2.6 * v;
    float Db = I + 1.35 * v;
    float Dm = D1 + 0.9 * v;

    vec3 rq;
    if (ringQuarter(e, rq)) {
        // A ring has four quarters in place of sides: a rivet on each quarter corner, the bars around the
        // quarter middles.
        neon(abs(e.d - D1), 0.6 * w, c1, 0.6 * g);
        rivet(vec2(rq.x, e.d - (I + 1.8 * v)), v, w, g);
        rivetBar(e, rq.y - 0.3 * rq.z, min(1.6 * v, 0.15 * rq.z), Db, 0.5 * w, c2, 0.5 * g);
        rivetBar(e, rq.y, min(0.8 * v, 0.3 * rq.z), Dm, 0.5 * w, c0, 0.4 * g);
        return;
    }

    neon(abs(sdCham(e, chamferFit(e, 0.3 * C, D1)) - D1), 0.6 * w, c1, 0.6 * g);

    vec2 cq;
    if (convexCorner(e, cq)) {
        // Smaller in corners whose shorter side could not hold it beside the other corner's rivet: wide and
        // sharp corners stretch it along their sides.
        float s = min(1.0, 0.45 * e.cw / ((I + 2.9 * v + 0.7 * w) * cornerSpread(e)));
        rivet(cq - vec2(I + 1.8 * v * s, I + 1.8 * v * s), v * s, w, g);
    }

    // Two bars centred 0.3 side lengths either side of the middle, then one bar on the middle further in,
    // shortened to what the side's line at their depth holds. Straight sides only: on a corner arc half they
    // would leave stray bar fragments.
    if (e.kc.z == 0.0) {
        float lb = max(sideLen(e, Db), 0.0);
        float lm = max(sideLen(e, Dm), 0.0);
        // Their glow fades where they come near the ownership wedge: the neighbours would not add it beyond.
        float bb = min(1.6 * v, 0.5 * lb - 0.3 * e.kp.w - w);
        float bm = min(0.8 * v, 0.3 * lm - w);
        float gb = clamp((0.5 * lb - 0.3 * e.kp.w - bb) / (2.0 * SIG), 0.0, 1.0);
        float gm = clamp((0.5 * lm - bm) / (2.0 * SIG), 0.0, 1.0);
        rivetBar(e, mm - 0.3 * e.kp.w, bb, Db, 0.5 * w, c2, 0.5 * g * gb);
        rivetBar(e, mm, bm, Dm, 0.5 * w, c0, 0.4 * g * gm);
    }
}
