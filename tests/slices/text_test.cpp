// trimSpaces and toLowerAscii: byte rules shared by the slice source and the selection.
// Locale-dependent behaviour is exactly what these must not have.
#include "slices/text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpers, TrimSpacesStripsControlAndBlankBytesOnly) {
    const struct {
        std::string in, want;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  C:\\Presets\\a b.xml \t\r\n", "C:\\Presets\\a b.xml"},
        {std::string("\0\x01x\x20", 4), "x"},
        {"\x7f"
         "a\x7f",
         "\x7f"
         "a\x7f"},                                  // DEL is not a blank
        {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"}, // neither is a UTF-8 no-break space
        {"a  b", "a  b"},
    };
    for (const auto& c : cases) EXPECT_EQ(fx::trimSpaces(c.in), c.want) << "input: " << c.in;
}

TEST(TextHelpers, ToLowerAsciiMapsOnlyAtoZ) {
    EXPECT_EQ(fx::toLowerAscii("Slice ABC xyz 09 @[`{"), "slice abc xyz 09 @[`{");
    // Upper-case non-ASCII letters stay byte for byte (Ä is C3 84).
    EXPECT_EQ(fx::toLowerAscii("\xc3\x84Q"), "\xc3\x84q");
}

} // namespace
