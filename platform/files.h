// The file-system half of the slice source: where Documents is, file stamps,
// bounded reads and folder listings. One header, one implementation per platform
// (files_posix.cpp, files_win32.cpp); nothing here parses or caches anything.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fx::files {

// The reader refuses anything larger; a layout file is far smaller.
constexpr uint64_t kPresetReadLimit = 48ull * 1024 * 1024;

// The user's Documents folder as UTF-8, or "" when it cannot be found.
std::string documentsFolder();

// b when a is empty; a + b when a already ends in a separator; else a, separator, b.
std::string joinPath(const std::string& a, const std::string& b);

// Last-write time in 100 ns units (Windows file time): 0 when the file cannot
// be queried, 1 when it exists but reports no usable time.
int64_t fileStamp(const std::string& path);

// Whole file into out; false when it cannot be opened or read, or when it
// would exceed limit bytes (out is then unspecified). Only regular files are
// opened: folders, pipes and devices are refused unopened, since opening or
// reading one may never end; so is a file already larger than limit, and a
// file that grows past limit while being read.
bool readFileLimited(const std::string& path, uint64_t limit, std::string& out);

// Names (no folder) of plain files in folder whose ASCII-lower-cased name ends
// with the ASCII-lower-cased ext; file-system order, at most 2000 names.
std::vector<std::string> listFiles(const std::string& folder, const std::string& ext);

// The bounded read behind readFileLimited, on a stream each platform opens its
// own way; closes the stream.
bool readOpenedFile(std::FILE* f, uint64_t limit, std::string& out);

// True when a Windows path names a device, a pipe or a mailslot rather than a
// file on a disk: the device namespaces \\.\ and \\?\ unless a drive or UNC
// share follows, \\server\pipe\... and \\server\mailslot\..., and DOS device
// names (CON, NUL, COM1, LPT1...) in any folder and with any extension. The
// Windows half neither opens nor queries such paths. Plain byte work on UTF-8.
bool isDevicePath(const std::string& path);

} // namespace fx::files
