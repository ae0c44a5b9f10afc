/*
 * Checks the compositor, which combines a base picture with a layer and leaves the result in the
 * layer. Apply blends by mode, mix and amount; ApplyThroughMasks extrapolates away from the layer
 * and then steps back toward the base, with masks weighing either part. The tests pin worked
 * pixels for both, the shortcut at amount 0, a failed allocation, and masks that choose
 * everything. Several layers are built with the opposite storage order to their base, so rows must
 * be matched by image position.
 */
#include "composite/compositor.h"

#include <gtest/gtest.h>

#include <vector>

#include "global_memory.h"
#include "image/tqx_world.h"
#include "select/selectrix_mask.h"
#include "support/test_picture.h"

namespace {

ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

using Image = TestPicture;

// Alpha gets the same value as the colours, so the extrapolation tests check all four bytes.
ArgbPixel Grey(int v) { return Px(v, v, v, v); }

}  // namespace

TEST(Compositor, AmountZeroCopiesTheBase)
{
    Image base(3, 2, Px(1, 2, 3, 4)), layer(3, 2, Px(9, 9, 9, 9));
    // This constructor takes mode, mix, amount; the mask one below takes mix, amount, option, so
    // the zero amount sits in a different place.
    Compositor plain(&base.world, &layer.world, 14, 100, 0);
    EXPECT_EQ(plain.Apply(), 1);
    EXPECT_EQ(layer.pixels, base.pixels);
    Image layer2(3, 2, Px(9, 9, 9, 9));
    Compositor masked(&base.world, &layer2.world, 100, 0, 2, nullptr, 0);
    EXPECT_EQ(masked.ApplyThroughMasks(), 1);
    EXPECT_EQ(layer2.pixels, base.pixels);
}

