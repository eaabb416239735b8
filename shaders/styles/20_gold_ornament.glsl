// styles: 20
// Gold Ornament: a double frame, a diamond on every side's middle and a filigree (spirals, ring, stem, leaf, jewel) in every convex corner.
// Reads the edge record (d, d1, d2, mm) and the corner size; the filigree exists only where a second straight side meets at a convex corner.

// The filigree in its corner frame: q.x along the side from the corner, q.y below the side's line.
void goldFiligree(vec2 q, float Cs, float w, float g) {
    float d = sdSpiral(vec2(-(q.y - 0.3 * Cs), q.x - 0.62 * Cs), 0.04 * Cs, 0.036 * Cs, 7.5);
    d = min(d, sdSpiral(vec2(q.x - 1.3 * Cs, -(q.y - 0.2 * Cs)), 0.03 * Cs, 0.025 * Cs, 6.5));
    d = min(d, abs(length(q - vec2(0.26 * Cs, 0.26 * Cs)) - 0.17 * Cs));
    d = min(d, sdSeg(q, vec2(0.43 * Cs, 0.12 * Cs), vec2(1.05 * Cs, 0.06 * Cs)));

    float leaf = length((q - vec2(0.95 * Cs, 0.44 * Cs)) * vec2(0.55, 1.6)) - 0.1 * Cs;
    float shine = 0.75 + 0.25 * sin(fxTurn(1.5, t) + 0.05 * q.x);

    neon(d, w, mix(c0, c1, 0.3) * shine, 0.9 * g);
    shape(leaf, c0 * shine, 0.6 * g);
    shape(length(q - vec2(0.26 * Cs, 0.26 * Cs)) - 0.055 * Cs, c1, 0.8 * g);
}

void style20(FxEdge e) {
    // On shallow slices (LED strips) and at large sizes the inset takes at most half the slice's half size and
    // the depths shrink to fit between that and its middle, so the inner line and the diamonds stay above it.
    // The glow shrinks with such a slice, or it would spill far outside it.
    float I = min(ins, 0.5 * hm);
    float f = clamp((0.8 * hm - I - hw) / (1.9 * u), 0.0, 1.0);
    float v = u * f;
    float w = max(hw * f, kLineHalfWidthMin);
    float g = min(1.0, hm / 40.0);
    line(e, I + 0.6 * w, 0.6 * w, 0.9 * c0, 0.6 * g);

    float D1 = I + 1.2 * v;
    line(e, D1, 0.35 * w, mix(c2, vec3(0.7, 0.3, 1.0), 0.35), 0.3 * g);

    // The filigree reaches 0.61 Cs deep and 1.5 Cs along each side: no deeper than the slice allows. Its
    // strokes stay finer than its smallest gap, or thick lines at large sizes would spill out of the slice.
    float Cs = min(max(C, 0.55 * hm) * uSz.y, 1.3 * hm);
    float wf = min(w, 0.03 * Cs);

    vec3 rq;
    if (ringQuarter(e, rq)) {
        // Unfolded on a ring: the ring and jewel on the quarter corner, the strokes running off both ways.
        float Cr = min(Cs, 0.35 * rq.z);
        goldFiligree(vec2(rq.x + 0.26 * Cr, e.d - I), Cr, wf, g);
        shape(0.7071 * (rq.y + abs(e.d - D1)) - 0.5 * v, c0, 0.6 * g);
        return;
    }

    vec2 cq;
    if (convexCorner(e, cq)) {
        // Folded corner frame (larger depth first), so the ornament is mirrored about the corner's bisector.
        // No longer than half the corner's shorter side: past that the other corner is the nearer one and
        // would cut the strokes off. Wide and sharp corners stretch it along their sides.
        float Cc = min(Cs, max(0.5 * e.cw - I, 0.0) / (1.5 * cornerSpread(e)));
        goldFiligree(vec2(max(cq.x, cq.y), min(cq.x, cq.y)) - vec2(I, I), Cc, wf, g);
    }

    // Diamond: an L1 ball around the side's middle on the inner line, no wider than the side's line there
    // allows. Corner arc halves are not sides: a diamond there would be cut in two by the arc's own ownership
    // wedge.
    // Its glow fades where the side's ownership wedge is narrow: the neighbours would not add it beyond.
    if (e.kc.z == 0.0) {
        float sl = max(sideLen(e, D1), 0.0);
        float r = min(0.7071 * v, 0.4 * sl);
        float gd = clamp((0.5 * sl - r) / (3.0 * SIG), 0.0, 1.0);
        shape(0.7071 * (mm + abs(e.d - D1) - r), c0, 0.6 * g * gd);
    }
}
