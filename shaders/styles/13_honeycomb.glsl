// styles: 13
// Honeycomb: a screen-space hexagon grid fading in from the frame, with cells lighting up at random 1.4 times a second.
// Reads the edge record and the common quantities; nothing is evaluated beyond 1.6 effect heights from the frame.
void style13(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.7 * hw, c1, 0.8);

    float y = outlineDepth(e) - ins;
    float fall = 1.0 - smoothstep(0.7 * H, 1.6 * H, y);
    if (fall > 0.0 && y > 0.0) {
        float R = 4.2 * u * uSz.y;
        // The grid zooms about the slice's box centre, so a small step of Size or Thickness barely moves the
        // cells under the band; at the default size (R 42 px) it is the screen grid.
        vec4 hc = hexCell(ub.xy / 42.0 + lp / R);
        float ed = (0.5 - hexDist(hc.xy)) * R;
        float lit = 0.45 + 0.55 * step(0.6, h21(hc.zw + fxStep(1.4, t)));
        neon(ed, 0.75 * hw, mix(c1, c0, lit) * fall, 0.5 * fall * lit);
        fillc(0.12 * lit * fall, c1);
        shape(length(hc.xy * R) - 0.12 * u, c2 * lit * fall, 0.3);
    }
}
