// The slice source service against a temporary Documents tree: file choice,
// stamps, publication and generations, failures that keep the last good set,
// and the worker's start/stop. Runs under ThreadSanitizer in CI.
#include "slices/slice_source.h"

#include "slices/text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A preset as the host saves it, one rectangle slice per name on one screen.
std::string presetXml(const std::vector<std::string>& names, int extraScreens = 0) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"t\"><ScreenSetup name=\"ScreenSetup\">"
        "<CurrentCompositionTextureSize width=\"1920\" height=\"1080\"/><screens><Screen><layers>";
    for (const auto& n : names)
        s += "<Slice><Params name=\"Common\"><Param name=\"Name\" value=\"" + n +
             "\"/></Params><InputRect><v x=\"0\" y=\"0\"/><v x=\"10\" y=\"0\"/><v x=\"10\" y=\"10\"/>"
             "<v x=\"0\" y=\"10\"/></InputRect></Slice>";
    s += "</layers></Screen>";
    for (int i = 0; i < extraScreens; ++i) s += "<Screen/>";
    return s + "</screens></ScreenSetup></XmlState>\n";
}

std::string indexXml(const std::string& presetFile) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ScreenSetup name=\"ScreenSetup\" presetFile=\"" +
           presetFile + "\">\n\t<versionInfo name=\"Resolume Arena\" majorVersion=\"7\"/>\n</ScreenSetup>\n";
}

// Generous: passes end in milliseconds, but a 48 MiB read under ThreadSanitizer takes seconds.
const auto kWait = 60000ms;

class SliceSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ =
            fs::temp_directory_path() / ("trellan-docs-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(root_);
        src_.setDocumentsRoot(root_.u8string());
    }
    void TearDown() override {
        src_.stop();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // UTF-8 with native separators, as the service joins paths.
    std::string path(const std::string& rel) const {
        return (root_ / fs::u8path(rel).make_preferred()).u8string();
    }

    // Writes a file and sets its write time `age` seconds into the past, so the
    // newest-file rule is decided by the test, not by the clock's resolution.
    std::string write(const std::string& rel, const std::string& content, int age) {
        const fs::path p = fs::u8path(path(rel));
        fs::create_directories(p.parent_path());
        // Written beside it with its time set, then moved into place: the worker polls on its own and must
        // never see the new content under a fresh write time.
        fs::path staged = p;
        staged += ".staged";
        std::ofstream(staged, std::ios::binary | std::ios::trunc) << content;
        fs::last_write_time(staged, baseTime_ - std::chrono::seconds(age));
        fs::rename(staged, p);
        return p.u8string();
    }

    // A pass that began after the request has ended.
    void rescan() {
        const uint64_t ticket = src_.scansBegun();
        src_.requestReload();
        ASSERT_TRUE(src_.waitForScan(ticket, kWait));
    }
    // A pass the worker runs on its own (about once a second).
    void nextPass() {
        const uint64_t ticket = src_.scansBegun();
        ASSERT_TRUE(src_.waitForScan(ticket, kWait));
    }
    void startAndSettle() {
        src_.start();
        rescan();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : src_.current()->slices) out.push_back(s.name);
        return out;
    }
    using Names = std::vector<std::string>;

    fs::path root_;
    fs::file_time_type baseTime_ = fs::file_time_type::clock::now();
    fx::SliceSource src_;
};

TEST_F(SliceSourceTest, FirstGenerationIsTwoAndEqualSetsPublishNothing) {
    auto initial = src_.current();
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->generation, 0u);
    EXPECT_TRUE(initial->slices.empty());

    const std::string file = write("elsewhere/show.xml", presetXml({"A"}), 100);
    src_.setPresetPath(file);
    startAndSettle();
    auto first = src_.current();
    EXPECT_EQ(first->generation, 2u);
    EXPECT_EQ(first->sourcePath, file);
    EXPECT_EQ(names(), Names{"A"});

    rescan(); // forced re-read of identical content
    EXPECT_EQ(src_.current(), first) << "an equal set is not published";

    write("elsewhere/show.xml", presetXml({"B"}), 90);
    rescan();
    auto second = src_.current();
    EXPECT_EQ(second->generation, 3u);
    EXPECT_EQ(names(), Names{"B"});
    EXPECT_EQ(first->slices[0].name, "A") << "a published set is never changed";

    // screenCount and presetFile take no part in equality.
    write("elsewhere/show.xml", presetXml({"B"}, 2), 80);
    rescan();
    EXPECT_EQ(src_.current(), second);
}

