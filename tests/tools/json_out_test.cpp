// The tool's JSON numbers and text: scripts read this output, so a float that
// does not read back as itself, or a dump that throws on a file's odd bytes,
// is a real fault.
#include "tools/trellan/json_out.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

using fx::tool::Json;
using fx::tool::jsonNumber;
using fx::tool::jsonText;

TEST(JsonOut, FloatsPrintShortAndReadBackExactly) {
    const struct {
        float v;
        const char* want;
    } cases[] = {{0.1f, "0.1"}, {1920.0f, "1920"}, {-3.5f, "-3.5"}, {1e-7f, "1e-07"}, {0.0f, "0"}};
    for (const auto& c : cases) EXPECT_EQ(jsonText(jsonNumber(c.v)), c.want) << c.v;
    for (float v : {0.1f, 1.0f / 3.0f, 123456.789f, 3.4e38f, 1.17549435e-38f, -7.25e-5f}) {
        const std::string s = jsonText(jsonNumber(v));
        EXPECT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
    }
}

TEST(JsonOut, NonFiniteIsNull) {
    EXPECT_EQ(jsonText(jsonNumber(std::numeric_limits<float>::infinity())), "null");
    EXPECT_EQ(jsonText(jsonNumber(std::numeric_limits<float>::quiet_NaN())), "null");
}

TEST(JsonOut, TextKeepsOrderEscapesAndReplacesBrokenUtf8) {
    Json j;
    j["z"] = "tab\there \"q\" back\\slash";
    j["a"] = std::string("nul\0x", 5);
    j["u"] = "caf\xc3\xa9 \xe4 \xed\xa0\x80";
    EXPECT_EQ(jsonText(j), "{\"z\":\"tab\\there \\\"q\\\" back\\\\slash\",\"a\":\"nul\\u0000x\","
                           "\"u\":\"caf\xc3\xa9 \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"}");
}

} // namespace
