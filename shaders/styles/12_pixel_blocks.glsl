// styles: 12
// Pixel Blocks: two rows of randomly sized, shaped and coloured blocks riding on the outline, one block per period.
// Reads the edge record and the common quantities; three blocks per side and row, owning side plus the corner's second side.

// Largest half height of a block (half width bx times that) whose centre lies a0 px along its side from a sharp
// convex corner (mitre trim m) and D px deep, such that it stays w px inside the other side's line.
float pbCornerFit(float m, float a0, float D, float bx, float w) {
    // sin and cos of the outline's turn at the corner, 2 atan(m)
    float sn = 2.0 * m / (1.0 + m * m);
    float cs = (1.0 - m * m) / (1.0 + m * m);
    return max((a0 * sn + D * cs - w) / max(bx * sn + abs(cs), 1e-3), 0.0);
}

void style12(FxEdge e) {
    // A slice too thin for the outer row squeezes it into the side's own half (the far half belongs to the
    // opposite side: blocks crossing into it are cut there); the inner row then keeps only what fits below it.
    float reach0 = ins + u * (1.3 + 0.15 + 1.4 * uSz.y);
    float fit = min(hm / reach0, 1.0);
    NearSide s0;
    NearSide s1;
    NearSide s2;
    NearSide s3;
    int nS = nearSides(e, (ins + 3.7 * u) * fit + 1.7 * u * uSz.y + 3.0 * SIG, (ins + 1.3 * u) * fit, s0, s1, s2, s3);
    for (int row = 0; row < 2; ++row) {
        float fr = float(row);
        float D = (ins + u * (1.3 + 2.4 * fr)) * fit;
        // Blocks of neighbouring sides overlap near a corner: every owner must composite them in the same
        // order, or a seam shows along the corner's bisector. Sides go in the order of their starts.
        for (int it = 0; it < 4; ++it) {
            if (it >= nS) break;
            NearSide side = it == 0 ? s0 : (it == 1 ? s1 : (it == 2 ? s2 : s3));
            vec4 kp = side.kp;
            vec4 kc = side.kc;
            vec2 rng = side.rng;
            float dl = side.d;
            // Blocks are placed along a line that keeps half its side's length: deeper on a short side (or a
            // small arc) the line has no length, cells race and blocks scatter across the slice and out of it.
            float Dl = patternLineDepth(kp, kc, D);
            // The glow dies out before the middle of a thin slice, where the opposite side, which does not draw
            // these blocks, takes over.
            float farFade = smoothstep(0.0, 1.0, (hm - dl) / min(2.0 * SIG + 1.0, hm));
            float pp = fxPeriodPx(kp, kc, Dl);
            float n = fxCellId(kp, kc, rng, Dl, 0.0);
            for (int j = -1; j <= 1; ++j) {
                float id = loopCell(n + float(j), e.N) + 1000.0 * fr;
                // The inner row is sparse.
                if (row == 1 && h11(3.1 * id) < 0.6) continue;
                vec2 q = cellAt(kp, kc, rng, dl - (D - Dl), Dl, 0.0, n + float(j));
                if (q.x > 9e4) continue;

                float h1 = h11(1.7 * id + 3.0);
                float h2 = h11(5.3 * id + 1.0);
                float h3 = h11(9.7 * id + 7.0);
                float sz = min(0.42 * pp, u * (1.0 + 0.4 * h1) * uSz.y);
                if (row == 1) sz *= 0.65;
                vec2 o = vec2((h2 - 0.5) * 0.1 * pp, (h3 - 0.5) * 0.3 * u * fit);
                // A block keeps off its own outline (large sizes would poke out of the slice) and off the middle
                // of a thin slice, where the opposite side's blocks begin.
                sz = max(min(sz, min(D, hm - D) - 0.8 * hw - abs(o.y)), 0.0);
                // A side without corners (a circle's or an ellipse's run) fans round the slice's middle: its
                // blocks keep to the outer half of the slice, where the fan is still wide.
                if (rng.x < -1e8 && rng.y > 1e8 && kc.w == 0.0) sz = max(min(sz, 0.5 * hm - D - abs(o.y)), 0.0);
                // Near a sharp convex corner it also keeps inside the other side's line.
                float bx = 0.8 + 0.4 * h2;
                float c = n + float(j);
                if (c <= ceil(rng.x - 1e-4) + 0.5 && rng.x > -1e8 && kc.x > 1e-4) {
                    float a0 = fxTrimStart(kc, Dl) + (c - kp.x) * pp + o.x;
                    sz = min(sz, pbCornerFit(kc.x, a0, D + o.y, bx, 0.8 * hw));
                }
                if (c >= ceil(rng.y - 1e-4) - 1.5 && rng.y < 1e8 && kc.y > 1e-4) {
                    float a0 = (fxTrimSum(kc, Dl) - fxTrimStart(kc, Dl)) + (kp.x + kp.y - c) * pp - o.x;
                    sz = min(sz, pbCornerFit(kc.y, a0, D + o.y, bx, 0.8 * hw));
                }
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
                // Where a block is larger than the slice is thick there, the outline cuts it (the pixels of a
                // far side do not know of it).
                fxCompose(cov * io, fill);
                float glow = fxG(glowAt, SIG) * farFade;
                gG += kind == 0 ? col * glow * 0.5 : col * glow * 0.45;
                // A dark square or dot inside some solid blocks.
                if (kind == 1 || kind == 2) {
                    float inner = kind == 1 ? sdBox(q - o, vec2(0.3 * sz, 0.3 * sz))
                                            : length(q - o - vec2(0.3 * sz, -0.3 * sz)) - 0.22 * sz;
                    fxCompose(clamp(0.5 - inner / aa, 0.0, 1.0) * io, vec3(0.02));
                }
            }
        }
    }
}
