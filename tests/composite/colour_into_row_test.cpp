/*
 * Checks the blending of one constant colour into a row of pixels, using rows of a single pixel.
 * For modes 0 to 20 the mode's kernel first makes a result K from the colour and the row's pixel.
 * The pixel, dimmed by mix, then moves toward K by weight / 256, and its alpha stays. A table pins
 * worked values and the handling of weights and modes outside the usual range. A sweep rebuilds
 * the same result from the kernel and a separate weight step, and the last test covers the two
 * scaling helpers alone.
 */
#include "composite/colour_into_row.h"

#include <gtest/gtest.h>

#include "composite/apply_kernels.h"

namespace {

ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

}  // namespace

TEST(BlendColorIntoRow, HandWorkedValues)
{
    struct Case
    {
        int mode, mix, weight;
        ArgbPixel pixel, expected;
        // Weights are in/out: Normal stores the clamped value back, while mode 22 leaves 300 as it
        // was.
        int weightAfter;
        const char* why;
    };
    // Alpha 3 differs from the alphas in the table, so a colour alpha leaking into the row would
    // show.
    const ArgbPixel colour = Px(3, 200, 100, 50);
    // First row, red: 10 + ((200 - 10) x 128 >> 8) = 105. With mix 128 and weight 0, red is 10 x
    // 128 >> 8 = 5.
    const Case cases[] = {
        {0, 256, 128, Px(77, 10, 20, 30), Px(77, 105, 60, 40), 128,
         "Normal halfway; the colour's alpha unused"},
        {0, 256, 300, Px(77, 10, 20, 30), Px(77, 200, 100, 50), 256, "weight clamped to 256 and stored back"},
        {0, 256, 0, Px(77, 10, 20, 30), Px(77, 10, 20, 30), 0, "weight 0 leaves the pixel"},
        {0, 128, 0, Px(77, 10, 20, 30), Px(77, 5, 10, 15), 0, "mix dims weight-0 pixels"},
        {0, 0, 256, Px(77, 10, 20, 30), Px(77, 200, 100, 50), 256, "weight 256 gives K whatever the mix"},
        {0, 0, 128, Px(77, 10, 20, 30), Px(77, 100, 50, 25), 128, "mix 0: from black halfway to the colour"},
        {23, 256, 256, Px(77, 10, 20, 30), Px(77, 200, 100, 50), 256,
         "modes past 22 lay the colour as Normal"},
        {-1, 256, 256, Px(77, 10, 20, 30), Px(77, 200, 100, 50), 256, "negative modes too"},
        {21, 256, 100, Px(77, 10, 20, 30), Px(0, 10, 20, 30), 100, "Transparency lowers alpha, clamps at 0"},
        {21, 256, 100, Px(200, 10, 20, 30), Px(100, 10, 20, 30), 100, "... 200 - 100"},
        {22, 128, 100, Px(77, 10, 20, 30), Px(177, 10, 20, 30), 100, "Opacity raises alpha; mix unused"},
        {22, 256, 300, Px(200, 10, 20, 30), Px(255, 10, 20, 30), 300, "... clamps at 255, entry not clamped"},
        {2, 256, 256, Px(9, 10, 200, 30), Px(9, 10, 100, 30), 256, "Darken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ArgbPixel row = c.pixel;
        int32_t w = c.weight;
        BlendColorIntoRow(&row, colour, 1, &w, c.mode, c.mix);
        EXPECT_EQ(row, c.expected) << int(row.alpha) << " " << int(row.red) << " " << int(row.green) << " "
                                   << int(row.blue);
        EXPECT_EQ(w, c.weightAfter);
    }
    // Subtract of colour 10 over 20 at full weight wraps to 246.
    ArgbPixel row = Px(1, 20, 20, 20);
    int32_t w = 256;
    // The kernel takes colour minus pixel: 10 - 20 = -10, which a byte holds as 246.
    BlendColorIntoRowFullMix(&row, Px(0, 10, 10, 10), 1, &w, 13);
    EXPECT_EQ(row, Px(1, 246, 246, 246));
}

TEST(BlendColorIntoRow, ZeroCountChangesNothing)
{
    ArgbPixel row = Px(1, 2, 3, 4);
    // 999 is above the clamp limit, so a clamp done in spite of the zero count would change it.
    int32_t w = 999;
    BlendColorIntoRow(&row, Px(5, 6, 7, 8), 0, &w, 0, 100);
    EXPECT_EQ(row, Px(1, 2, 3, 4));
    EXPECT_EQ(w, 999);
}

TEST(BlendColorIntoRow, EveryPopupModeKeepsAlphaAndMatchesKernelThenWeight)
{
    const ArgbPixel colour = Px(0, 180, 40, 90);
    for (int m = 0; m <= 20; ++m)
        for (int weight : {1, 128, 255, 256})
            for (int v = 0; v < 256; v += 15) {
                // Each channel runs both above and below the colour's value, so the weight step
                // meets differences of both signs.
                const ArgbPixel base = Px(v, v, 255 - v, (v * 7) & 255);
                ArgbPixel row = base;
                int32_t w = weight;
                BlendColorIntoRowFullMix(&row, colour, 1, &w, m);
                // The kernel overwrites its first argument, so k goes in as the colour and comes
                // out as K.
                ArgbPixel k(base.alpha, colour.red, colour.green, colour.blue);
                KernelRowFor(m)(&k, &base, 1);
                auto step = [&](int kv, int bv) {
                    // The shift rounds down, not toward zero: with weight 1 a negative difference
                    // still lowers the channel by 1.
                    return static_cast<uint8_t>(bv + (((kv - bv) * weight) >> 8));
                };
                const ArgbPixel expected(base.alpha, step(k.red, base.red), step(k.green, base.green),
                                         step(k.blue, base.blue));
                ASSERT_EQ(row, expected) << m << " " << weight << " " << v;
            }
}

TEST(ScalePixelRgb, ScalesColourKeepsAlpha)
{
    ArgbPixel p = Px(9, 255, 128, 0);
    ScalePixelRgb(&p, 128);
    EXPECT_EQ(p, Px(9, 127, 64, 0));
    // Alpha 0 here against 5 in the base shows that the base's alpha is the one kept.
    ArgbPixel out = Px(0, 200, 200, 200);  // the kernel result
    const ArgbPixel base = Px(5, 100, 0, 255);
    LerpFromDimmedBase(&out, &base, 128, 128);
    // D = 50, 0, 127: 50 + 75, 0 + 100, 127 + 36.
    EXPECT_EQ(out, Px(5, 125, 100, 163));
}
