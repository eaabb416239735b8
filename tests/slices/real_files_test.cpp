// The reader on layouts written by the real host (local test data, never part of
// the repository): preferences files that only name a preset, presets with
// screens, rectangles, contours, masks, DMX screens and output-side point noise.
#include "slices/preset_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks fx::parseSliceSet against layout files saved by real host installations. Each test loads
// one file's bytes into a string, parses them into a fresh SliceSet and compares names, screens
// and flat x,y point lists with values known for that file. A table-driven test covers totals for
// many files, and the others look closely at single layouts, ending with one that parses cut-off
// prefixes. When a data file is absent the running test is skipped, not failed.
const std::string kDir = std::string(TRELLAN_TESTDATA_DIR) + "/advanced-output/";

// Returns false and leaves out untouched when the file can't be opened. Binary mode keeps line
// endings and multi-byte characters exactly as stored, so the parser sees the original bytes.
bool readAll(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// Has to be a macro: it declares the string in the caller's scope, and GTEST_SKIP returns from the
// function it is expanded in, which from a helper would only leave the helper. It expands to
// several statements, so it can't serve as the body of an if without braces.
#define LOAD_OR_SKIP(file, text)                                                                             \
    std::string text;                                                                                        \
    if (!readAll(kDir + (file), text)) GTEST_SKIP() << "host test data not found: " << kDir + (file);

TEST(RealHostFiles, Summaries) {
    const struct {
        const char* file;
        int screens;
        size_t slices;
        float width, height;
        const char* presetFile;
    } cases[] = {
        // Preferences files: a bare ScreenSetup naming the preset in use.
        {"matzemayr_Resolume-Arena_Preferences_AdvancedOutput.xml", 0, 0, 0, 0, "2 Faces"},
        {"dramamine_bermuda_Preferences_AdvancedOutput.xml", 0, 0, 0, 0, "Wearables Jayefur"},
        {"alv22_AOParser_Preferences_AdvancedOutput.xml", 0, 0, 0, 0, "211024-all"},
        {"LedPulse_Config_Preferences_AdvancedOutput.xml", 0, 0, 0, 0, "( ----------BRASIL----------- )"},
        // Presets: XmlState around ScreenSetup.
        {"matzemayr_Resolume-Arena_Presets_2-Faces.xml", 4, 38, 1920, 1080, ""},
        {"matzemayr_Resolume-Arena_Presets_Decke-Flaeche.xml", 1, 1, 1920, 1080, ""},
        {"tolchx_Resolume-Pixelmap-preview-3D_AMK-DEFINTIVO-1.xml", 2, 27, 4000, 8800, ""},
        {"Collecti-FROG_resolume-arena_scenofrog1.xml", 7, 15, 1920, 1080, ""},
        {"Collecti-FROG_resolume-arena_scenofrog1-old_XmlState-named-Workshop.xml", 5, 11, 1920, 1080, ""},
        {"Collecti-FROG_resolume-arena_Totem-Cerce.xml", 5, 12, 1920, 1080, ""},
        // DMX screens are not "Screen" elements, so their DmxSlices are not read.
        {"alv22_AOParser_Presets_example.xml", 0, 0, 1920, 1080, ""},
    };
    for (const auto& c : cases) {
        // Inside the loop a missing file skips the whole test, so the cases after it are not run
        // either.
        LOAD_OR_SKIP(c.file, text);
        fx::SliceSet set;
        // Must succeed even for the rows that expect no slices: a layout without any is still a
        // valid parse.
        ASSERT_TRUE(fx::parseSliceSet(text, set)) << c.file;
        EXPECT_EQ(set.screenCount, c.screens) << c.file;
        EXPECT_EQ(set.slices.size(), c.slices) << c.file;
        EXPECT_EQ(set.compWidth, c.width) << c.file;
        EXPECT_EQ(set.compHeight, c.height) << c.file;
        EXPECT_EQ(set.presetFile, c.presetFile) << c.file;
        for (const auto& s : set.slices) {
            // Points are stored as x,y pairs in one flat list, so 6 floats are a triangle, 512 are
            // 256 corners, and an odd count would mean a lost coordinate.
            EXPECT_GE(s.points.size(), 6u) << c.file << ": " << s.name;
            EXPECT_LE(s.points.size(), 512u) << c.file << ": " << s.name;
            EXPECT_EQ(s.points.size() % 2, 0u) << c.file << ": " << s.name;
            // Screens are numbered from 1, so the highest valid number equals screenCount.
            EXPECT_GE(s.screen, 1) << c.file << ": " << s.name;
            EXPECT_LE(s.screen, set.screenCount) << c.file << ": " << s.name;
        }
    }
}

TEST(RealHostFiles, TwoFacesContoursAndRectangles) {
    LOAD_OR_SKIP("matzemayr_Resolume-Arena_Presets_2-Faces.xml", text);
    fx::SliceSet set;
    ASSERT_TRUE(fx::parseSliceSet(text, set));
    const fx::Slice* face = nullptr;
    const fx::Slice* poly1 = nullptr;
    int disabled = 0;
    for (const auto& s : set.slices) {
        // Keeps the first slice of this name, while the Polygon 1 line below keeps the last. Both
        // pointers point into set.slices, so the set must not change while they are in use.
        if (s.name == "Face Main" && !face) face = &s;
        if (s.name == "Polygon 1") poly1 = &s;
        // Disabled slices stay in the set with enabled false; they are counted here, not filtered
        // out by the reader.
        disabled += s.enabled ? 0 : 1;
    }
    EXPECT_EQ(set.slices[0].name, "BG");
    EXPECT_TRUE(set.slices[0].isRect);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->screen, 1);
    EXPECT_FALSE(face->isRect);
    ASSERT_EQ(face->points.size(), 54u); // 27 contour points, none repeating the first
    EXPECT_EQ(face->points[0], 850.909058f);
    // Index 53 is the y of the 27th point: 26 * 2 + 1.
    EXPECT_EQ(face->points[53], 917.8511962890625f);
    // Polygon 1 has an axis-aligned InputRect and a four-point contour: the contour wins,
    // and the identical OutputRect / OutputContour points do not leak in.
    ASSERT_TRUE(poly1);
    EXPECT_EQ(poly1->screen, 2);
    // Compared exactly, with no tolerance, so a reader that rounds coordinates differently fails
    // here.
    EXPECT_EQ(poly1->points, (std::vector<float>{768, 598, 781.48760986328125f, 745.28924560546875f,
                                                 890.5784912109375f, 773.057861328125f, 859, 644}));
    EXPECT_FALSE(poly1->isRect);
    // Screen 3's slices are switched off in the file.
    EXPECT_EQ(disabled, 6);
}

