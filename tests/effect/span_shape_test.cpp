#include <gtest/gtest.h>

#include <cmath>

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

TEST(SpanShapeEllipse, TiltedConeReachesFartherAwayFromTheLight)
{
    // Target 10 px right of the light at height 10: tilt 45 degrees, axis 0 degrees.
    SpanShape tilted(40, 60, 0, 20.0f, 10.0f, 20.0f, 20.0f, 10.0f, 30.0f, 0);
    ASSERT_TRUE(tilted.ready);
    EXPECT_EQ(tilted.tiltDeg16_16, static_cast<int32_t>((1.5707963705062866L - std::atan2(10.0L, 10.0L)) * 57.2957763671875L * 65536.0L));
    EXPECT_GT(tilted.farReach, tilted.nearReach);
    EXPECT_TRUE(tilted.rowLit[20]);
    EXPECT_LT(tilted.spanStart[20], 20);
    EXPECT_GT(tilted.spanEnd[20], 20);
}

}  // namespace
