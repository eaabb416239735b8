// Labels for the tools' contact sheets, from a tiny built-in 5 x 7 bitmap
// font: digits, capitals (lower case is drawn as capitals) and a few signs; other
// characters leave a gap. No font files, no text layout.
#pragma once

#include "host/image.h"

#include <string>

namespace fx::tool {

// Darkens a box behind the text so labels read over any frame, then writes
// the text in white at `scale` pixels per font pixel.
void drawLabel(host::Image& img, int x0, int y0, const std::string& text, int scale);

} // namespace fx::tool