TEST_F(SliceSourceTest, UnchangedStampIsNotReReadUntilReload) {
    const std::string file = write("show.xml", presetXml({"A"}), 100);
    src_.setPresetPath(fx::trimSpaces("  " + file + " \t"));
    startAndSettle();
    EXPECT_EQ(names(), Names{"A"});

    // New content under the old write time: the worker sees no change.
    write("show.xml", presetXml({"B"}), 100);
    nextPass();
    EXPECT_EQ(names(), Names{"A"});
    // Changing only the blanks around the text is no new path.
    const uint64_t ticket = src_.scansBegun();
    src_.setPresetPath(fx::trimSpaces("\t" + file + "   "));
    ASSERT_TRUE(src_.waitForScan(ticket, kWait));
    EXPECT_EQ(names(), Names{"A"});

    rescan(); // "Reload Slices"
    EXPECT_EQ(names(), Names{"B"});
    EXPECT_EQ(src_.current()->generation, 3u);
}

TEST_F(SliceSourceTest, DeletingTheRequestedFilePublishesAnEmptySetOnItsOwn) {
    const std::string file = write("show.xml", presetXml({"A"}), 100);
    src_.setPresetPath(file);
    startAndSettle();
    ASSERT_EQ(src_.current()->generation, 2u);

    fs::remove(file);
    nextPass(); // no reload: the once-a-second pass notices
    auto empty = src_.current();
    EXPECT_EQ(empty->generation, 3u);
    EXPECT_TRUE(empty->slices.empty());
    EXPECT_TRUE(empty->sourcePath.empty());
    nextPass();
    EXPECT_EQ(src_.current(), empty) << "a missing file is not re-published every pass";

    write("show.xml", presetXml({"C"}), 50);
    nextPass();
    EXPECT_EQ(names(), Names{"C"});
    EXPECT_EQ(src_.current()->generation, 4u);
}

TEST_F(SliceSourceTest, HostileFilesKeepTheLastGoodSet) {
    const std::string file = write("show.xml", presetXml({"A"}), 1000);
    src_.setPresetPath(file);
    startAndSettle();
    const auto good = src_.current();
    ASSERT_EQ(names(), Names{"A"});

    std::string junk(100000, '\0');
    uint32_t x = 7;
    for (char& c : junk) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    std::string deep = "<ScreenSetup>";
    for (int i = 0; i < 100; ++i) deep += "<a>";
    const std::string tooBig =
        presetXml({"big"}) + std::string(48u * 1024 * 1024 + 1 - presetXml({"big"}).size(), ' ');
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"shorter than 16 bytes", "<ScreenSetup/>"},
        {"binary junk", junk},
        {"NUL bytes only", std::string(5000, '\0')},
        {"no ScreenSetup", "<XmlState><screens><Screen/></screens></XmlState>"},
        {"unterminated quote before ScreenSetup", "<XmlState name='" + presetXml({"X"})},
        {"deep nesting", deep},
        {"48 MiB + 1 byte", tooBig},
    };
    int age = 900;
    for (const auto& c : cases) {
        write("show.xml", c.content, age--);
        rescan();
        EXPECT_EQ(src_.current(), good) << c.what;
    }
    // Exactly at the limit is still read.
    write("show.xml", std::string(tooBig, 0, tooBig.size() - 1), age--);
    rescan();
    EXPECT_EQ(names(), Names{"big"});
}

TEST_F(SliceSourceTest, AutomaticSearchPrefersHostFoldersInOrder) {
    startAndSettle();
    EXPECT_EQ(src_.current()->generation, 0u) << "nothing found: the empty set stays";

    const struct {
        const char* rel;
        const char* name;
    } steps[] = {
        {"Resolume Avenue/Preferences/AdvancedOutput.xml", "avenue"},
        {"Resolume Arena 7/preferences/AdvancedOutput.xml", "arena7-lower"},
        {"Resolume Arena 7/Preferences/AdvancedOutput.xml", "arena7"},
        {"Resolume Arena/preferences/AdvancedOutput.xml", "arena-lower"},
        {"Resolume Arena/Preferences/AdvancedOutput.xml", "arena"},
    };
    int age = 100;
    for (const auto& s : steps) {
        // Each preferred file is older than the last, so age cannot explain the choice.
        write(s.rel, presetXml({s.name}), age++);
        rescan();
        EXPECT_EQ(names(), Names{s.name}) << s.rel;
        // Case-blind: on Windows "Preferences" and "preferences" are one folder.
        EXPECT_EQ(fx::toLowerAscii(src_.current()->sourcePath), fx::toLowerAscii(path(s.rel)));
    }

    fs::remove_all(root_ / "Resolume Arena");
    rescan();
    EXPECT_EQ(names(), Names{"arena7"});
    fs::remove_all(root_ / "Resolume Arena 7");
    fs::remove_all(root_ / "Resolume Avenue");
    rescan();
    EXPECT_TRUE(src_.current()->slices.empty()) << "no host folder left: an empty set replaces the last one";
    EXPECT_TRUE(src_.current()->sourcePath.empty());
}

