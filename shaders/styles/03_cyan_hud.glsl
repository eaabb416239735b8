// styles: 3
// Cyan HUD: a broad band with gaps near the corners and beside each side's middle, a cut line inside it,
// a short inner bar per side and square corner markers. Reads the edge record and the common quantities only.
void style03(FxEdge e) {
    float bw = 1.7 * u * uSz.y;
    float Dm = ins + 0.5 * bw;
    float ca = cAlong(e, Dm);
    float sl = sideLen(e, Dm);

    float g1 = abs(ca - 1.1 * C) - 0.7 * u;
    float g2 = abs(mm - 0.2 * sl) - 0.5 * u;
    float sd = max(abs(e.d - Dm) - 0.5 * bw, -min(g1, g2));

    // The groove is cut only away from the corner and middle gaps. A branch, not a step() factor:
    // max(sd, -groove * 0) would clamp the whole band to sd = 0 and draw it at half coverage there.
    if (ca >= 1.6 * C && abs(mm - 0.2 * sl) >= 3.0 * u) {
        sd = max(sd, -(abs(e.d - Dm) - 0.12 * bw));
    }
    shape(sd, 0.9 * c0, 0.6);

    float D1 = ins + bw + 1.1 * u;
    neon(length(vec2(max(abs(mm - 0.22 * sl) - 0.16 * sl, 0.0), e.d - D1)), 0.7 * hw, c0, 0.7);

    vec2 cq;
    if (convexCorner(e, cq)) {
        vec2 q = cq - (ins + bw + 1.2 * u);
        shape(sdBox(q, vec2(0.7 * u, 0.7 * u)), c0, 0.6);
        shape(length(q) - 0.32 * u, vec3(0.0), 0.0);
    }
}
