// `trellan slices`: reads an Advanced Output file exactly as the plug-in does and
// prints what it holds as JSON, so a VJ can check which slices will be framed.
// It shares the plug-in's reader and file search; it never starts the service's worker.
#include "tools/trellan/commands.h"
#include "tools/trellan/json.h"

#include "platform/files.h"
#include "slices/preset_reader.h"
#include "slices/slice_source.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace fx::tool {

namespace {

void printHelp(std::FILE* to)
{
    std::fprintf(to,
                 "usage: trellan slices FILE.xml\n"
                 "       trellan slices --auto [--documents DIR]\n\n"
                 "Prints the slices the plug-in reads as JSON. With --auto, the file the\n"
                 "automatic search would choose under the Documents folder (or DIR).\n"
                 "Exit status 1 when the file cannot be read or is refused.\n");
}

void writeSet(JsonWriter& json, const SliceSet& set)
{
    json.key("compWidth").value(set.compWidth);
    json.key("compHeight").value(set.compHeight);
    json.key("screenCount").value(set.screenCount);
    json.key("presetFile").value(set.presetFile);
    json.key("slices").beginArray();
    for (const Slice& s : set.slices) {
        json.beginObject();
        json.key("name").value(s.name);
        json.key("screen").value(s.screen);
        json.key("enabled").value(s.enabled);
        json.key("isRect").value(s.isRect);
        json.key("points").beginArray();
        for (float v : s.points)
            json.value(v);
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

} // namespace

int runSlices(int argc, char** argv)
{
    bool automatic = false;
    std::string documents;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            printHelp(stdout);
            return 0;
        }
        if (std::strcmp(a, "--auto") == 0) {
            automatic = true;
        } else if (std::strcmp(a, "--documents") == 0 && i + 1 < argc) {
            documents = argv[++i];
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "trellan slices: unknown option '%s'\n", a);
            printHelp(stderr);
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            printHelp(stderr);
            return 2;
        }
    }
    if (automatic == !file.empty() || (!documents.empty() && !automatic)) {
        printHelp(stderr);
        return 2;
    }

    std::string chosen = file;
    if (automatic) {
        PresetLocator locator;
        chosen = locator.choose(std::string(), documents.empty() ? files::documentsFolder() : documents).path;
    }

    SliceSet set;
    std::string text;
    const bool ok = !chosen.empty() && files::readFileLimited(chosen, files::kPresetReadLimit, text) &&
                    parseSliceSet(text, set);

    JsonWriter json(stdout);
    json.beginObject();
    json.key("ok").value(ok);
    if (automatic)
        json.key("sourcePath").value(chosen);
    if (ok)
        writeSet(json, set);
    json.endObject();
    json.newline();
    return ok ? 0 : 1;
}

} // namespace fx::tool