TEST_F(SliceSourceTest, NewestOfIndexAndPresetsWins) {
    write("Resolume Arena/Preferences/AdvancedOutput.xml", presetXml({"index"}), 100);
    write("Resolume Arena/Presets/Advanced Output/p1.xml", presetXml({"p1"}), 50);
    write("Resolume Arena/Presets/Advanced Output/notes.txt", presetXml({"txt"}), 0);
    startAndSettle();
    EXPECT_EQ(names(), Names{"p1"});

    write("Resolume Arena/Preferences/AdvancedOutput.xml", presetXml({"index2"}), 10);
    rescan();
    EXPECT_EQ(names(), Names{"index2"}) << "the index file written again wins";

    write("Resolume Arena/Presets/Advanced Output/P2.XML", presetXml({"p2"}), 0);
    rescan();
    EXPECT_EQ(names(), Names{"p2"});

    fs::remove(path("Resolume Arena/Presets/Advanced Output/P2.XML"));
    nextPass();
    EXPECT_EQ(names(), Names{"index2"}) << "deleting the newest falls back to the newest remaining";

    // Equal stamps: the index file, met first, stays.
    write("Resolume Arena/Presets/Advanced Output/p1.xml", presetXml({"p1b"}), 10);
    rescan();
    EXPECT_EQ(names(), Names{"index2"});
}

TEST_F(SliceSourceTest, PresetNamedByTheIndexFileIsUsedWithoutComparison) {
    write("Resolume Arena/Preferences/AdvancedOutput.xml", indexXml("Show"), 100);
    write("Resolume Arena/Presets/Advanced Output/Show.xml", presetXml({"show"}), 80);
    write("Resolume Arena/Presets/Advanced Output/Other.xml", presetXml({"other"}), 5);
    startAndSettle();
    EXPECT_EQ(names(), Names{"show"}) << "named preset beats a newer one";
    EXPECT_EQ(src_.current()->sourcePath, path("Resolume Arena/Presets/Advanced Output/Show.xml"));

    fs::remove(path("Resolume Arena/Presets/Advanced Output/Show.xml"));
    nextPass();
    EXPECT_TRUE(src_.current()->slices.empty()) << "the named preset is gone and the index did not change";
    write("Resolume Arena/Presets/Advanced Output/Show.xml", presetXml({"show2"}), 70);
    nextPass();
    EXPECT_EQ(names(), Names{"show2"});

    // Names carrying a path are not followed: the newest of index and presets is used.
    int age = 60;
    for (const char* named : {"sub\\Show", "C:Show", "../Show", "Missing"}) {
        write("Resolume Arena/Preferences/AdvancedOutput.xml", indexXml(named), age--);
        rescan();
        EXPECT_EQ(names(), Names{"other"}) << named;
    }
    // The index file itself newest: it is read, and its empty set is published.
    write("Resolume Arena/Preferences/AdvancedOutput.xml", indexXml("Missing"), 1);
    rescan();
    EXPECT_TRUE(src_.current()->slices.empty());
    EXPECT_EQ(src_.current()->sourcePath, path("Resolume Arena/Preferences/AdvancedOutput.xml"));
}

TEST_F(SliceSourceTest, NonAsciiPresetNamesAndPaths) {
    // "Decke Fläche" as the host writes it: UTF-8 in the file, UTF-16 on Windows' side.
    write("Resolume Arena/Preferences/AdvancedOutput.xml",
          indexXml("Decke Fl\xc3\xa4"
                   "che"),
          100);
    write("Resolume Arena/Presets/Advanced Output/Decke Fl\xc3\xa4"
          "che.xml",
          presetXml({"\xc3\xa4"}), 90);
    write("Resolume Arena/Presets/Advanced Output/newer.xml", presetXml({"newer"}), 10);
    startAndSettle();
    EXPECT_EQ(names(), Names{"\xc3\xa4"});
    EXPECT_EQ(src_.current()->sourcePath, path("Resolume Arena/Presets/Advanced Output/Decke Fl\xc3\xa4"
                                               "che.xml"));

    const std::string requested = write("\xc3\xa9t\xc3\xa9/\xe2\x98\xba.xml", presetXml({"smile"}), 5);
    src_.setPresetPath(requested);
    rescan();
    EXPECT_EQ(names(), Names{"smile"});
}

