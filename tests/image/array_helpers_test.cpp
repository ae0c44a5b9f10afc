#include "image/array_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

TEST(PickSmallestUnused, HandsOutValuesInAscendingOrderFirstOfEqualsFirst)
{
    const float values[4] = {3, 1, 2, 1};
    uint8_t used[4] = {0, 0, 0, 0};
    struct Step
    {
        float value;
        int marked;
    };
    const Step steps[] = {{1, 1}, {1, 3}, {2, 2}, {3, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(PickSmallestUnused(values, used, 4), s.value);
        EXPECT_EQ(used[s.marked], 1) << s.value;
    }
    const uint8_t before[4] = {used[0], used[1], used[2], used[3]};
    EXPECT_EQ(PickSmallestUnused(values, used, 4), 1e20f);
    EXPECT_EQ(std::vector<uint8_t>(used, used + 4), std::vector<uint8_t>(before, before + 4));
}

TEST(PickSmallestUnused, ValuesAboveTheLimitAreNeverPicked)
{
    const float values[3] = {3e20f, 1e20f, 5e20f};
    uint8_t used[3] = {0, 0, 0};
    EXPECT_EQ(PickSmallestUnused(values, used, 3), 1e20f);
    EXPECT_EQ(used[1], 1);  // exactly 1e20 is still a value
    EXPECT_EQ(PickSmallestUnused(values, used, 3), 1e20f);
    EXPECT_EQ(used[0] + used[2], 0);
}

TEST(QuantizeArray, NearestMultipleHalvesAwayFromZero)
{
    std::vector<int> v = {14, 15, -15, 0, -14, 25, -25, 24};
    QuantizeArray(v.data(), 5, 10);
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 5), (std::vector<int>{10, 20, -20, 0, -10}));
    // Pinned: an exact half with step 50 rounds away from zero (a float reciprocal would give 0).
    std::vector<int> halves = {25, -25, 24, 75};
    QuantizeArray(halves.data(), 4, 50);
    EXPECT_EQ(halves, (std::vector<int>{50, -50, 0, 100}));
    std::vector<int> negativeStep = {14, 15};
    QuantizeArray(negativeStep.data(), 2, -10);
    EXPECT_EQ(negativeStep, (std::vector<int>{10, 20}));
    std::vector<int> big = {INT_MAX};
    QuantizeArray(big.data(), 1, 1000);  // 2147484000 does not fit: saturates
    EXPECT_EQ(big[0], INT_MAX);
}

TEST(QuantizeToLevels, LevelsSampledFromTheArray)
{
    // percentStep 50: n = 2, level 1 = value at t = 3 (60); levels {100, 60, 0}, midpoints 80, 30.
    std::vector<int> v = {0, 20, 40, 60, 80, 100};
    QuantizeToLevels(v.data(), 6, 50);
    EXPECT_EQ(v, (std::vector<int>{0, 0, 60, 60, 60, 100}));

    // n = 1: above 50 becomes 100, the rest 0.
    std::vector<int> one = {51, 50, 99, 0};
    QuantizeToLevels(one.data(), 4, 60);
    EXPECT_EQ(one, (std::vector<int>{100, 0, 100, 0}));

    // n = 3 on a falling profile of 6 values: t = 2 and 4 read 60 and 10, so levels
    // {100, 60, 10, 0}; midpoints 80, 35, 5.
    std::vector<int> three = {100, 90, 60, 50, 10, 0};
    QuantizeToLevels(three.data(), 6, 33);
    EXPECT_EQ(three, (std::vector<int>{100, 100, 60, 60, 10, 0}));

    // n = 2 on 3 values: t = 1.5 reads halfway between 20 and 60: levels {100, 40, 0},
    // midpoints 70 and 20 (20 itself is not above 20).
    std::vector<int> between = {0, 20, 60};
    QuantizeToLevels(between.data(), 3, 50);
    EXPECT_EQ(between, (std::vector<int>{0, 0, 40}));

    std::vector<int> few = {10, 70};
    QuantizeToLevels(few.data(), 2, 50);  // count <= n: unchanged
    EXPECT_EQ(few, (std::vector<int>{10, 70}));
}

