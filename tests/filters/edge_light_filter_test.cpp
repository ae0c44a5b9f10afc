/*
 * Checks how a direction in degrees becomes a 3x3 edge kernel and how that kernel is convolved
 * over an image into a plane of integers. Compass and Blend return kernels as comparable arrays;
 * Picture and EdgeMap take an image through the filter's constructor and Run and return the plane,
 * which holds raw weighted sums. Expected results come from hand arithmetic, kernel symmetries and
 * a plain per-pixel model. Some cases add a scripted host that answers progress questions, reports
 * interlacing or supplies a worker pool.
 */
#include "filters/edge_light_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "filters_test_support.h"
#include "image/int_plane.h"
#include "image/tqx_world.h"
#include "support/loop_paths.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

using Kernel = std::array<int32_t, 9>;

// i must be 0 to 7; nothing here checks it. Weights run row by row, so row r, column c is entry 3
// * r + c and the centre is entry 4.
Kernel Compass(int i)
{
    Kernel k;
    std::copy(CompassKernels[i], CompassKernels[i] + 9, k.begin());
    return k;
}

Kernel Blend(float direction, bool interlaced = false)
{
    Kernel k;
    BlendCompassKernel(direction, interlaced, k.data());
    return k;
}

// An image over caller-owned pixels, top-down or bottom-up.
struct Picture
{
    std::vector<ArgbPixel> pixels;
    // Points into pixels, so a Picture must not be copied, nor its vector resized, while world is
    // in use.
    TQXWorld world;
    Picture(int width, int height, bool bottomUp = false) : pixels(static_cast<std::size_t>(width) * height)
    {
        world.Wrap(static_cast<int16_t>(width), static_cast<int16_t>(bottomUp ? -height : height), 4 * width,
                   reinterpret_cast<uint8_t*>(pixels.data()), 0);
    }
    ArgbPixel& At(int x, int y) { return RowAt(world, y)[x]; }
};

ArgbPixel Grey(int v, int a = 255)
{
    // With all three colours equal to v, luma is (77 + 150 + 29) * v >> 8 = v.
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                     static_cast<uint8_t>(v));
}

// The plane a filter of this direction and channel makes from the picture.
std::vector<int32_t> EdgeMap(Picture& source, EdgeChannel channel, float direction)
{
    IntPlane plane(source.world.height, source.world.width, false, true);
    // The picture serves as both source and destination because only the plane is looked at.
    EdgeLightFilter filter(nullptr, &source.world, &source.world, 0, 0, channel, direction, 100.0f, 0.0f,
                           0.0f, 0.0f, &plane);
    filter.Run();
    return std::vector<int32_t>(plane.values, plane.values + plane.rows * plane.cols);
}

}  // namespace

TEST(CompassKernels, EachHasTheSameWeightsAndSumsToZero)
{
    for (int i = 0; i < 8; ++i) {
        const Kernel k = Compass(i);
        int sum = 0, plus = 0, minus = 0;
        for (int w : k) {
            sum += w;
            plus += w == 100;
            minus += w == -100;
        }
        // 5 * 100 - 3 * 100 - 200 = 0; the zero sum is what makes a flat area give no response at
        // any level.
        EXPECT_EQ(sum, 0) << i;
        EXPECT_EQ(k[4], -200) << i;
        EXPECT_EQ(plus, 5) << i;
        EXPECT_EQ(minus, 3) << i;
    }
}

TEST(CompassKernels, KernelIIsKernelZeroTurnedBy45DegreeSteps)
{
    // The outer ring in the order of increasing image angle (from +x toward +y, y down).
    const int ring[8] = {5, 8, 7, 6, 3, 0, 1, 2};
    const Kernel k0 = Compass(0);
    for (int i = 0; i < 8; ++i) {
        // The centre is set apart because turning leaves it in place. For i = 1, p = 0 the weight
        // right of the centre, entry 5, moves to entry 8, lower right.
        Kernel turned{};
        turned[4] = k0[4];
        for (int p = 0; p < 8; ++p) turned[ring[(p + i) % 8]] = k0[ring[p]];
        EXPECT_EQ(Compass(i), turned) << i;
    }
}

