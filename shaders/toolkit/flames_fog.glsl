// Style toolkit, effect blocks: flames and fog, blended across corners and with rivals. All noise along
// the outline has a whole number of cells per loop, so nothing shows a seam where the outline closes.

// rate, phase: the flames' clock runs at `rate` per second from `phase` (time 0 at phase 0).
float fireF(float k, float N, float y, float Hh, float rate, float phase, float seed) {
    if (y < -1.0 || y > 1.25 * Hh) return 0.0;
    float per = max(floor(2.0 * N + 0.5), 1.0);
    float sy = max(y, 0.0) / max(Hh, 1e-3);
    float n = pfbmT(vec2(2.0 * k + 7.13 * seed, 1.7 * sy - fxCycles(1.9 * rate, t) - 1.9 * phase), per,
                    fxDriftPeriod(1.9 * rate));
    // where the tongues are tall
    float w = pnoiseT(vec2(2.0 * k + 3.7 * seed, fxCycles(0.7 * rate, t) + 0.7 * phase), per, fxDriftPeriod(0.7 * rate));
    float f = 1.0 - sy * (1.45 - 0.6 * w) - (n - 0.32) * sy * 2.0;
    return clamp(f, 0.0, 1.0) * clamp(y + 1.0, 0.0, 1.0);
}

// How much of its own pattern the owner keeps against the corner's second side:
// half on the bisector, all of it once their lines are `band` px apart.
// At a rounded corner the arc carries the owner's pattern round in front of its centre; only behind it,
// where the two sides' territories meet on the bisector, do they blend, fading in over the radius.
float cornerKeep(FxEdge e, float band) {
    if (!e.blend2) return 1.0;
    float k = smoothstep(0.0, max(band, 1e-3), abs(e.d1 - e.d2));
    if (!e.has2) k = max(k, smoothstep(-min(max(band, 1e-3), e.crad), 0.0, e.cu));
    return 0.5 + 0.5 * k;
}

// How much of its own pattern the owner keeps against a rival (fxRival): half
// where their territories meet, all of it `band` px in, and all of it against a
// rival that barely faces it, whose pattern runs on from the owner's anyway.
float rivalKeep(FxRival r, float band) {
    if (!r.on) return 1.0;
    return 1.0 - r.face * (0.5 - 0.5 * smoothstep(0.0, max(band, 1e-3), r.dR - r.dMe));
}

// The owner's flames, blended near a corner with the second side's and near the
// border with a rival side (fxRival) with the rival's. Only the one of the two that
// weighs more is sampled: both matter at once only where a corner meets a thin
// strip's border, and a third sample would cost every pixel.
float fireAt(FxEdge e, FxRival r, float base, float Hh, float rate, float phase, float seed) {
    float f = fireF(kOf(e.kp), e.N, e.d1 - base, Hh, rate, phase, seed);
    float w2 = cornerKeep(e, 0.4 * Hh);
    float wr = rivalKeep(r, 0.4 * Hh);
    bool rival = wr < w2;
    // Past a concave corner the second side's line runs on inside the slice; its
    // flames must not rise from there as a bright line, so they burn at the
    // owner's depth where that is the deeper one. The rival's flames burn at the
    // true distance to it: past its ends its line is no outline.
    float y2 = rival ? sign(r.sd.d) * r.dR : (e.cvxC ? e.d2 : max(e.d1, e.d2));
    float w = min(w2, wr);
    if (w < 0.999)
        f = mix(fireF(kOf(rival ? r.sd.kp : e.kp2), rival ? r.sd.N : e.N, y2 - base, Hh, rate, phase, seed), f, w);
    return f;
}

vec3 fireRamp(float v, vec3 mid, vec3 hot, vec3 deep) {
    vec3 c = mix(0.55 * deep, mid, smoothstep(0.0, 0.5, v));
    c = mix(c, hot, smoothstep(0.45, 0.85, v));
    return mix(c, vec3(1.0, 0.97, 0.88), smoothstep(0.86, 1.0, v) * uStyle.w);
}

// The noise drifts inwards at `rate` cells per second from `phase` (along y: sy - rate * t - phase).
float edgeNoise(FxEdge e, float y, float sy, float rate, float phase, float seed, float cells) {
    float per = max(floor(e.N * cells + 0.5), 1.0);
    float ty = sy - fxCycles(rate, t) - phase;
    float perT = fxDriftPeriod(rate);
    float n = pfbmT(vec2(kOf(e.kp) * cells + 7.13 * seed, ty), per, perT);
    float w = cornerKeep(e, 0.6 * max(y, 8.0));
    if (w < 0.999) n = mix(pfbmT(vec2(kOf(e.kp2) * cells + 7.13 * seed, ty), per, perT), n, w);
    return n;
}

// edgeNoise, blended near the border with a rival side as near a corner; as in
// fireAt, only the side that weighs more is sampled.
float edgeNoise(FxEdge e, FxRival r, float y, float sy, float rate, float phase, float seed, float cells) {
    float per = max(floor(e.N * cells + 0.5), 1.0);
    float ty = sy - fxCycles(rate, t) - phase;
    float perT = fxDriftPeriod(rate);
    float n = pfbmT(vec2(kOf(e.kp) * cells + 7.13 * seed, ty), per, perT);
    float w2 = cornerKeep(e, 0.6 * max(y, 8.0));
    float wr = rivalKeep(r, 0.6 * max(y, 8.0));
    bool rival = wr < w2;
    float per2 = rival ? max(floor(r.sd.N * cells + 0.5), 1.0) : per;
    float w = min(w2, wr);
    if (w < 0.999) n = mix(pfbmT(vec2(kOf(rival ? r.sd.kp : e.kp2) * cells + 7.13 * seed, ty), per2, perT), n, w);
    return n;
}

float fogOf(float n, float y, float sy) {
    float r = 1.0 - abs(2.0 * n - 1.0); // ridged
    return r * exp(-2.4 * sy) * clamp(y + 2.0, 0.0, 1.0);
}

// rate, phase: the fog's clock runs at `rate` per second from `phase`.
float fogAt(FxEdge e, float base, float Hh, float rate, float phase, float seed) {
    float y = e.d - base;
    if (y < -2.0 || y > 1.3 * Hh) return 0.0;
    float sy = max(y, 0.0) / max(Hh, 1.0);
    return fogOf(edgeNoise(e, y, 2.4 * sy, 2.6 * rate, 2.6 * phase, seed, 3.0), y, sy);
}

float fogAt(FxEdge e, FxRival r, float base, float Hh, float rate, float phase, float seed) {
    float y = e.d - base;
    if (y < -2.0 || y > 1.3 * Hh) return 0.0;
    float sy = max(y, 0.0) / max(Hh, 1.0);
    return fogOf(edgeNoise(e, r, y, 2.4 * sy, 2.6 * rate, 2.6 * phase, seed, 3.0), y, sy);
}
