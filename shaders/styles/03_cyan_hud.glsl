// styles: 3
// Cyan HUD: a broad band with gaps near the corners and beside each side's middle, a cut line inside it,
// a short inner bar per side and square corner markers. Reads the edge record and the common quantities only.
void style03(FxEdge e) {
    // Thin slices get the whole picture shrunk to their half size: at full size the band alone would
    // fill a 24 px slice and every piece deeper than it would lie past the middle.
    float uf;
    float inf;
    float wf;
    fitToSlice(ins + 1.7 * u * uSz.y + 1.9 * u, 1.0, uf, inf, wf);

    float bw = 1.7 * uf * uSz.y;
    float Dm = inf + 0.5 * bw;
    float ca = cAlong(e, Dm);
    float sl = sideLen(e, Dm);

    float g1 = abs(ca - 1.1 * C) - 0.7 * uf;
    float g2 = abs(mm - 0.2 * sl) - 0.5 * uf;
    float sd = max(abs(e.d - Dm) - 0.5 * bw, -min(g1, g2));

    // The groove is cut only away from the corner and middle gaps, and ends as a shape does: a branch on
    // those bounds cut it off unsmoothed, and a step() factor would clamp the whole band to half coverage.
    float gv = max(abs(e.d - Dm) - 0.12 * bw, max(1.6 * C - ca, 3.0 * uf - abs(mm - 0.2 * sl)));
    sd = max(sd, -gv);
    shape(sd, 0.9 * c0, 0.6);

    float D1 = inf + bw + 1.1 * uf;
    // The bar sits by the side's middle, so on a short side it and its glow reach the corner's bisector,
    // where the other side owns the pixels and has no such bar: it fades out before it gets there.
    markBase();
    neon(length(vec2(max(abs(mm - 0.22 * sl) - 0.16 * sl, 0.0), e.d - D1)), 0.7 * wf, c0, 0.7);
    clipIn(e.kc.z != 0.0 ? 1.0 : smoothstep(0.0, 3.0 * SIG + wf, cAlong(e, e.d)));

    vec2 cq;
    if (convexCorner(e, cq)) {
        // Corner pieces belong to real corners: they fade out as the turn flattens (a polyline curve's
        // corners) and as the shorter side gets too short to hold them in the corner's half; their glow
        // fades before the side's middle too, where the pixels see the side's other corner.
        float reach = (inf + bw + 1.2 * uf) * e.cm + 0.7 * uf; // along the side from the vertex
        float cfit = smoothstep(0.1, 0.3, e.cm) * smoothstep(0.7 * reach, reach, 0.5 * e.cw);
        float cglo = cfit * (e.kc.z != 0.0 ? 1.0 : smoothstep(0.0, 3.0 * SIG, 0.5 * e.kp.w - mm));
        markBase();
        vec2 q = cq - (inf + bw + 1.2 * uf);
        shape(sdBox(q, vec2(0.7 * uf, 0.7 * uf)), c0, 0.6);
        shape(length(q) - 0.32 * uf, vec3(0.0), 0.0);
        gC = mix(bC, gC, cfit);
        gA = mix(bA, gA, cfit);
        gG = mix(bG, gG, cglo);
    }
}
