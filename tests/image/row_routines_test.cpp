/*
 * Checks the routines that fill, copy, weight and scale rows of pixels against values worked out
 * by hand. Argument order differs: FillRow and CopyAlphaToBlackRow take the destination first, the
 * other copies and ScaleRowColor take the source first, and MultiplyRowAlpha works in place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/tqx_world.h"

namespace {

// Alpha comes first: full, half and zero. The last pixel has colours under zero alpha, to show
// which routines keep them.
const ArgbPixel kSource[3] = {{255, 255, 128, 1}, {128, 10, 20, 30}, {0, 200, 0, 255}};

}  // namespace

TEST(RowRoutines, CopiesAndFillsPerPixel)
{
    ArgbPixel out[3];
    FillRow(out, &CrimsonPixel, 3);
    for (const ArgbPixel& p : out) EXPECT_EQ(p, CrimsonPixel);

    CopyAlphaToBlackRow(out, kSource, 3);
    EXPECT_EQ(out[0], ArgbPixel(255, 0, 0, 0));
    EXPECT_EQ(out[1], ArgbPixel(128, 0, 0, 0));
    EXPECT_EQ(out[2], ArgbPixel(0, 0, 0, 0));

    CopyRow(kSource, out, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], kSource[i]);

    CopyRowClearAlpha(kSource, out, 3);
    EXPECT_EQ(out[0], ArgbPixel(0, 255, 128, 1));
    EXPECT_EQ(out[1], ArgbPixel(0, 10, 20, 30));

    CopyRowOpaque(kSource, out, 3);
    EXPECT_EQ(out[1], ArgbPixel(255, 10, 20, 30));
    EXPECT_EQ(out[2], ArgbPixel(255, 200, 0, 255));
}

TEST(RowRoutines, MultiplyRowAlphaCapsWeightsAt256)
{
    struct Case
    {
        int weight;
        uint8_t alpha, expected;
        const char* why;
    };
    // The result is alpha x weight >> 8 with the weight capped. Uncapped, 255 x 300 >> 8 = 298
    // would not fit a byte.
    const Case cases[] = {
        {300, 255, 255, "above 256 counts as full"},
        {256, 77, 77, "full weight keeps alpha"},
        {128, 255, 127, "half of 255 truncates to 127"},
        {0, 255, 0, "zero weight clears alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ArgbPixel p(c.alpha, 1, 2, 3);
        MultiplyRowAlpha(&p, &c.weight, 1);
        EXPECT_EQ(p, ArgbPixel(c.expected, 1, 2, 3));
    }
}

TEST(RowRoutines, ScaleRowColorKeepsAlpha)
{
    struct Case
    {
        int k;
        ArgbPixel expected;
        const char* why;
    };
    const Case cases[] = {
        {256, {128, 10, 20, 30}, "k 256 copies the colours"},
        {128, {128, 5, 10, 15}, "k 128 halves"},
        {0, {128, 0, 0, 0}, "k 0 gives black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ArgbPixel out;
        ScaleRowColor(&kSource[1], &out, 1, c.k);
        EXPECT_EQ(out, c.expected);
    }
    ArgbPixel white = WhitePixel, out;
    ScaleRowColor(&white, &out, 1, 128);
    // 127.5 is truncated, not rounded up.
    EXPECT_EQ(out, ArgbPixel(255, 127, 127, 127));
}

TEST(RowRoutines, CountOfZeroOrLessTouchesNothing)
{
    for (int count : {0, -1, -100}) {
        SCOPED_TRACE(count);
        ArgbPixel out[2] = {InkPixel, InkPixel};
        // Zero weights would clear alpha if a pixel were touched.
        int weights[2] = {0, 0};
        FillRow(out, &WhitePixel, count);
        CopyAlphaToBlackRow(out, kSource, count);
        CopyRow(kSource, out, count);
        CopyRowClearAlpha(kSource, out, count);
        CopyRowOpaque(kSource, out, count);
        MultiplyRowAlpha(out, weights, count);
        ScaleRowColor(kSource, out, count, 128);
        EXPECT_EQ(out[0], InkPixel);
        EXPECT_EQ(out[1], InkPixel);
    }
}

TEST(RowRoutines, FillRowOfAWideRowFillsEveryPixel)
{
    // An odd length, so a fill working in blocks of 2, 4 or 8 pixels has a remainder to finish.
    std::vector<ArgbPixel> row(8191, ClearPixel);
    FillRow(row.data(), &SkyBluePixel, 8191);
    // ASSERT stops at the first wrong pixel, which avoids thousands of failure messages.
    for (const ArgbPixel& p : row) ASSERT_EQ(p, SkyBluePixel);
}
