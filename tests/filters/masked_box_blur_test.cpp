#include "filters/masked_box_blur.h"

#include <gtest/gtest.h>

#include "filters/box_blur.h"
#include "filters/mask_row_processor.h"
#include "filters_test_support.h"
#include "global_memory.h"
#include "memory_exception.h"

namespace {

// Lets the tests pass plain int results. Each value is cut to its low byte, so arguments outside 0
// to 255 wrap round and are not clamped.
ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

// Fills the picture with repeatable noise: the same seed and size give the same pixels on every
// run. The unsigned multiplication wraps by definition, and the lowest four bits go unused because
// they repeat after a few steps in such a generator.
void Scatter(FilterPicture& p, unsigned seed)
{
    unsigned s = seed;
    for (auto& px : p.pixels) {
        s = s * 1103515245u + 12345u;
        px = Px(s >> 24, (s >> 16) & 255, (s >> 8) & 255, (s >> 4) & 255);
    }
}

// The settings of the light's pre-blur: kind None, colour opaque black, scale 1, aspect an amount.
SelectrixSettings EveryPixel()
{
    SelectrixSettings s;
    // None gives every pixel full weight, so any source left in the result comes from the mix
    // amount. Its opposite in these tests is Nothing, which gives every pixel weight 0.
    s.kind = static_cast<int32_t>(SelectrixKind::None);
    return s;
}

}  // namespace

TEST(MaskedBoxBlur, KindNoneWithoutMixIsThePlainBlur)
{
    struct Case
    {
        int radiusH, radiusV;
        const char* why;
    };
    // Radii are in 1/256 pixel. 640 is 2 x 256 + 128, so the fractional pass gets 3 taps and
    // fraction 128; 100 has no whole part and gets 1 tap and fraction 100.
    const Case cases[] = {
        {256, 256, "whole radius 1 both ways"},
        {0, 384, "a radius-0 copy along rows, then taps 2 fraction 128 down the columns"},
        {640, 100, "fractional both ways"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FilterPicture source(9, 7), destination(9, 7), temporary(9, 7), expected(9, 7);
        Scatter(source, 5);
        MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, c.radiusH, c.radiusV,
                      EveryPixel(), 0.0f, 0, 0);
        // Rebuilds the expected picture from the unmasked passes. A whole radius goes in as it is,
        // while a fractional one counts the partly weighted outer tap as well, hence the + 1. Rows
        // must come first, since the column pass reads what they wrote.
        if ((c.radiusH & 255) == 0)
            BoxBlurRows(&temporary.world, &source.world, c.radiusH >> 8);
        else
            BoxBlurRowsFractional(&temporary.world, &source.world, (c.radiusH >> 8) + 1, c.radiusH & 255);
        if ((c.radiusV & 255) == 0)
            BoxBlurColumns(&temporary.world, &expected.world, c.radiusV >> 8);
        else
            BoxBlurColumnsFractional(&temporary.world, &expected.world, (c.radiusV >> 8) + 1,
                                     c.radiusV & 255);
        EXPECT_EQ(destination.Rows(), expected.Rows());
    }
}

TEST(MaskedBoxBlur, BothRadiiZeroCopiesTheSource)
{
    FilterPicture source(5, 4), destination(5, 4, Px(1, 2, 3, 4));
    Scatter(source, 9);
    SelectrixSettings nothing = EveryPixel();
    nothing.kind = static_cast<int32_t>(SelectrixKind::Nothing);
    // With no blur, the source and the processed image are the same, so neither the mask kind, the
    // mix nor the channel choice can change the result. The marker colour in the destination
    // proves that a copy took place.
    MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, 0, 0, nothing, 50.0f, 0, 2);
    EXPECT_EQ(destination.Rows(), source.Rows());
}

