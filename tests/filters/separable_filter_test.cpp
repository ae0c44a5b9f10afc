/*
 * Checks one-dimensional convolution along rows and columns, a faster variant that works from the
 * kernel's steps, and the code that samples a profile into kernel taps. A Kernel1D is filled
 * first, and the filter built from it and the image bounds prepares reciprocals for positions
 * where the kernel overhangs an edge, so the same filter can then run rows or columns. Hand-worked
 * pixels fix the rounding, and the other paths (worker pools, steps, transposed images) are held
 * to the same bytes. The host counts progress questions and can answer one with a stop. The
 * closing tests cover kernel lookup, step overflow and rotated kernel sizes.
 */
#include "filters/separable_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filters/edge_light_filter.h"
#include "filters/filter_apply.h"
#include "filters/sparse_kernel.h"
#include "filters_test_support.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// Alpha gets the same value as the colours, so one comparison covers all four channels wherever
// the kernel has no negative tap.
ArgbPixel Grey(int v)
{
    const auto b = static_cast<uint8_t>(v);
    return ArgbPixel(b, b, b, b);
}

}  // namespace

TEST(SeparableFilter, ThreeTapKernelHandWorkedAtBothEnds)
{
    Kernel1D k;
    SetTaps(k, {1, 2, 1});
    struct Case
    {
        int in[4];
        int out[4];
        const char* why;
    };
    // White at an end shows why a remainder is added: the sum is 3 x 255 = 765 and the reciprocal
    // trunc(2^23 / 3) = 2796202. The product falls 510 short of 255 x 2^23, so without the added
    // 510 the shift would give 254.
    const Case cases[] = {
        // Ends keep taps 2 and 1 and divide by 3: (2 x 30 + 60) / 3 = 40; inside (30 + 120 + 90) / 4 = 60.
        {{30, 60, 90, 120}, {40, 60, 90, 110}, "partial kernels at the ends divide by their own sum"},
        {{255, 255, 255, 255}, {255, 255, 255, 255}, "the remainder keeps white at 255 at the ends"},
        // 20 x (2^23 / 3) + 510 >> 23 = 6 (20 / 3 truncated); inside 10 / 4 = 2.
        {{10, 0, 0, 0}, {6, 2, 0, 0}, "truncation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FilterPicture in(4, 1), out(4, 1, Grey(7));
        for (int x = 0; x < 4; ++x) in.At(x, 0) = Grey(c.in[x]);
        SeparableFilter filter(nullptr, &k, BoundsOf(in));
        // One tap lies on each side of the centre, so one position at each end of the line needs a
        // divisor of its own.
        EXPECT_EQ(filter.leftCount, 1);
        EXPECT_EQ(filter.rightCount, 1);
        filter.RunRows(&in.world, &out.world);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out.At(x, 0), Grey(c.out[x])) << x;
    }
}

TEST(SeparableFilter, NegativeTapClampsColourAndWritesOpaqueAlpha)
{
    Kernel1D k;
    // The taps sum to 2, but an end keeps 4 and -1, which sum to 3. Blue 255 there gives 765 x
    // 21845 + 255 = 255 x 65536 exactly, so the shift by 16 returns 255 and not 254.
    SetTaps(k, {-1, 4, -1});
    FilterPicture in(3, 2, ArgbPixel(0, 100, 0, 255)), out(3, 2);
    // Alpha goes in as 9 here and as 0 in the first row, yet 255 is expected throughout: with a
    // negative tap, alpha is written opaque and not filtered.
    in.At(1, 1) = ArgbPixel(9, 255, 255, 255);
    in.At(0, 1) = in.At(2, 1) = ArgbPixel(9, 0, 0, 0);
    SeparableFilter filter(nullptr, &k, BoundsOf(in));
    EXPECT_EQ(filter.shift, 16);
    filter.RunRows(&in.world, &out.world);
    // Row 0: 100 everywhere stays 100 (ends: (400 - 100) x 21845 + 255 >> 16 = 100); blue 255 stays.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.At(x, 0), ArgbPixel(255, 100, 0, 255)) << x;
    // Row 1: the centre sums 4 x 255 = 1020 / 2: above 0xFFFFFF before the shift, so 255; the ends
    // sum -255: below 0, so 0.
    EXPECT_EQ(out.At(1, 1), ArgbPixel(255, 255, 255, 255));
    EXPECT_EQ(out.At(0, 1), ArgbPixel(255, 0, 0, 0));
    EXPECT_EQ(out.At(2, 1), ArgbPixel(255, 0, 0, 0));
}

