// styles: 11
// Rainbow Glow: two glowing frame lines; with the style's own preset the slot colours run as a rainbow along the outline.
// Reads the edge record through line() and the common quantities ins, hw, u, c0, c1; stays within the band.

// How far the lines' glow reaches into the slice: the outer line's depth and three glow sigmas past it.
float style11Glow() {
    return ins + 2.2 * hw + 1.1 * u + 0.6 * hw + 3.0 * SIG;
}

void style11(FxEdge e) {
    vec3 k0 = c0;
    vec3 k1 = c1;
    // In a slice thinner than both sides' glow, the two sides' lines glow into each other's territory in
    // their own places along the rainbow: the colours meet blended, alike from both owners, not cut along
    // the slice's middle. Only thin units pay for finding the side across.
    float reach = style11Glow();
    if (hm < reach) {
        FxRival rv = fxRival(e, 2.0 * reach);
        if (rv.on) {
            float w = blendWeight(rv.dR - rv.dMe, reach) * rv.face;
            float xr = fract(rv.sd.s / max(rv.sd.L, 1.0));
            float m = w / (1.0 + w);
            k0 = mix(c0, pal(0, xr), m);
            k1 = mix(c1, pal(1, xr), m);
        }
    }
    line(e, ins + 2.2 * hw, 2.2 * hw, k0, 2.0);
    line(e, ins + 2.2 * hw + 1.1 * u, 0.6 * hw, k1, 0.6);
}
