// styles: 18
// Neon Chevrons: chevrons marching along the slice's long axis, coloured from one end of the slice to the other.
// Reads lq, hl, hs, ph, io and keep; evaluates only the pixel's own chevron cell.

void style18(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.7 * hw, c1, 0.7);
    markBase();

    float P = 1.55 * hs;
    float xx = lq.x + 0.8 * abs(lq.y) - 0.25 * ph * P + hl;
    float n = floor(xx / P);
    float f = xx - (n + 0.5) * P;
    float wC = 0.15 * hs;

    // Two slanted strokes per chevron; 0.781 turns the slope-0.8 offset back into a distance.
    float dl = max(0.781 * abs(abs(f) - wC), abs(lq.y) - 0.8 * hs);

    float g = clamp(0.5 * lq.x / hl + 0.5, 0.0, 1.0);
    vec3 col = mix(c0, c2, g);
    col = mix(col, c1, 0.5 - 0.5 * cos(2.0 * 3.14159 * g));

    neon(dl, 1.3 * hw, col, 1.0);
    neon(max(0.781 * abs(f - 2.2 * wC), abs(lq.y) - 0.7 * hs), 0.45 * hw, mix(col, vec3(1.0), 0.3), 0.3);

    // The chevrons are cut at the frame line's outer edge, not at the slice edge: where the outline leaves
    // the unit box (circles, ellipses) they would run on past the line to the edge. Their glow still
    // reaches the edge, as it does along straight sides.
    vec3 glow = mix(bG, gG, io);
    clipIn(clamp(e.d - (ins - 0.1 * hw) + 0.5, 0.0, 1.0) * io);
    gG = glow;
    gC *= keep;
    gA *= keep;
    gG *= keep;
}
