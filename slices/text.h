// Small byte-level text helpers shared by the slice source and the slice selection.
// ASCII only on purpose: names and paths are compared byte-wise, never by locale.
#pragma once

#include <string>
#include <string_view>

namespace fx {

// Strips bytes 0x00..0x20 at both ends (blanks, tabs, line ends, control bytes).
std::string trimSpaces(std::string_view s);

// Lower-cases A-Z only; every other byte, including UTF-8 sequences, is kept.
std::string toLowerAscii(std::string_view s);

} // namespace fx
