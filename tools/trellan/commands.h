// The subcommands of the trellan tool, one function each, one file each.
// Each returns the process exit status; none of them shares state with another.
#pragma once

namespace fx::tool {

// argv[0] is the subcommand name; options follow.
int runSlices(int argc, char** argv);
int runGeometry(int argc, char** argv);
int runRender(int argc, char** argv);
int runGallery(int argc, char** argv);

} // namespace fx::tool
