// The tool's reading of layout files and its words for empty selections.
#include "tools/trellan/layout_check.h"

#include "geometry/join.h"
#include "geometry/outlines.h"
#include "platform/files.h"
#include "plugin/params.h"
#include "slices/preset_reader.h"
#include "slices/slice_source.h"
#include "slices/text.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fx::tool {
namespace {

namespace fs = std::filesystem;

// Why a file could not be read, in the words a user can act on.
std::string unreadableReason(const std::string& path) {
    // This runs only after a read has already failed, so it looks at the path again and reports
    // the first cause that fits. The folder test comes before the size test because a file size
    // only means something for a regular file.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return "no such file";
    if (fs::is_directory(st)) return "it is a folder, not a file";
    const auto size = fs::file_size(path, ec);
    // On failure file_size answers the largest value its type holds, which would pass for a huge
    // file, so the size counts only while ec is clear.
    if (!ec && size > files::kPresetReadLimit) return "larger than the 48 MiB the plug-in reads";
    return "it cannot be read";
}

// Shared by a named file, a preset reached through an index and the automatic search. Reading and
// parsing fail with different words, and sourcePath is set only once both have succeeded.
bool readOne(const std::string& path, SliceSet& set, std::string& error) {
    std::string text;
    if (!files::readFileLimited(path, files::kPresetReadLimit, text)) {
        error = "cannot read '" + path + "': " + unreadableReason(path);
        return false;
    }
    if (!parseSliceSet(text, set)) {
        error = "'" + path + "' is not an Advanced Output layout (no ScreenSetup element)";
        return false;
    }
    set.sourcePath = path;
    return true;
}

// Only exactly 1 takes the singular, so zero reads "0 screens".
std::string plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// Clears out first, so nothing from an earlier call survives. When following an index fails, out
// still holds the index's own contents, so callers must use out only after true.
bool readLayout(const std::string& path, LayoutFile& out, std::string& error) {
    out = LayoutFile();
    if (!readOne(path, out.set, error)) return false;
    out.path = path;
    // The host's index has no screens and names the preset it shows.
    if (out.set.screenCount != 0 || out.set.presetFile.empty()) return true;
    const std::string& name = out.set.presetFile;
    // The name is joined to a folder below. A separator could lead out of that folder, and joining
    // an absolute path would drop the folder altogether.
    if (name.find_first_of("/\\:") != std::string::npos) {
        error = "'" + path + "' is the host's preferences index; the preset it names, \"" + name +
                "\", is not a plain file name, and the plug-in does not look it up";
        return false;
    }
    // Two steps up from the file give the host's folder: "Host/Preferences/AdvancedOutput.xml"
    // becomes "Host", and a preset named "Main" is then looked for at "Host/Presets/Advanced
    // Output/Main.xml".
    const fs::path hostFolder = fs::path(path).parent_path().parent_path();
    const std::string preset = (hostFolder / "Presets" / "Advanced Output" / (name + ".xml")).string();
    std::error_code ec;
    if (!fs::is_regular_file(preset, ec)) {
        error = "'" + path + "' is the host's preferences index; the preset it names, \"" + name +
                "\", is not at '" + preset + "'";
        return false;
    }
    SliceSet set;
    if (!readOne(preset, set, error)) {
        // The right side is built before the assignment, so readOne's reason ends up at the tail
        // of the longer message.
        error = "'" + path + "' is the host's preferences index naming \"" + name + "\"; " + error;
        return false;
    }
    out.set = std::move(set);
    out.path = preset;
    out.followedIndex = true;
    return true;
}

// Finding nothing is not a failure: the answer is true with an empty path, which prepareLayout
// turns into a warning. False means a file was chosen but could not be read or parsed.
bool findLayout(const std::string& documents, LayoutFile& out, std::string& error) {
    out = LayoutFile();
    PresetLocator locator;
    const PresetChoice choice =
        locator.choose(std::string(), documents.empty() ? files::documentsFolder() : documents);
    if (choice.path.empty() || choice.stamp == 0) return true;
    if (!readOne(choice.path, out.set, error)) return false;
    out.path = choice.path;
    return true;
}

// Narrows the selection one condition at a time: screen, then name filter, then range. The first
// step that comes out empty is the one to blame, and the function returns there, so the result
// holds at most one warning. A new condition belongs at the point where the selection applies it.
std::vector<std::string> selectionWarnings(const SliceSet& set, const ParamValues& values) {
    std::vector<std::string> w;
    const auto whole = [&](int32_t row) {
        return static_cast<int32_t>(std::lround(values.numbers[size_t(row)]));
    };
    if (whole(kSlices) != 0) return w; // Grid and Full Frame ignore the file
    const char* const fallback = "; the whole composition is framed";
    if (set.slices.empty()) {
        w.push_back("the layout has no slices (" + plural(set.screenCount, "screen", "screens") +
                    "; DMX fixtures and masks are not framed)" + fallback);
        return w;
    }
    const int32_t screen = whole(kScreen);
    const int32_t from = whole(kSliceFrom), to = whole(kSliceTo);
    const std::string filter = trimSpaces(values.texts[size_t(kNameFilter)]);
    // Screens count from 1 and 0 sets no screen, so with 5 screens 5 passes and 6 is refused.
    // Testing this before selecting keeps a missing screen apart from one whose slices are all
    // disabled.
    if (screen > 0 && screen > set.screenCount) {
        w.push_back("no screen " + std::to_string(screen) + ": the file has " +
                    plural(set.screenCount, "screen", "screens") + fallback);
        return w;
    }
    // The zero range and empty filter leave the screen as the only condition, giving the count
    // that the filter's message quotes.
    const std::vector<size_t> onScreen = selectSlices(set, screen, 0, 0, "");
    const std::string where = screen > 0 ? "screen " + std::to_string(screen) : std::string("the file");
    if (onScreen.empty()) {
        w.push_back(where + " has no enabled slices" + fallback);
        return w;
    }
    const std::vector<size_t> matched = selectSlices(set, screen, 0, 0, filter);
    if (matched.empty()) {
        w.push_back("the name filter \"" + filter + "\" matched none of the " +
                    plural(int64_t(onScreen.size()), "slice", "slices") + " on " + where + fallback);
        return w;
    }
    // The full selection, with every condition on. If 3 slices matched and a range of 5 to 0
    // leaves none, the message reads "the slice range 5 to the end holds none of the 3 chosen
    // slices".
    const std::vector<size_t> chosen = selectSlices(set, screen, from, to, filter);
    if (chosen.empty()) {
        w.push_back("the slice range " + std::to_string(from) + " to " +
                    (to > 0 ? std::to_string(to) : "the end") + " holds none of the " +
                    plural(int64_t(matched.size()), "chosen slice", "chosen slices") + fallback);
        return w;
    }
    if (chosen.size() > kMaxUnits)
        w.push_back(std::to_string(chosen.size()) + " slices are chosen; only the first " +
                    std::to_string(kMaxUnits) + " units are framed");
    return w;
}

// Settles which file to use, reads it, says on stderr what was picked, then checks the selection.
// Call it after the parameter options are applied, since values supplies both the fallback path
// and the selection. The documents folder matters only when neither --layout nor "Preset File"
// names a file.
bool prepareLayout(const std::string& layout, const std::string& documents, const ParamValues& values,
                   const char* tool, LayoutFile& out, std::vector<std::string>* warnings) {
    std::string error;
    // "Preset File" given with --set stands for --layout, as in the plug-in.
    const std::string requested = layout.empty() ? trimSpaces(values.texts[size_t(kPresetFile)]) : layout;
    const bool ok = requested.empty() ? findLayout(documents, out, error) : readLayout(requested, out, error);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return false;
    }
    if (out.followedIndex)
        std::fprintf(stderr, "%s: '%s' is the host's preferences index; using the preset it names: '%s'\n",
                     tool, requested.c_str(), out.path.c_str());
    else if (requested.empty() && !out.path.empty())
        std::fprintf(stderr, "%s: the automatic search chose '%s'\n", tool, out.path.c_str());
    // Stays empty when no file was found but the slices come from another source, since that
    // source needs no file.
    std::vector<std::string> found;
    if (out.path.empty() && std::lround(values.numbers[size_t(kSlices)]) == 0)
        found.push_back("no Advanced Output file found under " +
                        (documents.empty() ? std::string("the Documents folder") : "'" + documents + "'") +
                        "; the whole composition is framed");
    else if (!out.path.empty())
        found = selectionWarnings(out.set, values);
    // Printing comes before the move, which empties found. The caller's list is replaced, not
    // added to, and is left untouched when the function fails earlier.
    for (const std::string& w : found) std::fprintf(stderr, "%s: warning: %s\n", tool, w.c_str());
    if (warnings) *warnings = std::move(found);
    return true;
}

} // namespace fx::tool
