/*
 * Checks the kernel-driven blur filters, from the integer taps a constructor builds to the pixels
 * Apply writes. Tests wrap a source and a destination picture in a filter, look at the kernels,
 * mode or ready flag left by the constructor, then run Apply and compare pixels. Some expected
 * values are worked by hand; others come from a second route to the same blur: general run against
 * steps, worker pool against inline, full picture against bounds. Flat pictures and zero radii are
 * the cases where the output must equal the input exactly.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filters/filter_apply.h"
#include "filters/gaussian_filter.h"
#include "filters/profile_filter.h"
#include "filters/separable_filter.h"
#include "filters/sparse_kernel.h"
#include "filters_test_support.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// Copies exactly length taps, so kernels compare by value and a kernel of length 0 becomes an
// empty vector.
std::vector<int> Taps(const Kernel1D& k) { return std::vector<int>(k.taps, k.taps + k.length); }

}  // namespace

TEST(BuildBellKernel, GaussianTapsHandWorked)
{
    // 100 exp(-i^2 / 2) for radius 1: 100, 60.65, 13.53, 1.11, then 0.03 ends the bell at h = 4.
    FilterPicture big(20, 20), small(6, 7);
    struct Case
    {
        float radius, squeeze;
        int quantum;
        const TQXWorld* source;
        std::vector<int> taps;
        const char* why;
    };
    // In the squeeze row, distance 0.5 gives the mean of the taps 100 and 60, which is 80, and
    // distance 1.5 the mean of 60 and 13, 36.5 cut to 36; the bell itself would give 88 and 32
    // there. The small picture has a smaller side of 6, so h stops at 6 / 2 - 1 = 2 and only 60,
    // 100, 60 remain.
    const Case cases[] = {
        {1.0f, 0.0f, 1, &big.world, {1, 13, 60, 100, 60, 13, 1}, "the bell, mirrored"},
        {1.0f, 0.0f, 100, &big.world, {100, 100, 100}, "quantum 100: a box where the bell is at least half"},
        {1.0f, 0.0f, 1, &small.world, {60, 100, 60}, "capped at half the smaller side less one"},
        {1.0f, 0.5f, 1, &big.world, {36, 80, 80, 36, 80, 80, 36}, "squeeze reads the bell at |i - 1.5|"},
        {0.0f, 0.0f, 1, &big.world, {}, "radius 0: empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Kernel1D k;
        BuildBellKernel(&k, c.radius, c.squeeze, 100.0f, 1.0f, c.source, BellQuantiser::Step, c.quantum);
        EXPECT_EQ(Taps(k), c.taps);
        // halfLength counts the centre tap and one side: 4 for seven taps, 2 for three. The empty
        // kernel gives (0 + 1) / 2 = 0, and its centre is also 0 because -1 / 2 truncates toward
        // zero.
        EXPECT_EQ(k.halfLength, static_cast<int>(c.taps.size() + 1) / 2);
        EXPECT_EQ(k.centre, (k.length - 1) / 2);
        int sum = 0;
        for (int t : c.taps) sum += t;
        EXPECT_EQ(k.sum, sum);
    }
}

TEST(GaussianFilter, StepsAndGeneralRunGiveTheSameBytes)
{
    FilterPicture in(31, 23);
    FillRandom(in, 17);
    // The pairs cover both axes together and then each axis alone, since a zero radius leaves its
    // axis unblurred.
    for (auto radii : {std::pair{2.5f, 1.5f}, std::pair{0.0f, 2.0f}, std::pair{3.0f, 0.0f}}) {
        FilterPicture viaSteps(31, 23), viaGeneral(31, 23);
        GaussianFilter steps(nullptr, &in.world, &viaSteps.world, radii.first, radii.second, 1, false,
                             BoundsOf(in), true);
        GaussianFilter general(nullptr, &in.world, &viaGeneral.world, radii.first, radii.second, 1, false,
                               BoundsOf(in), false);
        // Guards the comparison: if the steps were not in use, both filters would take the general
        // run and equal bytes would prove nothing.
        ASSERT_TRUE(steps.useSteps);
        steps.Apply();
        general.Apply();
        EXPECT_EQ(viaSteps.pixels, viaGeneral.pixels) << radii.first << " " << radii.second;
        // Two plain copies would agree as well, so the result must also differ from the input.
        EXPECT_NE(viaSteps.pixels, in.pixels);
    }
}

TEST(GaussianFilter, FlatStaysFlatAndZeroRadiiCopy)
{
    FilterPicture flat(17, 12, ArgbPixel(120, 30, 200, 255), true), out(17, 12);
    GaussianFilter blur(nullptr, &flat.world, &out.world, 4.0f, 2.0f, 1, false, BoundsOf(flat), true);
    blur.Apply();
    EXPECT_EQ(out.pixels, flat.pixels);

    FilterPicture in(9, 9), copy(9, 9);
    FillRandom(in, 2);
    GaussianFilter none(nullptr, &in.world, &copy.world, 0.0f, 0.0f, 1, false, BoundsOf(in), true);
    // A zero radius leaves no taps and so no sum to divide by; Apply must then hand the source
    // through unchanged.
    EXPECT_EQ(none.horizontalKernel.length, 0);
    none.Apply();
    EXPECT_EQ(copy.pixels, in.pixels);
}

TEST(GaussianFilter, InterlacedHalvesTheVerticalRadius)
{
    FilterPicture in(40, 40);
    // Only the constructors run here, so one picture can stand as both source and destination. The
    // interlaced flag must turn vertical radius 2 into the taps of radius 1 and leave the
    // horizontal taps alone.
    GaussianFilter field(nullptr, &in.world, &in.world, 2.0f, 2.0f, 1, true, BoundsOf(in), false);
    GaussianFilter half(nullptr, &in.world, &in.world, 2.0f, 1.0f, 1, false, BoundsOf(in), false);
    EXPECT_EQ(Taps(field.verticalKernel), Taps(half.verticalKernel));
    EXPECT_EQ(Taps(field.horizontalKernel), Taps(half.horizontalKernel));
}

TEST(GaussianFilter, OneWorkerAndFourWorkersGiveTheInlineBytes)
{
    FilterPicture in(45, 33), inlineOut(45, 33);
    FillRandom(in, 31);
    GaussianFilter(nullptr, &in.world, &inlineOut.world, 3.0f, 2.0f, 1, false, BoundsOf(in), true).Apply();
    for (int processors : {1, 4}) {
        // The count is set before the pool is created and put back to 0 at the end of each pass.
        // The check in between is an EXPECT, which does not leave the test, so a mismatch cannot
        // skip the reset.
        SetProcessorCountForTesting(processors);
        ScriptedHost host;
        host.ownPool = new WorkerPool();
        FilterPicture out(45, 33);
        GaussianFilter(&host, &in.world, &out.world, 3.0f, 2.0f, 1, false, BoundsOf(in), true).Apply();
        EXPECT_EQ(out.pixels, inlineOut.pixels) << processors;
        SetProcessorCountForTesting(0);
    }
}

TEST(GaussianCompositeFilter, AmountZeroGivesTheSourceAndFlatStaysFlat)
{
    FilterPicture in(12, 12), out(12, 12);
    FillRandom(in, 41);
    GaussianCompositeFilter none(nullptr, &in.world, &out.world, 2.0f, 2.0f, false, BoundsOf(in), 200, 0, 2,
                                 nullptr, 0);
    ASSERT_EQ(none.ready, 1);
    none.Apply();
    EXPECT_EQ(out.pixels, in.pixels);

    FilterPicture flat(12, 12, ArgbPixel(200, 90, 60, 30)), flatOut(12, 12);
    // On a flat picture the blur L equals the source B, so 4B - 3L is B again, and stepping back
    // between equal values changes nothing whatever the mix.
    GaussianCompositeFilter sharpen(nullptr, &flat.world, &flatOut.world, 2.0f, 2.0f, false, BoundsOf(flat),
                                    236, 256, 2, nullptr, 0);
    sharpen.Apply();
    EXPECT_EQ(flatOut.pixels, flat.pixels);
}

TEST(GaussianCompositeFilter, UnsharpMaskOfAnEdgeHandWorked)
{
    // A step from 0 to 200 across columns, blurred by the box of quantum 100 (radius 1: taps
    // 100, 100, 100): column 3 (last dark) becomes 66, column 4 (first bright) 133. The masked
    // compositor then extrapolates 4B - 3L (clamped) and steps back by C = 256 - mix = 0.
    FilterPicture in(8, 8, ArgbPixel(255, 0, 0, 0)), out(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) in.At(x, y) = ArgbPixel(255, 200, 200, 200);
    GaussianCompositeFilter sharpen(nullptr, &in.world, &out.world, 1.0f, 1.0f, false, BoundsOf(in), 256, 256,
                                    2, nullptr, 0);
    // The hand-worked 66 (200 / 3) and 133 (400 / 3) hold only for this three-tap box, so the test
    // stops if the kernel is different.
    ASSERT_EQ(Taps(sharpen.gaussian->horizontalKernel), (std::vector<int>{100, 100, 100}));
    sharpen.Apply();
    // Rows are identical, so the vertical pass changes nothing and every row must match. Columns 1
    // and 6 lie more than one pixel from the edge, where the blur equals the source.
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(out.At(3, y), ArgbPixel(255, 0, 0, 0)) << y;        // 4 x 0 - 3 x 66 < 0
        EXPECT_EQ(out.At(4, y), ArgbPixel(255, 255, 255, 255)) << y;  // 800 - 399 = 401, clamped
        EXPECT_EQ(out.At(1, y), ArgbPixel(255, 0, 0, 0)) << y;
        EXPECT_EQ(out.At(6, y), ArgbPixel(255, 200, 200, 200)) << y;
    }
}

TEST(ProfileBlurFilter, CurveBuildsNoKernelsAndStepTowardPullsBack)
{
    // The constructor rescales the caller's own array so that its last entry becomes 100: 1 of 4
    // turns into 25. The array must therefore be writable, and it is changed before Apply runs.
    int curve[4] = {1, 2, 3, 4};
    FilterPicture in(10, 10), out(10, 10);
    FillRandom(in, 51);
    ProfileBlurFilter withCurve(nullptr, &in.world, &out.world, 3.0f, 3.0f, 10, false, BoundsOf(in), curve,
                                ApplyMode::Normal, 0, 0.0f, true, 0, 0);
    EXPECT_EQ(withCurve.hasCurve, 1);
    EXPECT_EQ(withCurve.horizontalKernel.length, 0);
    EXPECT_EQ(curve[3], 100);  // normalised to 100
    EXPECT_EQ(curve[0], 25);
    withCurve.Apply();
    EXPECT_EQ(out.pixels, in.pixels);

    // A blur stepped back toward the source by 255 or more is the source again.
    FilterPicture back(10, 10);
    // 255 is the largest gap two channel values can have, so a step of that size closes any
    // difference the blur made.
    ProfileBlurFilter stepped(nullptr, &in.world, &back.world, 2.0f, 2.0f, 10, false, BoundsOf(in), nullptr,
                              ApplyMode::Normal, 0, 0.0f, true, 255, 0);
    stepped.Apply();
    EXPECT_EQ(back.pixels, in.pixels);
}

TEST(ProfileBlurFilter, FlatStaysFlatWithAndWithoutSteps)
{
    for (bool steps : {true, false}) {
        // At alpha 255 premultiplied and plain colours are the same numbers, so both settings must
        // return the flat picture.
        for (int premultiplied : {0, 1}) {
            FilterPicture flat(21, 15, ArgbPixel(255, 10, 140, 250)), out(21, 15);
            ProfileBlurFilter blur(nullptr, &flat.world, &out.world, 3.0f, 2.0f, 20, false, BoundsOf(flat),
                                   nullptr, ApplyMode::Normal, 0, 0.0f, steps, 0, premultiplied);
            blur.Apply();
            EXPECT_EQ(out.pixels, flat.pixels) << steps << " " << premultiplied;
        }
    }
}

TEST(DirectionalBlurFilter, SpacingLeavesACombOfTaps)
{
    FilterPicture in(60, 60), out(60, 60);
    DirectionalBlurFilter comb(nullptr, &in.world, &out.world, 3.0f, 30.0f, 0.0f, false, ApplyMode::Normal, 0,
                               false, BoundsOf(in), 2.0f, 0, 0);
    ASSERT_EQ(comb.ready, 1);
    const Kernel1D& k = comb.horizontalKernel;
    ASSERT_GT(k.length, 4);
    // With spacing 2 only taps at an even distance from the centre carry weight. The remainder is
    // compared with 0, not 1, because it is -1 for odd distances left of the centre.
    for (int i = 0; i < k.length; ++i) {
        if ((i - k.centre) % 2 != 0)
            EXPECT_EQ(k.taps[i], 0) << i;
        else
            EXPECT_GT(k.taps[i], 0) << i;
    }
    EXPECT_EQ(comb.mode, static_cast<int32_t>(FilterMode::Rotated));
    ASSERT_NE(comb.kernel, nullptr);
}

TEST(DirectionalBlurFilter, FlatStaysFlatAndTransparentStaysClear)
{
    for (float degrees : {0.0f, 45.0f, 100.0f, 200.0f}) {
        FilterPicture flat(30, 30, ArgbPixel(255, 60, 70, 80)), out(30, 30);
        DirectionalBlurFilter blur(nullptr, &flat.world, &out.world, 4.0f, degrees, 0.0f, false,
                                   ApplyMode::Normal, 0, false, BoundsOf(flat), 1.0f, 0, 0);
        ASSERT_EQ(blur.ready, 1) << degrees;
        blur.Apply();
        EXPECT_EQ(out.pixels, flat.pixels) << degrees;
    }
    // The destination starts with other values, so a pixel that Apply fails to write cannot pass
    // as clear.
    FilterPicture clear(30, 30, ClearPixel), out(30, 30, ArgbPixel(1, 2, 3, 4));
    DirectionalBlurFilter blur(nullptr, &clear.world, &out.world, 4.0f, 30.0f, 0.0f, false, ApplyMode::Normal,
                               0, true, BoundsOf(clear), 1.0f, 0, 1);
    blur.Apply();
    for (const auto& p : out.pixels) EXPECT_EQ(p, ClearPixel);
}

TEST(DirectionalBlurFilter, TooShortAKernelIsNotReadyAndShowsTheSource)
{
    FilterPicture in(30, 30), out(30, 30);
    FillRandom(in, 61);
    DirectionalBlurFilter tiny(nullptr, &in.world, &out.world, 0.1f, 30.0f, 0.0f, false, ApplyMode::Normal, 0,
                               false, BoundsOf(in), 1.0f, 0, 0);
    // A filter that is not ready can still be applied: it must show the source, not leave the
    // destination as it was.
    EXPECT_EQ(tiny.ready, 0);
    tiny.Apply();
    EXPECT_EQ(out.pixels, in.pixels);
}

TEST(GaussianFilter, BoundsGiveTheFullBlurInsideThem)
{
    FilterPicture in(40, 36), full(40, 36), part(40, 36, ArgbPixel(1, 2, 3, 4));
    FillRandom(in, 77);
    GaussianFilter(nullptr, &in.world, &full.world, 2.0f, 3.0f, 1, false, BoundsOf(in), true).Apply();
    // Inside the bounds the pixels must match the full blur, so windows have to read source pixels
    // beyond the bounds instead of treating them as the picture's edge. Rows above and below,
    // within the bounded columns, are not compared.
    const Rect bounds{10, 12, 25, 30};
    GaussianFilter(nullptr, &in.world, &part.world, 2.0f, 3.0f, 1, false, bounds, true).Apply();
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (y >= bounds.top && y < bounds.bottom && x >= bounds.left && x < bounds.right) {
                ASSERT_EQ(part.At(x, y), full.At(x, y)) << x << "," << y;
            } else if (x < bounds.left || x >= bounds.right) {
                ASSERT_EQ(part.At(x, y), ArgbPixel(1, 2, 3, 4))
                    << x << "," << y;  // columns outside untouched
            }
        }
    }
}

TEST(GaussianFilter, ImpulseHandWorked)
{
    // Taps 1, 13, 60, 100, 60, 13, 1 (sum 248): R = 2^23 / 248 = 33825, B = (2^23 - 248 R) x 255 = 2040.
    // Row pass at the impulse: (255 x 100 x R + B) >> 23 = 102, one pixel aside (255 x 60 ...) = 61;
    // the column pass then gives (102 x 100 x R + B) >> 23 = 41 and (61 x 100 x R + B) >> 23 = 24.
    for (bool steps : {true, false}) {
        FilterPicture in(12, 12, ClearPixel), out(12, 12);
        in.At(5, 5) = WhitePixel;
        // B makes flat lines exact: for white, 255 x 248 x R + B is 255 x 2^23, which shifts down
        // to 255 instead of 254.
        GaussianFilter blur(nullptr, &in.world, &out.world, 1.0f, 1.0f, 1, false, BoundsOf(in), steps);
        ASSERT_EQ(Taps(blur.horizontalKernel), (std::vector<int>{1, 13, 60, 100, 60, 13, 1}));
        blur.Apply();
        EXPECT_EQ(out.At(5, 5), ArgbPixel(41, 41, 41, 41)) << steps;
        EXPECT_EQ(out.At(4, 5), ArgbPixel(24, 24, 24, 24)) << steps;
        // One row below the impulse the row pass left nothing, so the column pass takes the 102
        // through the tap 60: (102 x 60 x R + B) >> 23 = 24. Corner (0, 0) is five pixels away and
        // the taps reach three.
        EXPECT_EQ(out.At(5, 6), ArgbPixel(24, 24, 24, 24)) << steps;
        EXPECT_EQ(out.At(0, 0), ClearPixel) << steps;
    }
}
