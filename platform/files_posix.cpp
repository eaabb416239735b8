// File-system half of the slice source for Linux and macOS: Documents under the
// home folder, stat times as Windows-style stamps, reads of regular files only,
// opendir listings.
// It mirrors the Windows half's rules; it knows nothing of the file format.
#include "platform/files.h"

#include "slices/text.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx::files {

namespace {

constexpr size_t kMaxListed = 2000;
// Seconds from 1601-01-01 (file-time epoch) to 1970-01-01.
constexpr int64_t kEpochOffsetSeconds = 11644473600LL;

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string documentsFolder() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return std::string();
    return joinPath(home, "Documents");
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

int64_t fileStamp(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
#if defined(__APPLE__)
    const int64_t sec = static_cast<int64_t>(st.st_mtimespec.tv_sec);
    const int64_t nsec = static_cast<int64_t>(st.st_mtimespec.tv_nsec);
#else
    const int64_t sec = static_cast<int64_t>(st.st_mtim.tv_sec);
    const int64_t nsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
#endif
    // Times before 1601 or absurdly far ahead cannot be held; they still mean "exists".
    if (sec < -kEpochOffsetSeconds || sec > 900000000000LL) return 1;
    const int64_t stamp = (sec + kEpochOffsetSeconds) * 10000000LL + nsec / 100;
    return stamp > 0 ? stamp : 1;
}

bool readFileLimited(const std::string& path, uint64_t limit, std::string& out) {
    out.clear();
    // Decided before opening: opening a FIFO waits for a writer, and a file
    // over the limit would be read in vain every second.
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > limit)
        return false;
    // Non-blocking, should the path have become a FIFO since; checked again on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return false;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    out.reserve(static_cast<size_t>(st.st_size));
    return readOpenedFile(f, limit, out);
}

std::vector<std::string> listFiles(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    const std::string tail = toLowerAscii(ext);
    while (names.size() < kMaxListed) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool isDir = false;
#if defined(DT_DIR) && defined(DT_UNKNOWN)
        if (e->d_type == DT_DIR)
            isDir = true;
        else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
#endif
        {
            struct stat st;
            isDir = ::stat(joinPath(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) continue;
        if (endsWith(toLowerAscii(name), tail)) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace fx::files
