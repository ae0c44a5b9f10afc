// Which part of the extrapolating composite the masks weigh: the option of the mask constructor.
#include <gtest/gtest.h>

#include <vector>

#include "../filters/filters_test_support.h"
#include "composite/compositor.h"
#include "image/tqx_world.h"
#include "select/selectrix_mask.h"

namespace {

ArgbPixel Grey(int v)
{
    const auto b = static_cast<uint8_t>(v);
    return ArgbPixel(b, b, b, b);
}

}  // namespace

TEST(CompositorOptions, TheOptionChoosesWhichPartTheMaskWeighs)
{
    // A soft mask by alpha over an alpha ramp; the test uses the column whose weight is 128.
    FilterPicture ramp(256, 1, ArgbPixel());
    for (int x = 0; x < 256; ++x) ramp.At(x, 0).alpha = static_cast<uint8_t>(x);
    SelectrixMask soft(0, static_cast<int32_t>(SelectrixKind::Alpha), 0.0f, 255.0f, ArgbPixel(), &ramp.world);
    ASSERT_TRUE(soft.ok);
    std::vector<int32_t> w(256);
    soft.GetWeightRow(0, w.data(), 0);
    int half = -1;
    for (int x = 0; x < 256 && half < 0; ++x)
        if (w[x] == 128) half = x;
    ASSERT_GE(half, 0) << "no pixel of weight 128 on the ramp";

    // Base 100, layer 90, amount 256, mix 256 (uniform step C = 0). At weight 128:
    // - weighted extrapolation: d = (3 x 256 x 128) >> 8 = 384,
    //   ((256 + 384) x 100 - 384 x 90) >> 8 = 29440 >> 8 = 115;
    // - uniform extrapolation: 100 + 3 x 10 = 130;
    // - weighted step: t = 128, C = 0 + (128^3 >> 16) = 32; 130 and 115 are within 32 of 100 -> 100;
    // - uniform step with C = 0 changes nothing.
    struct Case
    {
        int option;
        int expected;
    };
    const Case cases[] = {{0, 115}, {1, 100}, {2, 100}, {3, 130}, {-1, 130}};
    for (const Case& c : cases) {
        FilterPicture base(256, 1, Grey(100)), layer(256, 1, Grey(90));
        SelectrixMask* masks[] = {&soft};
        Compositor compositor(&base.world, &layer.world, 256, 256, c.option, masks, 1);
        EXPECT_EQ(compositor.enabledCount, 1) << c.option;  // prepared and counted whatever the option
        EXPECT_EQ(compositor.masksWeightExtrapolation, c.option == 0 || c.option == 2) << c.option;
        EXPECT_EQ(compositor.masksWeightStep, c.option == 1 || c.option == 2) << c.option;
        EXPECT_EQ(compositor.ApplyThroughMasks(), 1);
        EXPECT_EQ(layer.At(half, 0), Grey(c.expected)) << "option " << c.option;
    }
}

TEST(CompositorOptions, ExtrapolateMaskedRowClampsEachByte)
{
    // Weight 256 everywhere (an opaque picture through the alpha mask), amount 256: d = 768.
    // Base 200, layer 0: (1024 x 200 - 0) = 204800, at least 65280 -> 255.
    // Base 0, layer 200: 0 - 768 x 200 is 0 or less -> 0.
    FilterPicture maskSource(2, 1, ArgbPixel(255, 0, 0, 0));
    SelectrixMask opaque(0, static_cast<int32_t>(SelectrixKind::Alpha), 128.0f, 128.0f, ArgbPixel(),
                         &maskSource.world);
    ASSERT_TRUE(opaque.ok);
    SelectrixMask* masks[] = {&opaque};
    FilterPicture base(2, 1, Grey(200)), layer(2, 1, Grey(0));
    base.At(1, 0) = Grey(0);
    layer.At(1, 0) = Grey(200);
    Compositor compositor(&base.world, &layer.world, 256, 256, 0, masks, 1);
    compositor.ExtrapolateMaskedRow(RowAt(base.world, 0), RowAt(layer.world, 0), 0);
    EXPECT_EQ(layer.At(0, 0), Grey(255));
    EXPECT_EQ(layer.At(1, 0), Grey(0));
}
