// The trellan tool run as a user runs it: what it says and how it exits on
// files that are not what they seem, on selections that frame nothing and on
// values out of range; and the --time jump drawing what stepping draws.
#include "host/image.h"
#include "shaders/style_table.h"
#include "tools/trellan/json_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the built command-line tool through the system shell and checks its exit status, stderr and
// stdout. Before a test body starts, the fixture fills a folder of its own with small layout
// files, good and bad. The tool runs inside that folder with its output redirected to files, which
// are read back into an Outcome. Most tests list table rows and hand each row with its Outcome to
// check(); others parse the printed JSON or load the PNGs the tool wrote. An Outcome whose status
// is still -1 means the shell command itself did not complete.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Binary mode keeps the bytes as they are, so output can be compared exactly. A file that cannot
// be opened yields an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Wraps a string in single quotes for a POSIX shell, where nothing inside them is special except
// the quote itself. Each inner quote closes the string, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'. The test folders contain spaces ("Resolume Arena"), so paths need this.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// One layout file: `screens` screens of `perScreen` rectangles each.
std::string layoutXml(int screens, int perScreen, const std::string& firstName = "Panel") {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"Fixture\">\n"
                    "<ScreenSetup name=\"ScreenSetup\">\n"
                    "<CurrentCompositionTextureSize width=\"1920\" height=\"1080\"/>\n<screens>\n";
    for (int s = 0; s < screens; ++s) {
        x += "<Screen name=\"S" + std::to_string(s + 1) + "\"><layers>\n";
        for (int k = 0; k < perScreen; ++k) {
            // Forty panels to a row, each 40 x 30 with gaps of 7 and 8, so that none overlap or
            // leave the 1920 x 1080 composition. The last column ends at x = 10 + 39 * 47 + 40 =
            // 1883. With 1030 panels, k = 1029 lands in column 29, row 25 and ends at y = 10 + 25
            // * 38 + 30 = 990.
            const int col = k % 40, row = k / 40;
            const int x0 = 10 + col * 47, y0 = 10 + row * 38;
            // Only the very first slice of the file takes firstName. It goes into the XML
            // attribute unescaped, so callers can plant raw bytes but must not pass quotes or
            // markup.
            const std::string name = s == 0 && k == 0 ? firstName : "Panel " + std::to_string(k);
            x += "<Slice><Params name=\"Common\"><Param name=\"Name\" T=\"STRING\" value=\"" + name +
                 "\"/></Params><InputRect orientation=\"0\">";
            // The first element spells out std::pair so that the list has a type; the braced ones
            // after it take theirs from it. The corners run around the rectangle without repeating
            // the first.
            for (auto [px, py] : {std::pair{x0, y0}, {x0 + 40, y0}, {x0 + 40, y0 + 30}, {x0, y0 + 30}})
                x += "<v x=\"" + std::to_string(px) + "\" y=\"" + std::to_string(py) + "\"/>";
            x += "</InputRect></Slice>\n";
        }
        x += "</layers></Screen>\n";
    }
    return x + "</screens>\n</ScreenSetup>\n</XmlState>\n";
}

class TrellanTool : public ::testing::Test {
protected:
    fs::path dir;

    // A folder per test: CTest runs the cases as parallel processes.
    void SetUp() override {
        dir = fs::path(TRELLAN_TEST_WORK) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left behind; a stale PNG could otherwise pass for one the
        // tool has just written.
        fs::remove_all(dir);
        // A directory whose name ends in .xml, for the case that passes a folder as a layout. This
        // call also creates the test folder itself, one level up.
        fs::create_directories(dir / "folder.xml");
        write("notes.txt", "These are my notes about the show, not a layout.\n");
        write("five.xml", layoutXml(5, 1));
        // Six slices more than the 1024 units that the tool is expected to frame.
        write("many.xml", layoutXml(1, 1030));
        // The byte E4 is a-umlaut in Latin-1, but the file declares UTF-8, where E4 followed by a
        // plain "r" is malformed.
        write("latin1.xml", layoutXml(1, 1, "B\xe4r"));
        // A preset with DMX fixtures only: the reader keeps no slices from it.
        write("dmx.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"Dmx\">\n"
                         "<ScreenSetup name=\"ScreenSetup\">\n<CurrentCompositionTextureSize width=\"1920\" "
                         "height=\"1080\"/>\n<screens>\n<DmxScreen name=\"Lights\"><layers>\n<DmxSlice>"
                         "<InputRect orientation=\"0\"><v x=\"0\" y=\"0\"/><v x=\"100\" y=\"0\"/>"
                         "<v x=\"100\" y=\"10\"/></InputRect></DmxSlice>\n</layers></DmxScreen>\n</screens>\n"
                         "</ScreenSetup>\n</XmlState>\n");
        // The host's own folders: an index naming a preset beside it, and one naming a missing preset.
        write("Resolume Arena/Preferences/AdvancedOutput.xml", index("Stage"));
        write("Resolume Arena/Presets/Advanced Output/Stage.xml", layoutXml(5, 1));
        write("Resolume Avenue/Preferences/AdvancedOutput.xml", index("Gone"));
    }