TEST(RealHostFiles, MasksAndSliceMasksStayOut) {
    LOAD_OR_SKIP("Collecti-FROG_resolume-arena_scenofrog1.xml", text);
    fx::SliceSet set;
    ASSERT_TRUE(fx::parseSliceSet(text, set));
    std::vector<std::string> names;
    for (const auto& s : set.slices) names.push_back(s.name + "@" + std::to_string(s.screen));
    // The Eyecour/Eyejar masks of screen 1 and the "mask" inside screen 2's slice are absent.
    EXPECT_EQ(names,
              (std::vector<std::string>{"CompoDefaut@1", "EyeL@1", "Slice@2", "CompoDefaut@3", "latjar@3",
                                        "CompoDefaut@4", "latcour@4", "Cercle@5", "Eyes@5", "Latjar@5",
                                        "Latcour@5", "Eye@6", "Cercle@6", "Eyecour@7", "Eye Jar@7"}));
    // Index 2 is "Slice@2", the slice holding the mask; its four corners span the full 1920 x 1080
    // composition.
    EXPECT_EQ(set.slices[2].points, (std::vector<float>{0, 0, 1920, 0, 1920, 1080, 0, 1080}));
    // Index 12 is "Cercle@6" and points[1] its first y. Coordinates beyond the composition's edge
    // stay negative instead of being clamped to 0.
    EXPECT_EQ(set.slices[12].points[1], -86.000061f);
}

TEST(RealHostFiles, RotatedPixelMapSlicesAreRectangles) {
    LOAD_OR_SKIP("tolchx_Resolume-Pixelmap-preview-3D_AMK-DEFINTIVO-1.xml", text);
    fx::SliceSet set;
    ASSERT_TRUE(fx::parseSliceSet(text, set));
    EXPECT_EQ(set.slices[0].name, "TOTEM R3");
    // The first side moves x by about 0.017 over 642 px of height, so isRect must hold for
    // slightly tilted rectangles too, not just axis-aligned ones.
    EXPECT_EQ(set.slices[0].points, (std::vector<float>{3434.07373f, 8012.63379f, 3434.09082f, 7370.63184f,
                                                        3673.09033f, 7370.6377f, 3673.07324f, 8012.63965f}));
    for (const auto& s : set.slices) EXPECT_TRUE(s.isRect) << s.name;
}

TEST(RealHostFiles, NonAsciiAndScreenMask) {
    LOAD_OR_SKIP("matzemayr_Resolume-Arena_Presets_Decke-Flaeche.xml", text);
    fx::SliceSet set;
    ASSERT_TRUE(fx::parseSliceSet(text, set));
    // Stops the test here on a wrong count, before the indexing below.
    ASSERT_EQ(set.slices.size(), 1u);
    EXPECT_EQ(set.slices[0].name, "Slice 2");
    EXPECT_EQ(set.slices[0].points[0], 371.0f);
    EXPECT_EQ(set.slices[0].points[1], 176.0f);
}

TEST(RealHostFiles, TruncatedCopiesNeverCrashAndKeepFinishedSlices) {
    LOAD_OR_SKIP("matzemayr_Resolume-Arena_Presets_2-Faces.xml", text);
    fx::SliceSet full;
    ASSERT_TRUE(fx::parseSliceSet(text, full));
    size_t previous = 0;
    // Starts with an empty prefix and samples every 997th length, since parsing at each byte would
    // repeat the work for every character of the file.
    for (size_t cut = 0; cut <= text.size(); cut += 997) {
        fx::SliceSet set;
        // The result is ignored because a prefix may or may not count as a parse; only the slices
        // left in the set matter.
        fx::parseSliceSet(std::string_view(text).substr(0, cut), set);
        // Also keeps the index into full.slices below within range.
        ASSERT_LE(set.slices.size(), full.slices.size());
        ASSERT_GE(set.slices.size(), previous) << "a longer prefix never loses slices";
        // A slice cut off halfway must be absent, not present with fewer points: one with 2 of its
        // 4 corners read would differ from the full parse at the same index.
        for (size_t i = 0; i < set.slices.size(); ++i)
            ASSERT_EQ(set.slices[i].points, full.slices[i].points) << "cut at " << cut;
        previous = set.slices.size();
    }
}

} // namespace