TEST(EdgeLightFilter, DirectionPicksAndBlendsTheNearestKernels)
{
    for (float d : {0.0f, 360.0f, -360.0f, 720.0f, -720.0f, 1080.0f})
        EXPECT_EQ(Blend(d), Compass(0)) << d;  // -360 lands on 360 and counts as 0, never kernel 8
    // A negative angle counts back from 360: -45 becomes 315, and 315 / 45 = 7.
    EXPECT_EQ(Blend(-45.0f), Compass(7));
    EXPECT_EQ(Blend(90.0f), Compass(2));
    EXPECT_EQ(Blend(180.0f), Compass(4));
    EXPECT_EQ(Blend(-90.0f), Compass(6));
    // 22.5: halfway between kernels 0 and 1; unchanged entries stay, the changing pair meets at 0.
    EXPECT_EQ(Blend(22.5f), (Kernel{-100, 0, 100, -100, -200, 100, 0, 100, 100}));
    // 350: x = 35/45 toward kernel 0 from kernel 7: trunc(0.2222 x 100 - 0.7778 x 100) = -55.
    EXPECT_EQ(Blend(350.0f), (Kernel{-55, 100, 100, -100, -200, 100, -100, 55, 100}));
}

TEST(EdgeLightFilter, EveryBlendedKernelSumsToZero)
{
    // 7 shares no factor with the 450 tenths between kernels, so the sectors are sampled at
    // shifting fractions. Neighbouring kernels differ in two entries that change in opposite
    // directions, and truncation toward zero keeps them cancelling, as -55 and 55 do at 350;
    // rounding down would give -56 and 55, a sum of -1.
    for (int tenth = -7200; tenth <= 7200; tenth += 7) {
        const Kernel k = Blend(static_cast<float>(tenth) / 10.0f);
        int sum = 0;
        for (int w : k) sum += w;
        ASSERT_EQ(sum, 0) << tenth / 10.0;
        ASSERT_EQ(k[4], -200);
    }
    // Neither value can be turned into a kernel index, so both count as direction 0.
    EXPECT_EQ(Blend(NAN), Compass(0));
    EXPECT_EQ(Blend(INFINITY), Compass(0));
}

// A plain arctangent of the ratio would lose the cosine's sign and take 135 to -26.57. On the axes
// the sine or cosine is 0, so halving the vertical part changes nothing.
TEST(EdgeLightFilter, InterlacedDirectionKeepsItsQuadrant)
{
    // Seen in a half-height field the vertical part halves: atan2(0.5 sin a, cos a).
    // 135 -> 153.43 (I = 3, x = 0.41); 225 -> 206.57 (I = 4, x = 0.59); multiples of 90 stay.
    EXPECT_EQ(Blend(90.0f, true), Compass(2));
    EXPECT_EQ(Blend(180.0f, true), Compass(4));
    // 135 -> 153.43: kernels 3 and 4 at x = 0.4097; the changing pair trunc(-100 + 81.9) = -18 and 18.
    EXPECT_EQ(Blend(135.0f, true), (Kernel{100, -18, -100, 100, -200, -100, 100, 100, 18}));
    // 225 -> 206.57: kernels 4 and 5 at x = 0.5903 (the mirrored reading would give 153.43).
    EXPECT_EQ(Blend(225.0f, true), (Kernel{100, 100, 18, 100, -200, -100, 100, -18, -100}));
}

