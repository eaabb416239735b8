// Blit fragment body: the used part of the input texture, scaled by an opacity factor.
// No blending or colour handling of its own; the caller sets the blend state.
uniform sampler2D uTex;
uniform vec2 uMaxUV;
uniform float uOp;
in vec2 vUV;
out vec4 oCol;
void main() {
    oCol = texture(uTex, vUV * uMaxUV) * uOp;
}
