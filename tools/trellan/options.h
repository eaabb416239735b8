// The options the trellan subcommands share, declared once with CLI11 so that
// every command that runs the plug-in's logic takes them the same way. Values
// are kept as typed and checked after parsing, so a refusal can say what is
// accepted instead of only that the value was bad.
#pragma once

#include "tools/trellan/param_values.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace fx::tool {

// Parses the command line: -1 when the command can run, else its exit status:
// 0 once --help is printed, 2 after a usage error, said on stderr under the
// program's name and its command's.
int parseCommandLine(CLI::App& app, int argc, char** argv);

// --layout and --documents.
struct LayoutOptions {
    std::string layout;
    std::string documents;
};
void addLayoutOptions(CLI::App& command, LayoutOptions& o);

// --style and --set: the plug-in's parameters by their host names.
struct ParamOptions {
    std::string style;
    std::vector<std::string> sets;
};
void addParamOptions(CLI::App& command, ParamOptions& o);
// Applies --set in order, then --style. Prints why and answers false on the
// first value it cannot take.
bool applyParamOptions(const ParamOptions& o, ParamValues& values, const char* tool);

// A number in [lo, hi] (whole when `whole`), or a message naming the option
// and the accepted range on stderr.
bool readNumber(const std::string& text, double lo, double hi, bool whole, const char* option,
                const char* tool, double& out);
// WxH with both sides 1 to 16384, or a message on stderr.
bool readSize(const std::string& text, const char* option, const char* tool, int32_t& w, int32_t& h);

constexpr int32_t kMaxSide = 16384;
// Longest preview time: a day of show.
constexpr double kMaxTime = 86400.0;

} // namespace fx::tool
