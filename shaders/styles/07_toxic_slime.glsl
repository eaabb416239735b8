// styles: 7
// Toxic Slime: a wobbling slime layer along the frame with drips that hang, breathe and let drops fall.
// Reads the edge record and the common quantities; at most three drips per side, owning side plus the corner's second side.

void style07(FxEdge e) {
    float bw = 2.0 * u * uSz.y;
    float y = e.d - ins;
    float wob = edgeNoise(e, y, 0.0, -0.12, 0.0, 2.0, 1.6);
    float sdS = max(y - bw * (0.65 + 0.7 * wob), -y - 2.0);

    float Dd = ins + 0.6 * bw;
    // smin is not associative: both owners of a corner must merge the two sides' drips in the same
    // order, or a seam shows along the corner's bisector. The side that starts earlier goes first.
    int first = earlierSide(e);
    for (int it = 0; it < 2; ++it) {
        if (it == 1 && !e.has2) break;
        int si = it ^ first;
        vec4 kp;
        vec3 kc;
        vec2 rng;
        float dl;
        sideOf(e, si, kp, kc, rng, dl);
        float n = fxCellId(kp, kc, rng, Dd, 0.0);
        for (int j = -1; j <= 1; ++j) {
            float cn = n + float(j);
            float c = loopCell(cn, e.N);
            vec2 q = cellAt(kp, kc, rng, dl, Dd, 0.0, cn);
            if (q.x > 9e4 || h11(1.37 * c + 5.0) < 0.18) continue;
            float dlen = H * (0.2 + 0.55 * h11(2.9 * c + 1.0)) * (0.7 + 0.3 * sin(fxTurn(0.6 * (0.5 + h11(7.1 * c)), t) + c));
            float r = u * (0.9 + 0.8 * h11(4.3 * c + 2.0)) * uSz.y;
            // Below the lowest point a falling drop can reach, this drip adds nothing.
            if (q.y > dlen + 0.7 * H + 3.0 * r) continue;

            float yy = clamp(q.y, 0.0, dlen);
            float dd = length(vec2(q.x, q.y - yy)) - r * (1.0 - 0.45 * yy / max(dlen, 1.0));
            dd = min(dd, length(q - vec2(0.0, dlen)) - 0.95 * r);
            if (h11(6.7 * c) > 0.55) {
                float fp = fract(fxCycles(0.25 * (0.6 + h11(9.1 * c)), t) + h11(3.3 * c));
                dd = min(dd, length(q - vec2(0.0, dlen + r + 0.6 * H * fp * fp)) - 0.6 * r * (1.0 - fp));
            }
            sdS = smin(sdS, dd, 1.2 * r);
        }
    }

    shape(sdS - 0.18 * u, c1, 0.15);
    shape(sdS + 0.2 * u, c0, 0.2);
    fillc(0.45 * (1.0 - smoothstep(0.0, 0.5 * u, abs(sdS + 0.75 * u))), c2);
}
