// Entry of the trellan command-line tool: one CLI11 parser with a subcommand
// per file; usage errors exit 2, a command's own failures 1.
#include "tools/trellan/commands.h"

#include <CLI/CLI.hpp>

#include <cstdio>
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
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string name = "trellan";
        for (const auto& c : commands)
            if (c.first->parsed()) name += " " + c.first->get_name();
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n", name.c_str(), e.what(),
                     name.c_str());
        return 2;
    }
    for (const auto& c : commands)
        if (c.first->parsed()) return c.second();
    return 2;
}
