// "Parameter Name=value" assignments from the command line, turned into the
// values the plug-in's stores would hold. Shared by the subcommands that run
// the plug-in's logic with chosen parameter values.
#pragma once

#include "plugin/param_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fx::tool {

struct ParamValues {
    std::vector<float> numbers;     // per table row, in the row's own units
    std::vector<std::string> texts; // Text and File rows
    std::vector<ColorHsva> colors;  // Color rows
    std::vector<bool> given;        // set on the command line
};

ParamValues defaultParamValues();
// Every row `from` has given replaces that row of `into`.
void takeGiven(ParamValues& into, const ParamValues& from);

// Applies one "Name=value": numbers in real units, option labels, on/off for
// switches, #RRGGBB for colours, each stored as the plug-in's store converts
// what a host sends in real units. On failure prints why (prefixed by `tool`),
// listing the valid names when the name is unknown.
bool applyParamAssignment(ParamValues& values, const std::string& assignment, const char* tool);

// Style by name (any case) or number; -1 when unknown.
int32_t styleByNameOrNumber(const std::string& text);
// The style names, numbered, one per line.
std::string styleList();

} // namespace fx::tool
