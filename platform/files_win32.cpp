// File-system half of the slice source for Windows: the known Documents folder,
// UTF-16 paths for every call, file-time stamps, reads of disk files only and
// FindFirstFileW listings.
// Nothing here parses files or caches results; paths stay UTF-8 outside this file.
#include "platform/files.h"

#include "slices/text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace fx::files {

namespace {

constexpr size_t kMaxListed = 2000;
constexpr DWORD kEnvBuffer = 1024;

std::wstring utf8ToWide(const std::string& s) {
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

std::string wideToUtf8(const wchar_t* w, size_t len) {
    if (!w || len == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), &s[0], n, nullptr, nullptr);
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string documentsFolder() {
    PWSTR known = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known)) && known)
        result = wideToUtf8(known, wcslen(known));
    if (known) CoTaskMemFree(known);
    if (!result.empty()) return result;

    wchar_t buffer[kEnvBuffer];
    const DWORD len = GetEnvironmentVariableW(L"USERPROFILE", buffer, kEnvBuffer);
    if (len >= 1 && len <= kEnvBuffer - 1) {
        const std::string profile = wideToUtf8(buffer, len);
        if (!profile.empty()) return joinPath(profile, "Documents");
    }
    return std::string();
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (a.back() == '/' || a.back() == '\\') return a + b;
    return a + "\\" + b;
}

int64_t fileStamp(const std::string& path) {
    // Even asking a pipe or a device for its attributes may open it.
    if (path.empty() || isDevicePath(path)) return 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(utf8ToWide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    const uint64_t t = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    // Keeps stamps positive: 0 means "missing" and -1 "never looked".
    if (t == 0 || t > static_cast<uint64_t>(INT64_MAX)) return 1;
    return static_cast<int64_t>(t);
}

bool readFileLimited(const std::string& path, uint64_t limit, std::string& out) {
    out.clear();
    // Decided before opening: opening a pipe connects to its server, a device
    // may wait for ever, and a file over the limit would be read in vain every second.
    if (path.empty() || isDevicePath(path)) return false;
    const std::wstring wide = utf8ToWide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
        ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) > limit)
        return false;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // What was opened is checked again: a link may lead anywhere.
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > limit) {
        CloseHandle(h);
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return false;
    }
    FILE* f = _fdopen(fd, "rb");
    if (!f) {
        _close(fd); // closes the handle as well
        return false;
    }
    out.reserve(static_cast<size_t>(size.QuadPart));
    return readOpenedFile(f, limit, out);
}

std::vector<std::string> listFiles(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(utf8ToWide(joinPath(folder, "*")).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    const std::string tail = toLowerAscii(ext);
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string name = wideToUtf8(fd.cFileName, wcslen(fd.cFileName));
        if (endsWith(toLowerAscii(name), tail)) names.push_back(std::move(name));
    } while (names.size() < kMaxListed && FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

} // namespace fx::files