TEST(Compositor, ApplyHandWorkedValues)
{
    struct Case
    {
        int mode, mix, amount;
        ArgbPixel layer, base, expected;
        const char* why;
    };
    // In mode 25, C = 256 - mix. With mix 236, 4 x 100 - 3 x 90 = 130 steps back by 20 to 110,
    // while 4 x 100 - 3 x 95 = 115 is closer than 20 and becomes the base. For the partial
    // Multiply, 200 moves halfway to 78, giving 139. The other modes keep the layer's alpha of 7,
    // except the last row, where the base's 8 comes along with its colours.
    const Case cases[] = {
        {14, 0, 128, Px(7, 200, 0, 100), Px(8, 100, 100, 100), Px(7, 150, 50, 100),
         "mix 0 makes the mode Normal: halfway toward the base"},
        {25, 256, 256, Grey(90), Grey(100), Grey(130), "Extrapolate: 4B - 3L on every byte"},
        {25, 236, 256, Grey(90), Grey(100), Grey(110), "C = 20 steps the 130 back to 110"},
        {25, 236, 256, Grey(95), Grey(100), Grey(100), "115 is within 20 of the base: the base"},
        {0, 77, 256, Px(7, 200, 0, 100), Px(8, 100, 100, 100), Px(7, 200, 0, 100),
         "Normal at full amount: untouched"},
        // Multiply: T = (200 x 100) >> 8 = 78; the layer keeps (256 - 128) / 256 of its distance from T.
        {3, 128, 256, Px(7, 200, 200, 200), Px(8, 100, 100, 100), Px(7, 139, 139, 139),
         "partial mix of the result"},
        // ... then amount 128 halfway toward the base: 100 + (39 x 128 >> 8) = 119.
        {3, 128, 128, Px(7, 200, 200, 200), Px(8, 100, 100, 100), Px(7, 119, 119, 119), "and the amount"},
        {6, 256, 128, Px(7, 0, 0, 0), Px(8, 200, 200, 200), Px(8, 200, 200, 200),
         "full mix goes to the weighted blender: base alpha where the base won"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Image base(2, 2, c.base), layer(2, 2, c.layer, true);
        Compositor compositor(&base.world, &layer.world, c.mode, c.mix, c.amount);
        EXPECT_EQ(compositor.Apply(), 1);
        for (const auto& p : layer.pixels)
            EXPECT_EQ(p, c.expected) << int(p.alpha) << " " << int(p.red) << " " << int(p.green) << " "
                                     << int(p.blue);
    }
}

TEST(Compositor, ApplyWithoutTemporaryImageReturnsZeroAndLeavesTheLayer)
{
    Image base(3, 3, Grey(100)), layer(3, 3, Grey(200));
    // Mode 3 with mix 128 is a partial mix, the path that needs a temporary image.
    Compositor compositor(&base.world, &layer.world, 3, 128, 256);
    // Failure is switched on only after the pictures and the compositor exist, so it strikes
    // inside Apply alone.
    FxGlobalFailAllocations(true);
    const int result = compositor.Apply();
    // Reset before the checks, so that a failed expectation cannot leave allocations failing for
    // later tests.
    FxGlobalResetFailures();
    EXPECT_EQ(result, 0);
    for (const auto& p : layer.pixels) EXPECT_EQ(p, Grey(200));
}

TEST(Compositor, ApplyThroughMasksWithoutEnabledMasksIsUniform)
{
    Image base(4, 2, Grey(100)), layer(4, 2, Grey(90));
    SelectrixMask all(0, SelectrixSettings(), &base.world);  // kind None: chooses every pixel
    // Masks that choose every pixel are not counted as enabled, hence a count of 0 and a last
    // index of -1.
    SelectrixMask* masks[] = {&all, &all};
    Compositor compositor(&base.world, &layer.world, 256, 256, 2, masks, 2);
    EXPECT_EQ(compositor.enabledCount, 0);
    EXPECT_EQ(compositor.lastEnabled, -1);
    EXPECT_EQ(compositor.ApplyThroughMasks(), 1);
    for (const auto& p : layer.pixels)
        EXPECT_EQ(p, Grey(130));  // mix 256: C = 0, nothing steps back, nothing wraps
}

TEST(Compositor, OneMaskWeighsBothParts)
{
    // The mask chooses by alpha: the left column opaque (weight 256), the right one clear (0).
    Image maskSource(2, 3, Px(255, 0, 0, 0));
    // Both limits of the mask are 128, so alpha 255 and alpha 0 fall clearly on either side and
    // give the full and the zero weight.
    for (int y = 0; y < 3; ++y) maskSource.At(1, y) = Px(0, 0, 0, 0);
    SelectrixMask byAlpha(0, static_cast<int32_t>(SelectrixKind::Alpha), 128.0f, 128.0f, ArgbPixel(),
                          &maskSource.world);
    ASSERT_TRUE(byAlpha.ok);
    int32_t w[2] = {};
    // The weights are checked first, so a fault in the mask is not mistaken for one in the
    // compositor.
    byAlpha.GetWeightRow(1, w, 0);
    ASSERT_EQ(w[0], 256);
    ASSERT_EQ(w[1], 0);
    SelectrixMask all(0, SelectrixSettings(), &maskSource.world);
    // The choose-all mask comes first, so the enabled mask has index 1 while the count is also 1:
    // the index refers to the array passed in, not to the enabled masks alone.
    SelectrixMask* masks[] = {&all, &byAlpha};
    Image base(2, 3, Grey(100)), layer(2, 3, Grey(90), true);
    Compositor compositor(&base.world, &layer.world, 236, 256, 2, masks, 2);
    EXPECT_EQ(compositor.enabledCount, 1);
    EXPECT_EQ(compositor.lastEnabled, 1);
    compositor.ApplyThroughMasks();
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(layer.At(0, y), Grey(110));  // full weight: the uniform extrapolation and step
        EXPECT_EQ(layer.At(1, y), Grey(100));  // weight 0: the base pixel, alpha included
    }
}

TEST(StepWorldToward, ShrinksDifferencesByK)
{
    Image a(3, 1, Px(100, 100, 100, 100)), b(3, 1, Px(0, 0, 0, 0), true);
    b.At(0, 0) = Px(150, 50, 105, 96);
    b.At(1, 0) = Px(255, 0, 100, 111);
    // The first picture is the target and the second is changed. A byte moves by 10 toward the
    // target and stops there if it is nearer: 150 gives 140, 50 gives 60, 105 gives 100, and 111,
    // at distance 11, gives 101.
    StepWorldToward(&a.world, &b.world, 10);
    EXPECT_EQ(b.At(0, 0), Px(140, 60, 100, 100));
    EXPECT_EQ(b.At(1, 0), Px(245, 10, 100, 101));
    EXPECT_EQ(b.At(2, 0), Px(10, 10, 10, 10));
}
