// Edge field: corners, sharp and rounded: the side beyond a corner and where a pixel lies in a rounded one.

// The side beyond a corner, read from primitive o as pixel p sees it: its pattern parameters, range,
// depth below its line, place along the ring and side number. Ring seam: when o lies across the ring's
// start from the owner (me), it is read as if the ring carried on, so positions stay continuous.
void fxOtherSide(int o, int me, bool atEnd, vec4 t3, vec2 p, out vec4 okp, out vec4 okc, out vec2 orng, out float odl,
                 out float os0, out float oside) {
    vec4 o1 = fxET(o, 1);
    vec2 otd = fxAlong(p, fxET(o, 0), o1.y);
    odl = otd.y;
    oside = fxET(o, 3).z;
    float seamL = 0.0;
    float seamN = 0.0;
    if (atEnd && o < me) {
        seamL = t3.x;
        seamN = t3.y;
    }
    if (!atEnd && o > me) {
        seamL = -t3.x;
        seamN = -t3.y;
    }
    fxStraightSide(o, o1, fxET(o, 2), otd.x, odl, seamN, okp, okc, orng, os0);
    okp.x += seamN;
    os0 += seamL;
}

// The rounded corner of arc data c4 (centre, radius, turn) whose halves (hl px each) touch the owner's side
// at ta and the other side at tb; la, lb the two sides' straight lengths. Pieces at corners measure from
// both tangent lines, as at a sharp corner, so they sit alike on sharp and rounded corners and move
// continuously with the radius. Both sides and both halves compute it from the same numbers.
void fxRoundCorner(inout FxEdge e, vec2 p, vec2 ta, vec2 tb, vec4 c4, float hl, float la, float lb) {
    float r = max(c4.z, 0.0001);
    vec2 na = c4.w * (c4.xy - ta) / r;
    vec2 nb = c4.w * (c4.xy - tb) / r;
    float hs = min(hl / r, 1.4);
    e.hasC = true;
    e.cvxC = c4.w > 0.0;
    e.cq = vec2(dot(p - ta, na), dot(p - tb, nb));
    e.cr = r * (1.0 - cos(hs));
    e.cm = min(tan(hs), 6.0);
    e.cw = min(la, lb) + 2.0 * r * e.cm;
    vec2 bis = ta + tb - 2.0 * c4.xy;
    e.cu = dot(p - c4.xy, bis / max(length(bis), 0.0001));
    e.crad = r;
}

bool fxSameArc(vec4 a4, vec4 b4) {
    return b4.z > 0.0 && a4.x == b4.x && a4.y == b4.y && a4.z == b4.z;
}
