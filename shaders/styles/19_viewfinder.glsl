// styles: 19
// Viewfinder: camera brackets running out of every corner on two depths, a small square in each convex corner.
// Reads the edge record (d, d1, d2, corner situation) through cAlong; draws in the band only, no slice fill.

void style19(FxEdge e) {
    // A slice too shallow for the inner bracket (crowds, LED strips) takes at most half its half size as
    // inset and fits the brackets between that and its middle, where the opposite side would cut them off.
    // Their glow shrinks with such a slice, or it would spill far outside it.
    float I = min(ins, 0.5 * hm);
    float f = clamp((0.8 * hm - I - 0.6 * hw) / (4.2 * u), 0.0, 1.0);
    float v = u * f;
    float w = max(hw * f, kLineHalfWidthMin);
    float g = min(1.0, hm / 40.0);
    line(e, I + 0.6 * w, 0.6 * w, 0.8 * c1, 0.6 * g);

    float D1 = I + 3.0 * v;
    float D2 = I + 4.2 * v;
    float Lb = max(C, 0.55 * hm);
    float o = I + 1.5 * v;

    vec3 rq;
    if (ringQuarter(e, rq)) {
        Lb = min(Lb, 0.25 * rq.z);
        neon(length(vec2(max(rq.x - Lb, 0.0), e.d - D1)), 1.2 * w, c0, g);
        neon(length(vec2(max(rq.x - 0.7 * Lb, 0.0), e.d - D2)), 0.6 * w, c2, 0.6 * g);
        shape(sdBox(vec2(rq.x, e.d - o), vec2(0.45 * v, 0.45 * v)), c0, 0.8 * g);
        return;
    }

    // A bracket arm is the frame line at D cut off Lb px from the corner; the cut end is rounded by length().
    // Arms stop short of the middle of a short side's line, or the two corners' arms would join into a frame.
    float L1 = min(Lb, 0.4 * sideLen(e, D1));
    float L2 = min(0.7 * Lb, 0.4 * sideLen(e, D2));
    neon(length(vec2(max(cAlong(e, D1) - L1, 0.0), e.d - D1)), 1.2 * w, c0, g);
    neon(length(vec2(max(cAlong(e, D2) - L2, 0.0), e.d - D2)), 0.6 * w, c2, 0.6 * g);

    vec2 cq;
    if (convexCorner(e, cq)) {
        // Smaller where the corner's shorter side could not hold it: wide and sharp corners stretch it.
        float k = min(1.0, 0.45 * e.cw / ((o + 0.45 * v) * cornerSpread(e)));
        shape(sdBox(cq - vec2(o * k, o * k), vec2(0.45 * v * k, 0.45 * v * k)), c0, 0.8 * g);
    }
}