    // The index holds the bare preset name, without folder or extension. "Stage" is expected to
    // lead to Presets/Advanced Output/Stage.xml beside the Preferences folder, which is where
    // SetUp puts it.
    std::string index(const std::string& preset) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ScreenSetup name=\"ScreenSetup\" presetFile=\"" +
               preset +
               "\">\n\t<versionInfo name=\"Resolume Arena\" majorVersion=\"7\" minorVersion=\"18\"/>\n"
               "</ScreenSetup>\n";
    }

    // Creates the parent folders of nested names first, since an ofstream does not. The stream is
    // a temporary, so it is flushed and closed at the end of the statement, before the tool can
    // read the file.
    void write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::string path(const std::string& name) { return (dir / name).string(); }

    // The arguments go to the shell as written, so callers quote paths and names with spaces
    // themselves. The working folder is the test's own, which is where a relative --out lands.
    // Each call overwrites the three capture files; results are copied into the Outcome, so
    // several can be held at once.
    Outcome tool(const std::string& args) {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt", rc = dir / "status.txt";
        // The exit code travels through a file because the command ends in echo: std::system then
        // reports on the echo, and a tool that exits with 1 or 2 is not mistaken for a shell that
        // failed.
        const std::string cmd = "cd " + quoted(dir.string()) + " && " + quoted(TRELLAN_TOOL) + " " + args +
                                " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + "; echo $? >" +
                                quoted(rc.string());
        Outcome r;
        // Status stays -1 here, which no case expects, so a broken shell run fails the test.
        if (std::system(cmd.c_str()) != 0) return r;
        r.status = std::atoi(slurp(rc).c_str());
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
};

struct Case {
    const char* what;
    std::string args;
    int status;
    std::vector<std::string> err; // each must appear on stderr
    std::string out;              // must appear on stdout ("" : anything)
};

// Texts are matched as substrings, so the tool may say more than the case asks for. These are
// EXPECTs: one wrong row is reported with its label and the remaining rows still run.
void check(const Case& c, const Outcome& r) {
    EXPECT_EQ(r.status, c.status) << c.what << "\nstderr: " << r.err;
    for (const std::string& e : c.err)
        EXPECT_NE(r.err.find(e), std::string::npos) << c.what << "\nstderr: " << r.err;
    if (!c.out.empty()) {
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.what << "\nstdout: " << r.out;
    }
}

TEST_F(TrellanTool, FilesThatAreNotLayoutsFailNamingPathAndReason) {
    // The same strings build both the command and the expected message, so the tool has to repeat
    // the path just as it was given.
    const std::string missing = path("missing.xml"), folder = path("folder.xml"), notes = path("notes.txt");
    const std::string small = " --size 64x36 --out x.png";
    // This index exists and is readable; it fails because no Gone.xml was written for it to lead
    // to.
    const std::string gone = path("Resolume Avenue/Preferences/AdvancedOutput.xml");
    const Case cases[] = {
        {"slices, no file",
         "slices " + quoted(missing),
         1,
         {"cannot read '" + missing + "': no such file"},
         "\"ok\":false,\"error\":"},
        {"render, no file",
         "render --layout " + quoted(missing) + small,
         1,
         {"cannot read '" + missing + "'"},
         ""},
        {"geometry, a folder",
         "geometry --size 64x36 --layout " + quoted(folder),
         1,
         {"'" + folder + "': it is a folder"},
         ""},
        {"gallery, not XML",
         "gallery --layout " + quoted(notes) + small,
         1,
         {"'" + notes + "' is not an Advanced Output layout"},
         ""},
        {"slices, index naming a missing preset",
         "slices " + quoted(gone),
         1,
         {"the preset it names, \"Gone\", is not at"},
         ""},
        {"render, index naming a missing preset",
         "render --layout " + quoted(gone) + small,
         1,
         {"'" + gone + "' is the host's preferences index"},
         ""},
    };
    for (const Case& c : cases) check(c, tool(c.args));
}

