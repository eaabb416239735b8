// styles: 5
// Tech Blocks: a notched solid band, a notched inner line, corner blocks and one tick per pattern period.
// Reads the edge record and the common quantities; ticks come from the edge field's rigid cells of both sides.
void style05(FxEdge e) {
    // Thin slices get the whole picture shrunk to their half size: at full size the inner line, blocks and
    // ticks lie past a strip's middle, where the far side's ticks reach out of the slice.
    float uf;
    float inf;
    float wf;
    fitToSlice(ins + 1.1 * u * uSz.y + 2.0 * u, 1.0, uf, inf, wf);

    float bw = 1.1 * uf * uSz.y;
    float Dm = inf + 0.5 * bw;
    float ca = cAlong(e, Dm);
    float sl = sideLen(e, Dm);

    float sd = abs(e.d - Dm) - 0.5 * bw;
    sd = max(sd, -(abs(mm - 0.25 * sl) - 0.5 * uf));
    sd = max(sd, -(abs(ca - 0.8 * C) - 0.35 * uf));
    shape(sd, c0, 0.7);

    float D1 = inf + bw + uf;
    // Corner pieces (the notch, the blocks) belong to real corners: they fade out as the turn flattens (a polyline curve's
    // corners) and as the shorter side gets too short to hold them in the corner's half; their glow
    // fades before the side's middle too, where the pixels see the side's other corner.
    float reach = (inf + bw + 0.9 * uf) * e.cm + 0.9 * uf; // along the side from the vertex
    float cfit = smoothstep(0.1, 0.3, e.cm) * smoothstep(0.7 * reach, reach, 0.5 * e.cw);
    float cglo = cfit * (e.kc.z != 0.0 ? 1.0 : smoothstep(0.0, 3.0 * SIG, 0.5 * e.kp.w - mm));
    // The notch runs D1 + n along each side: at most to the middle of the shorter one.
    float nt = min(0.55 * C, max(0.5 * e.cw - D1 - 2.0 * wf, 0.0)) * smoothstep(0.1, 0.3, e.cm);
    neon(abs(sdNotch(e, nt) - D1), 0.6 * wf, c1, 0.6);

    vec2 cq;
    if (convexCorner(e, cq)) {
        markBase();
        vec2 q = cq - (inf + bw);
        shape(sdBox(q - vec2(0.9 * uf, 0.9 * uf), vec2(0.9 * uf, 0.9 * uf)), c0, 0.7);
        shape(sdBox(q - vec2(0.9 * uf, 0.9 * uf), vec2(0.35 * uf, 0.35 * uf)), vec3(0.0), 0.0);
        gC = mix(bC, gC, cfit);
        gA = mix(bA, gA, cfit);
        gG = mix(bG, gG, cglo);
    }

    // Sides without a shape report (1e5, 1e5), which lands far outside the tick box.
    vec4 r = fxCells(e, D1, 0.0);
    float tk = min(sdBox(r.xy - vec2(0.0, 0.5 * uf), vec2(0.7 * wf, 0.5 * uf)),
                   sdBox(r.zw - vec2(0.0, 0.5 * uf), vec2(0.7 * wf, 0.5 * uf)));
    shape(tk, c1, 0.4);
}
