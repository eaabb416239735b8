// Fragment mains that expose what the edge field computed, for tests that read it back.
// Appended to the edge field source; they draw nothing a user would see.
#pragma once

namespace fx::test {

// uField picks which part of FxEdge lands in the four channels; unowned fragments are discarded.
inline const char* const kEdgeProbeMain = R"(
uniform int uField;
out vec4 oCol;
void main() {
    FxEdge e;
    if (!fxEdge(e)) discard;
    if (uField == 0) oCol = vec4(e.d, e.s, e.k, e.side);
    else if (uField == 1) oCol = vec4(e.d1, e.d2, e.has2 ? 1.0 : 0.0, e.cvx ? 1.0 : 0.0);
    else if (uField == 2) oCol = e.kp;
    else if (uField == 3) oCol = e.kp2;
    else if (uField == 4) oCol = vec4(e.corner, e.L, e.N, e.sides);
    else if (uField == 5) oCol = vec4(e.rng, e.rng2);
    else if (uField == 6) oCol = vec4(e.kc.xyz, e.unit);
    else oCol = vec4(fxDashDist(e, 1.0, 3.0, 0.3, 0.25), fxCellId(e.kp, e.kc, e.rng, 2.0, 0.0), 0.0, 0.0);
}
)";
constexpr int kEdgeProbeFields = 8;

} // namespace fx::test