TEST(SeparableFilter, FlatImageStaysFlatAlongRowsAndColumns)
{
    Kernel1D k;
    std::vector<int> taps;
    // Thirteen taps fall from 100 in the centre to 58 at the ends. The picture is 9 by 5, so the
    // kernel overhangs at every position and each one depends on a partial sum.
    for (int i = -6; i <= 6; ++i) taps.push_back(100 - 7 * std::abs(i));
    SetTaps(k, taps);
    for (bool bottomUp : {false, true}) {
        FilterPicture in(9, 5, ArgbPixel(200, 17, 128, 255), bottomUp), rows(9, 5), cols(9, 5);
        SeparableFilter filter(nullptr, &k, BoundsOf(in));
        filter.RunRows(&in.world, &rows.world);
        filter.RunColumns(&in.world, &cols.world);
        EXPECT_EQ(rows.pixels, in.pixels);
        EXPECT_EQ(cols.pixels, in.pixels);
    }
}

TEST(SeparableFilter, ColumnPassIsTheRowPassOfTheTransposedImage)
{
    Kernel1D k;
    SetTaps(k, {1, 3, 5, 3, 1});
    // One destination is stored bottom-up and the other top-down, so the column pass also has to
    // follow the row order of each image. At hides that order from the comparison.
    FilterPicture in(6, 11), transposed(11, 6), down(6, 11, Grey(0), true), across(11, 6);
    FillRandom(in, 7);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 6; ++x) transposed.At(y, x) = in.At(x, y);
    // Each filter gets the bounds of its own image, because the lines differ in length: 11 pixels
    // down a column, and the same 11 along a transposed row.
    SeparableFilter columns(nullptr, &k, BoundsOf(in)), rows(nullptr, &k, BoundsOf(transposed));
    columns.RunColumns(&in.world, &down.world);
    rows.RunRows(&transposed.world, &across.world);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(down.At(x, y), across.At(y, x)) << x << "," << y;
}

TEST(SeparableFilter, LineShorterThanTheKernelDividesByTheTapsInside)
{
    Kernel1D k;
    // Both pixels have just two of the seven taps inside the line, so the divisor must be 2: 510 /
    // 2 = 255. Dividing by the full 7 would give 72.
    SetTaps(k, {1, 1, 1, 1, 1, 1, 1});
    FilterPicture in(2, 1), out(2, 1);
    in.At(0, 0) = Grey(255);
    in.At(1, 0) = Grey(255);
    SeparableFilter filter(nullptr, &k, BoundsOf(in));
    filter.RunRows(&in.world, &out.world);
    EXPECT_EQ(out.At(0, 0), Grey(255));
    EXPECT_EQ(out.At(1, 0), Grey(255));
}

TEST(SeparableFilter, EmptyKernelHasNoTablesAndStillWalksTheLines)
{
    // A kernel without taps is not an error: ready stays 1, the lines are still counted for
    // progress, and the destination keeps its pixels.
    Kernel1D k;
    ScriptedHost host;
    FilterPicture in(3, 130, Grey(9)), out(3, 130, Grey(1));
    SeparableFilter filter(&host, &k, BoundsOf(in));
    EXPECT_EQ(filter.ready, 1);
    EXPECT_TRUE(filter.leftReciprocal.empty());
    EXPECT_TRUE(filter.rightReciprocal.empty());
    filter.RunRows(&in.world, &out.world);
    EXPECT_EQ(host.progressCalls, 6);  // before and after rows 0, 64 and 128
    for (const auto& p : out.pixels) EXPECT_EQ(p, Grey(1));
}