TEST(EdgeLightFilter, AlphaStepUnderDirectionZeroAndOneEighty)
{
    Picture p(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) p.At(x, y) = Grey(77, x >= 2 ? 255 : 0);
    // Kernel 0's columns sum to -300, 0 and 300, so x = 1 gives 300 * (255 - 0) = 76500. At x = 4
    // the last column is repeated: 300 * (255 - 255) = 0.
    const std::vector<int32_t> row = {0, 76500, 76500, 0, 0};
    std::vector<int32_t> expected;
    for (int y = 0; y < 3; ++y) expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(EdgeMap(p, EdgeChannel::Alpha, 0.0f), expected);
    // Kernel 4 is not the negative of kernel 0, as both have -200 in the centre, but its column
    // sums are, and with all rows alike only those count.
    for (auto& v : expected) v = -v;
    EXPECT_EQ(EdgeMap(p, EdgeChannel::Alpha, 180.0f), expected);
}

TEST(EdgeLightFilter, SinglePixelGivesTheKernelTurnedHalfway)
{
    // Response at (x, y) = 255 x w[2 - y][2 - x]; the clamped rows and columns add only zeros.
    for (bool bottomUp : {false, true}) {
        Picture p(3, 3, bottomUp);
        for (auto& px : p.pixels) px = Grey(0, 0);
        p.At(1, 1) = Grey(0, 255);
        // This kernel differs from its left-right and top-bottom mirror images, so a flipped row
        // or column order would show.
        const Kernel k = Compass(1);
        std::vector<int32_t> expected;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) expected.push_back(255 * k[(2 - y) * 3 + (2 - x)]);
        EXPECT_EQ(EdgeMap(p, EdgeChannel::Alpha, 45.0f), expected) << bottomUp;
    }
}

TEST(EdgeLightFilter, EdgeColumnsRepeatExceptLumaWhichMirrors)
{
    Picture p(3, 2);
    const int values[3] = {10, 50, 90};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) p.At(x, y) = Grey(values[x]);  // luma of grey v is v
    // Direction 0: response 300 x (c(x + 1) - c(x - 1)) on vertically uniform rows.
    EXPECT_EQ(EdgeMap(p, EdgeChannel::Red, 0.0f),
              (std::vector<int32_t>{12000, 24000, 12000, 12000, 24000, 12000}));
    // At x = 0 the mirrored left neighbour is column 1, so 300 * (50 - 50) = 0, where repeating
    // gives 300 * (50 - 10) = 12000.
    EXPECT_EQ(EdgeMap(p, EdgeChannel::Luma, 0.0f), (std::vector<int32_t>{0, 24000, 0, 0, 24000, 0}));
}

TEST(EdgeLightFilter, UniformSourceGivesZeroForEveryChannel)
{
    Picture p(6, 4);
    for (auto& px : p.pixels) px = ArgbPixel(200, 30, 140, 250);
    for (int c = 0; c < 5; ++c)
        for (float d : {0.0f, 22.5f, 100.0f, 300.0f})
            EXPECT_EQ(EdgeMap(p, static_cast<EdgeChannel>(c), d), std::vector<int32_t>(24, 0))
                << c << " " << d;
}

TEST(EdgeLightFilter, UnknownChannelContributesNothing)
{
    Picture p(3, 3);
    p.At(1, 1) = Grey(255);
    EXPECT_EQ(EdgeMap(p, static_cast<EdgeChannel>(9), 0.0f), std::vector<int32_t>(9, 0));
}

TEST(EdgeLightFilter, OnePixelWideImageRepeatsItsPixelForEveryChannel)
{
    // With one column there is none to mirror, so Luma repeats too and each kernel row counts by
    // its sum. Bottom line: 100 * 100 - 200 * 200 + 100 * 200 = -10000.
    Picture p(1, 3);
    p.At(0, 0) = Grey(0);
    p.At(0, 1) = Grey(100);
    p.At(0, 2) = Grey(200);
    // Kernel 0's row sums are 100, -200, 100; rows clamp at the top and bottom.
    const std::vector<int32_t> expected = {10000, 0, -10000};
    EXPECT_EQ(EdgeMap(p, EdgeChannel::Luma, 0.0f), expected);
    EXPECT_EQ(EdgeMap(p, EdgeChannel::Blue, 0.0f), expected);
}