TEST_F(TrellanTool, PreferencesIndexIsFollowedToItsPreset) {
    const std::string index = path("Resolume Arena/Preferences/AdvancedOutput.xml");
    // Expected in its direct form: a message that spelled the path as Preferences/../Presets would
    // not match.
    const std::string preset = path("Resolume Arena/Presets/Advanced Output/Stage.xml");
    const std::string said = "using the preset it names: '" + preset + "'";
    const Case cases[] = {
        {"slices", "slices " + quoted(index), 0, {said}, "\"sourcePath\":" + fx::tool::jsonText(preset)},
        {"geometry", "geometry --size 64x36 --layout " + quoted(index), 0, {said}, ""},
        {"render",
         "render --layout " + quoted(index) + " --size 64x36 --time 0 --out index.png",
         0,
         {said},
         ""},
    };
    for (const Case& c : cases) check(c, tool(c.args));
    // Five screens' worth of units, not the one full frame the index alone would give.
    const auto j = fx::tool::Json::parse(tool("geometry --size 640x360 --layout " + quoted(index)).out);
    EXPECT_EQ(j["units"].size(), 5u);
}

// A selection that comes out empty is not an error: each row expects status 0 together with a
// warning on stderr that gives the reason. The render and gallery rows also look for the PNG's
// name on stdout.
TEST_F(TrellanTool, SelectionsThatFrameNothingWarnAndStillRender) {
    const std::string five = quoted(path("five.xml")), dmx = quoted(path("dmx.xml"));
    const Case cases[] = {
        {"render, DMX only",
         "render --layout " + dmx + " --size 64x36 --time 0 --out dmx.png",
         0,
         {"warning: the layout has no slices", "whole composition"},
         "dmx.png"},
        {"slices, DMX only",
         "slices " + dmx,
         0,
         {"warning: the layout has no slices"},
         "\"warnings\":[\"the layout has no slices"},
        {"render, screen 9 of 5",
         "render --layout " + five + " --set Screen=9 --size 64x36 --time 0 --out s9.png",
         0,
         {"warning: no screen 9: the file has 5 screens"},
         "s9.png"},
        {"geometry, filter",
         "geometry --size 64x36 --layout " + five + " --set 'Name Filter=nope'",
         0,
         {"the name filter \"nope\" matched none of the 5 slices"},
         ""},
        {"gallery, range",
         "gallery --layout " + five + " --set 'Slice From=7' --size 16x9 --time 0 --out g.png",
         0,
         {"the slice range 7 to the end holds none of the 5 chosen slices"},
         "g.png"},
        {"geometry, over 1024",
         "geometry --size 64x36 --layout " + quoted(path("many.xml")),
         0,
         {"1030 slices are chosen; only the first 1024 units are framed"},
         ""},
    };
    for (const Case& c : cases) check(c, tool(c.args));
    // What was drawn is what the plug-in shows: the full frame for a screen that is not there.
    const auto j =
        fx::tool::Json::parse(tool("geometry --size 64x36 --layout " + five + " --set Screen=9").out);
    // ASSERT, because the next line indexes the first unit.
    ASSERT_EQ(j["units"].size(), 1u);
    EXPECT_EQ(j["units"][0]["bounds"], fx::tool::Json::parse("[0,0,64,36]"));
}

// Two outcomes are kept apart here. A bad option value, an unknown option or an unknown style is
// refused with status 2, while a parameter beyond its range given through --set is clamped,
// mentioned on stderr and still exits with 0.
TEST_F(TrellanTool, ValuesOutOfRangeNameTheRange) {
    const std::string five = quoted(path("five.xml"));
    // Ends in a space so that each row can append the option under test.
    const std::string render = "render --layout " + five + " --out x.png ";
    const Case cases[] = {
        {"fps", render + "--fps 5000", 2, {"bad value '5000' for --fps: accepted 10 to 1000"}, ""},
        {"size",
         render + "--size 0x5",
         2,
         {"bad value '0x5' for --size: accepted WxH, each side 1 to 16384"},
         ""},
        {"frames",
         render + "--frames 2.5",
         2,
         {"bad value '2.5' for --frames: accepted whole numbers 1 to 100000"},
         ""},
        {"time", render + "--time -1", 2, {"bad value '-1' for --time: accepted 0 to 86400"}, ""},
        {"gallery fps",
         "gallery --out x.png --fps 1",
         2,
         {"bad value '1' for --fps: accepted 10 to 1000"},
         ""},
        {"unknown option", "geometry --size 64x36 --colour red", 2, {"trellan geometry:", "--colour"}, ""},
        {"clamped",
         "geometry --size 64x36 --layout " + five + " --set 'Corner Radius=5000'",
         0,
         {"Corner Radius=5000 is clamped to 400"},
         ""},
        {"geometry takes --style",
         "geometry --size 64x36 --layout " + five + " --style Fire",
         0,
         {},
         "\"units\":"},
        {"unknown style",
         "geometry --size 64x36 --style Nope",
         2,
         {"no style 'Nope'", fx::stylePresets[0].name},
         ""},
    };
    for (const Case& c : cases) check(c, tool(c.args));
    // Said once, however many frames follow.
    const Outcome r = tool("render --layout " + five +
                           " --set 'Corner Radius=5000' --size 64x36 --time 1 --fps 10 "
                           "--out clamp.png");
    EXPECT_EQ(r.status, 0) << r.err;
    // One second at 10 fps takes about ten frames, so a notice repeated for each frame would put
    // the first and last match at different positions.
    EXPECT_EQ(r.err.find("clamped"), r.err.rfind("clamped")) << r.err;
}

