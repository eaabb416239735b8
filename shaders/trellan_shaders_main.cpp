// trellan-shaders: writes every program exactly as the plug-in assembles it, one file per stage, so
// scripts/ci-shaders.sh can validate them without a GL context. Compiles nothing itself.
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Binary mode keeps line endings as they are in the text on every platform. An existing file of
// that name is replaced.
bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may only reach the disk, and fail, at this point.
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    // Asking for help takes the same path as a wrong argument count: usage on stderr and exit code
    // 2.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "usage: trellan-shaders <output folder>\n"
                     "writes style-00.frag to style-%02d.frag (one program per style), style.frag\n"
                     "(all styles), owners.frag, upscale.frag, blit.frag and band.vert\n",
                     static_cast<int>(fx::kStyleCount - 1));
        return 2;
    }
    const std::string dir = argv[1];
    namespace sh = fx::shaders;
    struct Output {
        std::string file;
        std::string text;
    };
    // All texts are assembled before the first file is written.
    std::vector<Output> outputs;
    for (int n = 0; n < fx::kStyleCount; ++n) {
        char file[32];
        std::snprintf(file, sizeof file, "style-%02d.frag", n);
        outputs.push_back({file, sh::fragmentSource(sh::styleFragmentBody(n))});
    }
    outputs.push_back({"style.frag", sh::fragmentSource(sh::stylePassFragmentBody())});
    outputs.push_back({"owners.frag", sh::fragmentSource(sh::ownersFragmentBody())});
    outputs.push_back({"upscale.frag", sh::fragmentSource(sh::upscaleFragmentBody())});
    outputs.push_back({"blit.frag", sh::fragmentSource(sh::blitFragmentBody())});
    // The vertex shader already carries its version line, so it bypasses fragmentSource, which
    // would add a second one.
    outputs.push_back({"band.vert", sh::bandVertex()});
    for (const Output& out : outputs) {
        // The first failure ends the run with code 1; files written before it stay in the folder.
        if (!writeFile(dir + "/" + out.file, out.text)) {
            std::fprintf(stderr, "trellan-shaders: cannot write %s/%s\n", dir.c_str(), out.file.c_str());
            return 1;
        }
    }
    return 0;
}