TEST(SeparableFilter, ProgressStopsThePassAfterTheCurrentLine)
{
    Kernel1D k;
    SetTaps(k, {1});
    ScriptedHost host;
    // Without a pool, the host is asked on both sides of a line. A stop given after row 64 comes
    // when that row is already written, so rows 0 to 64 are filtered and 65 onwards stay 0.
    host.stopAtCall = 4;  // the question before row 64 is call 3, after it call 4
    FilterPicture in(2, 100, Grey(50)), out(2, 100, Grey(0));
    SeparableFilter filter(&host, &k, BoundsOf(in));
    filter.RunRows(&in.world, &out.world);
    EXPECT_EQ(host.progressCalls, 4);
    for (int y = 0; y < 100; ++y) EXPECT_EQ(out.At(0, y), Grey(y <= 64 ? 50 : 0)) << y;
}

// Sharing the lines among workers must not change a byte, whatever order they finish in. The
// inline result without a host is the reference.
TEST(SeparableFilter, OneWorkerAndFourWorkersGiveTheInlineBytes)
{
    Kernel1D k;
    SetTaps(k, {2, 5, 9, 12, 9, 5, 2});
    FilterPicture in(37, 70);
    FillRandom(in, 99);
    FilterPicture inlineRows(37, 70), inlineCols(37, 70);
    {
        SeparableFilter filter(nullptr, &k, BoundsOf(in));
        filter.RunRows(&in.world, &inlineRows.world);
        filter.RunColumns(&in.world, &inlineCols.world);
    }
    for (int processors : {1, 4}) {
        SetProcessorCountForTesting(processors);
        ScriptedHost host;
        host.ownPool = new WorkerPool();
        FilterPicture rows(37, 70), cols(37, 70);
        SeparableFilter filter(&host, &k, BoundsOf(in));
        filter.RunRows(&in.world, &rows.world);
        filter.RunColumns(&in.world, &cols.world);
        EXPECT_EQ(host.progressCalls, 2 + 1);  // with a pool only before rows 0 and 64, columns 0
        EXPECT_EQ(rows.pixels, inlineRows.pixels) << processors;
        EXPECT_EQ(cols.pixels, inlineCols.pixels) << processors;
        // The processor count is shared state, so it is put back before the next round and the
        // tests that follow.
        SetProcessorCountForTesting(0);
    }
}

TEST(StepKernelFilter, StepsEqualTheConvolutionOfASymmetricKernel)
{
    Kernel1D k;
    SetTaps(k, {1, 1, 3, 3, 3, 7, 3, 3, 3, 1, 1});
    // Widths 1, 2 and 5 are shorter than the 11 taps, so the kernel overhangs everywhere. Width 23
    // also has 13 inner positions that see all of it.
    for (int w : {1, 2, 5, 23}) {
        FilterPicture in(w, 9), stepRows(w, 9), stepCols(w, 9), plainRows(w, 9), plainCols(w, 9);
        FillRandom(in, static_cast<uint32_t>(w));
        StepKernelFilter steps(nullptr, &k, BoundsOf(in), 0);
        SeparableFilter plain(nullptr, &k, BoundsOf(in));
        EXPECT_EQ(steps.stepCount, 5);  // +1, +2, +4 rising, then -4, -2 falling
        // The return value tells which method ran: 1 for the steps, 0 for the convolution used in
        // their place. Without this check, equal pixels would not prove that the steps were used.
        EXPECT_EQ(steps.RunRows(&in.world, &stepRows.world), 1);
        EXPECT_EQ(steps.RunColumns(&in.world, &stepCols.world), 1);
        plain.RunRows(&in.world, &plainRows.world);
        plain.RunColumns(&in.world, &plainCols.world);
        EXPECT_EQ(stepRows.pixels, plainRows.pixels) << w;
        EXPECT_EQ(stepCols.pixels, plainCols.pixels) << w;
    }
}

