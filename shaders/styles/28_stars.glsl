// styles: 28
// Stars: twinkling five-pointed star outlines riding on the outline, larger ones at both ends of every side.
// Reads both sides of the edge record through sideOf/cellAt; three shapes per side, nothing past the band.

void style28(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, c1, 0.6);

    float D = ins + 2.4 * u;
    // Shape numbers jump by the ring's period count where the ring starts; hashing them modulo that count
    // gives a star the same size, colour and twinkle seen from either side of the start.
    float nRing = max(floor(e.N + 0.5), 1.0);
    int nSides = e.has2 ? 2 : 1;
    for (int sd2 = 0; sd2 < nSides; ++sd2) {
        vec4 kp;
        vec3 kc;
        vec2 rng;
        float dd;
        sideOf(e, sd2, kp, kc, rng, dd);

        float pp = fxPeriodPx(kp, kc, D);
        float n = fxCellId(kp, kc, rng, D, 0.0);
        float first = ceil(rng.x - 1e-4);
        float last = ceil(rng.y - 1e-4);
        for (int j = -1; j <= 1; ++j) {
            float c = n + float(j);
            vec2 q = cellAt(kp, kc, rng, dd, D, 0.0, c);
            if (q.x > 9e4) {
                continue;
            }
            bool isEnd = c <= first + 0.5 || c >= last - 1.5;
            float cr = mod(c, nRing);

            float R = min(0.45 * pp, u * (1.5 + 0.5 * h11(2.3 * cr))) * (isEnd ? 1.6 : 1.0) * uSz.y;
            float tw = 0.6 + 0.4 * sin(2.5 * t + 2.1 * cr);

            // Point towards the outline; end stars sit 0.5R further in.
            float sdS = sdStar5(vec2(q.x, -(q.y - (isEnd ? 0.5 * R : 0.0))), R, 0.48);
            neon(abs(sdS), 0.8 * hw, mix(c0, c2, h11(cr)) * tw, 0.6 * tw);
        }
    }
}
