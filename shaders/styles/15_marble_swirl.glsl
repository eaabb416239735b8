// styles: 15
// Marble Swirl: fills the slice with marble veins twisting around the unit box centre, frame line on top.
// Reads lp, hm, keep, io and the colour slots; no markBase/clipIn, the fill itself is weighted by io.

void style15(FxEdge e) {
    vec2 q = lp / hm;
    float r = length(q);
    float a = angleOf(q);

    float tw = 2.4 / (r + 0.3); // the twist, turning at 0.35 radians per second
    float n = fbm(1.6 * q + fxDrift(0.05, t));

    // Integer angular frequencies keep the veins continuous across the atan seam.
    float v = sin(4.0 * (a + tw) + fxTurn(4.0 * 0.35, t) + 5.0 * n + 3.0 * r);
    float vf = sin(9.0 * (a + 1.15 * tw) + fxTurn(9.0 * 1.15 * 0.35, t) + 7.0 * n);

    float s = smoothstep(0.35, 0.65, v);
    float sf = smoothstep(0.6, 0.85, vf) * (1.0 - s);

    vec3 col = mix(c2, c0, s) + 0.9 * c1 * sf;
    col = mix(col, c1, 0.8 * smoothstep(0.0, 0.35, v) * (1.0 - smoothstep(0.35, 0.6, v)));
    col = col + 0.4 * c0 * (1.0 - smoothstep(0.0, 0.06, abs(v - 0.5)));

    fillc(keep * io, col);
    gG += 0.12 * col * keep * io;

    line(e, ins + 0.6 * hw, 0.6 * hw, c0, 0.6);
}
