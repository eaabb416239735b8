// styles: 6
// Magenta Double: a thick frame line and a chamfered inner line joined by bridges near the corners,
// a short dash on each side and a ring in every convex corner. Reads the edge record and the common quantities only.
void style06(FxEdge e) {
    // Thin slices get the whole picture shrunk to their half size: at full size even the frame line lies
    // past a 12 px strip's middle and only its glow is left.
    float uf;
    float inf;
    float wf;
    fitToSlice(ins + 3.4 * u + hw, 1.0, uf, inf, wf);

    line(e, inf + 1.2 * wf, 1.2 * wf, c0, 1.0);

    float D1 = inf + 2.4 * uf;
    float cc = max(0.5 * C, 2.0 * uf);
    neon(abs(sdCham(e, chamferFit(e, cc, D1)) - D1), 0.9 * wf, c1, 0.8);

    float ca = cAlong(e, D1);
    shape(sdBox(vec2(ca - 1.6 * cc, e.d - (inf + 1.25 * uf)), vec2(0.8 * wf, uf)), c0, 0.6);

    // The dash sits by the side's middle, so on a short side it and its glow reach the corner's bisector,
    // where the other side owns the pixels and has no such dash: it fades out before it gets there.
    markBase();
    neon(length(vec2(max(abs(mm - 0.3 * e.kp.w) - 2.0 * uf, 0.0), e.d - (D1 + uf))), 0.5 * wf, c2, 0.4);
    clipIn(e.kc.z != 0.0 ? 1.0 : smoothstep(0.0, 3.0 * SIG + wf, cAlong(e, e.d)));

    vec2 cq;
    if (convexCorner(e, cq)) {
        // Corner rings belong to real corners: they fade out as the turn flattens (a polyline curve's
        // corners) and on sides far too short to hold them (two rings cut alike at a short side's middle
        // leave no seam); their glow fades before the side's middle, where the pixels see its other corner.
        float reach = (inf + 1.3 * uf) * e.cm + 0.6 * uf + 0.6 * wf; // along the side from the vertex
        float cfit = smoothstep(0.1, 0.3, e.cm) * smoothstep(0.4 * reach, 0.7 * reach, 0.5 * e.cw);
        float cglo = cfit * (e.kc.z != 0.0 ? 1.0 : smoothstep(0.0, 3.0 * SIG, 0.5 * e.kp.w - mm));
        markBase();
        neon(abs(length(cq - (inf + 1.3 * uf)) - 0.6 * uf), 0.6 * wf, c0, 0.6);
        gC = mix(bC, gC, cfit);
        gA = mix(bA, gA, cfit);
        gG = mix(bG, gG, cglo);
    }
}
