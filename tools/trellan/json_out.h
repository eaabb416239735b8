// The trellan tool's JSON output on nlohmann-json: members in the order they
// are written, floats in their shortest round-trip form, non-finite numbers
// as null, and names from files in any encoding kept as valid UTF-8.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fx::tool {

using Json = nlohmann::ordered_json;

// The double whose shortest form is the float's shortest form, so 0.1f prints
// as 0.1 and still reads back as the same float.
inline Json jsonNumber(float v) {
    if (!std::isfinite(v)) return nullptr; // JSON has no NaN or infinity
    // Whole numbers print without the ".0" a double would get.
    if (v == std::trunc(v) && std::fabs(v) < 1e15f) return static_cast<int64_t>(v);
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text - 1, v);
    *r.ptr = '\0';
    return std::strtod(text, nullptr);
}

// One line; bytes that are not UTF-8 become U+FFFD instead of failing the dump.
inline std::string jsonText(const Json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline void printJson(const Json& j) {
    const std::string s = jsonText(j);
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace fx::tool
