// styles: 0
// Electric Blue: a thin frame line, two layers of crawling electric fog and two flickering bolts.
// Reads the edge record, the common quantities and the glow sigma; keeps no state and draws nothing outside the band.

// How far beyond the owner the fog's rival may lie, at signed distance d. It grows with d, and e.d
// never exceeds the distance to the owner, so at that distance it bounds the ownership walk's.
float style00Reach(float d) {
    return 0.6 * max(d - (ins + hw), 8.0);
}
#ifdef FX_RIVAL_IN_WALK
float fxRivalReachBound(float dMe) {
    return style00Reach(dMe);
}
#endif

void style00(FxEdge e) {
    float base = ins + hw;
    float Hb = H * (0.8 + 0.3 * E);
    float rate = 0.7 + 0.5 * E;     // the storm's clock
    float te = mod(fxCycles(rate, t), max(fxDriftPeriod(rate), 1.0)); // whole bolt strikes per wrap of t

    line(e, ins + 0.6 * hw, 0.6 * hw, c2, 0.8);

    // The fog of two sides that share no corner blends where their territories meet.
    FxRival rv = fxRival(e, style00Reach(e.d));
    float fg = fogAt(e, rv, base, 1.6 * Hb, rate, 0.0, 3.0);
    float fg2 = fogAt(e, rv, base, Hb, 1.3 * rate, 7.0, 11.0);
    float body = 0.8 * smoothstep(0.3, 0.85, fg) + 0.5 * smoothstep(0.4, 0.9, fg2);
    float fil = smoothstep(0.8, 0.97, max(fg, fg2));
    fillc(0.75 * min(body, 1.0), mix(c1, c2, 0.7 * fil));
    fillc(0.8 * fil, mix(c2, c0, 0.5));
    gG += 0.8 * c1 * min(body, 1.0) + 0.4 * c2 * fil;

    for (int i = 0; i < 2; ++i) {
        float fi = float(i);
        float am = 0.12 * Hb * (1.0 + 0.6 * fi);
        float bb = base + Hb * (0.06 + 0.1 * fi);
        // A bolt swings up to 1.15 amplitudes off its line (boltY): its line may reach the outline, never
        // cross it.
        am = min(am, max(bb, 0.0) / 1.15);
        // The bolt walk is the costliest part of the style: pixels beyond its swing and glow skip it.
        if (abs(e.d - bb) - 1.3 * am > hw + 3.5 * SIG) continue;
        float bd = boltD(e, bb, am, te, 5.0 + fi, 8.0 + 4.0 * fi, bb + 2.0 * am + 3.0 * SIG);
        neon(bd, hw * (0.4 - 0.1 * fi), mix(c1, c2, 0.6 + 0.2 * fi), 0.5);
    }
}
