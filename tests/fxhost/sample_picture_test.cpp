// The built-in sample picture and the gel copies made of it.
#include <gtest/gtest.h>

#include "sample_picture.h"

namespace {

HostImage Row(std::initializer_list<ArgbPixel> pixels)
{
    HostImage image;
    image.width = static_cast<int32_t>(pixels.size());
    image.height = 1;
    image.pixels = pixels;
    return image;
}

TEST(SampleBlur, AveragesEachChannelOverTheBoxWithEdgePixelsRepeated)
{
    const HostImage row = Row({ArgbPixel(0, 0, 3, 9), ArgbPixel(90, 90, 3, 9), ArgbPixel(180, 180, 3, 12)});
    const HostImage blurred = BlurImage(row, 1);
    ASSERT_EQ(blurred.width, 3);
    // (0+0+90)/3, (0+90+180)/3, (90+180+180)/3; blue (9+9+12)/3 = 10 in the middle, (9+12+12)/3 = 11 at the end.
    EXPECT_EQ(blurred.At(0, 0), ArgbPixel(30, 30, 3, 9));
    EXPECT_EQ(blurred.At(1, 0), ArgbPixel(90, 90, 3, 10));
    EXPECT_EQ(blurred.At(2, 0), ArgbPixel(150, 150, 3, 11));
    EXPECT_EQ(BlurImage(row, 0).pixels, row.pixels) << "radius 0 copies";

    // Columns too: a 1 x 3 column with the bright pixel in the middle, radius 1: a third of 255 (85) at every pixel
    HostImage column;
    column.width = 1;
    column.height = 3;
    column.pixels = {ArgbPixel(0, 0, 0, 0), ArgbPixel(255, 255, 255, 255), ArgbPixel(0, 0, 0, 0)};
    const HostImage soft = BlurImage(column, 1);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(soft.At(0, y), ArgbPixel(85, 85, 85, 85)) << y;
}

TEST(SampleTint, MultipliesColoursRoundedAndKeepsAlpha)
{
    const HostImage row = Row({ArgbPixel(77, 200, 255, 0)});
    // 200 x 128 / 255 = 100.4 -> 100; 255 x 64 / 255 = 64; 0 stays 0.
    EXPECT_EQ(TintImage(row, ArgbPixel(255, 128, 64, 255)).At(0, 0), ArgbPixel(77, 100, 64, 0));
}

TEST(SampleGradient, RampsEachChannelDownTheHeightRounded)
{
    const HostImage g = MakeGradientPicture(ArgbPixel(255, 255, 0, 10), ArgbPixel(255, 0, 255, 10));
    ASSERT_EQ(g.width, 1280);
    ASSERT_EQ(g.height, 720);
    // Row y: 255 y / 719 up and 255 - 255 y / 719 down, rounded; y = 360 gives 127.7 -> 128,
    // y = 1 gives 0.35 -> 0, y = 2 gives 0.71 -> 1.
    const struct { int32_t y; ArgbPixel expected; } cases[] = {
        {0, ArgbPixel(255, 255, 0, 10)},   {1, ArgbPixel(255, 255, 0, 10)},
        {2, ArgbPixel(255, 254, 1, 10)},   {360, ArgbPixel(255, 127, 128, 10)},
        {719, ArgbPixel(255, 0, 255, 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.At(0, c.y), c.expected) << c.y;
        EXPECT_EQ(g.At(1279, c.y), c.expected) << c.y;
    }
}

TEST(SamplePicture, HasATransparentGroundAndOpaqueShapes)
{
    const HostImage sample = MakeSamplePicture();
    ASSERT_EQ(sample.width, 1280);
    ASSERT_EQ(sample.height, 720);
    EXPECT_EQ(sample.At(0, 0).alpha, 0);
    EXPECT_EQ(sample.At(1279, 719).alpha, 0);
    EXPECT_EQ(sample.At(44, 360).alpha, 128) << "the plate's half transparent rim";
    EXPECT_EQ(sample.At(240, 520).alpha, 255) << "the first disc's centre";
}

TEST(SampleText, DrawsBlockLettersOfEitherCaseAtTheirScale)
{
    HostImage image;
    image.width = 24;
    image.height = 14;
    const ArgbPixel ground(255, 0, 0, 0), ink(255, 200, 100, 50);
    image.pixels.assign(24 * 14, ground);
    // "L": the left column and the bottom row; "?" (not in the font) leaves a blank; "l" is "L".
    DrawText(image, 0, 0, 1, "L?l", ink);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 18; ++x) {
            const int32_t col = x % kGlyphAdvance;
            const bool letter = x / kGlyphAdvance != 1;
            const bool set = letter && ((col == 0) || (y == 6 && col < 5));
            EXPECT_EQ(image.At(x, y), set ? ink : ground) << x << "," << y;
        }
    // At scale 2 each dot is 2 x 2: "T" has its top bar over columns 0..9 of rows 7 and 8 only.
    DrawText(image, 0, 7, 2, "T", ink);
    EXPECT_EQ(image.At(9, 8), ink);
    EXPECT_EQ(image.At(10, 8), ground);
    EXPECT_EQ(image.At(0, 9), ground);
    EXPECT_EQ(image.At(4, 13), ink) << "the stem, column 2 of the glyph";
}

TEST(SampleSheet, LaysTilesOutInRowsOverACheckerboard)
{
    HostImage clear;
    clear.width = 16;
    clear.height = 2;
    clear.pixels.assign(32, ArgbPixel(0, 0, 0, 0));
    clear.At(1, 0) = ArgbPixel(128, 255, 0, 0);
    const HostImage sheet = MakeContactSheet({clear, clear, clear}, {"", "", ""}, 2);
    // 6 px gaps; no labels: 6 + 2 x (16 + 6) by 6 + 2 x (2 + 6).
    EXPECT_EQ(sheet.width, 50);
    EXPECT_EQ(sheet.height, 22);
    EXPECT_EQ(sheet.At(0, 0), ArgbPixel(255, 40, 40, 44)) << "the ground";
    EXPECT_EQ(sheet.At(6, 6), ArgbPixel(255, 200, 200, 200)) << "a light square under transparency";
    EXPECT_EQ(sheet.At(6 + 8, 6), ArgbPixel(255, 150, 150, 150)) << "the next square, dark";
    // Red at alpha 128 over 200: (255 x 128 + 200 x 127 + 127) / 255 = 228; green, blue 200 x 127 / 255 = 100.
    EXPECT_EQ(sheet.At(7, 6), ArgbPixel(255, 228, 100, 100));
    EXPECT_EQ(sheet.At(6 + 22 + 1, 6), ArgbPixel(255, 228, 100, 100)) << "the second tile of the row";
    EXPECT_EQ(sheet.At(7, 6 + 8), ArgbPixel(255, 228, 100, 100)) << "the third tile starts the next row";
    EXPECT_EQ(sheet.At(6 + 22 + 1, 6 + 8), ArgbPixel(255, 40, 40, 44)) << "no fourth tile";
}

TEST(SampleScene, IsAnOpaqueSkySunHillsAndTitle)
{
    const HostImage scene = MakeScenePicture();
    ASSERT_EQ(scene.width, 1280);
    ASSERT_EQ(scene.height, 720);
    for (const ArgbPixel& p : scene.pixels)
        ASSERT_EQ(p.alpha, 255);
    EXPECT_EQ(scene.At(1279, 0), ArgbPixel(255, 22, 46, 112)) << "the top of the sky, out of the clouds and glow";
    EXPECT_EQ(scene.At(900, 330), ArgbPixel(255, 255, 246, 220)) << "the sun's core";
    // The title: 5 x 7 letters of 14 px dots from (90, 80), its shadow 4 px right and down. "S" has
    // dots at columns 1..4 of its top row and column 0 of the second.
    EXPECT_EQ(scene.At(90 + 14 + 3, 80 + 3), ArgbPixel(255, 250, 244, 226));
    EXPECT_EQ(scene.At(90 + 14 + 1, 80 + 14 + 6), ArgbPixel(255, 16, 22, 48)) << "the shadow of the second row's dot";
    const ArgbPixel ground = scene.At(640, 715);
    EXPECT_GT(ground.green, ground.red) << "grass at the bottom";
    EXPECT_GT(ground.green, ground.blue);
    // Drawn with integers only: the same bytes on every build (the 32-bit x87 and Windows builds run
    // this too). An FNV-1a hash of the pixels pins them.
    uint32_t hash = 2166136261u;
    for (const ArgbPixel& p : scene.pixels)
        for (const uint8_t byte : {p.alpha, p.red, p.green, p.blue})
            hash = (hash ^ byte) * 16777619u;
    EXPECT_EQ(hash, 1553455399u);
}

}  // namespace
