// The trellan tool's JSON writer: escaping, separators and round-trip floats.
// The tool's output is read by scripts, so a broken escape is a real fault.
#include "tools/trellan/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Lends write a JsonWriter over a temporary file and returns the bytes that landed there. The
// inner scope ends the writer's life before the file is flushed, rewound and read back.
template <class F>
std::string capture(F write)
{
    std::FILE* f = std::tmpfile();
    if (!f)
        return "<no tmpfile>";
    {
        fx::JsonWriter json(f);
        write(json);
    }
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char buf[256];
    size_t n;
    // Appending by count keeps NUL bytes and copes with output longer than buf.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

TEST(JsonWriter, NestsAndSeparates)
{
    const std::string s = capture([](fx::JsonWriter& j) {
        j.beginObject().key("ok").value(true).key("n").value(int32_t(-3)).key("a").beginArray();
        j.value(1.5f).beginObject().endObject().beginArray().endArray();
        j.endArray().key("z").null().endObject();
    });
    EXPECT_EQ(s, "{\"ok\": true, \"n\": -3, \"a\": [1.5, {}, []], \"z\": null}");
}

TEST(JsonWriter, EscapesStrings)
{
    const std::string s = capture([](fx::JsonWriter& j) {
        // The array form lets sizeof count the text; the minus 1 leaves out the literal's own
        // terminator.
        const char text[] = "q\"b\\s/\n\r\t\x01\x1f\x7f \xc3\xa4";
        j.value(std::string_view(text, sizeof text - 1));
    });
    EXPECT_EQ(s, "\"q\\\"b\\\\s/\\n\\r\\t\\u0001\\u001f\\u007f \xc3\xa4\"");
    // The explicit length 3 carries the NUL inside the view; built from the pointer alone, the
    // view would end after "a".
    EXPECT_EQ(capture([](fx::JsonWriter& j) { j.value(std::string_view("a\0b", 3)); }), "\"a\\u0000b\"");
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacters)
{
    const struct {
        std::string in, want;
    } cases[] = {
        {"Fl\xc3\xa4" "che \xe2\x98\xba \xf0\x9f\x98\x80", "\"Fl\xc3\xa4" "che \xe2\x98\xba \xf0\x9f\x98\x80\""},
        {"Fl\xe4" "che", "\"Fl\\ufffdche\""},              // Latin-1
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // an encoded surrogate
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong "/"
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""}, // above U+10FFFF
        {"cut \xe2\x98", "\"cut \\ufffd\\ufffd\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture([&](fx::JsonWriter& j) { j.value(c.in); }), c.want) << c.in;
}

TEST(JsonWriter, FloatsRoundTripAndNonFiniteIsNull)
{
    for (float v : {0.1f, 1920.00049f, -86.000061f, 999999.9f, 1e-30f, 3.4e38f}) {
        const std::string s = capture([&](fx::JsonWriter& j) { j.value(v); });
        // Exact equality is meant: the printed digits must lead back to the same float.
        EXPECT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
    }
    EXPECT_EQ(capture([](fx::JsonWriter& j) { j.value(std::numeric_limits<float>::infinity()); }), "null");
    EXPECT_EQ(capture([](fx::JsonWriter& j) { j.value(1920.0f); }), "1920");
}

} // namespace