TEST(MaskedBoxBlur, MixLaysTheSourceBack)
{
    // Row [0, 255] with radius 1: both blur to 127. mix 50 = weight 128:
    // 0 + (127 x 128 >> 8) = 63 and 255 + floor(-128 x 128 / 256) = 191.
    FilterPicture source(2, 1), destination(2, 1);
    source.At(0, 0) = Px(0, 0, 0, 0);
    source.At(1, 0) = Px(255, 255, 255, 255);
    // The window is cut at the ends of the line and divided by the pixels inside it: both
    // positions see 0 and 255, and 255 / 2 truncates to 127. The vertical radius 0 leaves the
    // single row as it is.
    MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, 256, 0, EveryPixel(), 50.0f, 0,
                  0);
    EXPECT_EQ(destination.At(0, 0), Px(63, 63, 63, 63));
    EXPECT_EQ(destination.At(1, 0), Px(191, 191, 191, 191));
    // mix 100: weight 0 everywhere, the source comes back.
    MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, 256, 256, EveryPixel(), 100.0f,
                  0, 0);
    EXPECT_EQ(destination.Rows(), source.Rows());
}

TEST(MaskedBoxBlur, KindNothingGivesTheSource)
{
    FilterPicture source(6, 5), destination(6, 5);
    Scatter(source, 2);
    SelectrixSettings nothing = EveryPixel();
    nothing.kind = static_cast<int32_t>(SelectrixKind::Nothing);
    // Both radii are non-zero, so unlike the zero-radius case the blur has to be undone by the
    // mask: weight 0 must restore the source exactly, with no rounding left over.
    MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, 512, 300, nothing, 0.0f, 0, 0);
    EXPECT_EQ(destination.Rows(), source.Rows());
}

TEST(MaskedBoxBlur, ApplyChannelsTwoBlursOnlyAlpha)
{
    FilterPicture source(7, 3), destination(7, 3), blurred(7, 3);
    Scatter(source, 4);
    MaskedBoxBlur(nullptr, &source.world, &blurred.world, &source.world, 256, 256, EveryPixel(), 0.0f, 0, 0);
    // The last argument picks the channels. With 2 the blurred alpha is kept and the three colours
    // come from the source; the call above passes 0 to get the fully blurred picture for
    // comparison.
    MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, 256, 256, EveryPixel(), 0.0f, 0,
                  2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            const ArgbPixel s = source.At(x, y), d = destination.At(x, y);
            EXPECT_EQ(d, ArgbPixel(blurred.At(x, y).alpha, s.red, s.green, s.blue)) << x << "," << y;
        }
}

