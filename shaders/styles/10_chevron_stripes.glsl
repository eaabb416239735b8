// styles: 10
// Chevron Stripes: a band of marching stripes, slanted along long sides and arcs, mirrored into chevrons on short sides.
// Reads the edge record, the unit box and the common quantities only.

// Whether a side carries slanted stripes: long against the box, or an arc; else chevrons.
bool cs10Long(vec4 kp, vec4 kc) {
    return kp.w > 2.5 * min(ub.z, ub.w) || kc.z != 0.0;
}

// The half width of the stripe band on a side.
float cs10Half(vec4 kp, vec4 kc) {
    return (cs10Long(kp, kc) ? 1.8 * u : 0.32 * hs) * uSz.y;
}

void style10(FxEdge e) {
    line(e, ins + 0.5 * hw, 0.6 * hw, c0, 0.5);

    bool lng = cs10Long(e.kp, e.kc);
    float wb = cs10Half(e.kp, e.kc);
    float Dm = ins + 2.5 * hw + wb;
    float P = 3.0 * u;

    // A deep chevron band beside a shallower neighbour ends a little short of the corner's mitre, so the
    // mitre never cuts through its stripes, and keeps the neighbour's depth up to it.
    float Di = Dm + wb;
    if (e.blend2) {
        float Dn = ins + 2.5 * hw + 2.0 * cs10Half(e.kp2, e.kc2);
        if (Dn < Di) Di = max(Dn, min(Di, e.d2 - 2.0 * hw - 1.5 * u));
    }

    float f = lng ? fract((e.kp.z + (e.d - Dm)) / P - 0.5 * ph)
                  : fract((1.2 * (e.d - Dm) - mm) / P - 0.5 * ph);
    shape(max(0.7 * P * (abs(f - 0.5) - 0.24), max(Dm - wb - e.d, e.d - Di)), c0, 0.4);

    line(e, Di + 2.0 * hw, 0.5 * hw, c1, 0.3);
}
