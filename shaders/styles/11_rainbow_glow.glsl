// styles: 11
// Rainbow Glow: two glowing frame lines; with the style's own preset the slot colours run as a rainbow along the outline.
// Reads the edge record through line() and the common quantities ins, hw, u, c0, c1; stays within the band.
void style11(FxEdge e) {
    line(e, ins + 2.2 * hw, 2.2 * hw, c0, 2.0);
    line(e, ins + 2.2 * hw + 1.1 * u, 0.6 * hw, c1, 0.6);
}
