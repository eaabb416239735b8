// Style toolkit, effect blocks: lightning bolts and ribbons along the sides.

float boltY(float i, float per, float tq, float seed, float amp) {
    float ii = mod(i, per);
    float pc = per / 4.0;
    float cc = floor(ii / 4.0);
    float f = fract(ii / 4.0);
    float coarse = mix(h21(vec2(mod(cc, pc) + 3.1 * seed, tq)), h21(vec2(mod(cc + 1.0, pc) + 3.1 * seed, tq)), f) - 0.5;
    float fine = h21(vec2(1.31 * ii + 7.7 * seed, tq + 0.5)) - 0.5;
    return amp * (1.5 * coarse + 0.8 * fine);
}

// Pins the bolt to the frame line at the side's ends.
float boltTaper(float i, float m, vec2 rng, float pp, float tl) {
    float a = rng.x > -1e8 ? (i / m - rng.x) * pp : 1e9;
    float b = rng.y < 1e8 ? (rng.y - i / m) * pp : 1e9;
    float l = max(tl, 1e-3);
    return smoothstep(0.0, l, a) * smoothstep(0.0, l, b);
}

float boltSide(vec4 kp, vec4 kc, vec2 rng, float d, float N, float base, float amp, float tq, float seed, float m,
               bool own) {
    float kk = own ? fxKof(kp, kc, base) : fxKraw(kp, kc, base);
    float per = max(floor(N * m + 0.5), 4.0);
    float pp = fxPeriodPx(kp, kc, base);
    float sp = pp / m;
    float v = kk * m;
    float i0 = floor(v);
    vec2 q = vec2((v - i0) * sp, d - base);
    float lo = rng.x * m - 1e-3;
    float hi = rng.y * m + 1e-3;
    float tl = min(3.0 * amp, 0.3 * max(kp.y * pp, 1.0));
    float best = 1e5;
    for (int j = -2; j <= 2; ++j) {
        float ia = i0 + float(j);
        float ib = ia + 1.0;
        if (ia < lo || ib > hi) continue;
        vec2 A = vec2(float(j) * sp, boltY(ia, per, tq, seed, amp) * boltTaper(ia, m, rng, pp, tl));
        vec2 B = vec2(float(j + 1) * sp, boltY(ib, per, tq, seed, amp) * boltTaper(ib, m, rng, pp, tl));
        best = min(best, sdSeg(q, A, B));
    }
    return best;
}

float boltD(FxEdge e, float base, float amp, float tt, float seed, float m, float reach) {
    float tq = floor(15.0 * tt) * 1.37 + 11.0 * seed; // struck anew 15 times a second
    float r = boltSide(e.kp, e.kc, e.rng, e.d1, e.N, base, amp, tq, seed, m, true);
    if (e.has2 && e.corner < reach)
        r = min(r, boltSide(e.kp2, e.kc2, e.rng2, e.d2, e.N, base, amp, tq, seed, m, false));
    return r;
}

// One side's ribbon: waves per pattern period kw (main and second harmonic), phases ph in cycles.
float ribbonSide(vec4 kp, vec4 kc, float d, float D, float A, vec2 kw, vec2 ph) {
    float Dl = patternLineDepth(kp, kc, D);
    float kk = fxKraw(kp, kc, Dl);
    float pp = fxPeriodPx(kp, kc, Dl);
    float a = 6.2831853 * (kk * kw.x + ph.x);
    float a2 = 6.2831853 * (kk * kw.y + ph.y) + 1.3;
    float yc = D + A * (0.7 * sin(a) + 0.3 * sin(a2));
    float slope = A * 6.2831853 * (0.7 * kw.x * cos(a) + 0.3 * kw.y * cos(a2)) / max(pp, 1.0);
    return curveDist(d - yc, slope, d - D, A);
}

// A ribbon around depth D, amplitude A, k waves per pattern period (rounded to whole waves per loop, so it
// closes at the ring's start), drifting at `rate` cycles per second from phase ph0.
float ribbon(FxEdge e, float D, float A, float k, float rate, float ph0) {
    vec2 kw = vec2(loopRate(k, e.N), loopRate(0.47 * k, e.N));
    vec2 ph = vec2(fxCycles(rate, t) + ph0, fxCycles(-0.6 * rate, t) - 0.6 * ph0);
    float r = ribbonSide(e.kp, e.kc, e.d1, D, A, kw, ph);
    if (!e.has2 && !(e.blend2 && e.cvxC)) return r;
    // Near a sharp corner the second side's ribbon runs on into it, across the owning side's ribbon band
    // only: it never leaves the slice past a convex corner nor runs on along a concave one. It is looked
    // for as far along the owning side as its band and glow reach, which is further at sharp tips.
    // Beside a rounded convex corner the second side is the one past its arc: where the arc is tighter than
    // the ribbon is deep, the two sides' ribbons meet past the arc as at a sharp corner (taken as square).
    float m = e.has2 ? max(e.kp.z < 0.5 * e.kp.w ? e.kc.x : e.kc.y, 0.0) : 1.0;
    float sinT = 2.0 * m / (1.0 + m * m);
    float cosT = (1.0 - m * m) / (1.0 + m * m);
    float reach = m * (D + A) + (2.0 * A * max(cosT, 0.0) + A + 3.0 * SIG) / max(sinT, 1e-3);
    if (e.corner < reach) r = min(r, max(ribbonSide(e.kp2, e.kc2, e.d2, D, A, kw, ph), abs(e.d1 - D) - A));
    return r;
}
