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
            vec4 kc;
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

                // One composite and one glow term per block, whichever its kind: the same sums the
                // ring (neon) and the solid (shape) would add, without paying for both where
                // neighbouring pixels' blocks differ in kind.
                int kind = int(5.0 * h3);
                float aa = max(uAA, 1e-3);
                float cov;
                vec3 fill;
                float glowAt;
                if (kind == 0) {
                    float w = 0.7 * hw;
                    float dist = abs(sd + w);
                    cov = neonCover(dist, w);
                    fill = neonFill(dist, w, col);
                    glowAt = max(dist - w, 0.0);
                } else {
                    cov = clamp(0.5 - sd / aa, 0.0, 1.0);
                    fill = col;
                    glowAt = max(sd, 0.0);
                }
                fxCompose(cov, fill);
                float glow = fxG(glowAt, SIG);
                gG += kind == 0 ? col * glow * 0.5 : col * glow * 0.45;
                // A dark square or dot inside some solid blocks.
                if (kind == 1 || kind == 2) {
                    float inner = kind == 1 ? sdBox(q - o, vec2(0.3 * sz, 0.3 * sz))
                                            : length(q - o - vec2(0.3 * sz, -0.3 * sz)) - 0.22 * sz;
                    fxCompose(clamp(0.5 - inner / aa, 0.0, 1.0), vec3(0.02));
                }
            }
        }
    }
}
