// Reads the text of one Advanced Output file into a SliceSet: a forgiving,
// one-pass tag scanner for this one format. It builds no document tree,
// checks no closing-tag names, opens no files and keeps no state between calls.
#pragma once

#include "slices/slice_set.h"

#include <string>
#include <string_view>

namespace fx {

// Fills `out` (reset first) from the whole file text. True when a ScreenSetup
// start tag was met and nesting stayed within bounds; on false discard `out`.
bool parseSliceSet(std::string_view text, SliceSet& out);

// Attribute-value decoding: the five XML entities and numeric character
// references; anything else, including "&" with no ";" in reach, is copied.
std::string decodeEntities(const char* begin, const char* end);

// The reader's number rule, exposed for tests (leading
// blanks, "." decimal point, exponent, trailing text ignored, unreadable is 0).
double readNumber(std::string_view text);

// The reader's rectangle test on four points x0, y0, ... x3, y3.
bool isRectangle(const float* p);

} // namespace fx
