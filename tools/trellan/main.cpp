// Entry of the trellan command-line tool: picks a subcommand from a table.
// It parses no options itself; each subcommand owns its arguments and help.
#include "tools/trellan/commands.h"

#include <cstdio>
#include <cstring>

namespace {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"slices", "print the slices the plug-in reads from an Advanced Output file (JSON)", fx::tool::runSlices},
    {"geometry", "print the units and primitives the plug-in would frame (JSON)", fx::tool::runGeometry},
    {"render", "render frames of the plug-in in the headless host (PNG)", fx::tool::runRender},
    {"gallery", "render every style into one labelled contact sheet (PNG)", fx::tool::runGallery},
};

void printUsage(std::FILE* to)
{
    std::fprintf(to, "usage: trellan <command> [options]\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(to, "\nrun 'trellan <command> --help' for a command's options\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        printUsage(stdout);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "trellan: unknown command '%s'\n\n", argv[1]);
    printUsage(stderr);
    return 2;
}
