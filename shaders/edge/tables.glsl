// Edge field: decides which primitive owns a fragment and fills FxEdge (distance, place along the ring,
// corner situation, pattern parameters of both sides). Reads only the lookup tables; draws nothing itself.
// This file: the tables, how their texels are found, and FxEdge.
uniform sampler2D uEdgeTex;
uniform sampler2D uUnitTex;
uniform sampler2D uGridTex;
uniform sampler2D uCellTex;
uniform sampler2D uListTex;
uniform int uJoin; // only the mitre join (0) exists
uniform vec2 uFragOrg;
uniform vec2 uFragScale;
flat in vec2 vIdx;

// What the edge field hands a style for the pixel's owner, and what main prepares from it (toolkit
// globals). Short names, as the style bodies use them by the hundred.
//   d      signed px from the outline, > 0 inside the slice; at a sharp corner the mitred distance
//   d1     px below the line of the side whose pattern is kp (the owner's, or past a sharp corner's
//          bisector the second side's)
//   s      px along the ring from its start; L the ring's length in px
//   k      pattern periods along the ring at the pixel; N the ring's whole number of periods
//   side   the side's number in its ring (the second side's past a sharp corner's bisector);
//          sides the ring's number of sides
//   unit   the unit's number; uv its box: centre xy, half sizes zw
//   corner px to the nearer end of a straight side (0 on arcs)
//   kp     the side's pattern: x periods at its start, y periods over it, z px along it, w its length
//   kc     how its line shortens with depth: x, y the mitre trim per px at start and end, z on arcs the
//          signed turn (shorter by depth * z), w the arc radii beside rounded corners (fxRadii)
//   rng    the periods the side's shapes may take, from its start to its end at corners (+-1e9 open)
//   has2   a sharp corner's second side is filled in: kp2, kc2, rng2 as above, d2 px below its line;
//          cvx when that corner is convex
//   hasC .. j2: the nearest corner, sharp or rounded; see at the fields
// Toolkit globals, set by main before the style body runs:
//   gC, gA the colour and coverage drawn so far; gG the glow added; SIG the glow sigma in px;
//   bC, bA, bG what markBase saved for clipIn
//   st the style number; u the size unit in px; ins the inset; C the corner size; H the effect height;
//   E the energy; hw the half width of the style's base line; t effect time; ph the march phase
//   x place along the ring, 0 to 1; p the pixel in px; c0, c1, c2 the palette at x
//   ub the unit's box (e.uv); lp p from its centre; hm its smaller half size (at least 1); lq lp turned
//   so x runs along the box's longer half size hl (hs the shorter); keep 0 where Center Clear clears;
//   io how much of the pixel lies inside the outline; mm px from the middle of the side along it
struct FxEdge {
    float d;
    float s;
    float k;
    float L;
    float N;
    float side;
    float sides;
    float unit;
    vec4 uv;
    float corner;
    vec4 kp;
    vec4 kc;
    float d1;
    bool has2;
    bool cvx;
    float d2;
    vec4 kp2;
    vec4 kc2;
    vec2 rng;
    vec2 rng2;
    // The nearest corner, sharp or rounded, for pieces drawn at corners: hasC when there is one, cvxC when it
    // is convex; cq the depths below its two sides' lines (the owner's first); cr how far a rounded corner's
    // arc passes inside those lines (0 when sharp); cm tan of half its turn; cw the shorter of its two sides.
    bool hasC;
    bool cvxC;
    vec2 cq;
    float cr;
    float cm;
    float cw;
    // A rounded corner's second side, for patterns that blend across the corner and for shapes (has2 stays
    // false there, since its lines would run on outside the arc): blend2 with kp2, kc2, rng2, d2 filled, rng2
    // closed where that side's straight part meets the arc, so only its shapes beside the arc are drawn;
    // cu the pixel's place along the corner's bisector from the arc centre, outwards (-1e9 at sharp corners),
    // crad the arc radius; j2 the second side's primitive (-1 without one).
    bool blend2;
    float cu;
    float crad;
    int j2;
};

// Texel i of a table kEdgeTableWidth texels wide: the edge, unit and grid tables.
ivec2 fxTableAt(int i) {
    return ivec2(i & (kEdgeTableWidth - 1), i >> kEdgeTableShift);
}

// Texel i of a table kCellListWidth texels wide: the cell and list tables.
ivec2 fxListAt(int i) {
    return ivec2(i & (kCellListWidth - 1), i >> kCellListShift);
}

// Texel k of primitive j in the edge table.
vec4 fxET(int j, int k) {
    return texelFetch(uEdgeTex, fxTableAt(kEdgeTexelsPerPrimitive * j + k), 0);
}

vec4 fxUnit(float u) {
    return texelFetch(uUnitTex, fxTableAt(int(u + 0.5)), 0);
}

vec2 fxFragPx() {
    return (gl_FragCoord.xy - uFragOrg) * uFragScale;
}

// The list of the grid cell of the fragment's unit that holds p: its first entry and length;
// length -1 where the unit has no grid. A cell lists each primitive of its unit at most once, so no
// list the geometry builds is longer than kMaxCellList: the walk reads every list whole. Longer is
// corrupt data, not geometry; the cap keeps a bad table from stalling the host's GPU.
ivec2 fxCellList(vec2 p) {
    int u = int(vIdx.y + 0.5);
    vec4 g0 = texelFetch(uGridTex, fxTableAt(2 * u), 0);
    if (!(g0.z > 0.0)) return ivec2(0, -1);
    vec4 g1 = texelFetch(uGridTex, fxTableAt(2 * u + 1), 0);
    int nx = max(int(g0.w + 0.5), 1);
    int ny = max(int(g1.x + 0.5), 1);
    vec2 cf = clamp(floor((p - g0.xy) * g0.z), vec2(0.0), vec2(float(nx - 1), float(ny - 1)));
    int ci = int(g1.y + 0.5) + int(cf.y) * nx + int(cf.x);
    vec4 cell = texelFetch(uCellTex, fxListAt(ci), 0);
    return ivec2(int(cell.x + 0.5), min(int(cell.y + 0.5), kMaxCellList));
}

// Entry i of the list table: a primitive's number.
int fxListEntry(int i) {
    return int(texelFetch(uListTex, fxListAt(i), 0).x + 0.5);
}
