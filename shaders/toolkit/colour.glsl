// Style toolkit: colours, from the palette and the colour mode.

vec3 pal(int i, float xx) {
    int m = int(uStyle.y + 0.5);
    int slot = clamp(i, 0, 2);
    float g = fract(xx + uMot.w + 0.13 * float(slot));
    float s = tri(g);
    if (m >= 0 && m <= 2) {
        int k = int(uStyle.z + 0.5);
        if (k == 1) return hsv2rgb(g, 0.9, 1.0);
        if (k == 2) {
            float sg = tri(xx + uMot.w);
            return sg < 0.5 ? mix(uSC[0], uSC[1], 2.0 * sg) : mix(uSC[1], uSC[2], 2.0 * sg - 1.0);
        }
        return uSC[slot];
    }
    if (m == 3) return hsv2rgb(g, 0.9, 1.0);
    if (m == 4) return mix(vec3(1.0, 0.12, 0.0), vec3(1.0, 0.86, 0.1), s);
    if (m == 5) return mix(vec3(0.1, 0.35, 1.0), vec3(0.75, 0.97, 1.0), s);
    if (m == 6)
        return mix(mix(vec3(0.45, 0.1, 0.9), vec3(1.0, 0.2, 0.55), smoothstep(0.0, 0.5, s)), vec3(1.0, 0.65, 0.1),
                   smoothstep(0.5, 1.0, s));
    if (m == 7) return mix(vec3(0.1, 1.0, 0.1), vec3(0.8, 1.0, 0.0), s);
    if (m == 8) return mix(vec3(1.0, 0.62, 0.05), vec3(1.0, 0.95, 0.6), s * s);
    return vec3(1.0);
}

vec3 blockCol(float i, vec3 k0, vec3 k1, vec3 k2) {
    int k = clamp(int(floor(mod(i, 6.0))), 0, 5);
    if (int(uStyle.y + 0.5) != 0) return k < 2 ? k0 : (k < 4 ? k1 : k2);
    if (k == 0) return vec3(0.13, 0.91, 1.0);
    if (k == 1) return vec3(1.0, 0.17, 0.84);
    if (k == 2) return vec3(1.0, 0.82, 0.0);
    if (k == 3) return vec3(0.19, 1.0, 0.38);
    if (k == 4) return vec3(1.0, 0.54, 0.0);
    return vec3(1.0, 0.19, 0.19);
}

vec3 hueOr(float h, int i) {
    if (int(uStyle.y + 0.5) == 0) return hsv2rgb(fract(h + uMot.w), 0.85, 1.0);
    return pal(i, h);
}