TEST_F(TrellanTool, NamesInOtherEncodingsStayValidJson) {
    const Outcome r = tool("slices " + quoted(path("latin1.xml")));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = fx::tool::Json::parse(r.out);
    // EF BF BD is U+FFFD, the replacement character. It stands for the one broken byte, and the
    // letters on either side survive.
    EXPECT_EQ(j["slices"][0]["name"], "B\xef\xbf\xbdr");
}

// Scripts go through the styles with this list: every row of the table, in order, number and name.
TEST_F(TrellanTool, StylesListsTheStyleTable) {
    const Outcome r = tool("styles");
    ASSERT_EQ(r.status, 0) << r.err;
    // Built from the table compiled into this test, so a new style needs no edit here. A row is
    // the index, a tab, the name and a newline; the exact comparison below leaves no room for a
    // heading or extra line.
    std::string expected;
    for (int i = 0; i < fx::kStyleCount; ++i)
        expected += std::to_string(i) + "\t" + fx::stylePresets[i].name + "\n";
    EXPECT_EQ(r.out, expected);
}

int maxDifference(const fx::host::Image& a, const fx::host::Image& b) {
    // Two channels can differ by 255 at most, so 256 marks unequal sizes and fails any tolerance.
    // It also keeps the loop from indexing b by the length of a.
    if (a.width != b.width || a.height != b.height) return 256;
    int most = 0;
    // Alpha counts like the colours. The bytes are widened to int before subtracting, so 197
    // against 200 gives 3 whichever image is darker.
    for (size_t i = 0; i < a.rgba.size(); ++i)
        most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return most;
}

// Jumping to --time draws what drawing every frame on the way draws: marching,
// colour cycling, beat-synced phases, the intro and the spectrum hold.
TEST_F(TrellanTool, TimeJumpDrawsWhatSteppingDraws) {
    const std::string stage = quoted(TRELLAN_SAMPLE_LAYOUT);
    // The jumps span different frame counts: 4.5 s at 30 fps is 135 frames, 4 s at 24 fps is 96
    // and 3.3 s at 50 fps is 165.
    const std::string cases[] = {
        "--style 'EQ Bars' --audio beat --bpm 128 --fps 30 --time 4.5",
        "--style 'Electric Blue' --set 'Color Speed=2' --set 'Intro On Start=on' --set 'Intro Time=10' "
        "--fps 24 --time 4",
        "--style 'Chevron Stripes' --set 'BPM Sync=3' --bpm 140 --fps 50 --time 3.3",
    };
    for (const std::string& c : cases) {
        const std::string args = "render --layout " + stage + " --size 240x135 " + c;
        const Outcome jumped = tool(args + " --out jumped.png"),
                      stepped = tool(args + " --step-all --out stepped.png");
        // The PNGs of the previous case are still in the folder under the same names, so both runs
        // must have succeeded before the files are loaded.
        ASSERT_EQ(jumped.status, 0) << c << jumped.err;
        ASSERT_EQ(stepped.status, 0) << c << stepped.err;
        fx::host::Image a, b;
        ASSERT_TRUE(fx::host::loadPng(path("jumped.png"), a));
        ASSERT_TRUE(fx::host::loadPng(path("stepped.png"), b));
        // One step out of 255 is allowed per channel; the 256 for unequal sizes fails here too.
        EXPECT_LE(maxDifference(a, b), 1) << c;
    }
}

// Twelve hours of show: the clocks run through every frame, the drawing only
// through the last. The bound only catches a return to drawing every frame
// (that would take hours); the figure is printed.
TEST_F(TrellanTool, TwelveHoursRenderInSeconds) {
    const auto begun = std::chrono::steady_clock::now();
    const Outcome r =
        tool("render --layout " + quoted(TRELLAN_SAMPLE_LAYOUT) +
             " --style 'EQ Bars' --audio beat --bpm 128 --size 640x360 --time 43200 --out late.png");
    // Covers the whole command: starting the shell and the tool, running the clocks, drawing and
    // writing the PNG.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    ASSERT_EQ(r.status, 0) << r.err;
    std::printf("--time 43200 at 640x360, 60 fps: %.1f s\n", seconds);
    // At the 60 fps printed above, 43200 s is 2,592,000 frames, so the bound leaves about 0.12 ms
    // for each.
    EXPECT_LT(seconds, 300.0);
}

} // namespace
