// styles: 19
// Viewfinder: camera brackets running out of every corner on two depths, a small square in each convex corner.
// Reads the edge record (d, d1, d2, corner situation) through cAlong; draws in the band only, no slice fill.

void style19(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, 0.8 * c1, 0.6);

    float D1 = ins + 3.0 * u;
    float D2 = ins + 4.2 * u;
    float Lb = max(C, 0.55 * hm);

    // A bracket arm is the frame line at D cut off Lb px from the corner; the cut end is rounded by length().
    neon(length(vec2(max(cAlong(e, D1) - Lb, 0.0), e.d - D1)), 1.2 * hw, c0, 1.0);
    neon(length(vec2(max(cAlong(e, D2) - 0.7 * Lb, 0.0), e.d - D2)), 0.6 * hw, c2, 0.6);

    vec2 cq;
    if (convexCorner(e, cq)) {
        float o = ins + 1.5 * u;
        shape(sdBox(cq - vec2(o, o), vec2(0.45 * u, 0.45 * u)), c0, 0.8);
    }
}
