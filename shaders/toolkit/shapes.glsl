// Style toolkit: distance functions of shapes and cells.

float sdBox(vec2 q, vec2 b) {
    vec2 d = abs(q) - b;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}

float sdSeg(vec2 q, vec2 a, vec2 b) {
    vec2 pa = q - a;
    vec2 ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-6), 0.0, 1.0);
    return length(pa - ba * h);
}

float tri(float g) {
    return abs(fract(g) * 2.0 - 1.0);
}

float smin(float a, float b, float k) {
    float h = clamp(0.5 + 0.5 * (b - a) / max(k, 1e-4), 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

float curveDist(float dy, float slope, float dBase, float amax) {
    return max(abs(dy) / sqrt(1.0 + slope * slope), abs(dBase) - amax);
}

float hexDist(vec2 q) {
    q = abs(q);
    return max(dot(q, vec2(0.5, 0.8660254)), q.x);
}

// xy: position in the cell, zw: the cell's centre.
vec4 hexCell(vec2 uvh) {
    vec2 r = vec2(1.0, 1.7320508);
    vec2 a = mod(uvh, r) - 0.5 * r;
    vec2 b = mod(uvh - 0.5 * r, r) - 0.5 * r;
    vec2 g = dot(a, a) < dot(b, b) ? a : b;
    return vec4(g, uvh - g);
}

float sdStar5(vec2 q, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
    q.x = abs(q.x);
    q -= 2.0 * max(dot(k1, q), 0.0) * k1;
    q -= 2.0 * max(dot(k2, q), 0.0) * k2;
    q.x = abs(q.x);
    q.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(q, ba) / dot(ba, ba), 0.0, r);
    return length(q - ba * h) * sign(q.y * ba.x - q.x * ba.y);
}

// How far the five-pointed star of sdStar5 (outer radius 1) reaches in a direction `ang` radians away
// from its first point: its points lie every 72 degrees.
float star5Reach(float ang) {
    return cos(abs(mod(ang + 0.6283185, 1.2566371) - 0.6283185));
}

float sdTri(vec2 q, float r) {
    const float k = 1.7320508;
    q.x = abs(q.x) - r;
    q.y = q.y + r / k;
    if (q.x + k * q.y > 0.0) q = vec2(q.x - k * q.y, -k * q.x - q.y) / 2.0;
    q.x -= clamp(q.x, -2.0 * r, 0.0);
    return -length(q) * sign(q.y);
}

float sdSpiral(vec2 q, float a0, float b, float th1) {
    float ang = atan(q.y, q.x);
    if (ang < 0.0) ang += 6.2831853;
    float r = length(q);
    float re = a0 + b * th1;
    // The end point is part of the curve, also for pixels whose first turn
    // already lies past the end.
    float best = length(q - re * vec2(cos(th1), sin(th1)));
    for (int n = 0; n < 3; ++n) {
        float th = ang + 6.2831853 * float(n);
        if (th > th1 + 0.3) break;
        if (th <= th1) best = min(best, abs(r - (a0 + b * th)));
    }
    return best;
}

// x: px to the border between the two nearest cells; y: the nearest cell's id.
vec2 voro(vec2 q, float s, float tt) {
    vec2 g = q / s;
    vec2 i0 = floor(g);
    vec2 f0 = fract(g);
    vec2 m1 = vec2(8.0);
    vec2 m2 = vec2(8.0);
    float d1 = 1e9;
    float d2 = 1e9;
    float id = 0.0;
    for (int yy = -1; yy <= 1; ++yy)
        for (int xx = -1; xx <= 1; ++xx) {
            vec2 o = vec2(float(xx), float(yy));
            vec2 hh = h22(i0 + o);
            vec2 r = o + 0.5 + 0.38 * sin(6.2831853 * hh + tt) - f0;
            float dd = dot(r, r);
            if (dd < d1) {
                d2 = d1;
                m2 = m1;
                d1 = dd;
                m1 = r;
                id = hh.x;
            } else if (dd < d2) {
                d2 = dd;
                m2 = r;
            }
        }
    vec2 dm = m2 - m1;
    return vec2(dot(0.5 * (m1 + m2), dm / max(length(dm), 1e-6)) * s, id);
}
