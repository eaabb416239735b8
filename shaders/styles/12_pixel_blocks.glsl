// styles: 12
// Pixel Blocks: two rows of randomly sized, shaped and coloured blocks riding on the outline, one block per period.
// Reads the edge record and the common quantities; three blocks per side and row, owning side plus the corner's second side.

void style12(FxEdge e) {
    // Blocks of the two sides overlap near a corner: both owners must composite them in the same
    // order, or a seam shows along the corner's bisector. The side that starts earlier goes first.
    int first = earlierSide(e);
    for (int row = 0; row < 2; ++row) {
        float fr = float(row);
        float D = ins + u * (1.3 + 2.4 * fr);
        for (int it = 0; it < 2; ++it) {
            if (it == 1 && !e.has2) break;
            int si = it ^ first;
            vec4 kp;
            vec3 kc;
            vec2 rng;
            float dl;
            sideOf(e, si, kp, kc, rng, dl);
            float pp = fxPeriodPx(kp, kc, D);
            float n = fxCellId(kp, kc, rng, D, 0.0);
            for (int j = -1; j <= 1; ++j) {
                float id = loopCell(n + float(j), e.N) + 1000.0 * fr;
                // The inner row is sparse.
                if (row == 1 && h11(3.1 * id) < 0.6) continue;
                vec2 q = cellAt(kp, kc, rng, dl, D, 0.0, n + float(j));
                if (q.x > 9e4) continue;

                float h1 = h11(1.7 * id + 3.0);
                float h2 = h11(5.3 * id + 1.0);
                float h3 = h11(9.7 * id + 7.0);
                float sz = min(0.42 * pp, u * (1.0 + 0.4 * h1) * uSz.y);
                if (row == 1) sz *= 0.65;
                vec2 o = vec2((h2 - 0.5) * 0.1 * pp, (h3 - 0.5) * 0.3 * u);
                float sd = sdBox(q - o, vec2(sz * (0.8 + 0.4 * h2), sz));
                vec3 col = blockCol(7.0 * id + floor(2.0 * t + 3.0 * h2), c0, c1, c2);

                int kind = int(5.0 * h3);
                if (kind == 0) {
                    neon(abs(sd + 0.7 * hw), 0.7 * hw, col, 0.5);
                } else {
                    shape(sd, col, 0.45);
                    if (kind == 1) {
                        shape(sdBox(q - o, vec2(0.3 * sz, 0.3 * sz)), vec3(0.02), 0.0);
                    } else if (kind == 2) {
                        shape(length(q - o - vec2(0.3 * sz, -0.3 * sz)) - 0.22 * sz, vec3(0.02), 0.0);
                    }
                }
            }
        }
    }
}
