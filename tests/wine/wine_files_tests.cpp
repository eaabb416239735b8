// The Windows file layer under Wine with the names real users have: a
// Documents tree whose folders and preset files are not ASCII, found by the
// slice source's automatic search and by an explicit "Preset File" path, and
// read through UTF-16 calls. The parsing rules are tested elsewhere.
#include "platform/files.h"
#include "slices/slice_source.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kRealPreset =
    std::string(TRELLAN_TESTDATA_DIR) + "/advanced-output/matzemayr_Resolume-Arena_Presets_Decke-Flaeche.xml";

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A small preset whose slice names are not ASCII either.
std::string namedPreset(const std::string& sliceName) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"p\"><ScreenSetup "
           "name=\"ScreenSetup\">"
           "<CurrentCompositionTextureSize width=\"1280\" height=\"720\"/><screens><Screen><layers>"
           "<Slice><Params name=\"Common\"><Param name=\"Name\" value=\"" +
           sliceName +
           "\"/></Params><InputRect><v x=\"10\" y=\"10\"/><v x=\"300\" y=\"10\"/><v x=\"300\" y=\"200\"/>"
           "<v x=\"10\" "
           "y=\"200\"/></InputRect></Slice></layers></Screen></screens></ScreenSetup></XmlState>\n";
}

class WineFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // A user folder with an umlaut and a CJK name, like "C:\Users\Jürgen".
        root_ = fs::temp_directory_path() /
                fs::u8path("trellan-J\xC3\xBCrgen-\xE5\xA4\xA9\xE4\xBA\x95-" + std::to_string(rd())) /
                fs::u8path("Dokumente");
        fs::create_directories(root_);
        baseTime_ = fs::file_time_type::clock::now();
    }
    void TearDown() override {
        source_.stop();
        std::error_code ec;
        fs::remove_all(root_.parent_path(), ec);
    }

    fs::path write(const std::string& relUtf8, const std::string& content, int age) {
        const fs::path p = root_ / fs::u8path(relUtf8).make_preferred();
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
        fs::last_write_time(p, baseTime_ - std::chrono::seconds(age));
        return p;
    }

    // Starts the search and waits for a pass that began after the call.
    std::shared_ptr<const fx::SliceSet> scan(const std::string& presetPath = "") {
        const uint64_t begun = source_.scansBegun();
        source_.setDocumentsRoot(root_.u8string());
        source_.setPresetPath(presetPath);
        source_.start();
        source_.requestReload();
        EXPECT_TRUE(source_.waitForScan(begun, 20000ms));
        return source_.current();
    }

    fs::path root_;
    fs::file_time_type baseTime_;
    fx::SliceSource source_;
};

// The host's index names the preset "Decke Fläche"; the search resolves it
// to the file of that name in the presets folder and reads it by UTF-16 path.
TEST_F(WineFilesTest, TheAutomaticSearchFollowsTheIndexToANonAsciiPreset) {
    const std::string real = readAll(fs::u8path(kRealPreset));
    if (real.empty()) GTEST_SKIP() << "host test data not found: " << kRealPreset;
    write("Resolume Arena/Preferences/AdvancedOutput.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ScreenSetup name=\"ScreenSetup\" "
          "presetFile=\"Decke Fl\xC3\xA4"
          "che\">\n</ScreenSetup>\n",
          100);
    const fs::path preset = write("Resolume Arena/Presets/Advanced Output/Decke Fl\xC3\xA4"
                                  "che.xml",
                                  real, 200);
    // Newer, but never consulted: the index names its preset.
    write("Resolume Arena/Presets/Advanced Output/B\xC3\xBChne.xml", namedPreset("B\xC3\xBChne"), 10);

    const auto set = scan();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->sourcePath, preset.u8string());
    EXPECT_EQ(set->compWidth, 1920.0f);
    ASSERT_FALSE(set->slices.empty());
    EXPECT_EQ(set->slices[0].name, "Slice 2");
    EXPECT_GE(set->generation, 2u);
}

