#include "filters/filter_apply.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filters/separable_filter.h"
#include "filters/sparse_kernel.h"
#include "filters_test_support.h"
#include "global_memory.h"
#include "memory_exception.h"
#include "message_box.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// A filter head over source and destination with the given horizontal taps and mode.
struct Head
{
    FilterBase f;
    Head(FilterPicture& in, FilterPicture& out, FilterMode mode, const std::vector<int>& taps, int option,
         int passes, int amount = 256)
        : f(nullptr, &in.world, &out.world, mode, ApplyMode::Normal, 0, amount)
    {
        SetTaps(f.horizontalKernel, taps);
        f.compositeOption = option;
        f.passCount = passes;
    }
};

}  // namespace

TEST(ApplyFilter, TwoRowPassesBlurTwice)
{
    const std::vector<int> taps = {1, 2, 4, 2, 1};
    FilterPicture in(13, 4), out(13, 4), once(13, 4), twice(13, 4);
    FillRandom(in, 3);
    Head head(in, out, FilterMode::Rows, taps, 3, 2);
    ApplyFilter(head.f);
    SeparableFilter plain(nullptr, &head.f.horizontalKernel, BoundsOf(in));
    plain.RunRows(&in.world, &once.world);
    plain.RunRows(&once.world, &twice.world);
    EXPECT_EQ(out.pixels, twice.pixels);
}

TEST(ApplyFilter, RowsThenColumnsUseTheHorizontalKernelForBothWithoutASeparateVertical)
{
    const std::vector<int> taps = {1, 3, 1};
    FilterPicture in(7, 9, ArgbPixel(), true), out(7, 9), rows(7, 9), both(7, 9);
    FillRandom(in, 4);
    Head head(in, out, FilterMode::RowsThenColumns, taps, 3, 1);
    SetTaps(head.f.verticalKernel, {1, 1, 1, 1, 1, 1, 1});  // not used: separateVertical is 0
    ApplyFilter(head.f);
    SeparableFilter plain(nullptr, &head.f.horizontalKernel, BoundsOf(in));
    plain.RunRows(&in.world, &rows.world);
    plain.RunColumns(&rows.world, &both.world);
    EXPECT_EQ(out.Rows(), both.Rows());
}

TEST(ApplyFilter, OptionTwoCompositesOnceOverTheSource)
{
    const std::vector<int> taps = {1, 2, 1};
    FilterPicture in(6, 3), out(6, 3), blurred(6, 3);
    FillRandom(in, 8);
    Head head(in, out, FilterMode::Rows, taps, 2, 1, 128);
    ApplyFilter(head.f);
    SeparableFilter(nullptr, &head.f.horizontalKernel, BoundsOf(in)).RunRows(&in.world, &blurred.world);
    // Normal at amount 128: each colour halfway from the source toward the blur; alpha the blur's.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            const ArgbPixel s = in.At(x, y), b = blurred.At(x, y);
            auto half = [](int base, int layer) {
                return static_cast<uint8_t>(base + (((layer - base) * 128) >> 8));
            };
            EXPECT_EQ(out.At(x, y),
                      ArgbPixel(b.alpha, half(s.red, b.red), half(s.green, b.green), half(s.blue, b.blue)))
                << x << "," << y;
        }
    }
}