TEST(MaskedBoxBlur, StopAnswerLeavesTheRestPlainlyBlurred)
{
    // mix 50 runs the soft loop, which asks before rows 0, 64 and 128: stop at the second question.
    FilterPicture source(3, 130), destination(3, 130), plain(3, 130);
    Scatter(source, 11);
    ScriptedHost host;
    // The stop arrives at the question before row 64, so rows 0 to 63 are mixed and the rest keep
    // what the blur wrote. Mixing works in place on the destination, which is why those rows hold
    // a finished blur and not old bytes.
    host.stopAtCall = 2;
    MaskedBoxBlur(&host, &source.world, &destination.world, &source.world, 256, 256, EveryPixel(), 50.0f, 0,
                  0);
    MaskedBoxBlur(nullptr, &source.world, &plain.world, &source.world, 256, 256, EveryPixel(), 0.0f, 0, 0);
    // The two questions before rows 0 and 64 account for the whole count, so the blur passes ask
    // none and nothing is asked after the stop.
    EXPECT_EQ(host.progressCalls, 2);
    for (int y = 64; y < 130; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(destination.At(x, y), plain.At(x, y)) << x << "," << y;
    // Row 0 was mixed: the mixed pixel lies between source and blur.
    const ArgbPixel s = source.At(1, 0), b = plain.At(1, 0), d = destination.At(1, 0);
    EXPECT_EQ(d.red, s.red + (((b.red - s.red) * 128) >> 8));
}

TEST(MaskRowProcessor, SoftRowsMixByWeightFlooringTheShift)
{
    // Weight 255 with source 0 and processed 255 gives (255 x 255) >> 8 = 254; mix 0.4 -> weight 1.
    FilterPicture source(1, 1, Px(0, 0, 0, 255)), output(1, 1, Px(255, 255, 255, 0));
    SelectrixMask mask(0, EveryPixel(), &source.world);
    ASSERT_TRUE(mask.ok);
    // The output picture goes in holding the processed pixels and comes out holding the mix, so
    // its starting colour is an operand here and not a marker.
    MaskRowProcessor processor(&source.world, &output.world, &source.world, 0.4f, 2, &mask, 0);
    ASSERT_TRUE(processor.ready);
    processor.RunMaskedRows(nullptr);
    // mixWeight = trunc(0.4 x 2.56) = 1: weight (255 x 256) >> 8 = 255.
    // Blue: 255 + floor(-255 x 255 / 256) = 255 - 255 = 0 (the shift floors).
    EXPECT_EQ(output.At(0, 0), Px(254, 254, 254, 0));
}

TEST(MaskRowProcessor, RowBufferModesThroughTheTables)
{
    FilterPicture source(2, 1), output(2, 1);
    source.At(0, 0) = Px(10, 20, 30, 40);
    source.At(1, 0) = Px(250, 0, 128, 255);
    SelectrixMask mask(0, EveryPixel(), &source.world);
    MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 1001, &mask, 0);
    for (int i = 0; i < 256; ++i) {
        p.lutRed[i] = static_cast<uint8_t>(255 - i);
        p.lutGreen[i] = static_cast<uint8_t>(i / 2);
        p.lutBlue[i] = static_cast<uint8_t>(i ^ 1);
    }
    // Mode 1001 sends all three colours through the red table: 255 - 20, 255 - 30 and 255 - 40.
    // Alpha 10 passes unchanged.
    p.RunHardMaskedRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(10, 235, 225, 215));
    p.mode = 1002;
    // Mode 1002 gives each colour its own table. The second pixel becomes 255 - 0 = 255, 128 / 2 =
    // 64 and 255 ^ 1 = 254.
    p.RunHardMaskedRows(nullptr);
    EXPECT_EQ(output.At(1, 0), Px(250, 255, 64, 254));
    p.mode = 11;
    p.curveForm = 2;
    // The offsets run alpha, red, green, blue and are added with clamping: 20 - 15 = 5, 30 + 300
    // is held at 255, and 40 + 0 stays 40.
    p.offsets[0] = 100;  // alpha's entry is not applied
    p.offsets[1] = -15;
    p.offsets[2] = 300;
    p.offsets[3] = 0;
    p.RunHardMaskedRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(10, 5, 255, 40));
    p.mode = 14;
    p.alphaOnly = 1;
    // These colours must not survive: they show that the pixel written comes from the row buffer
    // and not from the old output.
    output.At(0, 0) = Px(1, 2, 3, 4);
    p.RunHardMaskedRows(nullptr);
    // Alpha through lutRed; the row buffer's other bytes stay from the previous mode.
    EXPECT_EQ(output.At(0, 0), Px(245, 5, 255, 40));
}

TEST(MaskedBoxBlur, TemporaryImageWithoutPixelsLeavesACopyNotStaleBytes)
{
    // A destination of another size: the blur needs its temporary image.
    FilterPicture source(5, 4), destination(6, 4, Px(1, 2, 3, 4)), copied(6, 4, Px(1, 2, 3, 4));
    Scatter(source, 13);
    source.world.CopyTo(copied.world);
    FxGlobalFailAllocations(true);
    MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, 512, 512, EveryPixel(), 0.0f, 0,
                  0);
    FxGlobalResetFailures();
    EXPECT_EQ(destination.Rows(), copied.Rows());
}

TEST(MaskedBoxBlur, ImagesOfOneSizeBlurWithoutATemporaryImage)
{
    FilterPicture source(7, 6), plain(7, 6), starved(7, 6);
    Scatter(source, 19);
    for (int32_t radius : {256, 640, 3000}) {
        MaskedBoxBlur(nullptr, &source.world, &plain.world, &source.world, radius, radius, EveryPixel(), 0.0f,
                      0, 0);
        FxGlobalFailAllocations(true);  // no image memory at all
        MaskedBoxBlur(nullptr, &source.world, &starved.world, &source.world, radius, radius, EveryPixel(),
                      0.0f, 0, 0);
        FxGlobalResetFailures();
        EXPECT_EQ(starved.Rows(), plain.Rows()) << radius;
        EXPECT_NE(plain.Rows(), source.Rows()) << radius;
    }
}

