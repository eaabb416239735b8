// main of the style program: ownership test, the common quantities, the style chosen by uStyle.x
// (through fxRunStyle, generated from the body files), then reveal, flicker and output.
// FX_STYLE_NUMBER: a program built for that one style, so its number is a constant the compiler folds.
// FX_DIAG_OWNERS builds a diagnostic that only counts owners; the host's parameters never reach it.
void main() {
#ifndef FX_DIAG_OWNERS
    // Before the ownership test: a style's bound on its rival reach (fxRivalReachBound) reads them.
#ifdef FX_STYLE_NUMBER
    st = FX_STYLE_NUMBER;
#else
    st = int(uStyle.x + 0.5);
#endif
    u = uSz.x;
    ins = uSz.z;
    C = uSz.w;
    H = uFx.x;
    E = uFx.y;
    t = uMot.y;
    ph = uMot.x;
    hw = max(kLineHalfWidthPerSize * u * uSz.y, kLineHalfWidthMin);
#endif
    FxEdge e;
    if (!fxEdge(e)) discard;
#ifdef FX_DIAG_OWNERS
    // Additive blending of this constant counts the primitives that accepted the pixel.
#ifdef FX_DIAG_OWNER_IDS
    // The owner's number + 1 in red (low byte) and green (high byte): exact where one owner adds to black.
    int id = int(vIdx.x + 0.5) + 1;
    oCol = vec4(float(id & 255) / 255.0, float(id >> 8) / 255.0, 0.0, kOwnerStep);
#else
    oCol = vec4(kOwnerStep);
#endif
#else
    gC = vec3(0.0);
    gA = 0.0;
    gG = vec3(0.0);
    bC = gC;
    bA = gA;
    bG = gG;
    SIG = uOut.y;

    x = fract(e.s / max(e.L, 1.0));
    p = fxFragPx();
    c0 = pal(0, x);
    c1 = pal(1, x);
    c2 = pal(2, x);
    ub = e.uv;
    lp = p - ub.xy;
    hm = max(min(ub.z, ub.w), 1.0);
    float el = length(lp / max(ub.zw, vec2(1.0)));
    keep = uFill.x <= 0.001 ? 1.0 : smoothstep(0.95 * uFill.x - 0.12, 0.95 * uFill.x + 0.12, el);
    io = clamp(e.d / max(uAA, 1e-3) + 0.5, 0.0, 1.0);
    // Square boxes lie down: equal slices must not choose by the rounding of their half sizes.
    bool horizontal = ub.z >= ub.w - 1e-3 * max(ub.z, ub.w);
    lq = horizontal ? lp : vec2(lp.y, -lp.x);
    hl = horizontal ? ub.z : ub.w;
    hs = horizontal ? ub.w : ub.z;
    mm = abs(e.kp.z - 0.5 * e.kp.w);

    fxRunStyle(e);

    oCol = finishColour(revealVis(e, x), flickerAt(e.unit, t), max(-e.d, 0.0));
#endif
}