TEST(ApplyFilter, CompositeOptionsOfEachPass)
{
    // One red 200 in the middle of a 3 x 3 black picture, taps (1, 2, 1), Normal at amount 128, so a
    // composite is base + (((layer - base) x 128) >> 8). Worked by hand:
    //   rows R = (66 100 66) in the middle row (200 / 3 at the ends), 0 elsewhere;
    //   columns of R: C = (22 33 22 / 33 50 33 / 22 33 22);
    //   option 0 composites each pass on its input: B = (33 150 33) in the middle row, its columns
    //     (11 50 11 / 16 75 16 / 11 50 11), composited on B;
    //   options 1 and 2 composite C once on the source; 3 never composites.
    // A single pass (Rows, or Columns with the same kernel) composites on the source under 0 and 1.
    constexpr auto kRows = FilterMode::Rows, kColumns = FilterMode::Columns,
                   kBoth = FilterMode::RowsThenColumns;
    struct Case
    {
        FilterMode mode;
        int option;
        int red[3][3];
    } const cases[] = {
        {kBoth, 0, {{5, 25, 5}, {24, 112, 24}, {5, 25, 5}}},
        {kBoth, 1, {{11, 16, 11}, {16, 125, 16}, {11, 16, 11}}},
        {kBoth, 2, {{11, 16, 11}, {16, 125, 16}, {11, 16, 11}}},
        {kBoth, 3, {{22, 33, 22}, {33, 50, 33}, {22, 33, 22}}},
        {kRows, 0, {{0, 0, 0}, {33, 150, 33}, {0, 0, 0}}},
        {kRows, 1, {{0, 0, 0}, {33, 150, 33}, {0, 0, 0}}},
        {kRows, 3, {{0, 0, 0}, {66, 100, 66}, {0, 0, 0}}},
        {kColumns, 1, {{0, 33, 0}, {0, 150, 0}, {0, 33, 0}}},
    };
    for (const auto& c : cases) {
        FilterPicture in(3, 3, ArgbPixel(255, 0, 0, 0)), out(3, 3);
        in.At(1, 1).red = 200;
        Head head(in, out, c.mode, {1, 2, 1}, c.option, 1, 128);
        ApplyFilter(head.f);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(out.At(x, y), ArgbPixel(255, static_cast<uint8_t>(c.red[y][x]), 0, 0))
                    << "mode " << static_cast<int>(c.mode) << " option " << c.option << " at " << x << ","
                    << y;
    }
}

TEST(ApplyFilter, WithoutTemporaryImagesCopiesTheSourceAndAlerts)
{
    FilterPicture in(5, 5), out(5, 5);
    FillRandom(in, 9);
    Head head(in, out, FilterMode::Rows, {1, 1, 1}, 2, 1);
    FxRecordAlerts(true);
    FxGlobalFailAllocations(true);
    ApplyFilter(head.f);
    FxGlobalResetFailures();
    const auto alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    EXPECT_EQ(out.pixels, in.pixels);
    bool sawMessage = false;
    for (const auto& a : alerts) sawMessage = sawMessage || a.text == "Memory Allocation Failure!";
    EXPECT_TRUE(sawMessage);
}

TEST(ProfileKernelFilter, AnglesWithinAThousandthOfAnAxisRunAsLines)
{
    FilterPicture in(20, 20), out(20, 20);
    int profile[3] = {100, 60, 0};
    struct Case
    {
        float degrees;
        FilterMode mode;
    };
    const Case cases[] = {{0.0f, FilterMode::Rows},
                          {180.0f, FilterMode::Rows},
                          {90.0f, FilterMode::Columns},
                          {-90.0f, FilterMode::Columns},
                          {30.0f, FilterMode::Rotated}};
    for (const auto& c : cases) {
        ProfileKernelFilter f(nullptr, &in.world, &out.world, 3, profile, 1.0f, 0.0f, 1, FilterMode::Rotated,
                              100, ApplyMode::Normal, false, false, true, c.degrees, 2, 0, false, 256);
        EXPECT_EQ(f.mode, static_cast<int32_t>(c.mode)) << c.degrees;
        EXPECT_EQ(f.profileLength, 2);  // the trailing 0 sample is dropped
        EXPECT_EQ(f.ready, 1);
        EXPECT_EQ(f.kernel != nullptr, c.mode == FilterMode::Rotated);
    }
}

TEST(RotatedConvolutionKernel, AtAngleZeroItIsTheRowPass)
{
    Kernel1D k;
    SetTaps(k, {3, 7, 12, 7, 3});
    FilterPicture in(24, 9), sparse(24, 9), rows(24, 9);
    FillRandom(in, 11);
    RotatedConvolutionKernel kernel(nullptr, &k, 0.0f, false, &in.world, false, false, Rect(), 0);
    ASSERT_EQ(kernel.ready, 1);
    EXPECT_EQ(kernel.sparseCount, 5);
    RunSparse(kernel, &in.world, &sparse.world);
    SeparableFilter(nullptr, &k, BoundsOf(in)).RunRows(&in.world, &rows.world);
    EXPECT_EQ(sparse.pixels, rows.pixels);
}

