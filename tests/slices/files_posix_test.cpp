// The POSIX file layer: joins, stamps in file-time units, bounded reads and
// listings. The Windows half follows the same contract and is built, not run, here.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

class FilesPosix : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() /
               ("trellan-files-" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    fs::path dir_;
};

TEST(FilesJoin, Table) {
    const struct {
        const char *a, *b, *want;
    } cases[] = {
        {"", "x", "x"},
        {"/home/u", "Documents", "/home/u/Documents"},
        {"/home/u/", "Documents", "/home/u/Documents"},
        {"rel", "a b.xml", "rel/a b.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(fx::files::joinPath(c.a, c.b), c.want) << c.a << " + " << c.b;
}

TEST_F(FilesPosix, StampsAreFileTimesAndZeroWhenMissing) {
    EXPECT_EQ(fx::files::fileStamp(path("missing.xml")), 0);
    EXPECT_EQ(fx::files::fileStamp(""), 0);
    write("a.xml", "x");
    // 2020-01-01T00:00:00Z plus 0.5 s, as a file time (100 ns since 1601).
    struct timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("a.xml").c_str(), times, 0), 0);
    EXPECT_EQ(fx::files::fileStamp(path("a.xml")), (1577836800LL + 11644473600LL) * 10000000LL + 5000000LL);
    // The Unix epoch itself is still a valid, positive stamp.
    struct timespec epoch[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("a.xml").c_str(), epoch, 0), 0);
    EXPECT_EQ(fx::files::fileStamp(path("a.xml")), 11644473600LL * 10000000LL);
}

TEST_F(FilesPosix, ReadsUpToTheLimitAndNoFurther) {
    write("ten.xml", "0123456789");
    std::string out;
    EXPECT_TRUE(fx::files::readFileLimited(path("ten.xml"), 10, out));
    EXPECT_EQ(out, "0123456789");
    EXPECT_FALSE(fx::files::readFileLimited(path("ten.xml"), 9, out));
    EXPECT_FALSE(fx::files::readFileLimited(path("missing.xml"), 100, out));
    EXPECT_FALSE(fx::files::readFileLimited(dir_.string(), 100, out)) << "a folder is not a file";
    write("empty.xml", "");
    EXPECT_TRUE(fx::files::readFileLimited(path("empty.xml"), 100, out));
    EXPECT_TRUE(out.empty());
    // Across chunk boundaries.
    const std::string big(200000, 'q');
    write("big.xml", big);
    EXPECT_TRUE(fx::files::readFileLimited(path("big.xml"), big.size(), out));
    EXPECT_EQ(out, big);
    EXPECT_FALSE(fx::files::readFileLimited(path("big.xml"), big.size() - 1, out));
}

// Bytes this process has asked read() for so far; -1 when the kernel does not say.
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

// Opening a FIFO waits for a writer and a device may never end: only regular
// files are opened, whatever leads to them.
TEST_F(FilesPosix, OnlyRegularFilesAreOpened) {
    write("a.xml", "<x/>");
    ASSERT_EQ(::mkfifo(path("fifo.xml").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(path("a.xml").c_str(), path("link.xml").c_str()), 0);
    ASSERT_EQ(::symlink(path("fifo.xml").c_str(), path("fifo-link.xml").c_str()), 0);
    const struct {
        const char* what;
        std::string path;
        bool read;
    } cases[] = {
        {"regular file", path("a.xml"), true},
        {"link to a regular file", path("link.xml"), true},
        {"FIFO without a writer", path("fifo.xml"), false},
        {"link to a FIFO", path("fifo-link.xml"), false},
        {"folder", dir_.string(), false},
        {"endless character device", "/dev/zero", false},
        {"empty device", "/dev/null", false},
        {"empty path", "", false},
    };
    for (const auto& c : cases) {
        auto result = std::async(std::launch::async, [&c] {
            std::string out;
            return fx::files::readFileLimited(c.path, 1u << 20, out);
        });
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked open go so the test can end.
            const int writer = ::open(path("fifo.xml").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << c.what << ": the read blocked";
        }
        EXPECT_EQ(result.get(), c.read) << c.what;
    }
}

// A file over the limit is refused from its size, without reading it; a file
// whose size says less than it holds (it grows, or it is made up on reading,
// as in /proc) is still cut at the limit while being read.
TEST_F(FilesPosix, TheLimitHoldsBeforeAndWhileReading) {
    const int fd = ::open(path("huge.xml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0); // sparse: takes no room
    ::close(fd);
    std::string out;
    const long long before = bytesRead();
    EXPECT_FALSE(fx::files::readFileLimited(path("huge.xml"), fx::files::kPresetReadLimit, out));
    if (before >= 0) {
        EXPECT_LT(bytesRead() - before, 65536) << "the oversized file was read";
    }

    struct stat st;
    ASSERT_EQ(::stat("/proc/self/maps", &st), 0);
    ASSERT_EQ(st.st_size, 0) << "a /proc file reports no size";
    EXPECT_FALSE(fx::files::readFileLimited("/proc/self/maps", 16, out)) << "read past the limit";
    EXPECT_TRUE(fx::files::readFileLimited("/proc/self/maps", 1u << 20, out));
    EXPECT_GT(out.size(), 16u);
}

TEST_F(FilesPosix, ListsPlainFilesByCaseInsensitiveExtension) {
    write("a.xml", "");
    write("B.XML", "");
    write("c.Xml", "");
    write("d.xml.bak", "");
    write("exml", "");
    fs::create_directories(dir_ / "folder.xml");
    auto names = fx::files::listFiles(dir_.string(), ".xml");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"a.xml", "B.XML", "c.Xml"}));
    EXPECT_TRUE(fx::files::listFiles(path("missing"), ".xml").empty());
}

TEST_F(FilesPosix, ListingStopsAt2000Names) {
    for (int i = 0; i < 2050; ++i) write("p" + std::to_string(i) + ".xml", "");
    EXPECT_EQ(fx::files::listFiles(dir_.string(), ".xml").size(), 2000u);
}

TEST(FilesDocuments, UnderTheHomeFolder) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) GTEST_SKIP() << "no HOME";
    EXPECT_EQ(fx::files::documentsFolder(), fx::files::joinPath(home, "Documents"));
}

} // namespace
