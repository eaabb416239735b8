#version 410 core
// Band vertex shader: one instanced 6-vertex strip per primitive, spanning the primitive's band quad in render px:
// its rectangle, each end slanted along the line that splits a corner between two primitives where the geometry
// found that exact. Places geometry only; which pixels a primitive owns is decided per fragment by the edge field.
layout(location = 0) in vec4 iAB;   // start xy, end xy
layout(location = 1) in vec4 iIdx;  // primitive, unit, bulge, inner reach
layout(location = 2) in vec4 iExt;  // reach beyond start, beyond end, outer reach; w unused
layout(location = 3) in vec4 iEnds; // along of the start edge at the outer and the inner side, of the end edge likewise
uniform vec2 uView;
flat out vec2 vIdx;
void main() {
    vec2 a = iAB.xy;
    vec2 b = iAB.zw;
    float l = max(length(b - a), 0.0001);
    vec2 d = (b - a) / l;
    vec2 n = vec2(-d.y, d.x);
    float outer = -(iExt.z + iIdx.z);
    float inner = iIdx.w + iIdx.z;
    // Strip order: outer, kink, inner row; start side even, end side odd. The
    // kink is where a slanted end meets the rectangle's side; without one it
    // repeats the outer corner.
    bool atEnd = (gl_VertexID & 1) != 0;
    int row = gl_VertexID >> 1;
    float side = atEnd ? l + iExt.y : -iExt.x;
    vec2 slant = atEnd ? iEnds.zw : iEnds.xy;
    float across = row == 2 ? inner : outer;
    float along = row == 2 ? slant.y : slant.x;
    if (row == 1 && (slant.x - side) * (slant.y - side) < 0.0) {
        across = mix(outer, inner, (side - slant.x) / (slant.y - slant.x));
        along = side;
    }
    along = atEnd ? min(along, side) : max(along, side);
    vec2 p = a + d * along + n * across;
    vIdx = iIdx.xy;
    // uView is the full viewport even when drawing into a reduced layer.
    gl_Position = vec4(p / uView * 2.0 - 1.0, 0.0, 1.0);
}