TEST_F(SliceSourceTest, UnreadableIndexStillTakesPartInTheNewestComparison) {
    write("Resolume Arena/Preferences/AdvancedOutput.xml", presetXml({"good"}), 100);
    startAndSettle();
    EXPECT_EQ(names(), Names{"good"});
    write("Resolume Arena/Preferences/AdvancedOutput.xml", "garbage garbage garbage", 90);
    rescan();
    EXPECT_EQ(names(), Names{"good"}) << "the index does not parse: the last set stays";
    write("Resolume Arena/Presets/Advanced Output/new.xml", presetXml({"new"}), 50);
    rescan();
    EXPECT_EQ(names(), Names{"new"});
}

TEST_F(SliceSourceTest, StopsWithinItsBoundAndRestarts) {
    const std::string file = write("show.xml", presetXml({"A"}), 100);
    src_.setPresetPath(file);
    startAndSettle();
    EXPECT_TRUE(src_.isRunning());
    const auto published = src_.current();

    const auto t0 = std::chrono::steady_clock::now();
    src_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3500ms);
    EXPECT_FALSE(src_.isRunning());
    src_.stop(); // a second stop is harmless

    src_.start();
    src_.start(); // later starts do nothing
    EXPECT_TRUE(src_.isRunning());
    rescan();
    EXPECT_EQ(src_.current(), published) << "the published set survives a restart";
    write("show.xml", presetXml({"B"}), 90);
    rescan();
    EXPECT_EQ(src_.current()->generation, 3u);
}

// A pass that hangs in the disk (a dead network share, say): stop still
// returns after its 3 seconds and leaves the worker detached but safe; once
// the disk answers, that worker finishes its pass and leaves.
TEST_F(SliceSourceTest, StopGivesUpOnAStuckWorkerAfterThreeSeconds) {
    const std::string file = write("show.xml", presetXml({"late"}), 100);
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
    };
    // Shared with the hook: the detached worker may outlive this test's locals.
    auto gate = std::make_shared<Gate>();
    src_.setPassHook([gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
    });
    src_.setPresetPath(file);
    src_.start();
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, kWait, [&] { return gate->entered; }));
    }

    const auto t0 = std::chrono::steady_clock::now();
    src_.stop();
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, 2900ms);
    EXPECT_LT(took, 4500ms);
    EXPECT_TRUE(src_.isRunning()) << "the detached worker is still in its pass";
    EXPECT_EQ(src_.current()->generation, 0u);

    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
    }
    for (int i = 0; i < 600 && src_.isRunning(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(src_.isRunning()) << "the worker leaves once its pass ends";
    EXPECT_EQ(names(), Names{"late"}) << "its pass still publishes";
}

#ifndef _WIN32
// A FIFO with no writer as "Preset File" would hold the pass in open(), and
// with it every later pass, across stop and start, until someone writes to it.
TEST_F(SliceSourceTest, AFifoNeverHoldsUpTheWorker) {
    const std::string good = write("show.xml", presetXml({"A"}), 100);
    const std::string fifo = path("stuck.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    src_.setPresetPath(fifo);
    src_.start();
    const uint64_t ticket = src_.scansBegun();
    src_.requestReload();
    ASSERT_TRUE(src_.waitForScan(ticket, 5000ms)) << "the pass hangs on the FIFO";
    EXPECT_EQ(src_.current()->generation, 0u) << "nothing to publish from a FIFO";

    const auto t0 = std::chrono::steady_clock::now();
    src_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms) << "stop waited for a stuck worker";
    src_.setPresetPath(good);
    src_.start();
    const uint64_t restarted = src_.scansBegun();
    src_.requestReload();
    ASSERT_TRUE(src_.waitForScan(restarted, 5000ms));
    EXPECT_EQ(names(), Names{"A"}) << "the new path is read at once";
}
#endif

TEST_F(SliceSourceTest, ManyReadersWhileTheWorkerPublishes) {
    const std::string file = write("show.xml", presetXml({"A"}), 100);
    src_.setPresetPath(file);
    src_.start();
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            uint32_t last = 0;
            while (!done.load()) {
                auto set = src_.current();
                ASSERT_TRUE(set);
                EXPECT_GE(set->generation, last) << "generations never go back";
                last = set->generation;
                src_.setPresetPath(file);
                src_.start();
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        write("show.xml", presetXml({"v" + std::to_string(i)}), 99 - i);
        rescan();
    }
    done = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(names(), Names{"v19"});
}

TEST(SliceSourceInstance, OneServicePerProcess) {
    fx::SliceSource& a = fx::SliceSource::instance();
    EXPECT_EQ(&a, &fx::SliceSource::instance());
    ASSERT_TRUE(a.current());
}

} // namespace
