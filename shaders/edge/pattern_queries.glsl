// Edge field: what styles ask of a side's pattern at a depth: the place along it, periods, dashes, cells,
// the glow of a band.
float fxKof(vec4 kp, vec4 kc, float depth) {
    return kp.x + kp.y * clamp((kp.z - fxTrimStart(kc, depth)) / max(kp.w - fxTrimSum(kc, depth), 0.001), 0.0, 1.0);
}

float fxK(FxEdge e, float depth) {
    return fxKof(e.kp, e.kc, depth);
}

float fxKraw(vec4 kp, vec4 kc, float depth) {
    return kp.x + kp.y * (kp.z - fxTrimStart(kc, depth)) / max(kp.w - fxTrimSum(kc, depth), 0.001);
}

float fxPeriodPx(vec4 kp, vec4 kc, float depth) {
    return max(kp.w - (fxTrimSum(kc, depth) + depth * kc.z), 0.001) / max(kp.y, 0.001);
}

float fxG(float x, float sigma) {
    return exp(-x * x / max(2.0 * sigma * sigma, 0.0001));
}

float fxBandGlow(FxEdge e, float lo, float hi, float sigma) {
    float o1 = fxG(max(lo - e.d1, 0.0), sigma);
    float i1 = fxG(max(e.d1 - hi, 0.0), sigma);
    if (!e.has2) return o1 * i1;
    float o2 = fxG(max(lo - e.d2, 0.0), sigma);
    float i2 = fxG(max(e.d2 - hi, 0.0), sigma);
    // Outside a convex corner both outer fall-offs multiply (a rounded glow);
    // inside a concave one the inner ones do, so no crease runs into the corner.
    if (e.cvx) return (o1 * o2) * (i1 + i2 - i1 * i2);
    return (o1 + o2 - o1 * o2) * (i1 * i2);
}

vec2 fxLocal(vec4 kp, vec4 kc, float d, float depth, float dk) {
    if (kc.z != 0.0) {
        float sweep = abs(kc.z);
        float sg = sign(kc.z);
        float r = kp.w / sweep;
        float lv = r - sg * d;
        float rl = r - sg * depth;
        float a = clamp(dk / max(kp.y, 0.001) * sweep, -3.14159, 3.14159);
        return vec2(lv * sin(a), sg * (rl - lv * cos(a)));
    }
    return vec2(dk * fxPeriodPx(kp, kc, depth), d - depth);
}

vec2 fxDashPos(vec4 kp, vec4 kc, vec2 rng, float d, float depth, float phase, float h) {
    float k = fxKraw(kp, kc, depth);
    float kl = clamp(k, rng.x, rng.y);
    float g = fract(kl + phase);
    float dk = k - kl;
    if (g > h && g < 1.0 - h) {
        float kL = kl - (g - h);
        float kR = kl + (1.0 - h - g);
        float dL = kL >= rng.x ? k - kL : 1e9;
        float dR = kR <= rng.y ? kR - k : 1e9;
        if (dL > 1e8 && dR > 1e8) return vec2(1e5, 1e5);
        dk = dL <= dR ? dL : -dR;
    }
    // Measured along the path, so nothing jumps where a side meets a corner arc.
    return vec2(dk * max(kp.w - fxTrimSum(kc, depth), 0.001) / max(kp.y, 0.001), d - depth);
}

float fxDashDist(FxEdge e, float lo, float hi, float phase, float h) {
    float D = 0.5 * (lo + hi);
    float hwid = 0.5 * (hi - lo);
    vec2 q = fxDashPos(e.kp, e.kc, e.rng, e.d1, D, phase, h);
    float r = length(vec2(q.x, max(abs(q.y) - hwid, 0.0)));
    if (e.has2) {
        vec2 q2 = fxDashPos(e.kp2, e.kc2, e.rng2, e.d2, D, phase, h);
        r = min(r, length(vec2(q2.x, max(abs(q2.y) - hwid, 0.0))));
    }
    return r;
}

float fxDashGlow(FxEdge e, float lo, float hi, float phase, float h, float sigma) {
    return fxG(fxDashDist(e, lo, hi, phase, h), sigma);
}

vec2 fxCellOf(vec4 kp, vec4 kc, vec2 rng, float d, float depth, float phase) {
    float u = fxKraw(kp, kc, depth) + phase;
    float lo = ceil(rng.x + phase - 0.0001);
    float hi = ceil(rng.y + phase - 0.0001) - 1.0;
    if (hi < lo) return vec2(1e5, 1e5);
    // Each shape stays in the frame of the side its centre is on.
    return fxLocal(kp, kc, d, depth, u - clamp(floor(u + 0.5), lo, hi));
}

vec4 fxCells(FxEdge e, float depth, float phase) {
    vec2 a = fxCellOf(e.kp, e.kc, e.rng, e.d1, depth, phase);
    vec2 b = e.blend2 ? fxCellOf(e.kp2, e.kc2, e.rng2, e.d2, depth, phase) : vec2(1e5, 1e5);
    return vec4(a, b);
}

float fxCellId(vec4 kp, vec4 kc, vec2 rng, float depth, float phase) {
    float u = fxKraw(kp, kc, depth) + phase;
    float lo = ceil(rng.x + phase - 0.0001);
    float hi = ceil(rng.y + phase - 0.0001) - 1.0;
    return clamp(floor(u + 0.5), lo, max(lo, hi));
}
