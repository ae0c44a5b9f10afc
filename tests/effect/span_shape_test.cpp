#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/light_renderer.h"

namespace {

TEST(SpanShapeEllipse, LightAboveTheTargetMakesACircleAroundIt)
{
    // Height 10, cone 90 degrees: radius 10 x tan 45 = 10 around (20, 20).
    SpanShape circle(40, 40, 0, 20.0f, 20.0f, 20.0f, 20.0f, 10.0f, 90.0f, 0);
    ASSERT_TRUE(circle.ready);
    EXPECT_EQ(circle.tiltDeg16_16, 0);
    EXPECT_NEAR(circle.axisAngleRad, 1.5707963705062866, 1e-7);
    EXPECT_EQ(circle.shapeCenterY, 20.0f);
    EXPECT_EQ(circle.shapeCenterX, 20.0f);
    EXPECT_NEAR(circle.semiMinor, 10.0f, 1e-4);
    EXPECT_NEAR(circle.semiMajor, 10.0f, 1e-4);
    // Row 20: columns 20 -/+ 10; row 15: 20 -/+ sqrt(75) = 11.34 .. 28.66 (end + 0.999 truncated).
    EXPECT_TRUE(circle.rowLit[20]);
    EXPECT_EQ(circle.spanStart[20], 10);
    EXPECT_EQ(circle.spanEnd[20], 30);
    EXPECT_TRUE(circle.rowLit[15]);
    EXPECT_EQ(circle.spanStart[15], 11);
    EXPECT_EQ(circle.spanEnd[15], 29);
    EXPECT_FALSE(circle.rowLit[9]) << "above the circle";
    EXPECT_FALSE(circle.rowLit[31]);
    ASSERT_NE(circle.columnDistSq, nullptr);
    EXPECT_EQ(circle.columnDistSq[0], 400.0f);
    EXPECT_EQ(circle.columnDistSq[40], 400.0f);
}

TEST(SpanShapeEllipse, RowsBesideTheImageAreUnlit)
{
    // The same circle moved left of column 0: no row reaches the image.
    SpanShape off(40, 40, 0, 20.0f, -30.0f, 20.0f, -30.0f, 10.0f, 90.0f, 0);
    for (int y = 0; y <= 40; ++y)
        EXPECT_FALSE(off.rowLit[y]) << y;
}

TEST(SpanShapeEllipse, ConeWithoutWidthLightsNoRow)
{
    SpanShape none(10, 10, 0, 5.0f, 5.0f, 5.0f, 5.0f, 10.0f, 0.0f, 0);
    for (int y = 0; y <= 10; ++y)
        EXPECT_FALSE(none.rowLit[y]) << y;
}

TEST(SpanShapeEllipse, DeferredSpansAllocateNothing)
{
    SpanShape later(10, 10, 0, 5.0f, 5.0f, 8.0f, 9.0f, 10.0f, 30.0f, 1);
    EXPECT_EQ(later.spanStart, nullptr);
    EXPECT_EQ(later.columnDistSq, nullptr);
}

// Target 10 px right of the light at height 10: the axis leans 45 degrees from the vertical,
// tilt = pi/2 (as float32, 4.4e-8 above) - pi/4 = 0.78539821 rad, times 57.2957763671875 x 65536 =
// 2949120.002, so 2949120. With the half angle 15 degrees the near edge lies 10 tan 30 = 5.7735
// and the far edge 10 tan 60 = 17.3205 pixels from the point below the light: near reach
// 10 - 5.7735 = 4.2265, far reach 17.3205 - 10 = 7.3205, major axis 11.547, centre 10 + 11.547.
TEST(SpanShapeEllipse, TiltedConeReachesFartherAwayFromTheLight)
{
    SpanShape tilted(40, 60, 0, 20.0f, 10.0f, 20.0f, 20.0f, 10.0f, 30.0f, 0);
    ASSERT_TRUE(tilted.ready);
    EXPECT_EQ(tilted.tiltDeg16_16, 2949120);
    EXPECT_NEAR(tilted.nearReach, 4.2265, 1e-4);
    EXPECT_NEAR(tilted.farReach, 7.3205, 1e-4);
    EXPECT_NEAR(tilted.majorAxis, 11.5470, 1e-4);
    EXPECT_NEAR(tilted.shapeCenterX, 21.5470, 1e-4);
    EXPECT_EQ(tilted.shapeCenterY, 20.0f);
}

// The spans of two tilted cones (half angle 15 degrees, light 10 pixels high) against the cone
// itself: a pixel (x, y) is lit when the ray from the light to (x, y, 0) lies within 15 degrees of
// the axis. The columns where the ray meets the cone's surface were found for every row by
// stepping x in 1/10000 pixel: start = trunc(first), end = trunc(last + 0.999).
TEST(SpanShapeEllipse, SpansOfTiltedConesFollowTheCone)
{
    struct Row { int y; int start, end; };  // start = end = -1: row not lit
    struct Cone { float lightY, lightX; std::vector<Row> rows; const char* why; };
    const Cone cones[] = {
        // Aimed 10 pixels to the right (axis angle 0): rows 17 .. 23, e.g. row 17 from 17.813 to
        // 25.281, row 20 from 15.774 to 27.321.
        {20.0f, 10.0f,
         {{16, -1, -1}, {17, 17, 26}, {18, 16, 27}, {19, 15, 28}, {20, 15, 28}, {21, 15, 28}, {22, 16, 27},
          {23, 17, 26}, {24, -1, -1}},
         "axis along the rows"},
        // Aimed 10 down and 10 right from (10, 10) (axis angle 45 degrees): row 15 from 18.016 to
        // 18.660, row 22 from 15.988 to 28.470, row 27 from 19.986 to 30.031, row 30 from 26.031 to
        // 27.321.
        {10.0f, 10.0f,
         {{14, -1, -1}, {15, 18, 19}, {16, 15, 23}, {18, 15, 26}, {20, 15, 28}, {22, 15, 29}, {24, 17, 30},
          {26, 18, 30}, {27, 19, 31}, {28, 21, 30}, {29, 22, 30}, {30, 26, 28}, {31, -1, -1}},
         "axis along the diagonal"},
    };
    for (const Cone& c : cones) {
        SCOPED_TRACE(c.why);
        SpanShape cone(40, 60, 0, c.lightY, c.lightX, 20.0f, 20.0f, 10.0f, 30.0f, 0);
        ASSERT_TRUE(cone.ready);
        for (const Row& r : c.rows) {
            SCOPED_TRACE(r.y);
            EXPECT_EQ(cone.rowLit[r.y] != 0, r.start >= 0);
            if (r.start >= 0) {
                EXPECT_EQ(cone.spanStart[r.y], r.start);
                EXPECT_EQ(cone.spanEnd[r.y], r.end);
            }
        }
    }
}

}  // namespace