TEST(StepKernelFilter, MoreThanFiftyStepsRunTheConvolutionInstead)
{
    Kernel1D k;
    std::vector<int> taps;
    // The taps climb from 1 to 31 and fall back to 1. Counting the first rise from 0, every tap is
    // a step, which makes 61.
    for (int i = 0; i < 61; ++i) taps.push_back(1 + (i < 30 ? i : 60 - i));
    SetTaps(k, taps);
    FilterPicture in(70, 3), viaSteps(70, 3), plain(70, 3);
    FillRandom(in, 5);
    StepKernelFilter steps(nullptr, &k, BoundsOf(in), 0);
    EXPECT_GT(steps.stepCount, StepKernelFilter::kMaxSteps);
    EXPECT_EQ(steps.RunRows(&in.world, &viaSteps.world), 0);
    SeparableFilter(nullptr, &k, BoundsOf(in)).RunRows(&in.world, &plain.world);
    EXPECT_EQ(viaSteps.pixels, plain.pixels);
}

TEST(StepKernelFilter, PremultipliedClearsTransparentAreasAndKeepsALoneColour)
{
    Kernel1D k;
    SetTaps(k, {1, 2, 2, 2, 1});
    FilterPicture in(9, 1, ClearPixel), out(9, 1, Grey(7));
    in.At(8, 0) = ArgbPixel(255, 200, 40, 10);
    // The final 1 asks for premultiplied work: colours are weighted by alpha before averaging and
    // divided by the resulting alpha afterwards. That keeps the clear neighbours from tinting 200,
    // 40, 10.
    StepKernelFilter steps(nullptr, &k, BoundsOf(in), 1);
    steps.RunRows(&in.world, &out.world);
    // The opaque pixel at x = 8 is out of reach here, since the kernel extends two pixels. The
    // summed alpha is 0, and the result must be the clear pixel and not the old grey.
    for (int x = 0; x <= 5; ++x) EXPECT_EQ(out.At(x, 0), ClearPixel) << x;
    // Near the opaque pixel the colour stays its own; alpha is its share of the weights inside the
    // line: at the end 2 of 5 (510 / 5 = 102), then 2 of 7 (72, truncated), then 1 of 8 (31).
    EXPECT_EQ(out.At(8, 0), ArgbPixel(102, 200, 40, 10));
    EXPECT_EQ(out.At(7, 0), ArgbPixel(72, 200, 40, 10));
    EXPECT_EQ(out.At(6, 0), ArgbPixel(31, 200, 40, 10));
}

