// styles: 25
// Rivets: a heavy frame with a chamfered inner line, a riveted ring in every convex corner and short bars along the sides.
// Reads the edge record (d, d1, d2, kp, mm) and the corner size through sdCham; draws in the band only.

void style25(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.7 * hw, c0, 0.9);

    float D1 = ins + 2.6 * u;
    neon(abs(sdCham(e, chamferFit(e, 0.3 * C, D1)) - D1), 0.6 * hw, c1, 0.6);

    vec2 cq;
    if (convexCorner(e, cq)) {
        vec2 cc = cq - vec2(ins + 1.8 * u, ins + 1.8 * u);
        neon(abs(length(cc) - 1.1 * u), 0.7 * hw, c0, 0.8);
        shape(length(cc) - 0.3 * u, c2, 0.6);
    }

    // Two bars centred 0.3 side lengths either side of the middle, then one bar on the middle further in.
    // Straight sides only: on a corner arc half they would leave stray bar fragments.
    if (e.kc.z == 0.0) {
        neon(length(vec2(max(abs(mm - 0.3 * e.kp.w) - 1.6 * u, 0.0), e.d - (ins + 1.35 * u))), 0.5 * hw, c2, 0.5);
        neon(length(vec2(max(mm - 0.8 * u, 0.0), e.d - (D1 + 0.9 * u))), 0.5 * hw, c0, 0.4);
    }
}
