// styles: 4
// Hazard Corners: diagonal warning stripes, marching with the phase, in two opposite corners of the unit box.
// Reads the edge record, the unit box and the common quantities; the stripes are screen-space, not along the outline.
void style04(FxEdge e) {
    line(e, ins + 0.5 * hw, 0.5 * hw, c1, 0.6);

    // Top-left and bottom-right quadrants of the box only (y up).
    if ((lp.x < 0.0 && lp.y > 0.0) || (lp.x > 0.0 && lp.y < 0.0)) {
        float Cz = max(2.5 * C, 1.3 * hm);
        float dc = (ub.z - abs(lp.x)) + (ub.w - abs(lp.y));
        float P = 2.2 * u;
        float f = fract((p.x - p.y) / (1.4142 * P) + 0.25 * ph);
        float sd = (abs(f - 0.5) - 0.24) * P;
        sd = max(sd, 0.7071 * (dc - Cz));
        sd = max(sd, ins + 2.0 * hw - e.d);
        shape(sd, c0, 0.5);
    }
}
