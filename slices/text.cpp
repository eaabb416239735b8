// Byte-level trimming and ASCII case folding.
// No locale, no Unicode tables: the rules are fixed bytes so results never depend on the machine.
#include "slices/text.h"

namespace fx {

namespace {
bool isSpaceByte(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
} // namespace

std::string trimSpaces(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && isSpaceByte(s[b])) ++b;
    while (e > b && isSpaceByte(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace fx
