// styles: 21
// Speed Lines: comic speed lines darting in from the slice edge towards the centre, re-struck 12 times a second.
// Reads lp, ub, hm, io and keep; only the pixel's angular slot and its two neighbours are evaluated.

const float s21_SLOTS = 220.0;

void style21(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.7 * hw, c0, 0.8);
    markBase();

    float a = angleOf(lp);
    float sa = (a / 6.2831853 + 0.5) * s21_SLOTS;
    float i0 = floor(sa);
    float f0 = sa - i0;
    float tq = fxStep(12.0, t);
    // How far short of the unit box's edge the outline lies, looking out from the centre through the pixel:
    // the lines dart in from the slice's own edge, whatever the side's direction, not from the box's (which
    // on a slanted side lies outside the slice). Once per pixel: the three slots look out almost alike.
    vec2 out0 = dot(lp, lp) > 1e-6 ? normalize(lp) : vec2(1.0, 0.0);
    float short0 = max(rayOutBox(p, out0) - rayOut(out0), 0.0);

    for (int j = -1; j <= 1; ++j) {
        float i = mod(i0 + float(j), s21_SLOTS);
        if (h21(vec2(i, tq)) < 0.38) {
            continue;
        }
        // The jitter keeps the line inside its slot, so the neighbouring slots cover every line near the pixel.
        float ang = ((i + 0.5 + 0.8 * (h21(vec2(3.1 * i, tq)) - 0.5)) / s21_SLOTS - 0.5) * 6.2831853;
        vec2 dv = vec2(cos(ang), sin(ang));

        float rE = min(ub.z / max(abs(dv.x), 1e-3), ub.w / max(abs(dv.y), 1e-3)) - short0;
        float inner = rE - min(rE * (0.15 + 0.4 * h21(vec2(7.3 * i, tq))),
                               hm * (0.25 + 0.55 * h21(vec2(5.1 * i, tq))));

        float along = dot(lp, dv);
        float across = abs(dot(lp, vec2(-dv.y, dv.x)));
        float s = clamp((along - inner) / max(rE - inner, 1.0), 0.0, 1.0);
        float width = hw * (0.5 + 1.8 * h21(vec2(1.9 * i, tq))) * s;

        // A wedge that is widest at the edge and ends in a point at inner.
        float dist = (along < inner) ? length(vec2(along - inner, across)) : across;

        // A neighbour's glow fades out over the far half of the pixel's slot: past it, the next pixel's
        // three slots no longer hold that line, and the glow would end there in a cut.
        float fade = j == 0 ? 1.0 : clamp(2.0 * (j < 0 ? 1.0 - f0 : f0), 0.0, 1.0);
        float w = max(width, 0.35);
        vec3 col = mix(c0, c1, h21(vec2(i, tq + 3.0)));
        neon(dist, w, col, 0.0);
        gG += col * fxG(max(dist - w, 0.0), SIG) * 0.35 * fade;
    }

    clipIn(io);
    gC *= keep;
    gA *= keep;
    gG *= keep;
}
