// styles: 4
// Hazard Corners: diagonal warning stripes, marching with the phase, in two opposite corners of the unit box.
// Reads the edge record, the unit box and the common quantities; the stripes are screen-space, not along the outline.
void style04(FxEdge e) {
    // On shallow slices (LED strips) the inset, the line and the stripes shrink with the slice, or the frame
    // line would sit on the slice's middle and the stripes start below it.
    float I = min(ins, 0.2 * hm);
    float w = max(min(hw, 0.1 * hm), kLineHalfWidthMin);
    float g = min(1.0, hm / 40.0);
    line(e, I + 0.5 * w, 0.5 * w, c1, 0.6 * g);

    // Top-left and bottom-right quadrants of the box only (y up).
    if ((lp.x < 0.0 && lp.y > 0.0) || (lp.x > 0.0 && lp.y < 0.0)) {
        // The corner triangle stays short of the box's short axis, and crosses its long axis only where a short
        // side owns the pixels there: beyond, the two long sides meet on it and the stripes would end on a hard
        // line between them. Boxes too shallow for that (strips, crowds) keep a long triangle but end it short
        // of the long axis.
        float Cr = max(2.5 * C, 1.3 * hm);
        float sh = clamp((Cr - 1.9 * hm) / (0.5 * hm), 0.0, 1.0);
        float Cz = min(Cr, min(mix(1.9 * hm, hl, sh), 0.9 * hl));
        float lim = hm - sh * max(0.25 * hm, 1.5);
        // Summed distances to the two nearest box edges; on a ring without corners, depth plus the distance
        // along the outline from the quarter's corner on the box diagonal, kept inside the quadrant.
        float dc = (ub.z - abs(lp.x)) + (ub.w - abs(lp.y));
        vec3 rq;
        if (ringQuarter(e, rq)) {
            Cz = min(Cz, min(0.3 * rq.z, 0.7 * hm));
            dc = max(e.d, 0.0) + rq.x;
        }
        // Three stripes at least across a small triangle. They run from the box corner, so a change of Size
        // or of the slice's place moves them only as far as they reach from it, not by the distance from the
        // frame's origin, and equal slices look alike.
        float P = min(2.2 * u, 0.24 * Cz);
        vec2 k = lp - sign(lp) * ub.zw;
        float fs = fract((k.x - k.y) / (1.4142 * P) + 0.25 * ph);
        float sd = (abs(fs - 0.5) - 0.24) * P;
        sd = max(sd, 0.7071 * (dc - Cz));
        sd = max(sd, I + 2.0 * w - e.d);
        sd = max(sd, hs - abs(lq.y) - lim);
        shape(sd, c0, 0.5 * g);
    }
}
