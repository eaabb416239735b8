// Style toolkit, effect clock. t runs from 0 to kEffectTimeWrap seconds (the CPU clock's wrap) and starts
// again, so it keeps its float precision through a show of any length. A pattern driven by t shows nothing
// of the wrap when it runs a whole number of cycles per wrap: every rate reaches t through fxRate, which
// rounds it to that (a change far below what anyone could see).

// A rate in cycles (or noise cells) per second, rounded to a whole number of them per wrap.
float fxRate(float perSecond) {
    return floor(perSecond * kEffectTimeWrap + 0.5) / kEffectTimeWrap;
}

// Cycles run at that rate by effect time tt: fract() of it and sin(2 pi x) never jump at the wrap.
float fxCycles(float perSecond, float tt) {
    return fxRate(perSecond) * tt;
}

// The angle of something turning at w radians per second, in radians.
float fxTurn(float w, float tt) {
    return 6.2831853 * fxCycles(w / 6.2831853, tt);
}

// An offset drifting at `perSecond` along x that bends, very slowly, round a circle closing once per wrap:
// for noise that drifts slowly across the slice (its lattice would need an enormous period to wrap).
// Within minutes of the start it is the straight drift (perSecond * t, 0) to a hair.
vec2 fxDrift(float perSecond, float tt) {
    float a = 6.2831853 * tt / kEffectTimeWrap;
    return perSecond * kEffectTimeWrap / 6.2831853 * vec2(sin(a), 1.0 - cos(a));
}

// Noise cells a time-driven noise drifts through in one wrap at that rate: the period its lattice repeats
// with along the drift (pnoiseT, pfbmT, vnoiseT), so the drift starts over without a jump.
float fxDriftPeriod(float perSecond) {
    return abs(floor(perSecond * kEffectTimeWrap + 0.5));
}

// Whole steps of a clock at that rate, counted from 0 again at every wrap: a hash of it chooses anew at
// each step, the wrap being one of them, and the count repeats exactly from one wrap to the next.
float fxStep(float perSecond, float tt) {
    return mod(floor(fxCycles(perSecond, tt)), max(fxDriftPeriod(perSecond), 1.0));
}
