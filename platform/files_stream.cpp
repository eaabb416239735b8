// The bounded whole-file read shared by both file-system halves: only how a
// path is opened differs between platforms.
#include "platform/files.h"

#include <vector>

namespace fx::files {

bool readOpenedFile(std::FILE* f, uint64_t limit, std::string& out) {
    constexpr size_t kChunk = 65536;
    bool ok = true;
    std::vector<char> buffer(kChunk);
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, kChunk, f);
        if (got > 0) {
            if (out.size() + got > limit) {
                ok = false;
                break;
            }
            out.append(buffer.data(), got);
        }
        if (got < kChunk) {
            // A read error is a failed read, not a shorter file.
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace fx::files
