// styles: 2
// Neon Octagon: a bright tube with chamfered convex corners, a thinner inner tube and short connectors to the frame.
// Reads the edge record and the common quantities; concave corners and corner arcs are left unchamfered by sdCham.
void style02(FxEdge e) {
    line(e, ins + 0.5 * hw, 0.5 * hw, 0.85 * c1, 0.6);

    float cc = max(C, 0.8 * hm);
    float Da = ins + 1.6 * u;
    // The chamfers only as large as the corner's sides allow.
    neon(abs(sdCham(e, chamferFit(e, cc, Da)) - Da), 1.2 * hw, c0, 1.0);
    neon(abs(sdCham(e, chamferFit(e, 0.9 * cc, Da + 1.2 * u)) - (Da + 1.2 * u)), 0.55 * hw, c2, 0.6);

    // Connectors cross from the frame to the tube at a fixed distance from each corner.
    float ca = cAlong(e, Da);
    neon(length(vec2(abs(ca - 0.62 * cc), max(abs(e.d - (ins + 0.8 * u)) - 0.8 * u, 0.0))), 0.7 * hw, c0, 0.6);
}
