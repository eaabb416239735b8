// Hash and noise block: the first thing after the version line in every fragment program of the effect.
// Pure functions of their arguments in plain float arithmetic; no uniforms, no state, nothing effect-specific.
float h11(float p) {
    p = fract(p * 0.1031);
    p = p * (p + 33.33);
    p = p * (p + p);
    return fract(p);
}
float h21(vec2 p) {
    vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
    q = q + dot(q, vec3(q.y, q.z, q.x) + 33.33);
    return fract((q.x + q.y) * q.z);
}
vec2 h22(vec2 p) {
    vec3 q = fract(vec3(p.x, p.y, p.x) * vec3(0.1031, 0.1030, 0.0973));
    q = q + dot(q, vec3(q.y, q.z, q.x) + 33.33);
    return fract((vec2(q.x, q.x) + vec2(q.y, q.z)) * vec2(q.z, q.y));
}
float vnoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = h21(i);
    float b = h21(i + vec2(1.0, 0.0));
    float c = h21(i + vec2(0.0, 1.0));
    float d = h21(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
// Lattice x taken modulo per: the noise repeats every per cells along x, so a
// loop with a whole number of cells closes without a seam.
float pnoise(vec2 p, float per) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float x0 = mod(i.x, per);
    float x1 = mod(i.x + 1.0, per);
    float a = h21(vec2(x0, i.y));
    float b = h21(vec2(x1, i.y));
    float c = h21(vec2(x0, i.y + 1.0));
    float d = h21(vec2(x1, i.y + 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
// A lattice coordinate taken modulo per about 0, so coordinates within half a period of 0 keep their value;
// per <= 0 leaves it alone.
float wrapLattice(float i, float per) {
    return per > 0.0 ? i - per * floor(i / per + 0.5) : i;
}
// pnoise that also repeats every perT cells along y (lattice y wrapped about 0): noise that drifts along y
// with time can start over without a jump once it has drifted a whole number of periods.
float pnoiseT(vec2 p, float per, float perT) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float x0 = mod(i.x, per);
    float x1 = mod(i.x + 1.0, per);
    float y0 = wrapLattice(i.y, perT);
    float y1 = wrapLattice(i.y + 1.0, perT);
    float a = h21(vec2(x0, y0));
    float b = h21(vec2(x1, y0));
    float c = h21(vec2(x0, y1));
    float d = h21(vec2(x1, y1));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
// vnoise repeating every per.x cells along x and per.y along y, both wrapped about 0 (0: no repeat).
float vnoiseT(vec2 p, vec2 per) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float x0 = wrapLattice(i.x, per.x);
    float x1 = wrapLattice(i.x + 1.0, per.x);
    float y0 = wrapLattice(i.y, per.y);
    float y1 = wrapLattice(i.y + 1.0, per.y);
    float a = h21(vec2(x0, y0));
    float b = h21(vec2(x1, y0));
    float c = h21(vec2(x0, y1));
    float d = h21(vec2(x1, y1));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
float fbm(vec2 p) {
    float s = 0.0;
    float a = 0.5;
    for (int o = 0; o < 4; ++o) {
        s += a * vnoise(p);
        a *= 0.5;
        p = p * 2.03 + 17.1;
    }
    return s;
}
float pfbm(vec2 p, float per) {
    float s = 0.0;
    float a = 0.5;
    for (int o = 0; o < 3; ++o) {
        s += a * pnoise(p, per);
        a *= 0.5;
        p *= 2.0;
        per *= 2.0;
    }
    return s;
}
float pfbmT(vec2 p, float per, float perT) {
    float s = 0.0;
    float a = 0.5;
    for (int o = 0; o < 3; ++o) {
        s += a * pnoiseT(p, per, perT);
        a *= 0.5;
        p *= 2.0;
        per *= 2.0;
        perT *= 2.0;
    }
    return s;
}
vec3 hsv2rgb(float h, float s, float v) {
    vec3 k = abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return v * mix(vec3(1.0), clamp(k - 1.0, 0.0, 1.0), s);
}
float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}