TEST(BuildFilterKernel, SamplesTheProfileHandWorked)
{
    struct Case
    {
        std::vector<int> profile;
        float scale;
        bool symmetric, nearest;
        std::vector<int> taps;
        int halfLength;
        const char* why;
    };
    // The scale stretches the profile, so 2 samples it in steps of one half: 100, 75, 50, then 50
    // held past the last entry, and these are mirrored into 7 taps. The length comes out as 2 x
    // halfLength - 1, so it is odd and has a true centre; that is why a one-sided profile of 4
    // gains a fifth tap.
    const Case cases[] = {
        {{100, 50}, 1.0f, true, false, {50, 100, 50}, 2, "mirrored about the centre"},
        {{100, 50}, 2.0f, true, false, {50, 50, 75, 100, 75, 50, 50}, 4, "half steps interpolate"},
        {{100, 50},
         2.0f,
         true,
         true,
         {50, 50, 100, 100, 100, 50, 50},
         4,
         "nearest takes the earlier at a tie"},
        {{10, 20, 30}, 1.0f, false, false, {10, 20, 30}, 2, "one-sided: h taps, halfLength h/2 + 1"},
        {{10, 20, 30, 40}, 1.0f, false, false, {10, 20, 30, 40, 0}, 3, "an even length gets a 0 tap"},
        {{-10, -20}, 1.0f, true, false, {20, 10, 20}, 2, "a negative sum is turned positive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FilterPicture img(4, 4);
        FilterBase f(nullptr, &img.world, &img.world, FilterMode::Rows, ApplyMode::Normal, 0, 256);
        // The filter takes a bare pointer to non-const ints, so the test makes its own copy, which
        // must stay alive until the kernel has been built.
        std::vector<int> profile = c.profile;
        f.profile = profile.data();
        f.profileLength = static_cast<int32_t>(profile.size());
        f.symmetric = c.symmetric;
        f.nearest = c.nearest;
        Kernel1D k;
        BuildFilterKernel(f, &k, c.scale, 0.0f);
        ASSERT_EQ(k.length, static_cast<int>(c.taps.size()));
        EXPECT_EQ(std::vector<int>(k.taps, k.taps + k.length), c.taps);
        EXPECT_EQ(k.halfLength, c.halfLength);
        EXPECT_EQ(k.centre, (k.length - 1) / 2);
        EXPECT_EQ(k.allNonNegative, 1);
        EXPECT_EQ(f.ready, 1);
    }
}

TEST(BuildFilterKernel, AllZeroTapsClearReadyAndTheOffsetIsClamped)
{
    FilterPicture img(4, 4);
    FilterBase f(nullptr, &img.world, &img.world, FilterMode::Rows, ApplyMode::Normal, 0, 256);
    int zeros[3] = {0, 0, 0};
    f.profile = zeros;
    f.profileLength = 3;
    // Mirroring three entries gives halfLength 3, so the largest offset is 2. A kernel summing to
    // 0 has no usable divisor, and ready = 0 on the filter is how the caller learns of it.
    f.symmetric = 1;
    Kernel1D k;
    BuildFilterKernel(f, &k, 1.0f, 10.0f);
    EXPECT_EQ(f.ready, 0);
    EXPECT_EQ(k.offset, 2);  // 10 held to halfLength - 1
}

TEST(KernelValueAt, TentBetweenTheTaps)
{
    Kernel1D k;
    SetTaps(k, {10, 30, 20});
    // Values between taps are interpolated and truncated: at 1.25, 30 - 10 x 0.25 = 27.5 gives 27.
    // Outside the kernel the neighbour counts as 0, so the value fades out over one more step:
    // half of 10 at -0.5 and half of 20 at 2.5.
    const struct
    {
        float x;
        int value;
    } cases[] = {{-1.0f, 0}, {-0.5f, 5}, {0.0f, 10}, {0.5f, 20}, {1.25f, 27},
                 {2.0f, 20}, {2.5f, 10}, {3.0f, 0},  {3.5f, 0}};
    for (const auto& c : cases) EXPECT_EQ(KernelValueAt(k, c.x), c.value) << c.x;
}

TEST(StepKernelFilter, StepsBeyondTheArraysAreCountedNotStored)
{
    Kernel1D k;
    std::vector<int> taps;
    for (int i = 0; i < Kernel1D::kCapacity; ++i) taps.push_back(1 + (i % 2));  // a step at every tap
    SetTaps(k, taps);
    // The rectangle lists top, left, bottom, right, so it describes the single row of eight pixels
    // used below.
    StepKernelFilter steps(nullptr, &k, Rect{0, 0, 1, 8}, 0);
    // The count goes on past the 50 steps that can be used, and this total is what makes RunRows
    // choose the convolution.
    EXPECT_EQ(steps.stepCount, Kernel1D::kCapacity);
    FilterPicture in(8, 1, ArgbPixel(10, 20, 30, 40)), out(8, 1);
    EXPECT_EQ(steps.RunRows(&in.world, &out.world), 0);
    EXPECT_EQ(out.pixels, in.pixels);  // a flat line stays flat through the standing-in convolution
}

TEST(RotatedConvolutionKernelField, InterlacedHalvesTheKernelsHeight)
{
    Kernel1D k;
    SetTaps(k, std::vector<int>(21, 10));
    FilterPicture in(200, 200);
    // The two kernels differ in the interlaced flag alone. A field has half the rows of a frame
    // but the same columns, so the height shrinks and the width must not.
    RotatedConvolutionKernel frame(nullptr, &k, 1.2f, false, &in.world, false, false, Rect(), 0);
    RotatedConvolutionKernel field(nullptr, &k, 1.2f, true, &in.world, false, false, Rect(), 0);
    // |sin 1.2| x 22 = 20.5: 20 rows (21 made odd) for the frame, 10 (11) for a field.
    EXPECT_EQ(frame.kernelHeight, 21);
    EXPECT_EQ(field.kernelHeight, 11);
    EXPECT_EQ(frame.kernelWidth, field.kernelWidth);
}
