// Compositor cases around mask choice and storage order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "composite/compositor.h"
#include "image/tqx_world.h"
#include "select/selectrix_mask.h"
#include "support/test_picture.h"

namespace {

ArgbPixel Grey(int v)
{
    const auto b = static_cast<uint8_t>(v);
    return ArgbPixel(b, b, b, b);
}

using Picture = TestPicture;

// A 4 x 1 alpha picture whose mask (by alpha at 128) weighs the opaque pixels 256, the clear ones 0.
struct AlphaMask
{
    Picture source;
    std::unique_ptr<SelectrixMask> mask;
    explicit AlphaMask(std::initializer_list<int> alphas) : source(4, 1, ArgbPixel(255, 0, 0, 0))
    {
        int x = 0;
        for (int a : alphas) source.At(x++, 0).alpha = static_cast<uint8_t>(a);
        mask = std::make_unique<SelectrixMask>(0, static_cast<int32_t>(SelectrixKind::Alpha), 128.0f, 128.0f,
                                               ArgbPixel(), &source.world);
    }
};

}  // namespace

TEST(CompositorMasks, TwoMasksAfterAChooseAllMaskAreTheOnesCombined)
{
    AlphaMask first({255, 0, 255, 0}), second({255, 255, 0, 0});
    ASSERT_TRUE(first.mask->ok && second.mask->ok);
    Picture chooserSource(4, 1, Grey(0));
    SelectrixMask all(0, SelectrixSettings(), &chooserSource.world);
    SelectrixMask* masks[] = {&all, first.mask.get(), second.mask.get()};
    struct Case
    {
        int option;
        int expected[4];
        const char* why;
    };
    // Base 100, layer 90, amount 256, mix 236 (C = 20). Full weights: 4B - 3L = 130, stepped to 110.
    // Either weight 0 makes d = 0 (the base); t = ((256 - w1)(256 - w2)) >> 8 is 256 only where both
    // are 0, and then C = 20 + 256 takes the pixel to the base.
    const Case cases[] = {
        {2, {110, 100, 100, 100}, "both parts weighted"},
        {1, {110, 110, 110, 100}, "only the step weighted: uniform 130, stepped by C"},
        {0, {110, 100, 100, 100}, "only the extrapolation weighted: uniform step of 20"},
        {7, {110, 110, 110, 110}, "neither"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Picture base(4, 1, Grey(100)), layer(4, 1, Grey(90));
        Compositor compositor(&base.world, &layer.world, 236, 256, c.option, masks, 3);
        EXPECT_EQ(compositor.enabledCount, 2);
        EXPECT_EQ(compositor.lastEnabled, 2);
        EXPECT_EQ(compositor.ApplyThroughMasks(), 1);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(layer.At(x, 0), Grey(c.expected[x])) << x;
    }
}

TEST(CompositorMasks, OppositeStorageOrdersMeetAtTheSameImagePositions)
{
    Picture base(2, 3, Grey(0)), layer(2, 3, Grey(50), true);
    for (int x = 0; x < 2; ++x) {
        base.At(x, 1) = Grey(100);
        base.At(x, 2) = Grey(200);
    }
    Compositor compositor(&base.world, &layer.world, 0, 256, 128);
    EXPECT_EQ(compositor.Apply(), 1);
    // Normal at amount 128: B + (((L - B) x 128) >> 8) on the colours; alpha stays the layer's.
    const int expected[3] = {25, 75, 125};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(layer.At(x, y), ArgbPixel(50, expected[y], expected[y], expected[y]));
}
