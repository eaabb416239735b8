// styles: 14
// Shattered Glass: every 5 s the slice shatters from a random impact point; radial and ring cracks spread over it,
// while the last cycle's cracks fade out.
// Reads the edge record, the unit box and the common quantities; cracks are clipped to the slice and cleared by Center Clear.

// The cracks of cycle `cyc`, spread `sp` (0 to 1) of the way out from its impact point.
void style14Cracks(float cyc, float sp) {
    vec2 ic = vec2(ub.z * (-0.3 + 0.4 * h11(cyc + 0.01 * ub.x)),
                   ub.w * (-0.2 + 0.4 * h11(1.7 * cyc + 0.01 * ub.y)));
    vec2 v = lp - ic;
    float r = length(v);
    float a = atan(v.y, v.x);

    float spread = 2.5 * sp * max(ub.z, ub.w);
    // 22 angular sectors; only the pixel's sector and its neighbours can hold a crack near it.
    float i0 = floor((a / 6.2831853 + 0.5) * 22.0);

    float best = 1e5;
    for (int j = -2; j <= 2; ++j) {
        float i = mod(i0 + float(j), 22.0);
        float ang = ((i + 0.5 + 0.7 * (h11(3.1 * i + cyc) - 0.5)) / 22.0 - 0.5) * 6.2831853;
        vec2 dv = vec2(cos(ang), sin(ang));
        float along = dot(v, dv);
        float across = dot(v, vec2(-dv.y, dv.x));
        float wig = (vnoise(vec2(along / (5.0 * u), 7.0 * i + cyc)) - 0.5) * 2.4 * u * clamp(along / (8.0 * u), 0.0, 1.0);
        float len = min(spread, max(ub.z, ub.w) * (0.6 + 1.6 * h11(5.7 * i + cyc)));
        float dist = 1e5;
        if (along >= 0.0) {
            dist = along > len ? length(vec2(along - len, across - wig)) : abs(across - wig);
        }
        best = min(best, dist);
    }

    float rd = 1e5;
    for (int j = -1; j <= 1; ++j) {
        float i = i0 + float(j);
        float im = mod(i, 22.0);
        float a0 = (i / 22.0 - 0.5) * 6.2831853;
        float a1 = ((i + 1.0) / 22.0 - 0.5) * 6.2831853;
        // Bring the angle onto the same turn as the sector before clamping, so sectors across +-pi still work.
        float wrap = a < a0 - 3.14159 ? 6.2831853 : (a > a1 + 3.14159 ? -6.2831853 : 0.0);
        float ac = clamp(a + wrap, a0, a1);
        vec2 dir = vec2(cos(ac), sin(ac));
        for (int k = 0; k < 5; ++k) {
            float fk = float(k);
            if (h11(2.1 * im + 3.0 * fk + cyc) < 0.35) continue;
            float R = hm * (0.18 + 0.3 * fk) * (1.0 + 0.3 * (h11(1.3 * im + 7.0 * fk + cyc) - 0.5));
            if (R > spread) continue;
            rd = min(rd, length(v - R * dir));
        }
    }

    neon(best, 0.6 * hw, c0, 0.6);
    neon(rd, 0.45 * hw, c1, 0.4);
    shape(r - 0.5 * u * sp, c0, 1.0);

}

void style14(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, c1, 0.7);
    markBase();
    vec3 lineC = bC;
    float lineA = bA;
    vec3 lineG = bG;

    float cyc = fxStep(0.2, t);
    float ft = fract(fxCycles(0.2, t));
    // The last cycle's cracks fade out over the first 1.25 s of the next while its impact spreads, so no frame
    // cuts from fully cracked to blank.
    float fade = 1.0 - 4.0 * ft;
    if (fade > 0.0) {
        float per = max(fxDriftPeriod(0.2), 1.0);
        style14Cracks(mod(cyc - 1.0 + per, per), 1.0);
        clipIn(fade);
        markBase();
    }
    style14Cracks(cyc, clamp(3.0 * ft, 0.0, 1.0));

    bC = lineC;
    bA = lineA;
    bG = lineG;
    clipIn(io);
    gC *= keep;
    gA *= keep;
    gG *= keep;
}
