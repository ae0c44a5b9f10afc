// IntPlane::BoxBlur's 32-bit passes against the 64-bit running sums, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "image/cpu_features.h"
#include "image/int_plane.h"
#include "image/int_plane_avx2.h"
#include "support/loop_paths.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// Runs one blur on a fresh plane and returns a copy of the result, so the caller's input stays
// usable for the other blur. v must hold exactly rows x cols values: the copy in is unchecked, and
// v.size() also decides how much is read back.
std::vector<int32_t> Blurred(int rows, int cols, bool interlaced, const std::vector<int32_t>& v, float radius,
                             bool reference)
{
    IntPlane p(rows, cols, interlaced, true);
    std::copy(v.begin(), v.end(), p.values);
    if (reference)
        p.BoxBlurReference(radius);
    else
        p.BoxBlur(radius);
    // Whichever blur ran, the plane must not be left pointing at working storage.
    EXPECT_EQ(p.scratch, nullptr);
    return std::vector<int32_t>(p.values, p.values + v.size());
}

// Here the scratch is the plane's own spare part instead of a block the blur obtains itself. The
// result must not depend on that, and the plane must not hold on to the pointer.
TEST(IntPlaneFastPath, LentScratchGivesTheSameValuesAndStaysTheLenders)
{
    std::mt19937 rng(21);
    const int rows = 37, cols = 53;
    std::vector<int32_t> v(static_cast<std::size_t>(rows) * cols);
    for (auto& x : v) x = static_cast<int32_t>(rng() % 8192) - 4096;
    // The whole part plus one gives the taps and the rest, in 256ths, the end weight: 0.5 is 1 tap
    // with weight 128, 2.0 is 3 taps with weight 0, 3.390625 is 4 taps with weight 100.
    for (float radius : {0.5f, 2.0f, 3.390625f}) {
        IntPlane lent(rows, cols, false, true, IntPlane::Storage::WithSpare);
        std::copy(v.begin(), v.end(), lent.values);
        std::fill(lent.spare, lent.spare + v.size(), 77);  // whatever the lender left there
        lent.BoxBlur(radius, nullptr, lent.spare);
        EXPECT_EQ(lent.scratch, nullptr);
        EXPECT_EQ(std::vector<int32_t>(lent.values, lent.values + v.size()), Blurred(rows, cols, false, v, radius, true))
            << radius;
    }
}

TEST(IntPlaneFastPath, BoxBlurEqualsTheRunningSumReference)
{
    std::mt19937 rng(5);
    // Single pixels, single rows and single columns come first, then small and lopsided planes
    // where one pass has a long line and the other a very short one.
    const int sizes[][2] = {{1, 1}, {1, 17}, {17, 1}, {2, 3}, {9, 7}, {31, 13}, {4, 300}, {260, 5}, {40, 41}};
    // Value ranges: the edge map's (fits 32 bits), signed, at the 32-bit bound, and far past it.
    const int32_t ranges[][2] = {{0, 3300}, {-4096, 4095}, {-100000, 100000}, {-2000000000, 2000000000}};
    for (const auto& size : sizes) {
        const int rows = size[0], cols = size[1];
        const int longest = std::max(rows, cols);
        // Windows are cut to half the line, so the radii below are placed around that point for
        // the longer side: for 1 x 17 half is 8, giving 8, 8.5 and 11, with 34 far beyond. The
        // shorter side is then well past its own cut.
        const float half = static_cast<float>(longest / 2);
        for (const auto& range : ranges) {
            std::uniform_int_distribution<int32_t> value(range[0], range[1]);
            std::vector<int32_t> v(static_cast<std::size_t>(rows) * cols);
            for (auto& x : v) x = value(rng);
            for (bool interlaced : {false, true}) {
                for (float radius : {0.0f, 0.25f, 1.0f, 1.5f, 2.75f, 7.0f, half, half + 0.5f, half + 3.0f,
                                     2.0f * longest, -1.0f}) {
                    SCOPED_TRACE(testing::Message() << rows << "x" << cols << " range " << range[1] << " i "
                                                    << interlaced << " r " << radius);
                    const auto reference = Blurred(rows, cols, interlaced, v, radius, true);
                    // An ASSERT inside the lambda returns from the lambda only, so the surrounding
                    // loops go on after a mismatch. The trace above tells which combination it
                    // was.
                    ForEachLoopPath([&] { ASSERT_EQ(Blurred(rows, cols, interlaced, v, radius, false), reference); });
                }
            }
        }
    }
}

