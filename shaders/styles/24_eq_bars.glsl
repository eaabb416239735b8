// styles: 24
// EQ Bars: segmented equaliser bars standing on the bottom of the unit box, with a peak cap over each bar.
// Reads the live spectrum (one entry per bar) when audio react is on, value noise otherwise; Center Clear is not applied.

void style24(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, c1, 0.6);
    markBase();

    vec2 q = lp + vec2(ub.z, ub.w);
    float W = 2.0 * ub.z;
    float Hh = 2.0 * ub.w;

    float nb = max(6.0, floor(W / (2.0 * u)));
    float bw = W / nb;
    float b = floor(q.x / bw);
    float fx = q.x - (b + 0.5) * bw;

    float lv = 0.1 + 0.9 * pow(vnoiseT(vec2(0.61 * b + 0.01 * ub.x, fxCycles(2.6, t)), vec2(0.0, fxDriftPeriod(2.6))), 1.5);
    if (uFx.z > 0.0 && uFx.w > 0.5) {
        // mod already folds bars outside the box into 0..31; the clamp only guards float rounding, since an
        // out-of-range uniform array index is undefined.
        int band = clamp(int(mod(floor(32.0 * b / nb), 32.0)), 0, 31);
        lv = clamp(uSpec[band] * uFx.z, 0.03, 1.0);
    }

    float hgt = 0.92 * (Hh - 2.0 * ins) * lv;
    float sd = sdBox(vec2(fx, q.y - ins - 0.5 * hgt), vec2(0.3 * bw, 0.5 * hgt));
    // Gaps between segments: cut 0.12 segment on either side of every segment boundary.
    float sg = 0.8 * u;
    float fs = fract((q.y - ins) / sg);
    sd = max(sd, (0.12 - min(fs, 1.0 - fs)) * sg);

    vec3 col = hueOr(0.85 * b / nb, 0);
    shape(sd, col, 0.6);

    shape(sdBox(vec2(fx, q.y - ins - hgt - 0.7 * u), vec2(0.3 * bw, 0.16 * u)), mix(col, vec3(1.0), 0.4), 0.6);

    clipIn(io);
}
