// styles: 2
// Neon Octagon: a bright tube with chamfered convex corners, a thinner inner tube and short connectors to the frame.
// Reads the edge record and the common quantities; concave corners and corner arcs are left unchamfered by sdCham.
void style02(FxEdge e) {
    // Thin slices (LED strips, small panels) get the whole picture shrunk into their half size instead of
    // losing everything but the outer line; slices that hold it keep it as it is. The inner tube stays
    // off the middle, where the owners of a round slice or a triangle meet.
    float uf;
    float inf;
    float wf;
    fitToSlice(ins + 2.8 * u + hw, 0.65, uf, inf, wf);

    line(e, inf + 0.5 * wf, 0.5 * wf, 0.85 * c1, 0.6);

    // The box's half size speaks for the corners of a three- or four-sided slice only: on an L, a U or a
    // polyline outline 0.8 hm cuts across the arms, into pixels other sides own, which draw no tube there.
    float cc = max(C, e.sides > 2.5 && e.sides < 4.5 ? 0.8 * hm : 0.0);
    // On a rectangle 0.8 hm is 0.4 of its short side; a turned slice's box says nothing about its sides,
    // and a larger cut would swallow them whole.
    if (e.hasC && e.cvxC) cc = min(cc, 0.4 * e.cw);
    float Da = inf + 1.6 * uf;
    // The chamfers only as large as the corner's sides allow.
    neon(abs(sdCham(e, chamferFit(e, cc, Da)) - Da), 1.2 * wf, c0, 1.0);
    neon(abs(sdCham(e, chamferFit(e, 0.9 * cc, Da + 1.2 * uf)) - (Da + 1.2 * uf)), 0.55 * wf, c2, 0.6);

    // Connectors cross from the frame to the tube at a fixed distance from each corner; their round ends
    // stay inside the outline when the tube is wider than the inset.
    float ca = cAlong(e, Da);
    float lo = max(inf, 0.7 * wf);
    float hi = max(inf + 1.6 * uf, lo);
    neon(length(vec2(abs(ca - 0.62 * cc), max(abs(e.d - 0.5 * (lo + hi)) - 0.5 * (hi - lo), 0.0))), 0.7 * wf, c0,
         0.6);
}
