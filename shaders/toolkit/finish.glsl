// Style toolkit: the common finish, after the style body: reveal, flicker and the output colour.

// The pixel's place along its side and the side's length, in px, for the reveal "From Middle". A side runs
// from corner to corner with the halves of its corner arcs, across shallow vertices, so curved rings reveal by
// length as straight ones do. A ring that is all one run (a circle drawn as a polygon) is one side. Arcs at the
// ends of a run lie past the run's ends: the run's pieces cannot see them, and they show with the ends.
vec2 revealSide(FxEdge e) {
    int me = int(vIdx.x + 0.5);
    vec4 t1 = fxET(me, 1);
    vec4 t2 = fxET(me, 2);
    vec4 t3 = fxET(me, 3);
    vec4 t4 = fxET(me, 4);
    int flags = int(t2.z + 0.5);
    int prev = int(t2.x + 0.5);
    int next = int(t2.y + 0.5);
    // Past a sharp corner the pattern, and so the place, is the corner's other side's.
    if (e.side != t3.z) return vec2(e.kp.z, e.kp.w);
    if (t4.z <= 0.0) {
        if ((flags & (kShallowStart | kShallowEnd)) != 0) {
            // A loop laid out three times over: its middle copy.
            if (e.kp.w > 2.5 * t3.x) return vec2(e.kp.z - t3.x, t3.x);
            return vec2(e.kp.z, e.kp.w);
        }
        float a = (flags & kArcStart) != 0 ? fxET(prev, 1).y : 0.0;
        float b = (flags & kArcEnd) != 0 ? fxET(next, 1).y : 0.0;
        return vec2(a + e.kp.z, a + e.kp.w + b);
    }
    float len = t1.y;
    vec4 n4 = fxET(next, 4);
    if (n4.z > 0.0 && n4.xy == t4.xy && n4.z == t4.z) {
        // The first half of a corner's arc ends its side.
        vec4 p1 = fxET(prev, 1);
        int pf = int(fxET(prev, 2).z + 0.5);
        if (fxET(prev, 4).z > 0.0) return vec2(p1.y + e.kp.z, p1.y + len);
        if ((pf & (kShallowStart | kShallowEnd)) != 0) {
            float run = fxET(prev, 5).w;
            return vec2(run + e.kp.z, run);
        }
        int pp = int(fxET(prev, 2).x + 0.5);
        float before = p1.y + ((pf & kArcStart) != 0 ? fxET(pp, 1).y : 0.0);
        return vec2(before + e.kp.z, before + len);
    }
    // The second half starts its side.
    vec4 n1 = fxET(next, 1);
    vec4 n2 = fxET(next, 2);
    int nf = int(n2.z + 0.5);
    if (n4.z > 0.0) return vec2(e.kp.z, len + n1.y);
    if ((nf & (kShallowStart | kShallowEnd)) != 0) return vec2(e.kp.z - len, fxET(next, 5).w);
    float after = n1.y + ((nf & kArcEnd) != 0 ? fxET(int(n2.y + 0.5), 1).y : 0.0);
    return vec2(e.kp.z, len + after);
}

// Reveal visibility of this fragment (uRev.x: 0 to 1; uRev.y: mode). The soft edge's front runs from just
// before the start at reveal 0 to just past the end at 1, so the frame appears from nothing and is whole,
// corners included, the moment the fader reaches the top: no jump at either end of its travel.
float revealVis(FxEdge e, float xx) {
    if (uRev.x >= 0.9999) return 1.0;
    int mode = int(uRev.y + 0.5);
    if (mode == 0) {
        // Drawn along the outline with a 6 px soft edge.
        float L = max(e.L, 1.0);
        return clamp((uRev.x * (1.0 + 6.0 / L) - 3.0 / L - xx) * L / 6.0 + 0.5, 0.0, 1.0);
    }
    if (mode == 1) {
        // Every side grows from its middle towards its corners by length, with a 6 px soft edge.
        vec2 sd = revealSide(e);
        float L = max(sd.y, 1.0);
        float f = min(abs(sd.x / L - 0.5) * 2.0, 1.0); // glow past a side's end shows with the end
        return clamp((uRev.x * (1.0 + 12.0 / L) - 6.0 / L - f) * L / 12.0 + 0.5, 0.0, 1.0);
    }
    return uRev.x;
}

// Per unit: a random 80 % drop in about 7 % of the 1/17 s steps, plus a fast
// 15 % shimmer; exactly 1 at flicker 0.
float flickerAt(float unit, float tt) {
    return 1.0 - uMot.z * (0.8 * step(0.93, h21(vec2(3.1 * unit + 1.0, fxStep(17.0, tt)))) +
                           0.15 * (0.5 + 0.5 * sin(fxTurn(47.0, tt) + 2.3 * unit)));
}

// Output colour from the accumulators: premultiplied, alpha never below the
// brightest channel so additive glow still shows over a dark input. `outside`: px
// the pixel lies outside the outline (0 within). The audio's brightness boost
// fades out over the first kAudioBoostFadePx outside: at 2.6 times, the soft glow
// would still be bright far out from the slice.
const float kAudioBoostFadePx = 6.0;
vec4 finishColour(float vis, float fl, float outside) {
    float boost = 0.8 * uFx.z * uAud.x * (1.0 - smoothstep(0.0, kAudioBoostFadePx, outside));
    float br = uOut.z * fl * (1.0 + boost);
    vec3 rgb = min(gC * br + gG * uOut.x * 0.55 * br, vec3(1.0));
    float alpha = clamp(gA + luma(gG) * uOut.x * 0.5, 0.0, 1.0);
    alpha = max(alpha, max(rgb.r, max(rgb.g, rgb.b)));
    return vec4(rgb, alpha) * (uOut.w * vis);
}
