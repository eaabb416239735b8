// styles: 1 9 22
// Fire, Purple Flame and Fire & Ice: flames growing from the frame line into the slice; 9 adds smoke, 22 splits fire and ice.
// Reads the edge record, the common quantities and the style number st; the flame noise is seeded by st, so the three differ.

// How far beyond the owner the flames' rival may lie, at signed distance d. It grows with d, and
// e.d never exceeds the distance to the owner, so at that distance it bounds the ownership walk's.
float style01Reach(float d) {
    return max(0.4 * (H * (0.75 + 0.35 * E)), st == 9 ? 0.6 * max(d - ins, 8.0) : 0.0);
}
#ifdef FX_RIVAL_IN_WALK
float fxRivalReachBound(float dMe) {
    return style01Reach(dMe);
}
#endif

void style01(FxEdge e) {
    float Hf = H * (0.75 + 0.35 * E);
    float rate = 0.6 + 0.6 * E; // the flames' clock
    vec3 mid = c0;
    vec3 hot = c1;
    vec3 deep = c2;

    if (st == 22) {
        // Fire on the left half of the unit box, ice on the right, blended across the middle fifth.
        float w = smoothstep(-0.2, 0.2, lp.x / max(ub.z, 1.0));
        mid = mix(c0, c1, w);
        hot = mix(vec3(1.0, 0.85, 0.2), vec3(0.55, 0.9, 1.0), w);
        deep = mix(vec3(0.8, 0.08, 0.0), vec3(0.05, 0.2, 0.9), w);
    }

    // Where the flames of two sides that share no corner meet (across a strip, along a star's
    // arm), both owners blend both sides' flames, or a seam would run along the border.
    float y = e.d - ins;
    FxRival rv = fxRival(e, style01Reach(e.d));
    // The second side's flames follow its endless line, so beyond a convex corner they would burn
    // outside the slice as spikes along the extended sides; the true depth cuts them at the flame base.
    float f = fireAt(e, rv, ins, Hf, rate, 0.0, float(st)) * clamp(e.d - ins + 1.0, 0.0, 1.0);
    float a = smoothstep(0.05, 0.5, f);

    if (st == 9) {
        float sm = edgeNoise(e, rv, y, 1.3 * y / max(Hf, 1.0), 0.8 * rate, 0.0, 9.0, 1.5);
        // Smoke stays inside the frame line, cut softly like the flame base; ungated it would fill
        // the band's outer margin and end there in a hard edge.
        float wisp = 0.6 * smoothstep(0.55, 0.85, sm) * exp(-max(y, 0.0) / max(1.4 * Hf, 1.0)) * clamp(y + 1.0, 0.0, 1.0);
        fillc(0.55 * wisp, mix(deep, mid, 0.6));
        gG += 0.5 * mid * wisp;
        // Thinner flames so the smoke behind them stays visible.
        a = 0.85 * a;
    }

    vec3 fc = fireRamp(f, mid, hot, deep);
    fillc(a, fc);
    gG += 0.25 * fc * f;

    line(e, ins + 0.6 * hw, 0.6 * hw, mix(mid, hot, 0.5), 0.7);
}
