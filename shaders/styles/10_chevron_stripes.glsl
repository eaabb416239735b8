// styles: 10
// Chevron Stripes: a band of marching stripes, slanted along long sides and arcs, mirrored into chevrons on short sides.
// Reads the edge record, the unit box and the common quantities only.
void style10(FxEdge e) {
    line(e, ins + 0.5 * hw, 0.6 * hw, c0, 0.5);

    bool lng = e.kp.w > 2.5 * min(ub.z, ub.w) || e.kc.z != 0.0;
    float wb = (lng ? 1.8 * u : 0.32 * hs) * uSz.y;
    float Dm = ins + 2.5 * hw + wb;
    float P = 3.0 * u;

    float f = lng ? fract((e.kp.z + (e.d - Dm)) / P - 0.5 * ph)
                  : fract((1.2 * (e.d - Dm) - mm) / P - 0.5 * ph);
    shape(max(0.7 * P * (abs(f - 0.5) - 0.24), abs(e.d - Dm) - wb), c0, 0.4);

    line(e, Dm + wb + 2.0 * hw, 0.5 * hw, c1, 0.3);
}
