// styles: 7
// Toxic Slime: a wobbling slime layer along the frame with drips that hang, breathe and let drops fall.
// Reads the edge record and the common quantities; at most three drips per side, for the owning side, the sides
// near it along the outline (nearSides) and a rival side across the slice (whose drips reach this far in thin slices).

// How far beyond the owner the rival side may lie, at signed distance d: as far as its drips reach,
// or the width of the wobble's blend. The first shrinks with d, the second grows, and |e.d| never
// exceeds the distance to the owner, so both ends of that range bound the ownership walk's.
float style07Reach(float d) {
    // The deepest a drip reaches: longest drip, a falling drop, its radius.
    float reach = ins + 0.6 * (2.0 * u * uSz.y) + 1.45 * H + 5.2 * u * uSz.y;
    return max(reach - d, 0.6 * max(d - ins, 8.0));
}
#ifdef FX_RIVAL_IN_WALK
float fxRivalReachBound(float dMe) {
    return max(style07Reach(dMe), style07Reach(-dMe));
}
#endif

void style07(FxEdge e) {
    float bw = 2.0 * u * uSz.y;
    float y = e.d - ins;
    float Dd = ins + 0.6 * bw;
    FxRival rv = fxRival(e, style07Reach(e.d));
    float wob = edgeNoise(e, rv, y, 0.0, -0.12, 0.0, 2.0, 1.6);
    float sdS = max(y - bw * (0.65 + 0.7 * wob), -y - 2.0);

    // The drips of every side that may hang here: the owner's, the sides along the outline within a drip's
    // reach (beyond a short side, round a rounded corner) and a rival across the slice. smin is not
    // associative: the owners on both sides of a border must merge the drips in the same order, or a seam
    // shows along it. Sides go by where they start along their outline, which every owner reads alike.
    NearSide s0;
    NearSide s1;
    NearSide s2;
    NearSide s3;
    int nS = nearSides(e, style07Reach(0.0), Dd, s0, s1, s2, s3);
    bool rival = rv.on;
    NearSide sr;
    sr.kp = rv.sd.kp;
    sr.kc = rv.sd.kc;
    sr.rng = rv.sd.rng;
    sr.d = rv.sd.d;
    sr.key = loopCell(rv.sd.kp.x, rv.sd.N);
    for (int k = 0; k < 4; ++k) {
        if (k >= nS) break;
        NearSide s = k == 0 ? s0 : (k == 1 ? s1 : (k == 2 ? s2 : s3));
        if (abs(s.kp.x - sr.kp.x) < 1e-3 && abs(s.kp.y - sr.kp.y) < 1e-3) rival = false;
    }
    int taken = 0;
    for (int it = 0; it < 5; ++it) {
        bool more = taken < nS;
        NearSide next = taken == 0 ? s0 : (taken == 1 ? s1 : (taken == 2 ? s2 : s3));
        NearSide side;
        float N = e.N;
        if (rival && (!more || sr.key < next.key)) {
            side = sr;
            N = rv.sd.N;
            rival = false;
        } else if (more) {
            side = next;
            ++taken;
        } else {
            break;
        }
        vec4 kp = side.kp;
        vec4 kc = side.kc;
        vec2 rng = side.rng;
        float dl = side.d;
        float n = fxCellId(kp, kc, rng, Dd, 0.0);
        for (int j = -1; j <= 1; ++j) {
            float cn = n + float(j);
            float c = loopCell(cn, N);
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
    // The smooth union swells past the layer's outer edge beside a drip's root, and drips of
    // the far side of a thin slice hang out through this one: neither may leave the slice, so
    // the rim (0.18 u beyond sdS = 0) ends at the outline.
    sdS = max(sdS, 0.18 * u - e.d);

    shape(sdS - 0.18 * u, c1, 0.15);
    shape(sdS + 0.2 * u, c0, 0.2);
    fillc(0.45 * (1.0 - smoothstep(0.0, 0.5 * u, abs(sdS + 0.75 * u))), c2);
}
