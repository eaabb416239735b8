// The subcommands of the trellan tool, one file each. Each declares its
// options on the shared CLI11 parser and answers the function that runs it
// once the command line is parsed; none shares state with another.
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace fx::tool {

// Each returns the process exit status when run.
std::function<int()> addSlices(CLI::App& app);
std::function<int()> addGeometry(CLI::App& app);
std::function<int()> addRender(CLI::App& app);
std::function<int()> addGallery(CLI::App& app);
std::function<int()> addStyles(CLI::App& app);

} // namespace fx::tool
