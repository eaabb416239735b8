// `trellan slices`: reads an Advanced Output file exactly as the plug-in does and
// prints what it holds as JSON, so a VJ can check which slices will be framed.
// It shares the plug-in's reader and file search; it never starts the service's worker.
#include "tools/trellan/commands.h"
#include "tools/trellan/json_out.h"
#include "tools/trellan/layout_check.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

namespace fx::tool {

namespace {

// Loads one layout, either by search or from a named file, and reports the outcome as a single
// JSON object. Success and failure share the same path through run: both loaders fill a LayoutFile
// and an error text, and "ok" in the JSON agrees with the exit status. Notes and warnings for
// people go to stderr.
const char* const kTool = "trellan slices";

struct Options {
    bool automatic = false;
    std::string documents;
    std::string file;
};

// Each slice's points stay the flat list of numbers that the set holds, without grouping into
// pairs.
Json setJson(const SliceSet& set) {
    Json j;
    j["compWidth"] = jsonNumber(set.compWidth);
    j["compHeight"] = jsonNumber(set.compHeight);
    j["screenCount"] = set.screenCount;
    j["presetFile"] = set.presetFile;
    Json slices = Json::array();
    for (const Slice& s : set.slices) {
        Json points = Json::array();
        for (float v : s.points) points.push_back(jsonNumber(v));
        slices.push_back(Json{{"name", s.name},
                              {"screen", s.screen},
                              {"enabled", s.enabled},
                              {"isRect", s.isRect},
                              {"points", points}});
    }
    j["slices"] = std::move(slices);
    return j;
}

int run(const Options& o) {
    // CLI11 does not require the positional file, so the case of neither source is caught here. It
    // is the one exit without JSON.
    if (!o.automatic && o.file.empty()) {
        std::fprintf(stderr, "%s: give FILE.xml or --auto\n", kTool);
        return 2;
    }
    LayoutFile layout;
    std::string error;
    const bool ok = o.automatic ? findLayout(o.documents, layout, error) : readLayout(o.file, layout, error);
    // A search can succeed and still find nothing, which leaves the path empty; ok alone is
    // therefore not enough.
    const bool found = ok && !layout.path.empty();
    // Only for that empty search. When a loader fails, its own error text is kept.
    if (ok && o.automatic && layout.path.empty())
        error = "no Advanced Output file found under " +
                (o.documents.empty() ? std::string("the Documents folder") : "'" + o.documents + "'");
    if (!found) std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
    if (layout.followedIndex)
        std::fprintf(stderr, "%s: '%s' is the host's preferences index; using the preset it names: '%s'\n",
                     kTool, o.file.c_str(), layout.path.c_str());

    Json j;
    j["ok"] = found;
    // Printed when the file used may differ from what was typed. After an empty search it is an
    // empty string.
    if (o.automatic || layout.followedIndex) j["sourcePath"] = layout.path;
    if (!found) j["error"] = error;
    if (found) {
        const Json set = setJson(layout.set);
        // Copied key by key so the layout's fields sit beside "ok" at the top level, not nested.
        for (const auto& [key, value] : set.items()) j[key] = value;
        // This command takes no parameter options, so the warnings apply to the default parameter
        // values.
        ParamValues defaults = defaultParamValues();
        const std::vector<std::string> warnings = selectionWarnings(layout.set, defaults);
        for (const std::string& w : warnings) std::fprintf(stderr, "%s: warning: %s\n", kTool, w.c_str());
        if (!warnings.empty()) j["warnings"] = warnings;
    }
    printJson(j);
    return found ? 0 : 1;
}

} // namespace

std::function<int()> addSlices(CLI::App& app) {
    auto o = std::make_shared<Options>();
    CLI::App* c = app.add_subcommand(
        "slices", "print the slices the plug-in reads from an Advanced Output file (JSON)");
    c->add_option("file", o->file,
                  "the layout file (a preset, or the host's Preferences/AdvancedOutput.xml)");
    CLI::Option* automatic =
        c->add_flag("--auto", o->automatic, "the file the plug-in's automatic search would choose");
    c->add_option("--documents", o->documents, "root of the automatic search (default: the Documents folder)")
        ->needs(automatic);
    // "file" must already be registered for this lookup by name. Together with needs above,
    // --documents works only with --auto, and --auto never with a file.
    automatic->excludes("file");
    c->footer("Prints the slices the plug-in reads as JSON, with \"warnings\" when the plug-in would\n"
              "frame none of them. Exit status 1, with \"error\" in the JSON and the reason on stderr,\n"
              "when the file cannot be read or is not a layout.");
    return [o] { return run(*o); };
}

} // namespace fx::tool
