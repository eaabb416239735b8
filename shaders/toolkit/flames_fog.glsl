// Style toolkit, effect blocks: flames and fog, blended over every side near the pixel. All noise along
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

// Share of a side dd px further from the pixel than the owner in a blend over the sides near it: 1 as near,
// 0 from `band` on. Between two sides the owner keeps 0.5 + 0.5 smoothstep(0, band, dd).
float blendWeight(float dd, float band) {
    float s = smoothstep(0.0, max(band, 1e-3), dd);
    return (1.0 - s) / (1.0 + s);
}

// The side beyond a rounded convex corner blends only behind the arc's centre, fading in over the radius:
// in front of it the arc carries the pattern round. Past a concave corner, sharp or rounded, both sides'
// patterns meet the corner's number (kAt) and blend as at any other place.
float behindArc(FxEdge e, int j, float band) {
    if (e.j2 < 0 || e.has2 || e.cu < -1e8 || !e.cvxC || fxSideKey(j) != fxSideKey(e.j2)) return 1.0;
    return 1.0 - smoothstep(-min(max(band, 1e-3), e.crad), 0.0, e.cu);
}

// Every owner around the pixel must know a side it blends. An owner lists each side that comes within
// twice its band quad's inner depth of its own, and that depth may be as small as the unit box's smaller
// half size and a margin: from the owner's and the side's distances added up a side weighs less, and
// nothing past where an owner may not list it. The owner's own pattern weighs as a side at its distance;
// owners meeting at a pixel are equally far from it, so they weigh all sides alike.
float blendListed(FxRival r, float dj) {
    float q = hm + kHalfUnitSlack + kAaMargin;
    return 1.0 - smoothstep(1.6 * q, 2.0 * q, r.dMe + dj);
}

// Blend candidate i (0 to kBlendSides - 1) of r: its primitive, or -1 where it weighs nothing against the
// owner within `band`; w its weight, y its distance from the pixel (negative outside the slice), kp its
// pattern (the corner's second side read across the ring's start as fxEdge reads it), N its ring's periods.
int blendSide(FxEdge e, FxRival r, int i, float band, out float w, out float y, out vec4 kp, out float N) {
    int j = r.bj[i];
    w = 0.0;
    y = 0.0;
    kp = vec4(0.0);
    N = 1.0;
    if (j < 0) return -1;
    float dj = r.bd[i];
    w = blendWeight(dj - r.dMe, band) * behindArc(e, j, band) * blendListed(r, dj);
    if (w < 1e-3) return -1;
    FxSide sd = fxSideAt(j, fxFragPx());
    // Inside or outside is the pixel's, not the side's: past a concave corner the pixel is inside the
    // slice though on the outer side of that side's line.
    y = (e.d >= 0.0 ? 1.0 : -1.0) * dj;
    kp = (j == e.j2 && e.blend2) ? e.kp2 : sd.kp;
    N = sd.N;
    return j;
}

// The pattern number of a side at the pixel, stopped at the side's ends: beyond a concave corner both sides
// meet the corner's number, as a rounded corner's arc of a vanishing radius would carry it round.
float kAt(vec4 kp) {
    return kp.x + kp.y * clamp(kp.z / max(kp.w, 1e-3), 0.0, 1.0);
}

// The owner's flames, blended with those of every side near the pixel (a corner's second side, the
// sides beyond a short side, the side across a thin strip) by weights that depend only on the pixel's
// distances to them, so all the owners around a meeting point draw the same flames. Each side's flames
// rise from that side: at its true distance, so past a concave corner no line of the other side's
// flames runs on inside the slice.
float fireAt(FxEdge e, FxRival r, float base, float Hh, float rate, float phase, float seed) {
    float f = fireF(kAt(e.kp), e.N, (e.d >= 0.0 ? 1.0 : -1.0) * r.dMe - base, Hh, rate, phase, seed);
    float band = 0.4 * Hh;
    float wsum = blendListed(r, r.dMe);
    float sum = wsum * f;
    for (int i = 0; i < kBlendSides; ++i) {
        float w;
        float y;
        vec4 kp;
        float N;
        if (blendSide(e, r, i, band, w, y, kp, N) < 0) continue;
        sum += w * fireF(kAt(kp), N, y - base, Hh, rate, phase, seed);
        wsum += w;
    }
    return wsum > 1e-4 ? sum / wsum : f;
}

vec3 fireRamp(float v, vec3 mid, vec3 hot, vec3 deep) {
    vec3 c = mix(0.55 * deep, mid, smoothstep(0.0, 0.5, v));
    c = mix(c, hot, smoothstep(0.45, 0.85, v));
    return mix(c, vec3(1.0, 0.97, 0.88), smoothstep(0.86, 1.0, v) * uStyle.w);
}

// Noise along the outline, drifting inwards at `rate` cells per second from `phase` (along y: sy - rate * t
// - phase), blended with every side near the pixel as fireAt blends flames.
float edgeNoise(FxEdge e, FxRival r, float y, float sy, float rate, float phase, float seed, float cells) {
    float ty = sy - fxCycles(rate, t) - phase;
    float perT = fxDriftPeriod(rate);
    float own = pfbmT(vec2(kAt(e.kp) * cells + 7.13 * seed, ty), max(floor(e.N * cells + 0.5), 1.0), perT);
    float band = 0.6 * max(y, 8.0);
    float wsum = blendListed(r, r.dMe);
    float sum = wsum * own;
    for (int i = 0; i < kBlendSides; ++i) {
        float w;
        float yj;
        vec4 kp;
        float N;
        if (blendSide(e, r, i, band, w, yj, kp, N) < 0) continue;
        sum += w * pfbmT(vec2(kAt(kp) * cells + 7.13 * seed, ty), max(floor(N * cells + 0.5), 1.0), perT);
        wsum += w;
    }
    return wsum > 1e-4 ? sum / wsum : own;
}

float fogOf(float n, float y, float sy) {
    float r = 1.0 - abs(2.0 * n - 1.0); // ridged
    return r * exp(-2.4 * sy) * clamp(y + 2.0, 0.0, 1.0);
}

// rate, phase: the fog's clock runs at `rate` per second from `phase`.
float fogAt(FxEdge e, FxRival r, float base, float Hh, float rate, float phase, float seed) {
    float y = e.d - base;
    if (y < -2.0 || y > 1.3 * Hh) return 0.0;
    float sy = max(y, 0.0) / max(Hh, 1.0);
    return fogOf(edgeNoise(e, r, y, 2.4 * sy, 2.6 * rate, 2.6 * phase, seed, 3.0), y, sy);
}