TEST(RotatedConvolutionKernel, ObliqueWeightsWorkedByHand)
{
    // Taps (40 80 120 80 40), centre 2. At 70 degrees (sin 0.9396926, cos 0.3420201, tan 2.7474774)
    // the line is steep: 3 columns (|cos| x 6 = 2.05), 7 rows (|sin| x 6 = 5.64), origin (1, 3). Row r
    // meets the line at column (r - 3) / tan + 1, and column c at distance d from it reads the taps as
    // a tent at p = 2 + sin (r - 3) + cos (c - 1), weighed by (1 - d). Row 1: the line at 0.27206;
    // column 0 (d 0.27206) at p = -0.2214: trunc(0.7786 x 40) = 31, x 0.72794 = 22.6; column 1
    // (d 0.72794) at p = 0.1206: trunc(0.8794 x 40 + 0.1206 x 80) = 44, x 0.27206 = 11.97. Row 2: the
    // line at 0.63603; column 0 at p = 0.7183: 68, x 0.36397 = 24.7; column 1 at p = 1.0603: 82,
    // x 0.63603 = 52.2. Row 3: the centre tap 120. Rows 4 and 5 mirror rows 2 and 1; rows 0 and 6 lie
    // beyond the kernel's ends (p = -1.16 and 5.16).
    // At 20 degrees the line is shallow (7 columns, 3 rows): each column meets the line at row
    // (c - 3) x tan + 1 and its taps have no (1 - d) factor, so the same positions give the plain
    // tent values.
    Kernel1D k;
    SetTaps(k, {40, 80, 120, 80, 40});
    const std::vector<std::vector<int>> steep = {{0, 0, 0},   {22, 11, 0}, {24, 52, 0}, {0, 120, 0},
                                                 {0, 52, 24}, {0, 11, 22}, {0, 0, 0}};
    const std::vector<std::vector<int>> shallow = {
        {0, 31, 68, 0, 0, 0, 0}, {0, 44, 82, 120, 82, 44, 0}, {0, 0, 0, 0, 68, 31, 0}};
    struct Case
    {
        float degrees;
        const std::vector<std::vector<int>>& weights;
    } const cases[] = {{70.0f, steep}, {20.0f, shallow}};
    FilterPicture in(21, 21);
    for (const auto& c : cases) {
        RotatedConvolutionKernel kernel(nullptr, &k, c.degrees * 0.0174532924f, false, &in.world, false,
                                        false, Rect(), 0);
        ASSERT_EQ(kernel.ready, 1);
        ASSERT_EQ(kernel.kernelHeight, static_cast<int32_t>(c.weights.size())) << c.degrees;
        ASSERT_EQ(kernel.kernelWidth, static_cast<int32_t>(c.weights[0].size())) << c.degrees;
        for (int r = 0; r < kernel.kernelHeight; ++r)
            for (int col = 0; col < kernel.kernelWidth; ++col)
                EXPECT_EQ(kernel.rows[r][col], c.weights[r][col])
                    << c.degrees << " row " << r << " col " << col;
        EXPECT_EQ(kernel.sparseCount, 9) << c.degrees;
    }
}

TEST(RotatedConvolutionKernel, OwnPixelAlwaysWeighsAndFlatStaysFlat)
{
    Kernel1D k;
    SetTaps(k, {0, 0, 0, 0, 0, 0, 0});
    k.taps[0] = 5;  // far from the centre: the pixel's own weight would be 0
    k.sum = k.absSum = 5;
    for (float degrees : {10.0f, 33.0f, 60.0f, 135.0f, 250.0f}) {
        for (bool oneSided : {false, true}) {
            FilterPicture in(31, 27, ArgbPixel(90, 10, 200, 255)), out(31, 27);
            RotatedConvolutionKernel kernel(nullptr, &k, degrees * 0.0174532924f, false, &in.world, oneSided,
                                            false, Rect(), 0);
            ASSERT_EQ(kernel.ready, 1);
            EXPECT_NE(kernel.rows[-kernel.firstY][-kernel.firstX], 0) << degrees;
            RunSparse(kernel, &in.world, &out.world);
            EXPECT_EQ(out.pixels, in.pixels) << degrees << " " << oneSided;
        }
    }
}

TEST(RotatedConvolutionKernel, PremultipliedClearsTransparentNeighbourhoods)
{
    Kernel1D k;
    SetTaps(k, {10, 20, 30, 20, 10});
    FilterPicture in(25, 25, ClearPixel), out(25, 25, ArgbPixel(1, 2, 3, 4));
    in.At(20, 20) = ArgbPixel(255, 250, 100, 0);
    RotatedConvolutionKernel kernel(nullptr, &k, 0.7f, false, &in.world, false, false, Rect(), 1);
    RunSparse(kernel, &in.world, &out.world);
    EXPECT_EQ(out.At(3, 3), ClearPixel);
    EXPECT_EQ(out.At(20, 20).red, 250);  // a lone opaque pixel keeps its colour
    EXPECT_EQ(out.At(20, 20).green, 100);
}

