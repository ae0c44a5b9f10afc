/*
 * Checks the arctangent tables and the interpolating lookup against worked values and an
 * independent formula. AtanTable16 and AtanTable8 are shared between tests, so each test that
 * reads one fills it first; a repeated fill changes nothing, which keeps the tests independent of
 * their order.
 */
#include "image/lookup_table.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AtanTable16, HoldsTheTruncatedDegreeAnglesIn16_16)
{
    AtanTable16.FillAtan16();
    ASSERT_TRUE(AtanTable16.filled);
    EXPECT_EQ(AtanTable16.count, 257);
    EXPECT_EQ(AtanTable16.capacity, 259);
    EXPECT_EQ(AtanTable16.data[0], 0);
    EXPECT_EQ(AtanTable16.data[1], 14667);
    EXPECT_EQ(AtanTable16.data[128], 1740967);
    // The single-precision degree factor lies below 180/pi, so 45 degrees falls one short.
    EXPECT_EQ(AtanTable16.data[256], 2949119);
    // Repeats entry 256, so a lookup at the very top has a next entry to read and a difference of
    // zero.
    EXPECT_EQ(AtanTable16.data[257], 2949119);
}

TEST(AtanTable8, HoldsTheTruncatedDegreeAnglesIn24_8)
{
    AtanTable8.FillAtan8();
    ASSERT_TRUE(AtanTable8.filled);
    // atan(1/256) is about 0.2238 degrees; times 256 that is 57.29, truncated to 57.
    EXPECT_EQ(AtanTable8.data[1], 57);
    EXPECT_EQ(AtanTable8.data[128], 6800);
    EXPECT_EQ(AtanTable8.data[256], 11519);
    EXPECT_EQ(AtanTable8.data[257], 11519);
}

TEST(AtanTable16, MatchesAnIndependentFormulaEverywhere)
{
    AtanTable16.FillAtan16();
    for (int i = 0; i <= 256; ++i) {
        // atan(i/256) in degrees with the float degree factor; the table truncates.
        const double expected = std::atan(i / 256.0) * 57.2957763671875 * 65536.0;
        EXPECT_NEAR(AtanTable16.data[i], expected, 1.0) << "entry " << i;
        // Truncation may only lower an entry, so the upper bound is tight; 1e-6 absorbs rounding
        // in the double formula.
        EXPECT_LE(AtanTable16.data[i], expected + 1e-6) << "entry " << i;
    }
}

TEST(LookupTable, SecondFillLeavesTheTableAsItIs)
{
    // Uses its own storage, because the overwritten entry would otherwise spoil the shared table
    // for other tests.
    int32_t storage[259] = {};
    LookupTable table{257, 259, 0, storage};
    table.FillAtan16();
    storage[5] = -1;  // a filled table is never recomputed
    table.FillAtan16();
    EXPECT_EQ(storage[5], -1);
}

TEST(LookupTable, InterpolatesWithAnEightBitFraction)
{
    int32_t storage[4] = {0, 10, 20, 20};
    LookupTable table{2, 4, 1, storage};
    int32_t out = 0;
    // 0x180 is index 1 with fraction 128: 10 + ((128 * 10) >> 8) = 15.
    table.Interpolate(0x180, &out);  // half-way between entries 1 and 2
    EXPECT_EQ(out, 15);
    table.Interpolate(0x100, &out);
    EXPECT_EQ(out, 10);
    int32_t falling[3] = {10, 0, 0};
    LookupTable down{1, 3, 1, falling};
    down.Interpolate(0x01, &out);  // 10 + ((1 * -10) >> 8): the shift rounds toward minus infinity
    EXPECT_EQ(out, 9);
}

TEST(AtanTable16, LookupAtTheTableEnds)
{
    AtanTable16.FillAtan16();
    int32_t out = -1;
    AtanTable16.Interpolate(65536, &out);  // reads entries 256 and 257
    EXPECT_EQ(out, 2949119);
    AtanTable16.Interpolate(0, &out);
    EXPECT_EQ(out, 0);
    // 32768 >> 8 is entry 128 with fraction 0, so the stored value comes back unchanged.
    AtanTable16.Interpolate(32768, &out);
    EXPECT_EQ(out, 1740967);
}
