// Style toolkit, drawing: every layer composites over what is there; glow only adds.

void fxCompose(float cov, vec3 col) {
    gC = gC * (1.0 - cov) + col * cov;
    gA = gA + cov * (1.0 - gA);
}

// Coverage of a neon tube of half width w at distance dist from its centre line.
float neonCover(float dist, float w) {
    float aa = max(uAA, 1e-3);
    // Below 0.75 fragment a thin tube would break into beads at reduced
    // resolution: draw it wider and proportionally dimmer instead.
    float wa = aa > 1.0 ? max(w, 0.75 * aa) : w;
    return clamp((wa - dist) / aa + 0.5, 0.0, 1.0) * (w / max(wa, 1e-6));
}

// The tube's colour: whiter towards its centre line as "Hot Core" asks.
vec3 neonFill(float dist, float w, vec3 col) {
    float core = clamp(1.0 - dist / max(w, 0.75), 0.0, 1.0);
    return mix(col, vec3(1.0), uStyle.w * core * core);
}

void neon(float dist, float w, vec3 col, float glw) {
    float cov = neonCover(dist, w);
    if (cov > 0.0) fxCompose(cov, neonFill(dist, w, col));
    if (glw > 0.0) gG += col * fxG(max(dist - w, 0.0), SIG) * glw;
}

void shape(float sd, vec3 col, float glw) {
    fxCompose(clamp(0.5 - sd / max(uAA, 1e-3), 0.0, 1.0), col);
    if (glw > 0.0) gG += col * fxG(max(sd, 0.0), SIG) * glw;
}

void fillc(float cov, vec3 col) {
    fxCompose(clamp(cov, 0.0, 1.0), col);
}

void line(FxEdge e, float D, float w, vec3 col, float glw) {
    neon(abs(e.d - D), w, col, 0.0);
    // The band glow rounds outside corners and has no crease inside them.
    if (glw > 0.0) gG += col * fxBandGlow(e, D - w, D + w, SIG) * glw;
}

void markBase() {
    bC = gC;
    bA = gA;
    bG = gG;
}

void clipIn(float f) {
    gC = mix(bC, gC, f);
    gA = mix(bA, gA, f);
    gG = mix(bG, gG, f);
}
