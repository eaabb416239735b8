// styles: 8
// Ice Cracks: frost fog along the frame and a pulsing, warped Voronoi crack network that fades towards the inside.
// Reads the edge record and the common quantities; the cracks are screen-space and evaluated only within reach of the band.
// How far beyond the owner the fog's rival may lie: the fog's blend width, asked for only within 0.27 Hb
// of the frame line (below). It grows with d, and e.d never exceeds the distance to the owner.
float style08Reach(float d) {
    return 0.6 * max(min(d - (ins + hw), 0.27 * H * (0.8 + 0.3 * E)), 8.0);
}
#ifdef FX_RIVAL_IN_WALK
float fxRivalReachBound(float dMe) {
    return style08Reach(dMe);
}
#endif

void style08(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, c0, 0.9);

    float base = ins + hw;
    float y = outlineDepth(e) - base;
    float Hb = H * (0.8 + 0.3 * E);

    // The fog of two sides that share no corner blends where their territories meet (a strip's middle). It
    // shows only above 0.4, which its fall-off exp(-2.4 y / (0.7 Hb)) allows no deeper than 0.27 Hb.
    float fg = 0.0;
    if (e.d - base < 0.27 * Hb) {
        FxRival rv = fxRival(e, style08Reach(e.d));
        fg = fogAt(e, rv, base, 0.7 * Hb, 0.6, 0.0, 21.0);
    }
    fillc(0.55 * smoothstep(0.5, 0.95, fg), c1);
    gG += 0.6 * c1 * smoothstep(0.4, 1.0, fg);

    if (y > -3.0 && y < 1.25 * Hb + 3.0 * SIG) {
        float fall = 1.0 - smoothstep(0.2 * Hb, 1.15 * Hb, y);
        // The network is laid out at the default size (10) and zoomed about the slice's box centre, so a small
        // step of Size barely moves the cracks under the band; at the default size it is the screen pattern.
        float z = u / 10.0;
        vec2 q = ub.xy + lp / z;
        vec2 w = q + vec2(vnoise(q / 40.0), vnoise(q / 40.0 + 9.0)) * 25.0;
        vec2 vr = voro(w, 45.0 * uSz.y, 0.0);
        vr.x *= z;
        float mask = smoothstep(0.35, 0.6, vnoise(w / 90.0 + 3.0 * vr.y) + 0.5 * fall);
        // Each cell pulses at its own phase: a phase along the outline would jump across corner bisectors.
        float pulse = 0.7 + 0.3 * sin(fxTurn(2.5, t) + 6.2831853 * vr.y);
        neon(vr.x, hw * (0.2 + 0.55 * fall), mix(c1, c0, fall) * pulse * mask, 0.6 * fall * mask);
    }
}