TEST(NormalizeArray, LargestBecomesScaleRoundedHalfAwayFromZero)
{
    struct Case
    {
        std::vector<int> in;
        int scale;
        std::vector<int> out;
        const char* why;
    };
    const Case cases[] = {
        {{1, 2, 4}, 100, {25, 50, 100}, "exact quarters"},
        {{0, -3}, 100, {100, 100}, "no positive value: all become scale"},
        // Pinned: the quotient is rounded as a real number: 200 / 3 = 66.67 gives 67 (not 66).
        {{2, 3}, 100, {67, 100}, "rounded, not truncated first"},
        {{-1, 2}, 5, {-3, 5}, "-2.5 rounds away from zero"},
        {{1, 3}, 2000000000, {666666667, 2000000000}, "the product is wider than 32 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<int> v = c.in;
        NormalizeArray(v.data(), int(v.size()), c.scale);
        EXPECT_EQ(v, c.out);
    }
}

TEST(ApplyWeights, ShiftsTheProductRightByEight)
{
    std::vector<int> v = {100, 100, -100, 1000};
    const int w[4] = {256, 128, 128, 0};
    ApplyWeights(v.data(), w, 4);
    EXPECT_EQ(v, (std::vector<int>{100, 50, -50, 0}));
    std::vector<int> odd = {-3};
    const int half = 128;
    ApplyWeights(odd.data(), &half, 1);
    EXPECT_EQ(odd[0], -2);  // arithmetic shift: -384 >> 8 = -1.5 rounded down
}

TEST(InterpolateAt, LinearBetweenNeighboursBySize)
{
    const int table[4] = {0, 10, 20, 1000};
    EXPECT_EQ(InterpolateAt(table, 1.5f), 15);
    EXPECT_EQ(InterpolateAt(table, -1.5f), 15);
    EXPECT_EQ(InterpolateAt(table, 2.0f), 20);
    EXPECT_EQ(InterpolateAt(table, 1.25f), 12);   // 12.5 truncated
    EXPECT_EQ(InterpolateAt(table, 3.0f), 1000);  // whole: the entry after the end is not read
    const int down[2] = {20, 10};
    EXPECT_EQ(InterpolateAt(down, 0.25f), 17);  // 20 - 2.5 = 17.5 truncated toward zero
}

TEST(KeepEveryNth, ZeroesAllButMultiplesAndTheLast)
{
    std::vector<int> seven(7, 1), eight(8, 1), keep(5, 1);
    KeepEveryNth(seven.data(), 7, 3);
    EXPECT_EQ(seven, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
    KeepEveryNth(eight.data(), 8, 3);
    EXPECT_EQ(eight, (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 1}));
    KeepEveryNth(keep.data(), 5, -1);
    EXPECT_EQ(keep, std::vector<int>(5, 1));
}

TEST(KeepEveryNthFrom, CountsFromTheOffset)
{
    std::vector<int> a(8, 1), b(8, 1);
    KeepEveryNthFrom(a.data(), 8, 3, 1);
    EXPECT_EQ(a, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 1}));
    KeepEveryNthFrom(b.data(), 8, 3, 5);  // index 2: r = -3 raised to 0; the last index has no exception
    EXPECT_EQ(b, (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0}));
}

TEST(ForeshortenAngle, FoldsTheTangentWithinItsHalfTurn)
{
    struct Case
    {
        float in, k, out, tolerance;
    };
    const Case cases[] = {
        {45, 1, 45, 1e-4f},        {30, 1, 30, 1e-4f}, {45, 2, 26.565f, 2e-3f},  // atan(1 / 2) in degrees
        {135, 2, 153.435f, 2e-3f},  // 135 + (atan(-1/2) - atan(-1)) in degrees
        {0, 3, 0, 1e-6f},
    };
    for (const Case& c : cases) {
        float a = c.in;
        ForeshortenAngle(&a, c.k);
        EXPECT_NEAR(a, c.out, c.tolerance) << c.in << " by " << c.k;
    }
}

TEST(ForeshortenAngle, UsesItsDegreeConstantToTheLastBit)
{
    // With a huge k, atan(t / k) is as good as 0 and the angle becomes a - C x atan(tan(a x r)) =
    // a x (1 - C x r), with r = 0.0174532924f and C = 57.2957763671875 = 469367 x 2^-13. Written
    // out in binary, r = m x 2^-29 and 1 - C x r = (2^42 - 469367 m) x 2^-42 = 275549 x 2^-42, so
    // the result is a few millionths of a degree, held exactly by a float. Any other constant (the
    // exact 180 / pi gives about an eighth of it) changes it.
    int exponent = 0;
    const float mantissa = std::frexp(0.0174532924f, &exponent);
    ASSERT_EQ(exponent, -5);
    const int64_t m = static_cast<int64_t>(std::ldexp(mantissa, 24));
    const int64_t d = (int64_t{1} << 42) - 469367 * m;
    EXPECT_EQ(d, 275549);
    for (int a : {45, -30, 1}) {
        float angle = static_cast<float>(a);
        ForeshortenAngle(&angle, 1e30f);
        EXPECT_EQ(angle, static_cast<float>(std::ldexp(static_cast<double>(a * d), -42))) << a;
    }
}

TEST(CrossfadeArrays, TruncatesTheMixAndMayWriteOverA)
{
    std::vector<int> a = {1, 10, -1, 0}, b = {2, 20, -2, 7};
    std::vector<int> out(4);
    EXPECT_EQ(CrossfadeArrays(a.data(), b.data(), out.data(), 4, 0.5f), 4);
    EXPECT_EQ(out, (std::vector<int>{1, 15, -1, 3}));
    CrossfadeArrays(a.data(), b.data(), out.data(), 4, 0.0f);
    EXPECT_EQ(out, a);
    CrossfadeArrays(a.data(), b.data(), a.data(), 4, 1.0f);
    EXPECT_EQ(a, b);
}

TEST(ArrayHelpers, CountOfZeroOrLessTouchesNothing)
{
    std::vector<int> v = {7, 8, 9};
    const int w[3] = {0, 0, 0};
    for (int count : {0, -2}) {
        QuantizeArray(v.data(), count, 5);
        QuantizeToLevels(v.data(), count, 50);
        NormalizeArray(v.data(), count, 1);
        ApplyWeights(v.data(), w, count);
        KeepEveryNth(v.data(), count, 2);
        KeepEveryNthFrom(v.data(), count, 2, 1);
        EXPECT_EQ(CrossfadeArrays(w, w, v.data(), count, 0.5f), count);
    }
    EXPECT_EQ(v, (std::vector<int>{7, 8, 9}));
}
