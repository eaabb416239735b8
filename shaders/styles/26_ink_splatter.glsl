// styles: 26
// Ink Splatter: an ink layer growing in from the outline with a ragged edge, splashes beyond it and holes in it.
// Reads depth e.d, the fragment position and the effect height; draws no frame line.

const float s26_REST_UNIT = 10.0; // the default Size

// Depth from the outline itself. Beyond the end of a side at a sharp concave corner e.d is the mitred
// max of the two sides' lines, short of the true distance to the vertex: where that wedge meets the
// ownership of a facing side deep in the slice the depth jumps, and the ink's edge with it.
float s26_depth(FxEdge e) {
    if (!(e.hasC && !e.cvxC && e.cr == 0.0)) return e.d;
    float m = abs(e.cm); // a concave corner's trim per px is negative: the line grows with depth
    float ca = (1.0 - m * m) / (1.0 + m * m);
    float sa = max(2.0 * m / (1.0 + m * m), 1e-3);
    // How far the pixel lies past each side's end; both > 0 only in the wedge the vertex is nearest in.
    vec2 q = e.cq;
    float b1 = (q.y - q.x * ca) / sa;
    float b2 = (q.x - q.y * ca) / sa;
    if (b1 <= 0.0 || b2 <= 0.0) return e.d;
    return max(e.d, length(vec2(q.x, b1)));
}

void style26(FxEdge e) {
    float y = s26_depth(e) - ins;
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