TEST(ConvolutionKernel, NormalisationOfASignedKernel)
{
    IntPlane plane(2, 2, false, true);
    Picture bounds(2, 2);
    const Kernel k = Compass(0);
    ConvolutionKernel kernel(nullptr, k.data(), 0.0f, &bounds.world, &plane, EdgeChannel::Alpha);
    EXPECT_EQ(kernel.ready, 1);
    EXPECT_EQ(kernel.allNonNegative, 0);
    EXPECT_EQ(kernel.shift, 16);
    EXPECT_EQ(kernel.reciprocal, 65536);  // sum 0 counts as 1
    EXPECT_EQ(kernel.remainder255, 0);
    EXPECT_EQ(kernel.topCount, 1);
    EXPECT_EQ(kernel.rightCount, 1);
    // Left border: the two right columns, (100 + 100 + 100) + (100 - 200 + 100) = 300.
    EXPECT_EQ(kernel.leftReciprocal[0], 65536 / 300);
    // 65536 / 300 = 218 leaves 65536 - 65400 = 136, which is kept times 255 as 34680.
    EXPECT_EQ(kernel.leftRemainder[0], (65536 - 218 * 300) * 255);
    // Right border: the two left columns, -300 + 0 = -300: division toward zero.
    EXPECT_EQ(kernel.rightReciprocal[0], -218);
    // Same remainder as on the left, since -218 * -300 is also 65400.
    EXPECT_EQ(kernel.rightRemainder[0], (65536 - 218 * 300) * 255);
    // Top border: the two bottom rows, -200 + 100.
    EXPECT_EQ(kernel.topReciprocal[0], -655);
    EXPECT_EQ(kernel.leftReciprocal[1], kernel.reciprocal);  // the last entry is the whole kernel's
    // No weight is 0, so all nine are listed row by row: entry 4 is row 1, column 1, and entry 5
    // is row 1, column 2.
    EXPECT_EQ(kernel.sparseCount, 9);
    EXPECT_EQ(kernel.sparseRows[4], 1);
    EXPECT_EQ(kernel.sparseColumns[5], 2);
    EXPECT_EQ(kernel.sparseWeights[4], -200);
}

TEST(ConvolutionKernel, NonNegativeKernelUsesShift23)
{
    IntPlane plane(1, 1, false, true);
    Picture bounds(1, 1);
    const int w[9] = {1, 2, 1, 2, 4, 2, 1, 2, 0};
    ConvolutionKernel kernel(nullptr, w, 0.0f, &bounds.world, &plane, EdgeChannel::Red);
    EXPECT_EQ(kernel.shift, 23);
    EXPECT_EQ(kernel.reciprocal, 8388608 / 15);
    // 8388608 / 15 = 559240 leaves 8, stored as 8 * 255 = 2040.
    EXPECT_EQ(kernel.remainder255, (8388608 - (8388608 / 15) * 15) * 255);
    // The zero in the last corner is left out of the list.
    EXPECT_EQ(kernel.sparseCount, 8);
}

