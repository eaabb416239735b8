// styles: 5
// Tech Blocks: a notched solid band, a notched inner line, corner blocks and one tick per pattern period.
// Reads the edge record and the common quantities; ticks come from the edge field's rigid cells of both sides.
void style05(FxEdge e) {
    float bw = 1.1 * u * uSz.y;
    float Dm = ins + 0.5 * bw;
    float ca = cAlong(e, Dm);
    float sl = sideLen(e, Dm);

    float sd = abs(e.d - Dm) - 0.5 * bw;
    sd = max(sd, -(abs(mm - 0.25 * sl) - 0.5 * u));
    sd = max(sd, -(abs(ca - 0.8 * C) - 0.35 * u));
    shape(sd, c0, 0.7);

    float D1 = ins + bw + u;
    neon(abs(sdNotch(e, 0.55 * C) - D1), 0.6 * hw, c1, 0.6);

    vec2 cq;
    if (convexCorner(e, cq)) {
        vec2 q = cq - (ins + bw);
        shape(sdBox(q - vec2(0.9 * u, 0.9 * u), vec2(0.9 * u, 0.9 * u)), c0, 0.7);
        shape(sdBox(q - vec2(0.9 * u, 0.9 * u), vec2(0.35 * u, 0.35 * u)), vec3(0.0), 0.0);
    }

    // Sides without a shape report (1e5, 1e5), which lands far outside the tick box.
    vec4 r = fxCells(e, D1, 0.0);
    float tk = min(sdBox(r.xy - vec2(0.0, 0.5 * u), vec2(0.7 * hw, 0.5 * u)),
                   sdBox(r.zw - vec2(0.0, 0.5 * u), vec2(0.7 * hw, 0.5 * u)));
    shape(tk, c1, 0.4);
}
