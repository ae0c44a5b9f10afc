#include "filters/mask_row_processor.h"

#include <gtest/gtest.h>

#include "filters_test_support.h"
#include "select/selectrix_mask.h"

namespace {

ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

struct Tables
{
    uint8_t red, green, blue;
};

Tables Entry(const MaskRowProcessor& p, int i) { return {p.lutRed[i], p.lutGreen[i], p.lutBlue[i]}; }

bool operator==(const Tables& a, const Tables& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

TEST(MaskRowProcessor, ThreeColourGradientHandWorked)
{
    FilterPicture img(1, 1);
    MaskRowProcessor p(&img.world, &img.world, &img.world, 0.0f, 12, nullptr, 0);
    const ArgbPixel black = Px(255, 0, 0, 0), red = Px(255, 255, 0, 0), white = Px(255, 255, 255, 255);
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, 1.0f, 0);
    EXPECT_TRUE((Entry(p, 64) == Tables{127, 0, 0}));  // 255 x 64 / 128 = 127.5, truncated
    EXPECT_TRUE((Entry(p, 192) == Tables{255, 127, 127}));
    EXPECT_TRUE((Entry(p, 0) == Tables{0, 0, 0}));
    EXPECT_TRUE((Entry(p, 128) == Tables{255, 0, 0}));
    const Tables at112 = Entry(p, 112), at144 = Entry(p, 144);
    // Frequency 2: entry 200 sits at t = 400: mirrored to 112, repeated to 144, else extended past
    // the high colour (green 255 x 272 / 128 = 541, low byte 29).
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, 2.0f, 0);
    EXPECT_TRUE(Entry(p, 200) == at112);
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, 2.0f, 1);
    EXPECT_TRUE(Entry(p, 200) == at144);
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, 2.0f, 5);
    EXPECT_TRUE((Entry(p, 200) == Tables{255, 29, 29}));
    // Frequency exactly 1 ignores wrap; midpoints are held within 0.1 .. 255.9.
    MaskRowProcessor q(&img.world, &img.world, &img.world, 0.0f, 12, nullptr, 0);
    q.FillThreeColorGradient(&black, &red, &white, 128.0f, 1.0f, 7);
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, 1.0f, 0);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(Entry(p, i) == Entry(q, i)) << i;
    for (auto [given, held] : {std::pair{0.0f, 0.1f}, std::pair{300.0f, 255.9f}}) {
        p.FillThreeColorGradient(&black, &red, &white, given, 1.0f, 0);
        q.FillThreeColorGradient(&black, &red, &white, held, 1.0f, 0);
        for (int i = 0; i < 256; ++i) ASSERT_TRUE(Entry(p, i) == Entry(q, i)) << given << " " << i;
    }
}

TEST(MaskRowProcessor, RepeatWrapsANegativeFrequencyIntoTheRamp)
{
    FilterPicture img(1, 1);
    MaskRowProcessor p(&img.world, &img.world, &img.world, 0.0f, 12, nullptr, 0);
    const ArgbPixel black = Px(255, 0, 0, 0), red = Px(255, 255, 0, 0), white = Px(255, 255, 255, 255);
    // Frequency -2 with repeat: entry 50 sits at t = -100, which repeats to 156 (past the midpoint
    // 128): red 255 x (100 + 28) / 128 = 255, green and blue 255 x 28 / 128 = 55.8, truncated.
    // Entry 128 sits at t = -256, which repeats to 0: the low colour.
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, -2.0f, 1);
    EXPECT_TRUE((Entry(p, 50) == Tables{255, 55, 55}));
    EXPECT_TRUE((Entry(p, 128) == Tables{0, 0, 0}));
    // t = -0.5 x 37 = -18.5 repeats to 237.5: red 255 x 18.5 / 128 + 255 x 109.5 / 128 = 255, green
    // 255 x 109.5 / 128 = 218.1.
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, -0.5f, 1);
    EXPECT_TRUE((Entry(p, 37) == Tables{255, 218, 218}));
    // Mirror already folds a negative position: t = -100 mirrors to 100, red 255 x 100 / 128 = 199.2.
    p.FillThreeColorGradient(&black, &red, &white, 128.0f, -2.0f, 0);
    EXPECT_TRUE((Entry(p, 50) == Tables{199, 0, 0}));
}

TEST(MaskRowProcessor, ColouriseLooksUpTheChosenValue)
{
    FilterPicture source(1, 1, Px(9, 100, 100, 100)), output(1, 1);
    SelectrixMask all(0, SelectrixSettings(), &source.world);
    MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 12, &all, 0, 4);
    for (int i = 0; i < 256; ++i) {
        p.lutRed[i] = static_cast<uint8_t>(i);
        p.lutGreen[i] = static_cast<uint8_t>(255 - i);
        p.lutBlue[i] = 1;
    }
    p.RunHardColouriseRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(9, 155, 100, 1));  // 255 - luma 100 = entry 155
    p.colouriseSource = 8;
    output.At(0, 0) = Px(1, 2, 3, 4);
    p.RunHardColouriseRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(1, 2, 3, 4));  // above 7: nothing written
}

TEST(MaskRowProcessor, HardLutLoopsPutTheSourceBackWhereNotChosen)
{
    // Chosen by alpha: the left pixel opaque, the right one clear.
    FilterPicture source(2, 1), output(2, 1, Px(7, 40, 50, 60));
    source.At(0, 0) = Px(255, 10, 20, 30);
    source.At(1, 0) = Px(0, 10, 20, 30);
    SelectrixMask byAlpha(0, static_cast<int32_t>(SelectrixKind::Alpha), 128.0f, 128.0f, ArgbPixel(),
                          &source.world);
    ASSERT_TRUE(byAlpha.ok);
    ASSERT_FALSE(byAlpha.softWeights);
    MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 14, &byAlpha, 1);
    for (int i = 0; i < 256; ++i) p.lutRed[i] = static_cast<uint8_t>(i / 2);
    p.RunHardAlphaLutRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(127, 40, 50, 60));  // alpha through the table, colours kept
    EXPECT_EQ(output.At(1, 0), source.At(1, 0));
    p.RunHardLutRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(255, 5, 10, 15));
    p.chooseAll = 1;  // every pixel through the kernel whatever the mask says
    p.RunHardLutRows(nullptr);
    EXPECT_EQ(output.At(1, 0), Px(0, 5, 10, 15));
}