TEST(EdgeLightFilter, StopAnswerEndsTheConvolutionAndLeavesTheRestZero)
{
    FilterPicture p(4, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 4; ++x) p.At(x, y) = ArgbPixel(static_cast<uint8_t>(x * 80), 0, 0, 0);
    IntPlane plane(70, 4, false, true);
    ScriptedHost host;
    host.stopAtCall = 2;  // the question after line 0
    EdgeLightFilter filter(&host, &p.world, &p.world, 0, 0, EdgeChannel::Alpha, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                           &plane);
    EXPECT_EQ(filter.Run(), 1) << "lines [0, 1) convolved";
    EXPECT_EQ(host.progressCalls, 2);
    // The alphas are 0, 80, 160 and 240, so x = 1 gives 300 * (160 - 0).
    EXPECT_EQ(plane.Row(0)[1], 300 * 160);
    for (int y = 1; y < 70; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(plane.Row(y)[x], 0) << x << "," << y;
    // Without a stop it asks before and after lines 0 and 64.
    ScriptedHost patient;
    EdgeLightFilter again(&patient, &p.world, &p.world, 0, 0, EdgeChannel::Alpha, 0.0f, 1.0f, 0.0f, 0.0f,
                          0.0f, &plane);
    EXPECT_EQ(again.Run(), 70);
    EXPECT_EQ(patient.progressCalls, 4);
    EXPECT_EQ(plane.Row(69)[2], 300 * 160);
}

TEST(EdgeLightFilter, StopAnswersOnAPoolConvolveTheLinesOfTheLoopWithoutOne)
{
    // Lines 0 .. 129 in bands on four workers, the checks asked ahead: a stop answered before line
    // y leaves [0, y), one answered after line y keeps line y.
    FilterPicture p(4, 130);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 4; ++x) p.At(x, y) = ArgbPixel(static_cast<uint8_t>(x * 80), 0, 0, 0);
    struct Case
    {
        // Counted from 1; no call has number 0, so that case runs through.
        int32_t stopAtCall;
        // Both the value Run returns and the first line left at zero.
        int32_t end;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {3, 64}, {4, 65}, {0, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAtCall);
        // A new plane for each case; otherwise lines convolved by an earlier case would still hold
        // values where zeros are expected.
        IntPlane plane(130, 4, false, true);
        ScriptedHost host;
        // The count must be set before the pool is built, and goes back to 0 right after.
        SetProcessorCountForTesting(4);
        host.ownPool = new WorkerPool();
        SetProcessorCountForTesting(0);
        host.stopAtCall = c.stopAtCall;
        EdgeLightFilter filter(&host, &p.world, &p.world, 0, 0, EdgeChannel::Alpha, 0.0f, 1.0f, 0.0f, 0.0f,
                               0.0f, &plane);
        EXPECT_EQ(filter.Run(), c.end);
        for (int y = 0; y < 130; ++y) ASSERT_EQ(plane.Row(y)[1], y < c.end ? 300 * 160 : 0) << y;
    }
}

TEST(EdgeLightFilter, InterlacedServicesTurnTheDirection)
{
    FilterPicture p(3, 3);
    IntPlane plane(3, 3, true, true);
    ScriptedHost host;
    host.interlaced = true;
    // The constructor already builds the kernel, so Run is not needed.
    EdgeLightFilter filter(&host, &p.world, &p.world, 7, 8, EdgeChannel::Luma, 135.0f, 1.0f, 2.0f, 3.0f, 4.0f,
                           &plane);
    // Ends the test on null, because the copy below goes through this pointer.
    ASSERT_NE(filter.kernel, nullptr);
    Kernel used{};
    std::copy(filter.kernel->weights.begin(), filter.kernel->weights.end(), used.begin());
    EXPECT_EQ(used, Blend(135.0f, true));
    EXPECT_EQ(filter.mode, static_cast<int32_t>(FilterMode::Kernel3x3));
    EXPECT_EQ(filter.amount, 256);
    EXPECT_EQ(filter.reserved1, 8);
    EXPECT_EQ(filter.postBlur, 4.0f);
}

