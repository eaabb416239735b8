// Which Windows paths name something other than a file on a disk. Plain byte
// work on UTF-8, so it builds and is tested on every platform; only the
// Windows half calls it, before any system call sees the path.
#include "platform/files.h"

#include "slices/text.h"

#include <algorithm>
#include <string_view>

namespace fx::files {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && toLowerAscii(s.substr(0, head.size())) == head;
}

bool isDriveRoot(std::string_view s) {
    const char c = s.empty() ? '\0' : s[0];
    return s.size() >= 3 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && s[1] == ':' && s[2] == '\\';
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with the superscript digits 1-3)
// and the console's CONIN$ and CONOUT$. They open the device in any folder
// and with any extension ("C:\Shows\com1.xml").
bool isDosDeviceName(std::string_view name) {
    // The name up to its first dot or stream colon, without trailing blanks.
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string lower = toLowerAscii(name);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (lower == device) return true;
    }
    if (lower.size() < 4 || (lower.compare(0, 3, "com") != 0 && lower.compare(0, 3, "lpt") != 0))
        return false;
    const std::string_view digit = std::string_view(lower).substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

} // namespace

bool isDevicePath(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    std::string_view rest = p;
    // \\.\ and \\?\ (and the NT form \??\) lead into the device namespace; only
    // a drive or a UNC share behind them is still a file path.
    if (startsWithNoCase(rest, "\\\\.\\") || startsWithNoCase(rest, "\\\\?\\") ||
        startsWithNoCase(rest, "\\??\\")) {
        rest.remove_prefix(4);
        if (startsWithNoCase(rest, "unc\\")) {
            p = "\\\\" + std::string(rest.substr(4));
            rest = p;
        } else if (!isDriveRoot(rest)) {
            return true;
        }
    }
    // \\server\pipe\... and \\server\mailslot\... are pipes and mailslots, on this machine or another.
    if (startsWithNoCase(rest, "\\\\")) {
        const std::string_view afterServer = rest.substr(std::min(rest.size(), rest.find('\\', 2)));
        if (startsWithNoCase(afterServer, "\\pipe\\") || startsWithNoCase(afterServer, "\\mailslot\\") ||
            toLowerAscii(afterServer) == "\\pipe" || toLowerAscii(afterServer) == "\\mailslot")
            return true;
    }
    const size_t cut = rest.find_last_of("\\");
    std::string_view last = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    // "C:nul" has no separator but a drive.
    if (cut == std::string_view::npos && last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
    return isDosDeviceName(last);
}

} // namespace fx::files