TEST(MaskedBoxBlur, LentTemporaryServesTheRowPassWithoutImageMemory)
{
    // A destination one column wider than the source: the blur needs a temporary image.
    FilterPicture source(9, 7), plain(10, 7), lentOut(10, 7), smallOut(10, 7), copied(10, 7);
    Scatter(source, 17);
    source.world.CopyTo(copied.world);
    MaskedBoxBlur(nullptr, &source.world, &plain.world, &source.world, 640, 100, EveryPixel(), 0.0f, 0, 0);
    // With every image allocation failing, a lent image of the source's size or more still blurs;
    // one too small is not used, and the blur falls back to its own (failing: a plain copy).
    FilterPicture big(11, 8, Px(9, 9, 9, 9)), small(8, 7, Px(9, 9, 9, 9));
    FxGlobalFailAllocations(true);
    MaskedBoxBlur(nullptr, &source.world, &lentOut.world, &source.world, 640, 100, EveryPixel(), 0.0f, 0, 0,
                  &big.world);
    MaskedBoxBlur(nullptr, &source.world, &smallOut.world, &source.world, 640, 100, EveryPixel(), 0.0f, 0, 0,
                  &small.world);
    FxGlobalResetFailures();
    EXPECT_EQ(lentOut.Rows(), plain.Rows());
    EXPECT_EQ(smallOut.Rows(), copied.Rows());
    EXPECT_NE(plain.Rows(), copied.Rows());
}

TEST(MaskedBoxBlur, LentTemporaryLargerThanTheSourceLeavesTheRestAsTheOwnDoes)
{
    // A destination larger than the source: the column pass must read only rows and columns the
    // row pass wrote, not what the lender left in the rest of its image.
    FilterPicture source(6, 5), own(9, 8, Px(1, 2, 3, 4));
    Scatter(source, 23);
    MaskedBoxBlur(nullptr, &source.world, &own.world, &source.world, 384, 256, EveryPixel(), 0.0f, 0, 0);
    for (bool bottomUp : {false, true}) {
        FilterPicture lent(9, 8, Px(255, 255, 255, 255), bottomUp), lentOut(9, 8, Px(1, 2, 3, 4));
        MaskedBoxBlur(nullptr, &source.world, &lentOut.world, &source.world, 384, 256, EveryPixel(), 0.0f, 0,
                      0, &lent.world);
        EXPECT_EQ(lentOut.Rows(), own.Rows()) << bottomUp;
    }
}

// A blur that cannot be made says so: the destination then holds a plain copy of the source.
TEST(MaskedBoxBlur, MaskOrImageThatCannotBeHadAnswersFalseWithACopy)
{
    FilterPicture source(9, 7), lent(9, 7);
    Scatter(source, 19);
    struct Case
    {
        const char* why;
        int32_t destinationWidth;  // another width than the source's makes the blur need its temporary
        bool failImages;           // every image allocation fails (the blur's own temporary)
        int failNth;               // this allocation of the framework fails (with the lent temporary, 1
                                   // is the mask's hard row)
        bool lend;
    };
    const Case cases[] = {
        {"no temporary image", 10, true, 0, false},
        {"no mask rows", 9, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FilterPicture destination(c.destinationWidth, 7, Px(1, 2, 3, 4));
        FilterPicture copied(c.destinationWidth, 7, Px(1, 2, 3, 4));
        source.world.CopyTo(copied.world);
        FxGlobalFailAllocations(c.failImages);
        if (c.failNth != 0) FxAllocFailNth(c.failNth);
        const bool made = MaskedBoxBlur(nullptr, &source.world, &destination.world, &source.world, 512, 512,
                                        EveryPixel(), 0.0f, 0, 0, c.lend ? &lent.world : nullptr);
        FxGlobalResetFailures();
        FxAllocResetFailures();
        EXPECT_FALSE(made);
        EXPECT_EQ(destination.Rows(), copied.Rows());
    }
    FilterPicture blurred(9, 7);
    EXPECT_TRUE(MaskedBoxBlur(nullptr, &source.world, &blurred.world, &source.world, 512, 512, EveryPixel(), 0.0f,
                              0, 0, &lent.world));
    EXPECT_NE(blurred.Rows(), source.Rows());
}
