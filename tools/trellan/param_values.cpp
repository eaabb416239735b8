// Command-line parameter values: the text is read here, the values are
// converted by the plug-in's own store as a host sending real units has them
// converted.
#include "tools/trellan/param_values.h"

#include "plugin/param_store.h"
#include "plugin/params.h"
#include "shaders/style_table.h"
#include "slices/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fx::tool {
namespace {

// Refuses text with no number, text with anything after the number, and the "inf" and "nan" that
// strtod accepts. The output is untouched on refusal.
bool parseNumber(const std::string& text, float& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

// The plug-in's table as its store keeps it: names, option lists, limits,
// defaults and the conversions of host values.
const ParamStore& table() {
    // Built on first use and shared by all the functions here, so names, defaults and conversions
    // come from one table.
    static const ParamStore store(paramDefs, kParamCount, false);
    return store;
}

// The value of an option is its position in the list, so the third label gives 2. Both sides are
// lowered, so ASCII case does not matter.
bool optionIndex(int32_t row, const std::string& label, float& out) {
    const std::vector<std::string>& names = table().optionNames(row);
    const std::string wanted = toLowerAscii(label);
    for (size_t i = 0; i < names.size(); ++i)
        if (toLowerAscii(names[i]) == wanted) {
            out = static_cast<float>(i);
            return true;
        }
    return false;
}

// "#ff8000" gives 0xff8000, red in the high byte. The short "#f80" form fails the length test.
bool parseHexColour(const std::string& text, uint32_t& rgb) {
    if (text.size() != 7 || text[0] != '#') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (*end != '\0') return false;
    rgb = static_cast<uint32_t>(v);
    return true;
}

} // namespace

// The four lists run in parallel, one entry per parameter row, whatever the row's type. Colours
// are read only for colour rows; the others keep an empty value.
ParamValues defaultParamValues() {
    const ParamStore& t = table();
    ParamValues v;
    v.numbers = t.values();
    v.texts.resize(kParamCount);
    v.colors.resize(kParamCount);
    v.given.assign(kParamCount, false);
    for (int32_t row = 0; row < kParamCount; ++row) {
        v.texts[static_cast<size_t>(row)] = t.text(row);
        if (t.def(row).type == ParamType::Color) v.colors[static_cast<size_t>(row)] = t.color(row);
    }
    return v;
}

// Overlays one set on another: rows not marked as given keep what into had. All three kinds of
// value are copied, so the row's type need not be known. Both sets must have the same rows, as
// those from defaultParamValues do.
void takeGiven(ParamValues& into, const ParamValues& from) {
    for (size_t row = 0; row < from.given.size(); ++row) {
        if (!from.given[row]) continue;
        into.numbers[row] = from.numbers[row];
        into.texts[row] = from.texts[row];
        into.colors[row] = from.colors[row];
        into.given[row] = true;
    }
}

// Finds the row by name, then reads the text according to the row's type. The split is at the
// first '=', so "Preset File=a=b.xml" keeps "a=b.xml" as its value.
bool applyParamAssignment(ParamValues& values, const std::string& assignment, const char* tool) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        std::fprintf(stderr, "%s: --set needs \"Name=value\", got '%s'\n", tool, assignment.c_str());
        return false;
    }
    const std::string name = trimSpaces(assignment.substr(0, eq));
    const std::string text = assignment.substr(eq + 1);
    const ParamStore& t = table();
    const int32_t row = t.rowOf(name);
    if (row < 0) {
        std::fprintf(stderr, "%s: no parameter named '%s'; the parameters are:\n", tool, name.c_str());
        for (int32_t i = 0; i < t.rowCount(); ++i) std::fprintf(stderr, "  %s\n", t.def(i).name);
        return false;
    }
    const ParamDef& def = t.def(row);
    const size_t r = static_cast<size_t>(row);
    values.given[r] = true;
    // Text is stored exactly as typed, spaces and case included; the other types are trimmed and
    // lowered first.
    if (def.type == ParamType::Text || def.type == ParamType::File) {
        values.texts[r] = text;
        return true;
    }
    const std::string word = toLowerAscii(trimSpaces(text));
    if (def.type == ParamType::Color) {
        uint32_t rgb = 0;
        if (!parseHexColour(word, rgb)) {
            std::fprintf(stderr, "%s: \"%s\" takes a colour as #RRGGBB, got '%s'\n", tool, def.name,
                         text.c_str());
            return false;
        }
        values.colors[r] = ParamStore::colorOfRgb(rgb);
        return true;
    }
    float v = 0.0f;
    // On and off words are tried first, then a number, and for options a label last. An option
    // given as "2" therefore means position 2, even if some label is also "2".
    if (def.type == ParamType::Boolean &&
        (word == "on" || word == "true" || word == "off" || word == "false")) {
        v = (word == "on" || word == "true") ? 1.0f : 0.0f;
    } else if (!parseNumber(word, v) && !(def.type == ParamType::Option && optionIndex(row, word, v))) {
        std::fprintf(stderr, "%s: '%s' is not a value for \"%s\"\n", tool, text.c_str(), def.name);
        return false;
    }
    // The typed number is in real units and the store converts it. The range test below uses the
    // typed number, while the message shows the stored one.
    values.numbers[r] = t.toUnits(row, v, HostUnits::real);
    // The plug-in clamps as the host would; say so rather than draw a surprise.
    if ((def.type == ParamType::Float || def.type == ParamType::Integer) &&
        (v < def.minValue || v > def.maxValue))
        std::fprintf(stderr, "%s: %s=%s is clamped to %g\n", tool, def.name, trimSpaces(text).c_str(),
                     static_cast<double>(values.numbers[r]));
    return true;
}

// Names are tried before numbers, so a style whose name is a number is found by that name. Empty
// text is refused explicitly because strtol would read it as style 0, and a number too large for
// strtol comes back as its limit and fails the range test.
int32_t styleByNameOrNumber(const std::string& text) {
    const std::string word = toLowerAscii(trimSpaces(text));
    for (int32_t i = 0; i < kStyleCount; ++i)
        if (toLowerAscii(stylePresets[i].name) == word) return i;
    char* end = nullptr;
    const long n = std::strtol(word.c_str(), &end, 10);
    if (!word.empty() && *end == '\0' && n >= 0 && n < kStyleCount) return static_cast<int32_t>(n);
    return -1;
}

// Every line ends in a newline, so applyParamOptions prints the list without adding one.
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
