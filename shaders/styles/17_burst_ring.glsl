// styles: 17
// Burst Ring: a pulsing double ring in the middle of the slice with sparks flying outwards from it.
// Reads lp, hm, ub and io; only the pixel's angular slot and its two neighbours are evaluated, and Center Clear is not applied.

const float s17_SLOTS = 160.0;

void style17(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, c1, 0.6);
    markBase();

    float r = length(lp);
    float a = angleOf(lp);
    float R = 0.5 * hm * (1.0 + 0.04 * sin(fxTurn(3.0, t)));

    neon(abs(r - R), 1.5 * hw, c0, 1.2);
    neon(abs(r - 0.93 * R), 0.45 * hw, c2, 0.4);

    float i0 = floor((a / 6.2831853 + 0.5) * s17_SLOTS);
    for (int j = -1; j <= 1; ++j) {
        float i = mod(i0 + float(j), s17_SLOTS);
        for (int m = 0; m < 2; ++m) {
            float k = i + 211.0 * float(m);
            // A spark's direction stays inside its own slot, so neighbouring slots cover every spark near the pixel.
            float ang = ((i + h11(1.3 * k)) / s17_SLOTS - 0.5) * 6.2831853;
            vec2 dv = vec2(cos(ang), sin(ang));
            float along = dot(lp, dv);
            float across = dot(lp, vec2(-dv.y, dv.x));

            float f = fract(fxCycles(0.12 + 0.3 * h11(7.7 * k), t) + h11(3.9 * k));
            float r0 = R + 0.6 * u + 1.1 * f * max(ub.z, ub.w);
            float len = u * (0.8 + 3.5 * h11(2.2 * k)) * (1.0 - 0.7 * f);

            neon(sdSeg(vec2(along, across), vec2(r0, 0.0), vec2(r0 + len, 0.0)),
                 0.5 * hw * (1.0 - 0.5 * f),
                 mix(c0, c2, h11(k)) * (1.0 - 0.6 * f),
                 0.35 * (1.0 - f));
        }
    }

    clipIn(io);
}
