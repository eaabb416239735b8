// styles: 20
// Gold Ornament: a double frame, a diamond on every side's middle and a filigree (spirals, ring, stem, leaf, jewel) in every convex corner.
// Reads the edge record (d, d1, d2, mm) and the corner size; the filigree exists only where a second straight side meets at a convex corner.

void style20(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.6 * hw, 0.9 * c0, 0.6);

    float D1 = ins + 1.2 * u;
    line(e, D1, 0.35 * hw, mix(c2, vec3(0.7, 0.3, 1.0), 0.35), 0.3);

    vec2 cq;
    if (convexCorner(e, cq)) {
        // Folded corner frame (larger depth first), so the ornament is mirrored about the corner's bisector.
        vec2 q = vec2(max(cq.x, cq.y), min(cq.x, cq.y)) - vec2(ins, ins);
        float Cs = max(C, 0.55 * hm) * uSz.y;

        float d = sdSpiral(vec2(-(q.y - 0.3 * Cs), q.x - 0.62 * Cs), 0.04 * Cs, 0.036 * Cs, 7.5);
        d = min(d, sdSpiral(vec2(q.x - 1.3 * Cs, -(q.y - 0.2 * Cs)), 0.03 * Cs, 0.025 * Cs, 6.5));
        d = min(d, abs(length(q - vec2(0.26 * Cs, 0.26 * Cs)) - 0.17 * Cs));
        d = min(d, sdSeg(q, vec2(0.43 * Cs, 0.12 * Cs), vec2(1.05 * Cs, 0.06 * Cs)));

        float leaf = length((q - vec2(0.95 * Cs, 0.44 * Cs)) * vec2(0.55, 1.6)) - 0.1 * Cs;
        float shine = 0.75 + 0.25 * sin(fxTurn(1.5, t) + 0.05 * q.x);

        neon(d, hw, mix(c0, c1, 0.3) * shine, 0.9);
        shape(leaf, c0 * shine, 0.6);
        shape(length(q - vec2(0.26 * Cs, 0.26 * Cs)) - 0.055 * Cs, c1, 0.8);
    }

    // Diamond: an L1 ball around the side's middle on the inner line. Corner arc halves are not sides: a diamond
    // there would be cut in two by the arc's own ownership wedge.
    if (e.kc.z == 0.0) {
        shape(0.7071 * (mm + abs(e.d - D1)) - 0.5 * u, c0, 0.6);
    }
}
