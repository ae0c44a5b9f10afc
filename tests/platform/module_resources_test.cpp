/*
 * Checks how strings and bitmaps are looked up by id and copied out. Strings are cut to the
 * caller's buffer, while bitmaps become a device-independent bitmap: a 40-byte header, a colour
 * table where the depth needs one, then rows from bottom to top. The expected pixels come from the
 * stored picture itself, so the tests check the conversion and not the artwork.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "bitmap_resources.h"
#include "string_resources.h"

namespace {

TEST(StringResources, LoadCutsToTheBufferAndZeroTerminates)
{
    char buffer[8];
    // Seven characters and the zero fill the eight bytes. The result is the copied length, not the
    // full 26.
    EXPECT_EQ(FxLoadString(42003, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Memory ");
    char whole[64];
    EXPECT_EQ(FxLoadString(42003, whole, sizeof whole), 26);
    EXPECT_STREQ(whole, "Memory Allocation Failure!");
}

TEST(StringResources, MissingIdGivesEmptyTextAndZeroBufferWritesNothing)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(FxLoadString(42401, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    buffer[0] = 'x';
    // With a size of zero there is no room even for the terminator, so the buffer must stay
    // untouched.
    EXPECT_EQ(FxLoadString(42003, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(FxFindString(42006), nullptr);
}

uint32_t Le32(const uint8_t* p)
{
    // The top byte is widened to unsigned first, because shifting a byte of 0x80 or more by 24
    // would not fit an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

TEST(BitmapResources, EightBitDibHasItsTableAndPaddedBottomUpRows)
{
    std::vector<uint8_t> dib;
    ASSERT_TRUE(FxLoadBitmapResourceAsDib(5055, 0, &dib));
    const BitmapResource* picture = FxFindBitmapResource(5055);
    ASSERT_NE(picture, nullptr);
    // 230 pixels of 8 bits: ((230 x 8 + 31) / 32) x 4 = 232 bytes a row.
    ASSERT_EQ(dib.size(), 40u + 4 * 256 + 232 * 20);
    EXPECT_EQ(Le32(&dib[0]), 40u);
    EXPECT_EQ(Le32(&dib[4]), 230u);
    // A positive height marks the rows as stored bottom-up.
    EXPECT_EQ(Le32(&dib[8]), 20u);
    EXPECT_EQ(dib[12] | (dib[13] << 8), 1);
    EXPECT_EQ(dib[14] | (dib[15] << 8), 8);
    EXPECT_EQ(Le32(&dib[16]), 0u);
    EXPECT_EQ(Le32(&dib[20]), 232u * 20);
    EXPECT_EQ(Le32(&dib[32]), 256u);
    EXPECT_EQ(std::memcmp(&dib[40], picture->palette, 4 * 256), 0);
    const uint8_t* bits = &dib[40 + 1024];
    for (int y = 0; y < 20; ++y) {
        SCOPED_TRACE(y);
        // The picture's top row is the bitmap's last stored row.
        EXPECT_EQ(std::memcmp(bits + (19 - y) * 232, picture->indices + y * 230, 230), 0);
        // A row has 230 pixels in 232 bytes, and the two bytes left over must be zero.
        EXPECT_EQ(bits[(19 - y) * 232 + 230], 0);
        EXPECT_EQ(bits[(19 - y) * 232 + 231], 0);
    }
}

TEST(BitmapResources, ThirtyTwoBitDibLooksEachIndexUpInThePalette)
{
    std::vector<uint8_t> dib;
    ASSERT_TRUE(FxLoadBitmapResourceAsDib(5001, 32, &dib));
    const BitmapResource* picture = FxFindBitmapResource(5001);
    // Four bytes a pixel make 920 bytes a row, which is already a multiple of four, and there is
    // no colour table.
    ASSERT_EQ(dib.size(), 40u + 230 * 4 * 20);
    EXPECT_EQ(Le32(&dib[32]), 0u);
    const uint8_t* bits = &dib[40];
    for (int y : {0, 9, 19}) {
        for (int x : {0, 100, 229}) {
            const uint8_t index = picture->indices[y * 230 + x];
            // Row 0 lies last in the bitmap: for y = 0 and x = 100 the pixel starts at (19 x 230 +
            // 100) x 4 = 17880.
            const uint8_t* pixel = bits + ((19 - y) * 230 + x) * 4;
            EXPECT_EQ(pixel[0], picture->palette[4 * index + 0]);
            EXPECT_EQ(pixel[1], picture->palette[4 * index + 1]);
            EXPECT_EQ(pixel[2], picture->palette[4 * index + 2]);
            EXPECT_EQ(pixel[3], 0);
        }
    }
}

TEST(BitmapResources, MissingIdOrDepthLoadsNothing)
{
    std::vector<uint8_t> dib{1, 2, 3};
    EXPECT_FALSE(FxLoadBitmapResourceAsDib(5002, 0, &dib));
    EXPECT_FALSE(FxLoadBitmapResourceAsDib(5055, 24, &dib));
    // A failed load leaves the caller's vector as it was.
    EXPECT_EQ(dib.size(), 3u);
    EXPECT_EQ(FxFindBitmapResource(1), nullptr);
}

}  // namespace
