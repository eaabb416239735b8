// The shared options of the trellan subcommands and the checks of their values.
#include "tools/trellan/options.h"

#include "plugin/params.h"
#include "shaders/style_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fx::tool {

// CallForHelp is itself a kind of ParseError, so its handler must stand first or --help would end
// as a usage error. The -1 lies outside the exit statuses, which lets main test for rc >= 0.
int parseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        // Adds each subcommand reached before the error, so a bad option after render is reported
        // under "trellan render" and the hint points to that command's help.
        std::string name = app.get_name();
        for (const CLI::App* c : app.get_subcommands([](CLI::App* sub) { return sub->parsed(); }))
            name += " " + c->get_name();
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n", name.c_str(), e.what(),
                     name.c_str());
        return 2;
    }
    return -1;
}

// CLI11 keeps references to the fields and fills them during parsing, so o must outlive the parse.
void addLayoutOptions(CLI::App& command, LayoutOptions& o) {
    command
        .add_option("--layout", o.layout,
                    "Advanced Output file: a preset, or the host's Preferences/AdvancedOutput.xml "
                    "(followed to the preset it names)")
        ->type_name("FILE.xml");
    command
        .add_option("--documents", o.documents,
                    "root of the plug-in's automatic search (default: the user's Documents folder)")
        ->type_name("DIR");
}

void addParamOptions(CLI::App& command, ParamOptions& o) {
    const std::string styleHelp =
        "style by name or number (0-" + std::to_string(kStyleCount - 1) + "; trellan styles lists them)";
    command.add_option("--style", o.style, styleHelp)->type_name("NAME|NUMBER");
    // A list option would otherwise go on taking the words after it. With extra arguments off,
    // each --set takes one assignment and repeats add to the list in order.
    command.add_option("--set", o.sets, "\"Parameter Name=value\", in the parameter's own units; repeatable")
        ->type_name("\"NAME=VALUE\"")
        ->allow_extra_args(false);
}

// A later --set for the same parameter wins, and --style wins over a style given with --set.
// Assignments made before a refusal stay in values, so a caller should stop on false.
bool applyParamOptions(const ParamOptions& o, ParamValues& values, const char* tool) {
    for (const std::string& s : o.sets)
        if (!applyParamAssignment(values, s, tool)) return false;
    if (o.style.empty()) return true;
    const int32_t style = styleByNameOrNumber(o.style);
    if (style < 0) {
        std::fprintf(stderr, "%s: no style '%s'; the styles are:\n%s", tool, o.style.c_str(),
                     styleList().c_str());
        return false;
    }
    values.numbers[kStyle] = static_cast<float>(style);
    values.given[kStyle] = true;
    return true;
}

// The whole text must be used up, so "12px" is refused, as is "2.5" when whole is set. Empty text
// needs its own test because strtod reads it as 0 with nothing left over. The result is written
// even on refusal.
bool readNumber(const std::string& text, double lo, double hi, bool whole, const char* option,
                const char* tool, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    const bool ok = !text.empty() && *end == '\0' && std::isfinite(out) && out >= lo && out <= hi &&
                    (!whole || out == std::floor(out));
    if (!ok)
        std::fprintf(stderr, "%s: bad value '%s' for %s: accepted %s%g to %g\n", tool, text.c_str(), option,
                     whole ? "whole numbers " : "", lo, hi);
    return ok;
}

bool readSize(const std::string& text, const char* option, const char* tool, int32_t& w, int32_t& h) {
    char tail = 0;
    // The extra %c catches anything after the height: "1920x1080" fills two fields and passes,
    // "1920x1080p" fills three and "1920" only one.
    const bool ok = std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 &&
                    w <= kMaxSide && h <= kMaxSide;
    if (!ok)
        std::fprintf(stderr, "%s: bad value '%s' for %s: accepted WxH, each side 1 to %d\n", tool,
                     text.c_str(), option, static_cast<int>(kMaxSide));
    return ok;
}

} // namespace fx::tool
