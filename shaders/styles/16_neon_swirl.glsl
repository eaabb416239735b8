// styles: 16
// Neon Swirl: three sinuous neon ribbons along the frame line, drifting against each other.
// Reads the edge record through ribbon() and the frame line; stays within the band, no slice fill.

void style16(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.7 * hw, c0, 0.8);

    float Hr = H * (0.6 + 0.3 * E);

    // Centre depth, amplitude, waves per pattern period, drift in cycles per second and its start. A thick
    // tube (large Size, small Effect Height) moves in until its outer swing stays inside the inset.
    float w1 = 1.3 * hw, w2 = hw, w3 = 0.6 * hw;
    float A1 = 0.28 * Hr, A2 = 0.35 * Hr, A3 = 0.18 * Hr;
    float r1 = ribbon(e, ins + max(0.35 * Hr, A1 + w1), A1, 0.5, 0.35, 0.0);
    float r2 = ribbon(e, ins + max(0.55 * Hr, A2 + w2), A2, 0.37, -0.8 * 0.35, 0.3);
    float r3 = ribbon(e, ins + max(0.2 * Hr, A3 + w3), A3, 0.8, 1.3 * 0.35, 0.6);

    neon(r1, w1, c0, 1.0);
    neon(r2, w2, c1, 0.9);
    neon(r3, w3, mix(c0, c2, 0.5), 0.6);
}