TEST(IntPlaneFastPath, ExtremeValuesAtTheBoundStillMatch)
{
    // Alternating bounds of the 32-bit range and one value past it, which takes the 64-bit passes.
    for (int32_t bound : {4095, 4096, 8191}) {
        std::vector<int32_t> v(23 * 19);
        // One value in three is positive. As 19 leaves 1 when divided by 3, the pattern shifts by
        // one from row to row, so the columns see the same mix of signs as the rows.
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i % 3 == 0) ? bound : -bound;
        // Radius 9.25 asks for 10 taps, more than half of a 19-long row but not of a 23-long
        // column, so only the row window is cut.
        for (float radius : {0.5f, 3.0f, 9.25f})
            ForEachLoopPath([&] {
                ASSERT_EQ(Blurred(23, 19, false, v, radius, false), Blurred(23, 19, false, v, radius, true))
                    << bound << " " << radius;
            });
    }
}

TEST(IntPlaneFastPath, WideRowsOfStrongEdgesTakeTheThirtyTwoBitPasses)
{
    // The edge map's largest value (1993) in rows of every width the images allow: the window sums
    // and their reciprocal products fit whatever the row's length; 4096 no longer does.
    struct Case
    {
        // A window weighs 256 x (2 x taps - 1) + 2 x fraction: taps counts the centre and the
        // full-weight neighbours on one side, fraction is the weight of the element beyond them.
        int taps, fraction, length;
        int64_t maxAbs;
        bool fits;
    };
    // Two limits apply. The window sum: 1100 taps weigh 562944, times 3700 is 2082892800 and fits,
    // times 3900 is 2195481600 and does not. The reciprocal product: it can approach the value x
    // 2^19, and 4096 x 2^19 is exactly 2^31, so 4095 is the last value that passes even with a
    // small window.
    const Case cases[] = {{4, 0, 8191, 1993, true},      {4, 0, 4300, 1993, true},
                          {1001, 128, 8191, 1993, true}, {2, 200, 8191, 4095, true},
                          {2, 200, 8191, 4096, false},   {1100, 0, 8191, 3700, true},
                          {1100, 0, 8191, 3900, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IntPlane::BlurFits32(IntPlane::MakeBlurWindow(c.taps, c.fraction, c.length), c.maxAbs),
                  c.fits)
            << c.taps << " " << c.length << " " << c.maxAbs;
    // And the values are the reference's on such a row.
    std::vector<int32_t> v(2 * 8191);
    // The second branch stays at or below 1992, so 1993 is the largest value and recurs in every
    // group of five.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 5 == 0 ? 1993 : static_cast<int32_t>(i % 1993);
    ForEachLoopPath(
        [&] { ASSERT_EQ(Blurred(2, 8191, false, v, 3.5f, false), Blurred(2, 8191, false, v, 3.5f, true)); });
}

TEST(IntPlaneFastPath, MaxMinOfVectorsFindsBothEnds)
{
    // The vector routine is called directly here, so the test must check the processor itself:
    // AVX2 instructions fault where they are not supported.
    if (!UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    // Mostly large negative values, the smallest and the largest at every position of the vectors.
    std::mt19937 rng(15);
    // Whole multiples of the eight 32-bit lanes in a vector, so the returned count is expected to
    // be all of them.
    for (std::size_t count : {std::size_t{8}, std::size_t{16}, std::size_t{40}}) {
        for (std::size_t at = 0; at < count; ++at) {
            std::vector<int32_t> v(count);
            for (auto& x : v) x = -2000000000 + static_cast<int32_t>(rng() % 1000);
            v[at] = -2147483647 - 1;
            // The largest value travels with the smallest, three places on and wrapping round: for
            // count 8 and at 6 it lands at 1. With at least 8 elements the two never meet.
            v[(at + 3) % count] = -5;
            int32_t hi = 0, lo = 0;
            ASSERT_EQ(PlaneMaxMinAvx2(v.data(), count, hi, lo), count);
            EXPECT_EQ(lo, -2147483647 - 1) << count << " " << at;
            EXPECT_EQ(hi, 0) << count << " " << at;  // the starting values fold in
            // Starting from the opposite extremes, both answers have to come from the data.
            int32_t hi2 = -2147483647 - 1, lo2 = 2147483647;
            PlaneMaxMinAvx2(v.data(), count, hi2, lo2);
            EXPECT_EQ(hi2, -5) << count << " " << at;
            EXPECT_EQ(lo2, -2147483647 - 1) << count << " " << at;
        }
    }
}

}  // namespace

namespace {

TEST(IntPlaneFastPath, ApplyThresholdEqualsTheSixtyFourBitRule)
{
    std::mt19937 rng(9);
    // With scale 64, 33554431 gives a product of 2147483584, which fits 32 bits, while 33554432
    // gives 2^31, which does not.
    const int32_t ranges[] = {0, 1, 4095, 204000, 33554431, 33554432, 2147483647};
    const int scales[] = {64, -64, 0, 1, 4096, 65536, -2147483647 - 1};
    const int thresholds[] = {0, 10, -10, 2147483647, -2147483647 - 1, 2147480000};
    for (int32_t range : ranges)
        for (int scale : scales)
            for (int threshold : thresholds)
                for (int kind = -1; kind <= 3; ++kind) {
                    // 21 values are two vectors of eight and five left over, so a vector loop's
                    // tail is compared too.
                    IntPlane ref(3, 7, false, true);
                    std::uniform_int_distribution<int32_t> value(-range, range);
                    for (int i = 0; i < 21; ++i) ref.values[i] = value(rng);
                    ref.values[0] = range;  // the bound itself
                    // Taken before the reference runs, because the threshold overwrites the plane
                    // in place.
                    const std::vector<int32_t> input(ref.values, ref.values + 21);
                    ref.ApplyThresholdReference(scale, threshold, static_cast<ThresholdKind>(kind));
                    ForEachLoopPath([&] {
                        IntPlane fast(3, 7, false, true);
                        std::copy(input.begin(), input.end(), fast.values);
                        fast.ApplyThreshold(scale, threshold, static_cast<ThresholdKind>(kind));
                        ASSERT_EQ(std::vector<int32_t>(fast.values, fast.values + 21),
                                  std::vector<int32_t>(ref.values, ref.values + 21))
                            << range << " " << scale << " " << threshold << " " << kind;
                    });
                }
}

}  // namespace

namespace {

// A pool of four workers for the tests below (the machine's processor count aside).
struct FourWorkers
{
    // The count has to be set before the pool is constructed, which is why Pool() builds it on
    // demand.
    FourWorkers() { SetProcessorCountForTesting(5); }
    // This body runs before the member is destroyed, so the count goes back to 0 while the pool
    // still exists.
    ~FourWorkers() { SetProcessorCountForTesting(0); }
    WorkerPool& Pool()
    {
        // Creation takes no lock, so the first call must not race with another.
        if (!pool) pool = std::make_unique<WorkerPool>();
        return *pool;
    }
    std::unique_ptr<WorkerPool> pool;
};

TEST(IntPlaneFastPath, BandsOfRowsOnAPoolEqualTheReference)
{
    // Column passes split into bands of output rows that start in the cut head, the interior and
    // the cut tail, windows taller than a band, and rows wider than one strip of lanes.
    FourWorkers workers;
    std::mt19937 rng(31);
    const int sizes[][2] = {{300, 37}, {129, 5}, {65, 2100}, {1000, 3}};
    for (const auto& size : sizes) {
        const int rows = size[0], cols = size[1];
        std::vector<int32_t> v(static_cast<std::size_t>(rows) * cols);
        for (auto& x : v) x = static_cast<int32_t>(rng() % 4096);
        for (bool interlaced : {false, true})
            for (float radius : {1.0f, 3.0f, 2.5f, 70.0f, 150.25f}) {
                SCOPED_TRACE(testing::Message() << rows << "x" << cols << " i " << interlaced << " r " << radius);
                const auto reference = Blurred(rows, cols, interlaced, v, radius, true);
                ForEachLoopPath([&] {
                    // Blurred() passes no pool, so the plane is set up here. Each loop path needs
                    // a new one because the blur works in place.
                    IntPlane p(rows, cols, interlaced, true);
                    std::copy(v.begin(), v.end(), p.values);
                    p.BoxBlur(radius, &workers.Pool());
                    ASSERT_EQ(std::vector<int32_t>(p.values, p.values + v.size()), reference);
                });
            }
    }
}

TEST(IntPlaneFastPath, ThresholdThenBlurInBandsEqualsThePlaneWidePasses)
{
    // Bands of outputs in any order, on several slots, each from its own lines of every row it
    // reaches (made again for each band); some rows' values need the 64-bit passes, others not.
    std::mt19937 rng(8);
    const int rows = 150, cols = 41;
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    for (int32_t range : {60000, 200000000}) {
        std::vector<int32_t> v(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Every seventh row, starting with row 3, takes the larger range. After scale 64 and
            // threshold 640, 60000 leaves at most 298, but 200000000 leaves up to 3124360, far
            // past the 32-bit bound.
            const int32_t r = i / cols % 7 == 3 ? range : 60000;
            // The remainder is taken unsigned and shifted afterwards, giving -r to r - 1.
            v[i] = static_cast<int32_t>(rng() % (2 * static_cast<uint32_t>(r))) - r;
        }
        for (float radius : {0.0f, -1.0f, 0.75f, 3.0f, 90.0f})
            for (bool interlaced : {false, true})
                for (int bandRows : {1, 13, 64, 150}) {
                    SCOPED_TRACE(testing::Message()
                                 << range << " r " << radius << " i " << interlaced << " band " << bandRows);
                    IntPlane expected(rows, cols, interlaced, true);
                    std::copy(v.begin(), v.end(), expected.values);
                    // The order matters: the blur must see thresholded values, and a radius of
                    // zero or less leaves them as the result.
                    expected.ApplyThresholdReference(64, 640, ThresholdKind::Negative);
                    if (radius > 0.0f) expected.BoxBlurReference(radius);
                    ForEachLoopPath([&] {
                        IntPlane plane(rows, cols, interlaced, true, IntPlane::Storage::Unset);
                        // Results are clamped at 0 or above, so a row that no band wrote would
                        // show up as -5.
                        std::fill(plane.values, plane.values + count, -5);  // whatever was there before
                        IntPlane::ThresholdThenBlur finish(plane, 64, 640, ThresholdKind::Negative, radius);
                        ASSERT_EQ(finish.Blurs(), radius > 0.0f);
                        std::vector<int> bands;
                        for (int first = 0; first < rows; first += bandRows) bands.push_back(first);
                        // The generator moves on with each shuffle, so loop paths get different
                        // orders. No band may rely on another having run first.
                        std::shuffle(bands.begin(), bands.end(), rng);
                        for (int first : bands) {
                            // The last band may be shorter: bands of 13 over 150 rows end with
                            // rows 143 to 149.
                            const int end = std::min(rows, first + bandRows);
                            // The columns of a band read rows above and below it, so lines are
                            // prepared for the reach on both sides, cut at the plane's edges.
                            const int lo = std::max(0, first - finish.ColumnReach());
                            const int hi = std::min(rows, end + finish.ColumnReach());
                            std::vector<int32_t> lines(static_cast<std::size_t>(hi - lo) * cols), line(cols);
                            // Gathered over every line the band reads, neighbours outside it
                            // included, since any of them can push a column sum past 32 bits. It
                            // starts again at 0 for each band, so one wide row does not decide for
                            // distant bands.
                            int64_t maxAbs = 0;
                            for (int y = lo; y < hi; ++y) {
                                const int32_t* from = v.data() + static_cast<std::size_t>(y) * cols;
                                int32_t* out = lines.data() + static_cast<std::size_t>(y - lo) * cols;
                                // Without a blur odd rows in place, the others from a line of their own.
                                int32_t* in = finish.Blurs() || y % 2 == 0 ? line.data() : out;
                                // Line() gets a copy because v must stay intact: overlapping bands
                                // and later loop paths read the same rows again.
                                std::copy(from, from + cols, in);
                                maxAbs = std::max(maxAbs, finish.Line(first % 4, in, out));
                            }
                            // lo tells which plane row lines begins with; only rows first to end -
                            // 1 are this band's output.
                            finish.ColumnsOfBand(lines.data(), lo, first, end, maxAbs);
                        }
                        ASSERT_EQ(std::vector<int32_t>(plane.values, plane.values + count),
                                  std::vector<int32_t>(expected.values, expected.values + count));
                    });
                }
    }
}

TEST(IntPlaneFastPath, BandScratchComesFromTheFrameworksAllocator)
{
    // The row pass's prefix sums and the bands' lines are the allocator's like every other block:
    // when none can be had the blur raises its memory exception and holds nothing afterwards.
    FourWorkers workers;
    // With the spare part lent as scratch, the blur still has to obtain its prefix sums, and that
    // is the allocation counted and failed below.
    IntPlane plane(70, 33, false, true, IntPlane::Storage::WithSpare);
    std::fill(plane.values, plane.values + 70 * 33, 9);
    IntPlane::ThresholdThenBlur finish(plane, 64, 0, ThresholdKind::Positive, 2.0f);
    std::vector<int32_t> line(33, 640), out(33);
    // The list is built before the loop body runs, so the pool already exists when the live blocks
    // are first counted.
    for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &workers.Pool()}) {
        const int blocks = FxAllocLiveBlocks();
        const int before = FxAnyAllocAttempts();
        // An ordinary blur comes first, to show that this call really does go to the allocator.
        plane.BoxBlur(2.0f, pool, plane.spare);
        EXPECT_GE(FxAnyAllocAttempts() - before, 1) << "the prefix sums";
        FxAllocFailAll(true);
        EXPECT_THROW(plane.BoxBlur(2.0f, pool, plane.spare), CMemoryException);
        EXPECT_THROW(finish.Line(1, line.data(), out.data()), CMemoryException);
        // Lifted before the next round, whose first blur has to succeed.
        FxAllocResetFailures();
        // Equal counts mean that the successful blur gave back what it took and that neither
        // failed call left a block behind.
        EXPECT_EQ(FxAllocLiveBlocks(), blocks);
    }
}

}  // namespace
