// styles: 27
// Neon Lines: marching diagonal neon lines across the whole slice in four repeating colours.
// Reads the fragment position, ph, io and keep; one line per pixel, no neighbour lookups.

const float s27_REST_UNIT = 10.0; // the default Size

void style27(FxEdge e) {
    line(e, ins + 0.6 * hw, 0.7 * hw, c1, 0.6);
    markBase();

    // The lines scale about the unit's centre: scaled about the frame's corner, a small step of Size moved
    // the lines of slices far from it by more than their width. At the default Size they lie as p puts them.
    float P = 3.6 * u;
    float s = 0.7071 * ((ub.x - ub.y) / (3.6 * s27_REST_UNIT) + (lp.x - lp.y) / P) + 0.5 * ph;
    float n = floor(s);
    float f = (s - n - 0.5) * P;

    int ci = int(mod(n, 4.0));
    vec3 col = (ci == 0) ? c0 : (ci == 1) ? c1 : (ci == 2) ? c2 : vec3(1.0, 0.25, 0.75);

    neon(abs(f), hw, col, 0.7);

    clipIn(io);
    gC *= keep;
    gA *= keep;
    gG *= keep;
}