TEST(RotatedConvolutionKernel, BoundsLimitTheRowsAndColumnsWritten)
{
    Kernel1D k;
    SetTaps(k, {1, 2, 1});
    FilterPicture in(12, 12), out(12, 12, ArgbPixel(7, 7, 7, 7));
    FillRandom(in, 12);
    const Rect bounds{2, 3, 6, 9};
    RotatedConvolutionKernel kernel(nullptr, &k, 0.5f, false, &in.world, false, true, bounds, 0);
    RunSparse(kernel, &in.world, &out.world);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (y < 2 || y >= 6) {
                EXPECT_EQ(out.At(x, y), ArgbPixel(7, 7, 7, 7)) << x << "," << y;
            } else if (x < 3 || x >= 9) {
                EXPECT_EQ(out.At(x, y), in.At(x, y)) << x << "," << y;  // copied through
            }
        }
    }
}

TEST(RunSparse, OneWorkerAndFourWorkersGiveTheInlineBytes)
{
    Kernel1D k;
    SetTaps(k, {2, 4, 8, 11, 8, 4, 2});
    FilterPicture in(40, 37);
    FillRandom(in, 21);
    FilterPicture inlineOut(40, 37);
    for (int premultiplied : {0, 1}) {
        {
            RotatedConvolutionKernel kernel(nullptr, &k, 0.9f, false, &in.world, false, false, Rect(),
                                            premultiplied);
            RunSparse(kernel, &in.world, &inlineOut.world);
        }
        for (int processors : {1, 4}) {
            SetProcessorCountForTesting(processors);
            ScriptedHost host;
            host.ownPool = new WorkerPool();
            FilterPicture out(40, 37);
            RotatedConvolutionKernel kernel(&host, &k, 0.9f, false, &in.world, false, false, Rect(),
                                            premultiplied);
            RunSparse(kernel, &in.world, &out.world);
            EXPECT_EQ(host.progressCalls, 3);  // before rows 0, 16 and 32
            EXPECT_EQ(out.pixels, inlineOut.pixels) << processors << " " << premultiplied;
            SetProcessorCountForTesting(0);
        }
    }
}

TEST(ProfileKernelFilter, Kernel3x3RunsThroughTheSparsePass)
{
    FilterPicture in(9, 7), out(9, 7), flat(9, 7, ArgbPixel(200, 20, 40, 60)), flatOut(9, 7);
    FillRandom(in, 71);
    int identity[9] = {0, 0, 0, 0, 5, 0, 0, 0, 0};
    ProfileKernelFilter centre(nullptr, &in.world, &out.world, 9, identity, 1.0f, 0.0f, 1,
                               FilterMode::Kernel3x3, 100, ApplyMode::Normal, false, false, true, 0.0f, 2, 0,
                               false, 256);
    ASSERT_EQ(centre.ready, 1);
    ApplyFilter(centre);
    EXPECT_EQ(out.pixels, in.pixels);
    int box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    ProfileKernelFilter blur(nullptr, &flat.world, &flatOut.world, 9, box, 1.0f, 0.0f, 1,
                             FilterMode::Kernel3x3, 100, ApplyMode::Normal, false, false, true, 0.0f, 2, 0,
                             false, 256);
    ApplyFilter(blur);
    EXPECT_EQ(flatOut.pixels, flat.pixels);
}

TEST(SeparableFilterPool, JobArrayFailureAlertsAndClearsReady)
{
    Kernel1D k;
    SetTaps(k, {1, 1, 1});
    SetProcessorCountForTesting(2);
    ScriptedHost host;
    host.ownPool = new WorkerPool();
    FilterPicture in(5, 5, ArgbPixel(1, 2, 3, 4)), out(5, 5, ArgbPixel(9, 9, 9, 9));
    SeparableFilter filter(&host, &k, BoundsOf(in));
    FxRecordAlerts(true);
    FxAllocFailNth(1);
    filter.RunRows(&in.world, &out.world);
    FxAllocResetFailures();
    const auto alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    EXPECT_EQ(filter.ready, 0);
    EXPECT_FALSE(alerts.empty());
    for (const auto& p : out.pixels) EXPECT_EQ(p, ArgbPixel(9, 9, 9, 9));
    SetProcessorCountForTesting(0);
}
