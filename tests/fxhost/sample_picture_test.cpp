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

}  // namespace