TEST(ConvolutionKernel, RunWithReusedLinesEqualsLineByLine)
{
    for (bool bottomUp : {false, true}) {
        FilterPicture p(13, 9, ArgbPixel(), bottomUp);
        unsigned s = 77;
        for (auto& px : p.pixels) {
            // The fixed seed gives the same picture on each run, and unsigned overflow wraps by
            // definition. The shifts skip the lowest bits, which repeat after few steps in such a
            // generator.
            s = s * 1103515245u + 12345u;
            px = ArgbPixel(static_cast<uint8_t>(s >> 24), static_cast<uint8_t>(s >> 16),
                           static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s >> 3));
        }
        for (int c = 0; c < 5; ++c) {
            IntPlane run(9, 13, false, true), lines(9, 13, false, true);
            const Kernel k = Blend(200.0f);
            ConvolutionKernel a(nullptr, k.data(), 0.0f, &p.world, &run, static_cast<EdgeChannel>(c));
            a.Run(&p.world);
            ConvolutionKernel b(nullptr, k.data(), 0.0f, &p.world, &lines, static_cast<EdgeChannel>(c));
            // Last line first, so no result can rest on the line above having just been convolved.
            for (int y = 8; y >= 0; --y) b.ConvolveLine(&p.world, y);
            ASSERT_EQ(std::vector<int32_t>(run.values, run.values + 117),
                      std::vector<int32_t>(lines.values, lines.values + 117))
                << c << " " << bottomUp;
        }
    }
}

namespace {

// The 3x3 convolution written out per pixel: rows clamped, missing columns repeated (mirrored
// for Luma), channel values as the "Edges from" popup defines them.
std::vector<int32_t> ModelEdgeMap(Picture& p, EdgeChannel channel, const Kernel& k)
{
    const int w = p.world.width, h = p.world.height;
    auto value = [&](int x, int y) {
        const ArgbPixel q = p.At(x, y);
        switch (channel) {
            // The lambda's deduced return type must be the same in each branch, and the luma
            // branch yields int, hence the int32_t.
            case EdgeChannel::Alpha: return int32_t{q.alpha};
            case EdgeChannel::Luma: return (77 * q.red + 150 * q.green + 29 * q.blue) >> 8;
            case EdgeChannel::Red: return int32_t{q.red};
            case EdgeChannel::Green: return int32_t{q.green};
            default: return int32_t{q.blue};
        }
    };
    // Mirroring reads columns 1 and w - 2, which both exist only from width 2 on.
    const bool mirror = channel == EdgeChannel::Luma && w >= 2;
    std::vector<int32_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int32_t sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int sx = x + dx;
                    if (sx < 0) sx = mirror ? 1 : 0;
                    if (sx >= w) sx = mirror ? w - 2 : w - 1;
                    // Rows are clamped for Luma as well. The kernel is not flipped: k[0] meets the
                    // upper left neighbour, which is why a single pixel yields the kernel turned
                    // halfway.
                    sum += k[3 * (dy + 1) + dx + 1] * value(sx, std::clamp(y + dy, 0, h - 1));
                }
            }
            out.push_back(sum);
        }
    }
    return out;
}

TEST(EdgeLightFilter, EveryChannelAndWidthMatchesThePerPixelFormula)
{
    // Widths around the 8-pixel vectors of the fast loops, both storage orders.
    unsigned s = 5;
    // 2 is the narrowest width that mirrors; 23 = 2 * 8 + 7 and 41 = 5 * 8 + 1 leave a long and a
    // short remainder.
    for (int w : {2, 7, 8, 9, 16, 23, 41}) {
        for (bool bottomUp : {false, true}) {
            Picture p(w, 5, bottomUp);
            for (auto& px : p.pixels) {
                s = s * 1103515245u + 12345u;
                px = ArgbPixel(static_cast<uint8_t>(s >> 24), static_cast<uint8_t>(s >> 16),
                               static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s >> 3));
            }
            for (int c = 0; c < 5; ++c) {
                const auto channel = static_cast<EdgeChannel>(c);
                // Each channel gets another pair of kernels, at the fraction 17 / 45 = 0.378,
                // where the changing entries are trunc(100 - 75.6) = 24 and -24.
                const float direction = 17.0f + 45.0f * c;
                const auto expected = ModelEdgeMap(p, channel, Blend(direction));
                // A failing ASSERT_EQ returns only from this lambda, so the widths and channels
                // after it are still tried.
                ForEachLoopPath([&] {
                    ASSERT_EQ(EdgeMap(p, channel, direction), expected) << w << " wide, channel " << c;
                });
            }
        }
    }
}

}  // namespace
