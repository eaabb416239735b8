// Upscale fragment body: Catmull-Rom resampling of the reduced frame layer in five bilinear taps.
// Relies on the layer texture's linear filtering; the four corner taps are left out on purpose.
uniform sampler2D uTex;
uniform vec2 uSize;
in vec2 vUV;
out vec4 oCol;
void main() {
    vec2 sp = vUV * uSize;
    vec2 tc = floor(sp - 0.5) + 0.5;
    vec2 f = sp - tc;
    vec2 f2 = f * f;
    vec2 f3 = f2 * f;
    vec2 w0 = f2 - 0.5 * (f3 + f);
    vec2 w1 = 1.5 * f3 - 2.5 * f2 + 1.0;
    vec2 w3 = 0.5 * (f3 - f2);
    vec2 w2 = 1.0 - w0 - w1 - w3;
    vec2 w12 = w1 + w2;
    vec2 a = (tc - 1.0) / uSize;
    vec2 b = (tc + w2 / w12) / uSize;
    vec2 c = (tc + 2.0) / uSize;
    float k0 = w12.x * w0.y;
    float k1 = w0.x * w12.y;
    float k2 = w12.x * w12.y;
    float k3 = w3.x * w12.y;
    float k4 = w12.x * w3.y;
    vec4 r = texture(uTex, vec2(b.x, a.y)) * k0 + texture(uTex, vec2(a.x, b.y)) * k1 + texture(uTex, b) * k2 +
             texture(uTex, vec2(c.x, b.y)) * k3 + texture(uTex, vec2(b.x, c.y)) * k4;
    r = clamp(r / (k0 + k1 + k2 + k3 + k4), 0.0, 1.0);
    // Ringing may push colour above alpha; keep it valid premultiplied colour.
    oCol = vec4(min(r.rgb, vec3(r.a)), r.a);
}
