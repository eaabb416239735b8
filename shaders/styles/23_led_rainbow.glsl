// styles: 23
// LED Rainbow: four rows of LED dashes along the frame, with a slow chase of brighter dashes.
// Reads the edge record through fxK and dashRowDist, so dashes stay seamless around corners and the ring's start; no slice fill.

void style23(FxEdge e) {
    line(e, ins + 0.7 * hw, 0.7 * hw, c0, 0.9);

    // About one chase every 5 periods, a whole number of chases per ring so it closes without a jump.
    float chase = loopRate(0.2, e.N);

    // Chase and colour read the place along the ring at the pixel's own depth: at a corner's mitre both
    // sides agree on it at every depth, while the place at a row's depth or the pixel's place on its own
    // side jumps there, deeper rows more, and cut the dashes that sit across the mitre.
    float kd = fxKof(e.kp, e.kc, e.d1);
    float xd = kd / e.N;

    for (int row = 0; row < 4; ++row) {
        float rw = float(row);
        float D = ins + u * (1.2 + 0.95 * rw);
        float lit = 0.45 + 0.55 * step(0.45, fract(chase * kd - fxCycles(1.2, t) + 0.25 * rw));
        // Row k: dashes 2 * (0.14 + 0.05k) periods long, centred on whole pattern numbers moved by ph + 0.37k.
        float dd = dashRowDist(e, D - 0.6 * hw, D + 0.6 * hw, ph + 0.37 * rw, 0.14 + 0.05 * rw);
        neon(dd, 0.55 * hw, pal(0, fract(xd + 0.03 * rw)) * lit, 0.45 * lit);
    }
}
