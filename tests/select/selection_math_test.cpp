/*
 * Pins the numeric helpers of the selection code to exact results, so a change of rounding or of
 * code path shows up as a failure. Fixed-point values are 16.16, where 65536 stands for 1.0, while
 * RampDown weights run from 0 to 256. The expected numbers include the helpers' own truncation, so
 * some differ from the nearest mathematical value. FixedAtan2 reads a table, which its test fills
 * before the first call.
 */
#include "select/selection_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "composite/hsl_color.h"
#include "image/lookup_table.h"

TEST(FixedMul, PathsByTheSizeOfA)
{
    EXPECT_EQ(FixedMul(65536, 65535), 65520);    // integer path drops b's low four bits
    EXPECT_EQ(FixedMul(524288, 65535), 524280);  // floating path
    EXPECT_EQ(FixedMul(-65536, 65535), -65520);
    EXPECT_EQ(FixedMul(1024, 39321), 614);
    // 524287 x 4096 stays just below 2^31 while 524288 x 4096 reaches it, so a 32-bit product has
    // to give way to the floating path at that size.
    EXPECT_EQ(FixedMul(-524287, 65536), -524287);
    EXPECT_EQ(FixedMul(2000000, 32768), 1000000);
}

TEST(FixedDiv, PathsByTheDivisor)
{
    EXPECT_EQ(FixedDiv(1, 3), 65536 / 3);
    EXPECT_EQ(FixedDiv(65536, 65536), 65536);
    // 16384 shifted up by 14 bits and divided by 4097 gives 65520, where the exact quotient would
    // be 65532.
    EXPECT_EQ(FixedDiv(16384, 16385), 65520);  // divisor rounded up to 4097
    EXPECT_EQ(FixedDiv(100000, 200000), 32768);
    EXPECT_EQ(FixedDiv(300000, 300000), 65536);  // double path
    EXPECT_EQ(FixedDiv(-3, 3), -65536);
    EXPECT_EQ(FixedDiv(5, 0), 0);  // never passed; must not trap
}

TEST(PositiveMod, NeverNegative)
{
    EXPECT_FLOAT_EQ(PositiveMod(-30, 360), 330);
    EXPECT_FLOAT_EQ(PositiveMod(-360, 360), 360);  // a negative multiple gives m
    EXPECT_FLOAT_EQ(PositiveMod(725, 360), 5);
    EXPECT_FLOAT_EQ(FoldAngle(200, 180), 160);
    EXPECT_FLOAT_EQ(FoldAngle(180, 180), 180);
    EXPECT_FLOAT_EQ(FoldAngle(-20, 180), 20);
}

TEST(HueDistance, AroundTheCircle)
{
    HslColor a, b;
    a.hue = 350;
    b.hue = 10;
    EXPECT_FLOAT_EQ(HueDistance(a, b), 20);
    a.hue = -60;
    b.hue = 300;
    EXPECT_FLOAT_EQ(HueDistance(a, b), 0);
    a.hue = 0;
    b.hue = 180;
    EXPECT_FLOAT_EQ(HueDistance(a, b), 180);
}

TEST(RampDown, FallsFromInnerToOuter)
{
    EXPECT_EQ(RampDown(100, 100, 200), 256);
    EXPECT_EQ(RampDown(100, 150, 200), 128);
    EXPECT_EQ(RampDown(100, 200, 200), 0);
    EXPECT_EQ(RampDown(100, 201, 200), 0);
}

TEST(IntSqrt16, FloorOfTheRootTimesSixteen)
{
    EXPECT_EQ(IntSqrt16(0), 0);
    EXPECT_EQ(IntSqrt16(107520), 327 * 16);
    EXPECT_EQ(IntSqrt16(97408), 312 * 16);
    EXPECT_EQ(IntSqrt16(0xFFFFFFFFu), 65535 * 16);
    // Beyond 32 bits (radii past ~2896 px) the root stays exact.
    const uint64_t big = uint64_t{300000} * 300000 + 5;
    EXPECT_EQ(IntSqrt16(big), 300000 * 16);
    for (uint64_t n = 0; n < 5000; ++n)
        ASSERT_EQ(IntSqrt16(n), static_cast<int32_t>(std::floor(std::sqrt(double(n)))) * 16) << n;
}

TEST(FixedAtan2, DirectionsIn16_16Degrees)
{
    AtanTable16.FillAtan16();
    EXPECT_EQ(FixedAtan2(0, 0), 0);
    EXPECT_EQ(FixedAtan2(256, 0), 5898240);    // 90: down
    EXPECT_EQ(FixedAtan2(0, -256), 11796480);  // 180
    EXPECT_EQ(FixedAtan2(-256, 0), -5898240);
    EXPECT_EQ(FixedAtan2(0, 256), 0);
    // The divisor grows by one when the magnitudes are equal: about 44.89 degrees.
    EXPECT_NEAR(FixedAtan2(256, 256) / 65536.0, 44.89, 0.01);
    EXPECT_NEAR(FixedAtan2(-1, -256) / 65536.0, -179.78, 0.01);
    EXPECT_NEAR(FixedAtan2(1, -256) / 65536.0, 179.78, 0.01);
    // Against atan2 over a ring of directions.
    for (int a = -179; a <= 180; a += 7) {
        // Steps of 7 from -179 miss the axes but do land on 45, where the divisor is again one
        // larger. At magnitude 18102 that costs about 0.002 degrees, well inside the tolerance,
        // against 0.11 at magnitude 256.
        const double r = a * M_PI / 180.0;
        const int32_t dy = static_cast<int32_t>(std::lround(std::sin(r) * 25600));
        const int32_t dx = static_cast<int32_t>(std::lround(std::cos(r) * 25600));
        EXPECT_NEAR(FixedAtan2(dy, dx) / 65536.0, std::atan2(double(dy), double(dx)) * 180.0 / M_PI, 0.01)
            << a;
    }
}

TEST(LumaLevel, ShiftedSum)
{
    EXPECT_EQ(LumaLevel(ArgbPixel{255, 255, 255, 255}), 255);
    EXPECT_EQ(LumaLevel(ArgbPixel{255, 128, 128, 128}), 128);
    // Alpha is 0 here and the level is still 76, so transparency does not enter the sum.
    EXPECT_EQ(LumaLevel(ArgbPixel{0, 255, 0, 0}), 76);
}
