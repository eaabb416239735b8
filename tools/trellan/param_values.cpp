// Command-line parameter values, converted as the plug-in's stores convert
// host values given in real units.
#include "tools/trellan/param_values.h"

#include "plugin/params.h"
#include "shaders/style_table.h"
#include "slices/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fx::tool {
namespace {

bool parseNumber(const std::string& text, float& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

// The store's conversion: clamp to the range, round whole-number kinds.
float stored(const ParamDef& def, float v) {
    switch (def.type) {
    case ParamType::Float:
        return std::fmin(std::fmax(v, def.minValue), def.maxValue);
    case ParamType::Integer:
        return std::floor(std::fmin(std::fmax(v, def.minValue), def.maxValue) + 0.5f);
    case ParamType::Boolean:
        return v > 0.5f ? 1.0f : 0.0f;
    case ParamType::Option:
        return v <= 0.0f ? 0.0f : std::floor(v + 0.5f);
    default:
        return v;
    }
}

bool optionIndex(const char* options, const std::string& label, float& out) {
    if (!options) return false;
    const std::string wanted = toLowerAscii(label);
    int index = 0;
    for (const char* p = options;; ++p) {
        const char* bar = std::strchr(p, '|');
        const std::string name(p, bar ? static_cast<size_t>(bar - p) : std::strlen(p));
        if (toLowerAscii(name) == wanted) {
            out = static_cast<float>(index);
            return true;
        }
        if (!bar) return false;
        p = bar;
        ++index;
    }
}

bool parseHexColour(const std::string& text, uint32_t& rgb) {
    if (text.size() != 7 || text[0] != '#') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (*end != '\0') return false;
    rgb = static_cast<uint32_t>(v);
    return true;
}

} // namespace

ParamValues defaultParamValues() {
    ParamValues v;
    v.numbers.resize(kParamCount);
    v.texts.resize(kParamCount);
    v.given.assign(kParamCount, false);
    for (int32_t i = 0; i < kParamCount; ++i) {
        const ParamDef& def = paramDefs[i];
        v.numbers[static_cast<size_t>(i)] = def.defaultValue;
        if (def.type == ParamType::Text && def.options) v.texts[static_cast<size_t>(i)] = def.options;
        if (def.type == ParamType::Color) v.numbers[static_cast<size_t>(i)] = static_cast<float>(def.defaultColor);
    }
    return v;
}

bool applyParamAssignment(ParamValues& values, const std::string& assignment, const char* tool) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        std::fprintf(stderr, "%s: --set needs \"Name=value\", got '%s'\n", tool, assignment.c_str());
        return false;
    }
    const std::string name = trimSpaces(assignment.substr(0, eq));
    const std::string text = assignment.substr(eq + 1);
    const int32_t row = findParamRow(name.c_str());
    if (row < 0) {
        std::fprintf(stderr, "%s: no parameter named '%s'; the parameters are:\n", tool, name.c_str());
        for (int32_t i = 0; i < kParamCount; ++i) std::fprintf(stderr, "  %s\n", paramDefs[i].name);
        return false;
    }
    const ParamDef& def = paramDefs[row];
    const size_t r = static_cast<size_t>(row);
    values.given[r] = true;
    if (def.type == ParamType::Text || def.type == ParamType::File) {
        values.texts[r] = text;
        return true;
    }
    const std::string word = toLowerAscii(trimSpaces(text));
    if (def.type == ParamType::Color) {
        uint32_t rgb = 0;
        if (!parseHexColour(word, rgb)) {
            std::fprintf(stderr, "%s: \"%s\" takes a colour as #RRGGBB, got '%s'\n", tool, def.name, text.c_str());
            return false;
        }
        values.numbers[r] = static_cast<float>(rgb);
        return true;
    }
    float v = 0.0f;
    if (def.type == ParamType::Boolean && (word == "on" || word == "true" || word == "off" || word == "false")) {
        v = (word == "on" || word == "true") ? 1.0f : 0.0f;
    } else if (!parseNumber(word, v) && !(def.type == ParamType::Option && optionIndex(def.options, word, v))) {
        std::fprintf(stderr, "%s: '%s' is not a value for \"%s\"\n", tool, text.c_str(), def.name);
        return false;
    }
    values.numbers[r] = stored(def, v);
    // The plug-in clamps as the host would; say so rather than draw a surprise.
    if ((def.type == ParamType::Float || def.type == ParamType::Integer) &&
        (v < def.minValue || v > def.maxValue))
        std::fprintf(stderr, "%s: %s=%s is clamped to %g\n", tool, def.name, trimSpaces(text).c_str(),
                     static_cast<double>(values.numbers[r]));
    return true;
}

int32_t styleByNameOrNumber(const std::string& text) {
    const std::string word = toLowerAscii(trimSpaces(text));
    for (int32_t i = 0; i < kStyleCount; ++i)
        if (toLowerAscii(stylePresets[i].name) == word) return i;
    char* end = nullptr;
    const long n = std::strtol(word.c_str(), &end, 10);
    if (!word.empty() && *end == '\0' && n >= 0 && n < kStyleCount) return static_cast<int32_t>(n);
    return -1;
}

std::string styleList() {
    std::string s;
    for (int32_t i = 0; i < kStyleCount; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "  %2d %s\n", static_cast<int>(i), stylePresets[i].name);
        s += line;
    }
    return s;
}

} // namespace fx::tool
