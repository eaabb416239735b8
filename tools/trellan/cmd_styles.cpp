// `trellan styles`: the style table's numbers and names, one style a line, for
// scripts that go through every style without knowing how many there are.
#include "shaders/style_table.h"
#include "tools/trellan/commands.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace fx::tool {

std::function<int()> addStyles(CLI::App& app) {
    CLI::App* c = app.add_subcommand("styles", "list every style: its number and name");
    c->footer("Prints one line per style, in number order: the number, a tab, the name (the label\n"
              "the \"Style\" option shows). --style takes either.");
    return [] {
        for (int32_t i = 0; i < kStyleCount; ++i)
            std::printf("%d\t%s\n", static_cast<int>(i), stylePresets[i].name);
        return 0;
    };
}

} // namespace fx::tool
