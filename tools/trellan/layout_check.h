// What the tool reads before it runs the plug-in: the layout file behind
// --layout (or the automatic search), followed from the host's preferences
// index to the preset it names, and why a selection would frame nothing. The
// plug-in itself says nothing in words; a preview tool has to.
#pragma once

#include "slices/slice_set.h"
#include "tools/trellan/param_values.h"

#include <string>
#include <vector>

namespace fx::tool {

struct LayoutFile {
    std::string path; // the file read: the preset when an index was followed; empty when none was found
    SliceSet set;     // as the plug-in's reader leaves it
    bool followedIndex = false;
};

// Reads `path` as the plug-in reads a layout. A preferences index (no screens,
// naming a preset) is followed to "Presets/Advanced Output/<name>.xml" beside
// its host folder, as the automatic search does. False with `error` naming the
// path and the reason when the file cannot be read or is not a layout.
bool readLayout(const std::string& path, LayoutFile& out, std::string& error);

// The file the plug-in's automatic search picks under `documents` ("" for the
// user's Documents folder), read as above. An empty path when nothing is found.
bool findLayout(const std::string& documents, LayoutFile& out, std::string& error);

// The ways a selection of the given parameters frames nothing, or less than
// it chose, in words ("no screen 9: the file has 5 screens"); empty when it
// frames what it chose. Only the "Advanced Output" source selects slices.
std::vector<std::string> selectionWarnings(const SliceSet& set, const ParamValues& values);

// The layout step every subcommand shares: reads --layout or the automatic
// search's file, says on stderr which file it used when that is not the one
// given, prints each selection warning, and answers the file for the plug-in
// (empty: automatic search found nothing). False after an error message.
bool prepareLayout(const std::string& layout, const std::string& documents, const ParamValues& values,
                   const char* tool, LayoutFile& out, std::vector<std::string>* warnings = nullptr);

} // namespace fx::tool
