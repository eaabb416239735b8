// Host images: the test card's orientation marker, PNG files written and read
// back unchanged, and files that cannot be read or written.
#include "host/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Checks the host's images from both ends: the pixels of a generated test card, and what a PNG
// file gives back after saving and loading. File names are joined to GoogleTest's temporary
// directory here, so tests that use the same name share a file. The files a test creates are
// removed at the end of its body.
std::string tempPath(const char* name) {
    return std::string(::testing::TempDir()) + "/" + name;
}

TEST(HostImage, TestCardIsOpaqueWithItsMarkerTopLeft) {
    const fx::host::Image card = fx::host::makeTestCard(50, 30);
    ASSERT_EQ(card.rgba.size(), 50u * 30u * 4u);
    const uint8_t* topLeft = card.at(0, 0);
    EXPECT_EQ(topLeft[0], 255);
    EXPECT_EQ(topLeft[1], 0);
    // Row 29 is the last of 30. A vertically flipped card would carry the red marker here.
    const uint8_t* bottomLeft = card.at(1, 29);
    EXPECT_FALSE(bottomLeft[0] == 255 && bottomLeft[1] == 0) << "the marker is not mirrored vertically";
    for (size_t i = 3; i < card.rgba.size(); i += 4) ASSERT_EQ(card.rgba[i], 255);
    EXPECT_TRUE(fx::host::makeTestCard(0, 10).empty());
}

TEST(HostImage, PngRoundTripKeepsEveryByte) {
    fx::host::Image image = fx::host::makeTestCard(17, 9);
    // An opaque card cannot show whether alpha is dropped or premultiplied on the way; this pixel
    // can.
    image.at(16, 8)[3] = 7; // a translucent pixel in the bottom-right corner
    const std::string path = tempPath("trellan_roundtrip.png");
    std::string error;
    ASSERT_TRUE(fx::host::savePng(path, image, &error)) << error;
    fx::host::Image back;
    ASSERT_TRUE(fx::host::loadPng(path, back, &error)) << error;
    EXPECT_EQ(back.width, 17);
    EXPECT_EQ(back.height, 9);
    EXPECT_EQ(back.rgba, image.rgba);
    std::remove(path.c_str());
}

TEST(HostImage, UnreadableAndUnwritableFilesAreReported) {
    const std::string garbage = tempPath("trellan_garbage.png");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // loadPng opens it.
    std::ofstream(garbage) << "not a png at all";
    struct Row {
        const char* what;
        std::string path;
    };
    const Row rows[] = {{"missing file", tempPath("trellan_missing.png")}, {"not a PNG", garbage}};
    for (const Row& row : rows) {
        fx::host::Image image;
        std::string error;
        EXPECT_FALSE(fx::host::loadPng(row.path, image, &error)) << row.what;
        EXPECT_FALSE(error.empty()) << row.what;
    }
    std::string error;
    EXPECT_FALSE(fx::host::savePng("/nonexistent-dir/x.png", fx::host::makeTestCard(2, 2), &error));
    EXPECT_FALSE(fx::host::savePng(tempPath("trellan_empty.png"), fx::host::Image{}, &error));
    std::remove(garbage.c_str());
}

} // namespace
