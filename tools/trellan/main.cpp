// Entry of the trellan command-line tool: one CLI11 parser with a subcommand
// per file; usage errors exit 2, a command's own failures 1.
#include "tools/trellan/commands.h"
#include "tools/trellan/options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    CLI::App app(
        "Previews of the Trellan plug-in: its slices, geometry and frames, through its own plugMain.",
        "trellan");
    app.require_subcommand(1);
    app.footer("Run 'trellan <command> --help' for a command's options.");
    std::vector<std::pair<CLI::App*, std::function<int()>>> commands;
    for (auto add : {fx::tool::addSlices, fx::tool::addGeometry, fx::tool::addRender, fx::tool::addGallery,
                     fx::tool::addStyles}) {
        std::function<int()> run = add(app);
        commands.emplace_back(app.get_subcommand(static_cast<int>(commands.size())), std::move(run));
    }
    if (int rc = fx::tool::parseCommandLine(app, argc, argv); rc >= 0) return rc;
    for (const auto& c : commands)
        if (c.first->parsed()) return c.second();
    return 2;
}
