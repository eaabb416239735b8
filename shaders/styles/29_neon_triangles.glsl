// styles: 29
// Neon Triangles (and every style number without a body): a frame line and a row of alternating, gently breathing
// triangles along the slice's long axis, cut at the frame line. Reads the unit box frame lq, hl, hs and the common quantities.
void style29(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.7 * hw, c1, 0.6);
    markBase();
    float r = 0.98 * hs;
    float P = max(1.08 * r, 1e-3); // a degenerate box must not divide by zero
    float xx = lq.x + hl + 0.1 * ph * P;
    float i0 = floor(xx / P);
    // The pixel's cell and its two neighbours only.
    for (int j = -1; j <= 1; ++j) {
        float i = i0 + float(j);
        vec2 q = vec2(xx - (i + 0.5) * P, lq.y);
        bool up = mod(i, 2.0) < 1.0;
        if (!up) q.y = -q.y;
        float s = 0.86 * r * (1.0 + 0.03 * sin(fxTurn(2.0, t) + i));
        float sd = sdTri(q + vec2(0.0, 0.12 * s), s);
        neon(abs(sd), 1.2 * hw, up ? c1 : c0, 1.0);
        neon(abs(sd + 1.4 * u), 0.5 * hw, c2, 0.4); // inner outline
    }
    // The triangles are cut at the frame line's outer edge, not at the slice edge: where the outline leaves
    // the unit box (circles, ellipses) they would run on past the line to the edge. Their glow still
    // reaches the edge, as it does along straight sides.
    vec3 glow = mix(bG, gG, io);
    clipIn(clamp(e.d - (ins - 0.1 * hw) + 0.5, 0.0, 1.0) * io);
    gG = glow;
    gC *= keep;
    gA *= keep;
    gG *= keep;
}
