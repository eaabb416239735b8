// styles: 26
// Ink Splatter: an ink layer growing in from the outline with a ragged edge, splashes beyond it and holes in it.
// Reads the depth from the outline, the fragment position, the unit box and the effect height; no frame line.

const float s26_REST_UNIT = 10.0; // the default Size

void style26(FxEdge e) {
    float y = outlineDepth(e) - ins;
    vec2 g = p / max(H, 8.0);

    float n = fbm(1.4 * g + fxDrift(0.02, t));
    // Detail and drops scale about the unit's centre (at the default Size they lie as p puts them): scaled
    // about the frame's corner, a small step of Size moved them by more than their size far from it.
    vec2 rest = ub.xy / s26_REST_UNIT;
    float nf = fbm((rest + lp / u) / 2.0 + 5.0);

    float edge = H * (0.25 + 0.95 * n) + (nf - 0.5) * 2.5 * u;
    float sd = y - edge;

    // Splashes: at most one drop per cell of 2.6u, only near the ink's edge.
    vec2 c = (rest + lp / u) / 2.6;
    vec2 r1 = h22(floor(c) + 31.0);
    float drop = length(fract(c) - 0.2 - 0.6 * r1) * 2.6 * u - 0.55 * u * r1.x * r1.x;
    // Limits as shapes rather than tests, so a drop or hole that crosses one ends in an antialiased edge.
    if (r1.y > 0.72) {
        sd = min(sd, max(drop, y - edge - 0.4 * H));
    }

    // Holes on a finer grid, kept clear of the ragged edge.
    vec2 r2 = h22(floor(1.7 * c) + 77.0);
    float hole = length(fract(1.7 * c) - 0.2 - 0.6 * r2) * 1.5 * u - 0.4 * u * r2.x;
    if (r2.y > 0.86) {
        sd = max(sd, -max(hole, y - edge + u));
    }

    sd = max(sd, -y - 1.0);
    shape(sd, c0, 0.12);
}
