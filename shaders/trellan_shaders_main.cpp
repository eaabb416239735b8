// trellan-shaders: writes every program exactly as the plug-in assembles it, one file per stage, so
// scripts/ci-shaders.sh can validate them without a GL context. Compiles nothing itself.
#include "shaders/shader_sources.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: trellan-shaders <output folder>\n"
                             "writes style.frag, owners.frag, upscale.frag, blit.frag and band.vert\n");
        return 2;
    }
    const std::string dir = argv[1];
    namespace sh = fx::shaders;
    const struct {
        const char* file;
        std::string text;
    } outputs[] = {
        {"style.frag", sh::fragmentSource(sh::stylePassFragmentBody())},
        {"owners.frag", sh::fragmentSource(sh::ownersFragmentBody())},
        {"upscale.frag", sh::fragmentSource(sh::upscaleFragmentBody())},
        {"blit.frag", sh::fragmentSource(sh::blitFragmentBody())},
        {"band.vert", sh::bandVertex()},
    };
    for (const auto& out : outputs) {
        if (!writeFile(dir + "/" + out.file, out.text)) {
            std::fprintf(stderr, "trellan-shaders: cannot write %s/%s\n", dir.c_str(), out.file);
            return 1;
        }
    }
    return 0;
}
