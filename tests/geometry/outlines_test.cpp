// Slice selection, the mapping to render px, the generated layouts, the
// fallback to the full frame and ring cleaning.
#include <gtest/gtest.h>

#include "geometry/outlines.h"
#include "geometry/slice_geom.h"
#include "geometry_test_util.h"

namespace fx {
namespace {

using test::kH;
using test::kW;

// Builds the slices in index order, so slice i starts at x = 10 + 100 * i. The expected lists in
// the filter test are these indices, so reordering or inserting a slice here means renumbering
// them there.
SliceSet namedSet() {
    // Screens 1, 2, 3; one disabled slice in the middle.
    SliceSet set;
    // Two names start with "left" and two with "center" in differing case. Index 3, "LEFT floor",
    // is disabled, so a filter for "left" must yield 0 alone.
    const char* names[] = {"Left Wall", "Center Stage", "right wall", "LEFT floor",
                           "Ceiling",   "centerpiece",  "Back"};
    // Parallel to names and enabled. Screen 2 holds 1, 3, 4 and 6, with the disabled slice 3
    // between enabled ones, so wrongly counting it would shift the ordinals after it.
    const int screens[] = {1, 2, 3, 2, 2, 1, 2};
    const bool enabled[] = {true, true, true, false, true, true, true};
    for (int i = 0; i < 7; ++i) {
        const float x = float(10 + 100 * i);
        set.slices.push_back(
            test::sliceFromRender(test::rectCorners(x, 10, x + 50, 60), names[i], screens[i], enabled[i]));
    }
    return set;
}

TEST(SelectSlices, FiltersScreensAndOrdinals) {
    const SliceSet set = namedSet();
    struct Case {
        const char* what;
        // Zero means no restriction in all three. Both from and to are 1-based and inclusive, and
        // count the slices left after the enabled, screen and text checks.
        int screen, from, to;
        std::string filter;
        // Zero-based indices into set.slices, in document order, not ordinals.
        std::vector<size_t> expected;
    };
    // Worked example: screen 2 passes 1, 4 and 6, so from 2 to 2 gives index 4. With
    // "left;center", 0, 1 and 5 pass, so from 2 gives 1 and 5.
    const Case cases[] = {
        {"all screens, no filter; the disabled slice is skipped", 0, 0, 0, "", {0, 1, 2, 4, 5, 6}},
        {"screen 2 only", 2, 0, 0, "", {1, 4, 6}},
        {"words with blanks, mixed case, semicolon and trailing comma",
         0,
         0,
         0,
         "  Left ;CENTER ,",
         {0, 1, 5}},
        {"separators and blanks only select everything", 0, 0, 0, " ; ,, ;\t", {0, 1, 2, 4, 5, 6}},
        {"from 3 without upper limit", 0, 3, 0, "", {2, 4, 5, 6}},
        {"from 2 to 3", 0, 2, 3, "", {1, 2}},
        {"to below from selects nothing", 0, 3, 2, "", {}},
        {"disabled slice does not count towards the ordinal", 2, 2, 2, "", {4}},
        {"ordinals count after the filter", 0, 2, 0, "left;center", {1, 5}},
        {"screen and filter together", 2, 0, 0, "ce", {1, 4}},
        {"a screen without slices", 9, 0, 0, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectSlices(set, c.screen, c.from, c.to, c.filter), c.expected) << c.what;
}

TEST(SelectSlices, FromThreeOfFivePassingSlices) {
    SliceSet set;
    for (int i = 0; i < 5; ++i)
        set.slices.push_back(
            test::sliceFromRender(test::rectCorners(10.0f + 60 * i, 10, 60.0f + 60 * i, 60)));
    EXPECT_EQ(selectSlices(set, 0, 3, 0, ""), (std::vector<size_t>{2, 3, 4}));
}

// The scale is 1000 / 2000 = 0.5 in x and 800 / 1000 = 0.8 in y, and y is flipped after scaling:
// (400, 100) becomes (200, 800 - 80) = (200, 720). Points keep their input order.
TEST(Outlines, SlicesReachRenderPxFlippedAndScaled) {
    SliceSet set;
    set.compWidth = 2000;
    set.compHeight = 1000;
    Slice s;
    s.points = {0, 0, 400, 0, 400, 100, 0, 100, 7}; // odd last value ignored
    set.slices.push_back(s);
    const std::vector<Ring> outlines = collectOutlines(test::request(), &set);
    ASSERT_EQ(outlines.size(), 1u);
    const Ring expected{{0, 800}, {200, 800}, {200, 720}, {0, 720}};
    ASSERT_EQ(outlines[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(test::near(outlines[0][i], expected[i], 1e-4f)) << i;

    // Without a composition size the preset's px are render px, flipped.
    set.compWidth = 0;
    set.compHeight = 0;
    // With a scale of 1 the second point (400, 0) lands at y = 800 and the third, (400, 100), at y
    // = 700.
    const Ring one = collectOutlines(test::request(), &set).at(0);
    EXPECT_TRUE(test::near(one[1], Vec2{400, float(kH)}, 1e-4f));
    EXPECT_TRUE(test::near(one[2], Vec2{400, float(kH - 100)}, 1e-4f));
}

TEST(Outlines, FallBackToTheFullFrame) {
    const Ring full = fullFrameOutline(kW, kH);
    // The first outline measures 0.5 by 1.5 px, an area of 0.75 px². Both slices are selected but
    // neither yields a ring, which is a different route to the fallback than an empty selection.
    SliceSet tiny; // one outline below 1 px² and one with two points
    tiny.slices.push_back(test::sliceFromRender(test::rectCorners(5, 5, 5.5f, 6.5f)));
    Slice two;
    two.points = {0, 0, 100, 100};
    tiny.slices.push_back(two);
    const SliceSet empty;
    // Disabled after building, so the set has a slice of usable size and the selection still comes
    // out empty.
    SliceSet disabled = test::setOf({test::rectCorners(10, 10, 100, 100)});
    disabled.slices[0].enabled = false;

    struct Case {
        const char* what;
        const SliceSet* set;
        int layout;
    };
    const Case cases[] = {
        {"no slice set", nullptr, 0},       {"no slices", &empty, 0},   {"no chosen slice", &disabled, 0},
        {"no accepted outline", &tiny, 0},  {"layout 2", &disabled, 2}, {"any other layout", &disabled, 7},
        {"negative layout", &disabled, -1},
    };
    for (const Case& c : cases) {
        const std::vector<Ring> outlines = collectOutlines(test::request(c.layout), c.set);
        ASSERT_EQ(outlines.size(), 1u) << c.what;
        ASSERT_EQ(outlines[0].size(), 4u) << c.what;
        for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(test::near(outlines[0][i], full[i], 0.0f)) << c.what;
    }
    // The loop compares against fullFrameOutline itself; this pins that ring to real coordinates,
    // starting top left with the bottom right corner third.
    EXPECT_TRUE(test::near(full[0], Vec2{0, float(kH)}, 0) && test::near(full[2], Vec2{float(kW), 0}, 0));
}

// The 10 px squares sit 20 px apart in 40 columns and end at y = 550, inside the frame and well
// above the minimum area, so the count of 1024 comes from the cap and not from rejected outlines.
TEST(Outlines, StopsAt1024Outlines) {
    SliceSet set;
    for (int i = 0; i < 1100; ++i) {
        const float x = float(i % 40) * 20, y = float(i / 40) * 20;
        set.slices.push_back(test::sliceFromRender(test::rectCorners(x, y, x + 10, y + 10)));
    }
    EXPECT_EQ(collectOutlines(test::request(), &set).size(), 1024u);
}

TEST(Grid, CellsRowByRowFromTheTop) {
    GeomRequest r = test::request(1);
    r.gridColumns = 3;
    r.gridRows = 2;
    r.gridGap = 10;
    const std::vector<Ring> cells = gridOutlines(r);
    ASSERT_EQ(cells.size(), 6u);
    // The gap also runs along the frame edges, hence 4 gaps for 3 columns and 3 for 2 rows: cells
    // are 320 by 385 px. Cell index is row * columns + column, and corners run top left, top
    // right, bottom right, bottom left.
    const float w = (kW - 4 * 10) / 3.0f, h = (kH - 3 * 10) / 2.0f;
    // Row 0 (top), column 1.
    EXPECT_TRUE(test::near(cells[1][0], Vec2{10 + w + 10, kH - 10.0f}, 1e-3f));
    EXPECT_TRUE(test::near(cells[1][2], Vec2{10 + 2 * w + 10, kH - 10.0f - h}, 1e-3f));
    // Row 1, column 0, bottom edge at the gap.
    EXPECT_TRUE(test::near(cells[3][3], Vec2{10, 10}, 1e-3f));
}

TEST(Grid, LimitsAndGap) {
    struct Case {
        const char* what;
        int columns, rows;
        float gap;
        size_t cells;
        float cellWidth, cellHeight;
        // Lower edge of the last cell in render px, where y grows upwards; 0 when the rows fill
        // the frame.
        float bottomOfLast;
    };
    // Capped cells keep their size: 1024 / 64 = 16 rows of 12.5 px end at y = 600. For the gap of
    // 14, 1000 - 65 * 14 leaves 90 px, about 1.4 per column; the rows would have had room, yet
    // lose their gap too.
    const Case cases[] = {
        {"64 x 64 stops at 1024 cells, the top 16 rows", 64, 64, 0, 1024, kW / 64.0f, kH / 64.0f,
         kH - 16 * (kH / 64.0f)},
        {"counts clamp to 1..64", 0, 100, 0, 64, float(kW), kH / 64.0f, 0},
        {"a gap leaving cells under 2 px is ignored in both directions", 64, 2, 14, 128, kW / 64.0f,
         kH / 2.0f, 0},
        {"a negative gap counts as none", 2, 2, -30, 4, kW / 2.0f, kH / 2.0f, 0},
        {"a huge gap is dropped", 1, 1, 1e30f, 1, float(kW), float(kH), 0},
    };
    for (const Case& c : cases) {
        GeomRequest r = test::request(1);
        r.gridColumns = c.columns;
        r.gridRows = c.rows;
        r.gridGap = c.gap;
        const std::vector<Ring> cells = gridOutlines(r);
        ASSERT_EQ(cells.size(), c.cells) << c.what;
        EXPECT_NEAR(cells[0][1].x - cells[0][0].x, c.cellWidth, 1e-3) << c.what;
        EXPECT_NEAR(cells[0][0].y - cells[0][3].y, c.cellHeight, 1e-3) << c.what;
        EXPECT_NEAR(cells[0][0].x, 0.0, 1e-6) << c.what; // no gap: starts at the edge
        EXPECT_NEAR(cells.back()[3].y, c.bottomOfLast, 1e-3) << c.what;
        // Holds for the capped grid as well, because 1024 is a whole number of 64-cell rows and
        // the last cell is in the last column.
        EXPECT_NEAR(cells.back()[1].x, float(kW), 1e-3) << c.what;
    }
}

TEST(CleanRing, DropsRepeatsAndNearRepeats) {
    struct Case {
        const char* what;
        Ring in;
        size_t kept;
    };
    // In the chain, 0.04 is dropped against 0, then 0.08 is measured from 0 as well and stays;
    // measured from the dropped point it would go too. A ring can come out with fewer than three
    // points, so its size needs checking after cleaning.
    const Case cases[] = {
        {"exact repeat", {{0, 0}, {0, 0}, {10, 0}, {10, 10}}, 3},
        {"near repeat within 0.05", {{0, 0}, {10, 0}, {10.03f, 0.02f}, {10, 10}}, 3},
        {"repeated closing point", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 3},
        {"several points near the start at the end",
         {{0, 0}, {10, 0}, {10, 10}, {0.04f, 0}, {0.01f, 0.01f}},
         3},
        {"points 0.06 apart are kept", {{0, 0}, {0.06f, 0}, {0.06f, 0.06f}}, 3},
        {"a chain of near points drops against the last kept point",
         {{0, 0}, {0.04f, 0}, {0.08f, 0}, {1, 1}},
         3},
        {"all the same point", {{3, 3}, {3, 3}, {3, 3}}, 1},
        {"empty", {}, 0},
    };
    // Copied per iteration because cleanRing edits the ring in place and the table is const.
    for (Case c : cases) {
        cleanRing(c.in);
        EXPECT_EQ(c.in.size(), c.kept) << c.what;
    }
}

TEST(RingArea, SignFollowsOrientation) {
    const Ring ccw = test::rectCorners(0, 0, 100, 30);
    const Ring cw(ccw.rbegin(), ccw.rend());
    EXPECT_DOUBLE_EQ(ringArea(ccw), 3000.0);
    EXPECT_DOUBLE_EQ(ringArea(cw), -3000.0);
    // Far from the origin float products would lose the small area; double does not.
    const Ring far = test::rectCorners(1.0e6f, 1.0e6f, 1.0e6f + 1, 1.0e6f + 2);
    // Products near 1e12 are 65536 apart in float, so an area of 2 would vanish. The corners
    // themselves are exact in float at 1e6.
    EXPECT_DOUBLE_EQ(ringArea(far), 2.0);
    EXPECT_EQ(ringArea(Ring{{0, 0}, {1, 1}}), 0.0);
}

} // namespace
} // namespace fx
