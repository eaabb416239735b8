// styles: 26
// Ink Splatter: an ink layer growing in from the outline with a ragged edge, splashes beyond it and holes in it.
// Reads depth e.d, the fragment position and the effect height; draws no frame line.

void style26(FxEdge e) {
    float y = e.d - ins;
    vec2 g = p / max(H, 8.0);

    float n = fbm(1.4 * g + fxDrift(0.02, t));
    float nf = fbm(p / (2.0 * u) + 5.0);

    float edge = H * (0.25 + 0.95 * n) + (nf - 0.5) * 2.5 * u;
    float sd = y - edge;

    // Splashes: at most one drop per cell of 2.6u, only near the ink's edge.
    vec2 c = p / (2.6 * u);
    vec2 r1 = h22(floor(c) + 31.0);
    float drop = length(fract(c) - 0.2 - 0.6 * r1) * 2.6 * u - 0.55 * u * r1.x * r1.x;
    if (r1.y > 0.72 && y < edge + 0.4 * H) {
        sd = min(sd, drop);
    }

    // Holes on a finer grid, kept clear of the ragged edge.
    vec2 r2 = h22(floor(1.7 * c) + 77.0);
    float hole = length(fract(1.7 * c) - 0.2 - 0.6 * r2) * 1.5 * u - 0.4 * u * r2.x;
    if (r2.y > 0.86 && y < edge - u) {
        sd = max(sd, -hole);
    }

    sd = max(sd, -y - 1.0);
    shape(sd, c0, 0.12);
}
