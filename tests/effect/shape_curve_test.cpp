/*
 * Checks the light's shape curve in layers: first the spline over an array of knots, then the
 * values and tables from 0 to 65536 that are made from it. Shape 0 follows the spline, 0.25 is the
 * straight line, and a shape between them mixes the two. Above that, t is raised to a power, 13 at
 * shape 1 and 57 at shape 2. FillShapeTable steps t through 1024 parts, while FillFalloffTable
 * lets it fall from 1 at the light to 0 at a given length.
 */
#include "effect/shape_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/light_renderer.h"

namespace {

TEST(CatmullRomSpline, PassesThroughTheInnerKnotsAndIsLinearOnLinearKnots)
{
    const float knots[5] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};  // n = 5: two segments between knots 1 and 3
    EXPECT_EQ(CatmullRomSpline(0.0f, 5, knots), 1.0L);
    EXPECT_EQ(CatmullRomSpline(0.5f, 5, knots), 2.0L);
    EXPECT_EQ(CatmullRomSpline(1.0f, 5, knots), 3.0L) << "x = 1 gives knot n - 2";
    EXPECT_EQ(CatmullRomSpline(0.25f, 5, knots), 1.5L) << "C1 = 1, C2 = C3 = 0 on linear knots";
}

TEST(CatmullRomSpline, ClampsItsArgument)
{
    EXPECT_EQ(CatmullRomSpline(1.5f, 11, kShapeKnots), CatmullRomSpline(1.0f, 11, kShapeKnots));
    EXPECT_EQ(CatmullRomSpline(-0.2f, 11, kShapeKnots), CatmullRomSpline(0.0f, 11, kShapeKnots));
    // NaN ends up at the lower bound, so it never reaches the choice of a segment.
    EXPECT_EQ(CatmullRomSpline(std::nanf(""), 11, kShapeKnots), CatmullRomSpline(0.0f, 11, kShapeKnots));
}

TEST(CatmullRomSpline, TooFewKnotsReportAndGiveZero)
{
    const float knots[3] = {1.0f, 2.0f, 3.0f};
    // The capture has to start before the call, since the message goes to stderr while the spline
    // is evaluated.
    testing::internal::CaptureStderr();
    const long double v = CatmullRomSpline(0.5f, 3, knots);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Spline has too few knots.\n");
    EXPECT_EQ(v, 0.0L);
}

TEST(ShapeCurve, ShapeZeroIsTheSpline)
{
    // Entries 0 to 1024 cover t = 0 to 1, and entry 1025 repeats the last one, so reading entry i
    // + 1 stays inside the table even at i = 1024.
    int32_t table[1026];
    FillShapeTable(table, 0.0f, kShapeKnots);
    // Entries on knots are k / 255 x 65536; entry 1000 lies in the last segment (u = 0.8125):
    // ((3u - 10.5)u + 16.5)u + 246 = 254.0837 of 255.
    const struct {
        int index;
        int32_t value;
    } cases[] = {{0, 0}, {128, 4112}, {256, 12850}, {512, 35980}, {768, 57054}, {1000, 65300}, {1024, 65536},
                 {1025, 65536}};
    for (const auto& c : cases)
        EXPECT_EQ(table[c.index], c.value) << "entry " << c.index;
}

TEST(ShapeCurve, QuarterIsTheStraightLineAndAbovePowers)
{
    int32_t table[1026];
    FillShapeTable(table, 0.25f, kShapeKnots);
    for (int i = 0; i <= 1024; ++i)
        ASSERT_EQ(table[i], 64 * i) << i;
    EXPECT_EQ(table[1025], 65536);

    FillShapeTable(table, 1.0f, kShapeKnots);
    EXPECT_EQ(table[512], 8) << "0.5^13 x 65536";
    FillShapeTable(table, 2.0f, kShapeKnots);
    for (int i : {0, 500, 1000, 1024})
        EXPECT_EQ(table[i], static_cast<int32_t>(std::pow(i / 1024.0, 57.0) * 65536.0)) << i;
}

TEST(ShapeCurve, BlendBelowQuarterMixesSplineAndLine)
{
    // Shape 0.125 at t = 0.5: half the spline (140/255 -> 35980) and half the line (32768).
    EXPECT_EQ(ShapeTableValue(0.125f, 0.5L, kShapeKnots), (35980 + 32768) / 2);
    EXPECT_EQ(ShapeDirectValue(0.125f, 0.5f, kShapeKnots), (35980 + 32768) / 2);
    EXPECT_EQ(ShapeDirectValue(0.0f, 0.125f, kShapeKnots), 4112);
    EXPECT_EQ(ShapeDirectValue(1.0f, 0.5f, kShapeKnots), 8);
}

TEST(ShapeCurve, BelowQuarterComparesTheBitPatterns)
{
    EXPECT_TRUE(ShapeBelowQuarter(0.0f));
    EXPECT_TRUE(ShapeBelowQuarter(0.2499999f));
    EXPECT_FALSE(ShapeBelowQuarter(0.25f));
    EXPECT_TRUE(ShapeBelowQuarter(-0.0f)) << "the sign bit makes the pattern negative";
    EXPECT_TRUE(ShapeBelowQuarter(-5.0f));
}

TEST(ShapeCurve, FalloffTableRunsFromFullToZeroAtTheLength)
{
    // Length 4 pixels (1024 in 24.8), the straight line: t = 1, 0.75, 0.5, 0.25, 0, -0.25.
    int32_t table[7];
    // A count of 5 fills seven entries: 0 to 5 are computed and one more repeats the last. Entry i
    // has t = 1 - 256 i / 1024, and a negative t gives 0.
    FillFalloffTable(table, 5, 1024, 0.25f, kShapeKnots);
    const int32_t expected[7] = {65536, 49152, 32768, 16384, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(table[i], expected[i]) << i;

    // A length of 2.5 pixels with the spline: entry 0 full, entries 3.. zero.
    int32_t spline[6];
    FillFalloffTable(spline, 4, 640, 0.0f, kShapeKnots);
    EXPECT_EQ(spline[0], 65536);
    // One pixel along a length of 640 leaves t = 1 - 256 / 640 = 0.6.
    EXPECT_EQ(spline[1], ShapeTableValue(0.0f, 0.6, kShapeKnots));
    EXPECT_EQ(spline[3], 0);
    EXPECT_EQ(spline[5], spline[4]);
}

}  // namespace
