// styles: 24
// EQ Bars: segmented equaliser bars standing on the bottom of the unit box, with a peak cap over each bar.
// Reads the live spectrum (one entry per bar) when audio react is on, value noise otherwise; Center Clear is not applied.

// Bar b's level, 0 to 1, of nb bars.
float s24_level(float b, float nb) {
    float lv = 0.1 + 0.9 * pow(vnoiseT(vec2(0.61 * b + 0.01 * ub.x, fxCycles(2.6, t)), vec2(0.0, fxDriftPeriod(2.6))), 1.5);
    if (uFx.z > 0.0 && uFx.w > 0.5) {
        // mod already folds bars outside the box into 0..31; the clamp only guards float rounding, since an
        // out-of-range uniform array index is undefined.
        int band = clamp(int(mod(floor(32.0 * b / nb), 32.0)), 0, 31);
        lv = clamp(uSpec[band] * uFx.z, 0.03, 1.0);
    }
    return lv;
}

void style24(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, c1, 0.6);
    markBase();

    vec2 q = lp + vec2(ub.z, ub.w);
    float W = 2.0 * ub.z;
    float Hh = 2.0 * ub.w;

    float nb = max(6.0, floor(W / (2.0 * u)));
    float bw = W / nb;
    float b = floor(q.x / bw);

    // Gaps between segments: cut 0.12 segment on either side of every segment boundary.
    float sg = 0.8 * u;
    float fs = fract((q.y - ins) / sg);
    float gap = (0.12 - min(fs, 1.0 - fs)) * sg;

    // The pixel's own bar draws; its neighbours lend glow, so that the glow of a taller bar does not end at
    // the edge of its column above a shorter one. As bright as the strongest bar's, in the bars' colours
    // weighted by their glow squared: no hue step where another bar becomes the strongest.
    vec3 glow = vec3(0.0);
    float strongest = 0.0;
    float weights = 0.0;
    for (int j = 0; j < 3; ++j) {
        float bj = b + (j == 0 ? 0.0 : (j == 1 ? -1.0 : 1.0));
        if (j > 0 && (bj < 0.0 || bj >= nb)) continue;
        float hgt = 0.92 * (Hh - 2.0 * ins) * s24_level(bj, nb);
        float fx = q.x - (bj + 0.5) * bw;
        float sd = max(sdBox(vec2(fx, q.y - ins - 0.5 * hgt), vec2(0.3 * bw, 0.5 * hgt)), gap);
        float cap = sdBox(vec2(fx, q.y - ins - hgt - 0.7 * u), vec2(0.3 * bw, 0.16 * u));
        vec3 col = hueOr(0.85 * bj / nb, 0);
        vec3 capCol = mix(col, vec3(1.0), 0.4);
        if (j == 0) {
            shape(sd, col, 0.0);
            shape(cap, capCol, 0.0);
        }
        float gb = fxG(max(sd, 0.0), SIG);
        float gc = fxG(max(cap, 0.0), SIG);
        float g = gb + gc;
        strongest = max(strongest, g);
        weights += g * g;
        glow += g * (col * gb + capCol * gc);
    }
    gG += 0.6 * strongest * glow / max(weights, 1e-12);

    clipIn(io);
}
