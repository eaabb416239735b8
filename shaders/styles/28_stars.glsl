// styles: 28
// Stars: twinkling five-pointed star outlines riding on the outline, larger ones at both ends of every side.
// Reads both sides of the edge record through sideOf/cellAt; three shapes per side, nothing past the band.

// Largest radius, up to R, of a star whose centre lies a0 px along its side from a sharp convex corner (mitre
// trim m) and D px deep, moved R * sh from there (x away from the corner, y inwards), such that every point
// stays w px inside both the other side's line and its own.
float starFit(float m, float a0, float D, vec2 sh, float R, float w) {
    float th = 2.0 * atan(m); // how far the outline turns at the corner
    float k = star5Reach(th) - (sh.x * sin(th) + sh.y * cos(th));
    if (k > 0.0) R = min(R, max((a0 * sin(th) + D * cos(th) - w) / k, 0.0));
    float kOwn = 1.0 - sh.y; // the point towards the star's own outline
    if (kOwn > 0.0) R = min(R, max((D - w) / kOwn, 0.0));
    return R;
}

void style28(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, c1, 0.6);

    // Shape numbers jump by the ring's period count where the ring starts; hashing them modulo that count
    // gives a star the same size, colour and twinkle seen from either side of the start.
    float nRing = max(floor(e.N + 0.5), 1.0);
    // Every side whose stars may reach the pixel, beyond short sides too, in the order of the sides' starts,
    // so overlapping stars composite alike for every owner.
    NearSide s0;
    NearSide s1;
    NearSide s2;
    NearSide s3;
    int nSides = nearSides(e, ins + 2.4 * u + 4.8 * u * uSz.y + 3.0 * SIG, min(ins + 2.4 * u, 0.5 * hm), s0, s1, s2, s3);
    for (int it = 0; it < 4; ++it) {
        if (it >= nSides) break;
        NearSide side = it == 0 ? s0 : (it == 1 ? s1 : (it == 2 ? s2 : s3));
        vec4 kp = side.kp;
        vec4 kc = side.kc;
        vec2 rng = side.rng;
        float dd = side.d;

        // The star row: on short sides it rises to where its line keeps half the side's length, and in a
        // thin slice it keeps to the side's own half, where this side owns the pixels.
        float D = min(patternLineDepth(kp, kc, ins + 2.4 * u), 0.5 * hm);
        // The halo dies out before the middle of a thin slice, where the opposite side, which does not draw
        // these stars, takes over.
        float farFade = smoothstep(0.0, 1.0, (hm - dd) / min(2.0 * SIG + 1.0, hm));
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
            bool atStart = c <= first + 0.5;
            bool atEnd = c >= last - 1.5;
            float cr = mod(c, nRing);

            bool isEnd = atStart || atEnd;
            float R = min(0.45 * pp, u * (1.5 + 0.5 * h11(2.3 * cr))) * (isEnd ? 1.6 : 1.0) * uSz.y;
            // In a thin slice the star keeps off its own outline and out of the far half, which the other side
            // owns; an end star sits 0.5R deeper.
            float lift = isEnd ? 0.5 : 0.0;
            R = min(R, max(min((hm - D) / (1.0 + lift), (D - 0.8 * hw) / (1.0 - lift)), 0.0));
            vec2 at = vec2(0.0); // the star's centre from its cell, x along the side, y inwards
            if (isEnd) {
                at.y = 0.5 * R;
                // At a sharp convex corner the end star moves inwards no more than 45 degrees off the corner's
                // bisector (at a sharp tip: deeper into the tip, not across it) and keeps inside the outline.
                bool cornerStart = atStart && rng.x > -1e8 && kc.x > 1e-4;
                bool cornerEnd = !cornerStart && atEnd && rng.y < 1e8 && kc.y > 1e-4;
                if (cornerStart || cornerEnd) {
                    float m = cornerStart ? kc.x : kc.y;
                    float b = max(atan(m) - 0.7854, 0.0);
                    vec2 sh = 0.5 * vec2(sin(b), cos(b));
                    float a0 = m * D + (cornerStart ? c - kp.x : kp.x + kp.y - c) * pp;
                    R = starFit(m, a0, D, sh, R, 0.8 * hw);
                    at = R * vec2(cornerStart ? sh.x : -sh.x, sh.y);
                }
            }
            float tw = 0.6 + 0.4 * sin(fxTurn(2.5, t) + 2.1 * cr);

            // Point towards the outline. A star squeezed to nothing takes its tube with it: a wide tube
            // around a point would be a blob reaching out of the slice.
            float sdS = sdStar5(vec2(q.x - at.x, -(q.y - at.y)), R, 0.48);
            float w = min(0.8 * hw, 0.5 * R);
            vec3 col = mix(c0, c2, h11(cr)) * tw;
            float dist = abs(sdS);
            float cov = neonCover(dist, w);
            // Where a star is larger than the slice is thick there, the outline cuts it (the pixels of a far
            // side do not know of it).
            if (cov > 0.0) fxCompose(cov * io, neonFill(dist, w, col));
            gG += col * fxG(max(dist - w, 0.0), SIG) * (0.6 * tw) * farFade * (w / (0.8 * hw));
        }
    }
}