// Without a named preset the newest file wins; the listing hands back the
// non-ASCII names as UTF-8 and their slice names survive the trip.
TEST_F(WineFilesTest, TheNewestNonAsciiPresetIsListedStampedAndRead) {
    write("Resolume Arena 7/preferences/AdvancedOutput.xml", namedPreset("Index"), 300);
    write("Resolume Arena 7/Presets/Advanced Output/Decke Fl\xC3\xA4"
          "che.xml",
          namedPreset("Decke"), 200);
    const fs::path newest =
        write("Resolume Arena 7/Presets/Advanced Output/\xE5\xA4\xA9\xE4\xBA\x95 B\xC3\xBChne.XML",
              namedPreset("Fl\xC3\xA4"
                          "che \xE2\x80\x93 links"),
              50);

    const std::string folder = (root_ / fs::u8path("Resolume Arena 7/Presets/Advanced Output")).u8string();
    auto names = fx::files::listFiles(folder, ".xml");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Decke Fl\xC3\xA4"
                                               "che.xml",
                                               "\xE5\xA4\xA9\xE4\xBA\x95 B\xC3\xBChne.XML"}));
    EXPECT_GT(fx::files::fileStamp(newest.u8string()), 1);

    const auto set = scan();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->sourcePath, newest.u8string());
    ASSERT_EQ(set->slices.size(), 1u);
    EXPECT_EQ(set->slices[0].name, "Fl\xC3\xA4"
                                   "che \xE2\x80\x93 links");
}

// "Preset File" with a non-ASCII path, as the host's file dialog hands it over.
TEST_F(WineFilesTest, AnExplicitPresetPathWithUmlautsIsRead) {
    const fs::path preset = write("Meine Pr\xC3\xA4sets/Decke Fl\xC3\xA4"
                                  "che.xml",
                                  namedPreset("Decke"), 5);
    std::string content;
    ASSERT_TRUE(fx::files::readFileLimited(preset.u8string(), fx::files::kPresetReadLimit, content));
    EXPECT_EQ(content, namedPreset("Decke"));
    EXPECT_FALSE(fx::files::readFileLimited(preset.u8string(), 16, content)) << "the limit is not enforced";

    const auto set = scan(preset.u8string());
    ASSERT_TRUE(set);
    EXPECT_EQ(set->sourcePath, preset.u8string());
    ASSERT_EQ(set->slices.size(), 1u);
    EXPECT_EQ(set->slices[0].name, "Decke");
}

// What "Preset File" may name besides a file: a pipe would be connected to
// (and its read would wait for the server), a device opened, a folder read.
// All are refused before anything opens them, and so is a file far over the
// limit.
TEST_F(WineFilesTest, PipesDevicesFoldersAndHugeFilesAreRefusedUnopened) {
    const std::wstring pipeName = L"\\\\.\\pipe\\trellan-test-" + std::to_wstring(GetCurrentProcessId());
    // One instance, no client, nothing ever written: a plug-in that opened it
    // would take the only instance and then wait in its read.
    HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const std::string pipeUtf8(pipeName.begin(), pipeName.end());
    std::string forward = pipeUtf8;
    std::replace(forward.begin(), forward.end(), '\\', '/');

    const fs::path huge = root_ / "huge.xml";
    {
        std::ofstream(huge, std::ios::binary) << "<";
        fs::resize_file(huge, 1ull << 30);
    }
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"named pipe", pipeUtf8},
        {"named pipe, forward slashes", forward},
        {"the null device", "NUL"},
        {"the console, with an extension, in a folder", (root_ / "con.xml").u8string()},
        {"a serial port", "\\\\.\\COM1"},
        {"a folder", root_.u8string()},
        {"a file of 1 GiB", huge.u8string()},
    };
    for (const auto& c : cases) {
        // On a thread of its own, left behind should it never return (a serial port).
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> read = done->get_future();
        std::thread([done, path = c.path] {
            std::string out;
            done->set_value(fx::files::readFileLimited(path, fx::files::kPresetReadLimit, out));
        }).detach();
        if (read.wait_for(5s) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": the read blocked";
            continue;
        }
        EXPECT_FALSE(read.get()) << c.what;
    }
    EXPECT_EQ(fx::files::fileStamp(pipeUtf8), 0) << "a pipe is not even asked for its attributes";

    // The pipe's only instance is still free for a real client.
    HANDLE client = CreateFileW(pipeName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE) << "the pipe was opened: error " << GetLastError();
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
    CloseHandle(server);

    // A "Preset File" that names the pipe: every pass ends, nothing is published.
    const auto set = scan(pipeUtf8);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->slices.empty());
}

// Wine gives every prefix a Documents known folder; the search must find it.
TEST(WineDocuments, TheKnownDocumentsFolderExists) {
    const std::string documents = fx::files::documentsFolder();
    ASSERT_FALSE(documents.empty());
    EXPECT_TRUE(fs::is_directory(fs::u8path(documents))) << documents;
    EXPECT_GT(fx::files::fileStamp(documents), 0);
}

} // namespace
