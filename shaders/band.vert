#version 410 core
// Band vertex shader: one instanced 4-vertex strip per primitive, spanning the primitive's quad box in render px.
// Places geometry only; which pixels a primitive owns is decided per fragment by the edge field.
layout(location = 0) in vec4 iAB;  // start xy, end xy
layout(location = 1) in vec4 iIdx; // primitive, unit, bulge, inner reach
layout(location = 2) in vec4 iExt; // reach beyond start, beyond end, outer reach
uniform vec2 uView;
flat out vec2 vIdx;
void main() {
    vec2 a = iAB.xy;
    vec2 b = iAB.zw;
    float l = max(length(b - a), 0.0001);
    vec2 d = (b - a) / l;
    vec2 n = vec2(-d.y, d.x);
    float along = (gl_VertexID & 1) == 0 ? -iExt.x : l + iExt.y;
    float across = (gl_VertexID & 2) == 0 ? -(iExt.z + iIdx.z) : iIdx.w + iIdx.z;
    vec2 p = a + d * along + n * across;
    vIdx = iIdx.xy;
    // uView is the full viewport even when drawing into a reduced layer.
    gl_Position = vec4(p / uView * 2.0 - 1.0, 0.0, 1.0);
}
