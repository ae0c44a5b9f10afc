// IntPlane::BoxBlur's 32-bit passes against the 64-bit running sums, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "image/int_plane.h"
#include "support/loop_paths.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

std::vector<int32_t> Blurred(int rows, int cols, bool interlaced, const std::vector<int32_t>& v, float radius,
                             bool reference)
{
    IntPlane p(rows, cols, interlaced, true);
    std::copy(v.begin(), v.end(), p.values);
    if (reference)
        p.BoxBlurReference(radius);
    else
        p.BoxBlur(radius);
    EXPECT_EQ(p.scratch, nullptr);
    return std::vector<int32_t>(p.values, p.values + v.size());
}

TEST(IntPlaneFastPath, LentScratchGivesTheSameValuesAndStaysTheLenders)
{
    std::mt19937 rng(21);
    const int rows = 37, cols = 53;
    std::vector<int32_t> v(static_cast<std::size_t>(rows) * cols);
    for (auto& x : v) x = static_cast<int32_t>(rng() % 8192) - 4096;
    for (float radius : {0.5f, 2.0f, 3.390625f}) {
        IntPlane lent(rows, cols, false, true, true);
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
    const int sizes[][2] = {{1, 1}, {1, 17}, {17, 1}, {2, 3}, {9, 7}, {31, 13}, {4, 300}, {260, 5}, {40, 41}};
    // Value ranges: the edge map's (fits 32 bits), signed, at the 32-bit bound, and far past it.
    const int32_t ranges[][2] = {{0, 3300}, {-4096, 4095}, {-100000, 100000}, {-2000000000, 2000000000}};
    for (const auto& size : sizes) {
        const int rows = size[0], cols = size[1];
        const int longest = std::max(rows, cols);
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
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i % 3 == 0) ? bound : -bound;
        for (float radius : {0.5f, 3.0f, 9.25f})
            ForEachLoopPath([&] {
                ASSERT_EQ(Blurred(23, 19, false, v, radius, false), Blurred(23, 19, false, v, radius, true))
                    << bound << " " << radius;
            });
    }
}

}  // namespace

namespace {

TEST(IntPlaneFastPath, ApplyThresholdEqualsTheSixtyFourBitRule)
{
    std::mt19937 rng(9);
    const int32_t ranges[] = {0, 1, 4095, 204000, 33554431, 33554432, 2147483647};
    const int scales[] = {64, -64, 0, 1, 4096, 65536, -2147483647 - 1};
    const int thresholds[] = {0, 10, -10, 2147483647, -2147483647 - 1, 2147480000};
    for (int32_t range : ranges)
        for (int scale : scales)
            for (int threshold : thresholds)
                for (int kind = -1; kind <= 3; ++kind) {
                    IntPlane ref(3, 7, false, true);
                    std::uniform_int_distribution<int32_t> value(-range, range);
                    for (int i = 0; i < 21; ++i) ref.values[i] = value(rng);
                    ref.values[0] = range;  // the bound itself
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
    FourWorkers() { SetProcessorCountForTesting(5); }
    ~FourWorkers() { SetProcessorCountForTesting(0); }
    WorkerPool& Pool()
    {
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
                    IntPlane p(rows, cols, interlaced, true);
                    std::copy(v.begin(), v.end(), p.values);
                    p.BoxBlur(radius, &workers.Pool());
                    ASSERT_EQ(std::vector<int32_t>(p.values, p.values + v.size()), reference);
                });
            }
    }
}

TEST(IntPlaneFastPath, ThresholdThenBlurRowByRowEqualsThePlaneWidePasses)
{
    // Rows handed in any order, from buffers of their own or from the plane, on several slots; some
    // rows' values need the 64-bit row pass while others do not.
    FourWorkers workers;
    std::mt19937 rng(8);
    const int rows = 150, cols = 41;
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    for (int32_t range : {60000, 200000000}) {
        std::vector<int32_t> v(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int32_t r = i / cols % 7 == 3 ? range : 60000;
            v[i] = static_cast<int32_t>(rng() % (2 * static_cast<uint32_t>(r))) - r;
        }
        for (float radius : {0.0f, -1.0f, 0.75f, 3.0f, 90.0f})
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE(testing::Message() << range << " r " << radius << " i " << interlaced);
                IntPlane expected(rows, cols, interlaced, true);
                std::copy(v.begin(), v.end(), expected.values);
                expected.ApplyThresholdReference(64, 640, ThresholdKind::Negative);
                if (radius > 0.0f) expected.BoxBlurReference(radius);
                ForEachLoopPath([&] {
                    IntPlane plane(rows, cols, interlaced, true, true);
                    std::fill(plane.values, plane.values + count, -5);  // whatever was there before
                    IntPlane::ThresholdThenBlur finish(plane, 64, 640, ThresholdKind::Negative, radius,
                                                       radius > 0.0f ? plane.spare : nullptr);
                    ASSERT_EQ(finish.Blurs(), radius > 0.0f);
                    std::vector<int> order(rows);
                    std::iota(order.begin(), order.end(), 0);
                    std::shuffle(order.begin(), order.end(), rng);
                    std::vector<int32_t> line(cols);
                    for (int y : order) {
                        const int32_t* from = v.data() + static_cast<std::size_t>(y) * cols;
                        int32_t* into = finish.Blurs() && y % 2 == 0 ? line.data() : plane.Row(y);
                        std::copy(from, from + cols, into);
                        finish.Row(y % 4, y, into);
                    }
                    finish.Columns(&workers.Pool());
                    ASSERT_EQ(std::vector<int32_t>(plane.values, plane.values + count),
                              std::vector<int32_t>(expected.values, expected.values + count));
                });
            }
    }
}

}  // namespace
