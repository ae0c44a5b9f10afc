// The cone light: its tables, profile members, footprint, distance falloff, alpha modes and the gel
// projection.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/cone_light.h"
#include "effect/owned_lookup_table.h"
#include "effect/warp_map.h"
#include "light_test_support.h"
#include "memory_exception.h"
#include "message_box.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// A light straight above (20, 20) of a 41 x 41 image, 10 pixels high, cone angle 60 degrees: its
// footprint is the circle of radius 10 tan 30 = 5.7735 around (20, 20).
struct Scene {
    TestImage input{41, 41, ArgbPixel(100, 10, 20, 30)};
    TestImage output{41, 41, ClearPixel};
    TestHost host;

    ConeLight Make(int32_t alphaMode, float intensity = 100.0f, float edgeBlend = 0.0f, float edgeWidth = 0.2f,
                   int32_t gelMode = 0, TQXWorld* gel = nullptr, int32_t sampleMode = 1)
    {
        return ConeLight(&host, &input.world, &output.world, 0, ConePoint{20.0f, 20.0f}, ConePoint{20.0f, 20.0f},
                         10.0f, 60.0f, intensity, edgeBlend, edgeWidth, alphaMode, gelMode,
                         gel != nullptr ? gel : &input.world, sampleMode);
    }
};

// A cone light without edge blend (edge width 0.2), in Replace mode and without gel.
ConeLight PlainLight(TestHost& host, TestImage& in, TestImage& out, ConePoint light, ConePoint target, float height,
                     float coneAngle, float intensity = 100.0f)
{
    return ConeLight(&host, &in.world, &out.world, 0, light, target, height, coneAngle, intensity, 0.0f, 0.2f, 0, 0,
                     nullptr, 1);
}

}  // namespace

TEST(ArccosTable, EntriesOfTheSharedTable)
{
    AcosTable.Fill();
    EXPECT_EQ(AcosTable.entries[0], 205873) << "acos(-0.99999998), not pi";
    EXPECT_EQ(AcosTable.entries[200], 102943);
    EXPECT_EQ(AcosTable.entries[400], 13) << "x stops just below 1";
    EXPECT_EQ(AcosTable.Guard(), 13);
    EXPECT_FLOAT_EQ(AcosTable.scale, 200.0f);
    EXPECT_FLOAT_EQ(AcosTable.offset, 1.0f);
}

TEST(ConeLightHelpers, LumaSqrtAndCorners)
{
    EXPECT_EQ(LumaOf(WhitePixel), 65280u);
    // ((128 x 65280) >> 8) x 32897 >> 15 = 32640 x 32897 >> 15.
    EXPECT_EQ(LumaOf(ArgbPixel(128, 255, 255, 255)), 32768u);
    EXPECT_EQ(FixedSqrt(1600), 2560u);
    EXPECT_EQ(FixedSqrt(1680), 2560u) << "floor of the root";
    EXPECT_EQ(FixedSqrt(0xFFFFFFFFu), 65535u << 6);
    ArgbPixel row[3] = {ClearPixel, ClearPixel, ClearPixel};
    FillOpaqueBlack(row, 2);
    EXPECT_EQ(row[1], BlackPixel);
    EXPECT_EQ(row[2], ClearPixel);
    EXPECT_DOUBLE_EQ(static_cast<double>(FarthestCornerDistanceSq(10, 20, 1.0L, 2.0L, 3.0L)), 81 + 324 + 9.0);
    TestImage world(20, 10, BlackPixel);
    EXPECT_DOUBLE_EQ(static_cast<double>(MaxCornerProjection(world.world, 1.0L, 2.0L, 0.0L)), 18.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(MinCornerProjection(world.world, 1.0L, 2.0L, 0.0L)), -2.0);
}

TEST(ConeLight, ProfileMembersFromEdgeBlendAndWidth)
{
    Scene scene;
    {
        ConeLight light = scene.Make(0, 100.0f, 0.5f, 0.2f);
        ASSERT_EQ(light.ready, 1);
        EXPECT_EQ(light.twoPartEdge, 1);
        EXPECT_FLOAT_EQ(light.wideEdgeWidth, 0.6f);
        EXPECT_FLOAT_EQ(light.narrowWeight, 2.0f / 3.0f);
        EXPECT_FLOAT_EQ(light.wideWeight, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(light.fullBelow, 0.4f);
        EXPECT_FLOAT_EQ(light.narrowStart, 0.8f);
        EXPECT_EQ(light.ringMode, 0);
        EXPECT_FLOAT_EQ(light.shapeKnots[10], 0.8f);
        EXPECT_EQ(light.profileTable.count, 2049);
        EXPECT_EQ(light.profileTable.capacity, 2051);
        EXPECT_EQ(light.profileStorage[2050], light.profileStorage[2049]);
    }
    {
        ConeLight light = scene.Make(0, 100.0f, -0.5f, 0.2f);
        EXPECT_EQ(light.ringMode, 1);
        EXPECT_FLOAT_EQ(light.ringInner, 0.2f);
        EXPECT_FLOAT_EQ(light.edgeWidth, 0.2f);
        EXPECT_FLOAT_EQ(light.ringFull, 0.4f);
        EXPECT_FLOAT_EQ(light.ringOuter, 0.8f);
    }
    {
        ConeLight light = scene.Make(0, 100.0f, -0.0f, 0.2f);
        EXPECT_EQ(light.ringMode, 0) << "-0.0 is not a ring";
        EXPECT_EQ(light.twoPartEdge, 1);
        EXPECT_FLOAT_EQ(light.wideEdgeWidth, 0.2f);
        ConeLight single = scene.Make(0, 100.0f, 0.0f, 0.2f);
        EXPECT_EQ(single.twoPartEdge, 0);
    }
}

TEST(ConeLight, HeightTermsAndAngleRatioOnTheAxis)
{
    Scene scene;
    TestImage in(41, 41, BlackPixel), out(41, 41, ClearPixel);
    ConeLight light = PlainLight(scene.host, in, out, ConePoint{20.0f, 20.0f}, ConePoint{20.0f, 20.0f}, 10.1f, 60.0f);
    // z = trunc(256 x 10.1) = 2585, (2585 >> 6)^2 = 1600, falloff height 40 << 6.
    EXPECT_EQ(light.heightTerm, 1600);
    EXPECT_EQ(light.falloffHeight, 2560);
    // Cosine 1 reads AcosTable entry 400 = 13, not 0.
    const float halfAngle = light.halfAngle;
    EXPECT_DOUBLE_EQ(static_cast<double>(light.AngleRatio(1.0f)), static_cast<double>(13 * 1.52587890625e-05L / halfAngle));
}

TEST(ConeLight, FootprintOfALightStraightAbove)
{
    Scene scene;
    ConeLight light = scene.Make(0);
    ASSERT_EQ(light.ready, 1);
    struct Row { int y; bool lit; int start, end; };
    // Half chord sqrt(5.7735^2 - dy^2): 5.77 at dy 0, 2.89 at dy 5; rows 6 away are missed.
    const Row rows[] = {{14, false, 0, 0}, {15, true, 17, 23}, {20, true, 14, 26}, {25, true, 17, 23}, {26, false, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(light.rowLit[r.y] != 0, r.lit);
        if (r.lit) {
            EXPECT_EQ(light.spanStart[r.y], r.start);
            EXPECT_EQ(light.spanEnd[r.y], r.end);
        }
    }
}

// Row 20, Replace: right below the light the falloff gives twice the intensity; 3 pixels aside
// S = 16 x 9 + 1600 = 1744, root 41, d = 2624, q = (2560 << 16) / 2624 = 63937 and
// (63937 x 100) >> 15 = 195. Both lie well inside the cone (full profile).
TEST(ConeLight, AlphaModesOnLitAndUnlitPixels)
{
    struct Case { int32_t mode; uint8_t centre, aside, unlit; const char* why; };
    const Case cases[] = {
        {0, 200, 195, 0, "Replace: min(I, 255); unlit alpha 0"},
        {1, 55, 60, 255, "Invert: 255 - I; unlit alpha 255"},
        {2, 255, 255, 100, "Add: a + I capped; unlit unchanged"},
        {3, 0, 0, 100, "Subtract: never below 0"},
        {4, 78, 76, 0, "Multiply: (a x I) >> 8; unlit alpha 0"},
        {5, 222, 219, 100, "Screen: 255 - ((155 x (256 - I)) >> 8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Scene scene;
        ConeLight light = scene.Make(c.mode);
        ASSERT_EQ(light.ready, 1);
        for (int y = 0; y < 41; ++y)
            light.RenderRow(y);
        light.RenderRow(20);
        EXPECT_EQ(light.intensityRow[20], 200);
        EXPECT_EQ(scene.output.At(20, 20), ArgbPixel(c.centre, 10, 20, 30));
        EXPECT_EQ(scene.output.At(23, 20), ArgbPixel(c.aside, 10, 20, 30));
        EXPECT_EQ(scene.output.At(17, 20), ArgbPixel(c.aside, 10, 20, 30)) << "symmetric";
        EXPECT_EQ(scene.output.At(5, 20), ArgbPixel(c.unlit, 10, 20, 30)) << "left of the span";
        EXPECT_EQ(scene.output.At(20, 3), ArgbPixel(c.unlit, 10, 20, 30)) << "a row the ellipse misses";
    }
    Scene scene;
    ConeLight other = scene.Make(6);
    other.RenderRow(20);
    EXPECT_EQ(scene.output.At(20, 20), ClearPixel) << "other modes write nothing";
}

TEST(ConeLight, ScreenAndMultiplyCapAtFullIntensity)
{
    Scene scene;
    scene.input.At(20, 20).alpha = 255;
    ConeLight screen = scene.Make(5, 200.0f);  // I = 400 on the axis
    screen.RenderRow(20);
    EXPECT_EQ(scene.output.At(20, 20).alpha, 255);
    ConeLight multiply = scene.Make(4, 200.0f);
    multiply.RenderRow(20);
    EXPECT_EQ(scene.output.At(20, 20).alpha, 255) << "(255 x 400) >> 8 capped";
}

TEST(ConeLight, RingLeavesItsHoleDark)
{
    Scene scene;
    ConeLight ring = scene.Make(0, 100.0f, -0.5f, 0.2f);
    ASSERT_EQ(ring.ringMode, 1);
    ring.RenderRow(20);
    // Angle ratios: 0 on the axis (below ringInner 0.2), about 0.56 three pixels aside (full ring).
    EXPECT_EQ(ring.intensityRow[20], 0);
    EXPECT_EQ(scene.output.At(20, 20).alpha, 0);
    EXPECT_EQ(scene.output.At(23, 20).alpha, 195);
    EXPECT_EQ(scene.output.At(17, 20).alpha, 195);
}

TEST(ConeLight, FarLightShrinksOnlyTheFalloffsDistances)
{
    TestImage in(10, 10, BlackPixel), out(10, 10, ClearPixel);
    TestHost host;
    ConeLight light = PlainLight(host, in, out, ConePoint{20000.0f, 20000.0f}, ConePoint{5.0f, 5.0f}, 10.0f, 60.0f);
    ASSERT_EQ(light.ready, 1);
    // D = 2 x 20000^2 + 10^2 (the corner at the origin); lengths shrink by sqrt(0.98 x 2^27 / D).
    EXPECT_NEAR(light.falloffScale, 0.40548328726090915, 1e-15);
    // 256 x 10 x k = 1038.04, rounded down to a multiple of 64.
    EXPECT_EQ(light.falloffHeight, 1024);
    // trunc(16 x (20000 k)^2) and trunc(16 x (19990 k)^2).
    EXPECT_EQ(light.columnFalloff[0], 1052266855);
    EXPECT_EQ(light.columnFalloff[10], 1051214852);
    // The cone itself stays where it was.
    EXPECT_EQ(light.lightX, 20000.0f);
    EXPECT_EQ(light.lightY, 20000.0f);
    EXPECT_EQ(light.lightHeight, 10.0f);
    EXPECT_EQ(light.lightToColumn[0], 20000.0f);
    EXPECT_EQ(light.heightSq, 100.0f);

    ConeLight near = PlainLight(host, in, out, ConePoint{5.0f, 5.0f}, ConePoint{5.0f, 5.0f}, 10.0f, 60.0f);
    EXPECT_EQ(near.falloffScale, 1.0) << "a light within the bound keeps every distance";
    EXPECT_EQ(near.columnFalloff[0], 16 * 25);
}

// A 4-degree cone aimed at the middle of a 100 x 100 image from 5950 f pixels right and below it and
// 3000 f pixels high: at every distance f the ellipse covers the whole image and every pixel lies
// well inside the cone, so each pixel's alpha (Replace, intensity 100) is the falloff alone,
// 2 x 100 x cos(slant) = 200 h / |light - pixel| worked out in the unscaled geometry (66.7 at the
// top-left corner, 67.7 at the bottom-right), less the truncations of the integer falloff (below 1,
// and a hair for the scaled distances). From f = 1.5 on the falloff's distances are scaled.
TEST(ConeLight, SameConeFartherAwayLightsTheSameFootprint)
{
    for (float f : {1.0f, 1.5f, 2.5f, 10.0f, 100.0f}) {
        SCOPED_TRACE(f);
        TestImage in(100, 100, ArgbPixel(255, 1, 2, 3)), out(100, 100, ClearPixel);
        TestHost host;
        const long double ly = 50.0L + 5950.0L * f, lx = ly, h = 3000.0L * f;
        ConeLight light = PlainLight(host, in, out, ConePoint{static_cast<float>(ly), static_cast<float>(lx)},
                                     ConePoint{50.0f, 50.0f}, static_cast<float>(h), 4.0f);
        ASSERT_EQ(light.ready, 1);
        EXPECT_EQ(light.falloffScale < 1.0, f > 1.0f);
        int32_t footprint = 0, wrong = 0;
        for (int y = 0; y < 100; ++y) {
            light.RenderRow(y);
            if (light.rowLit[y])
                footprint += light.spanEnd[y] - light.spanStart[y];
            for (int x = 0; x < 100; ++x) {
                const long double dy = ly - y, dx = lx - x;
                const long double expected = 200.0L * h / std::sqrt(dy * dy + dx * dx + h * h);
                const int alpha = out.At(x, y).alpha;
                if (alpha <= expected - 1.01L || alpha >= expected + 0.01L) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "(" << x << ", " << y << ") alpha " << alpha << ", expected about "
                                      << static_cast<double>(expected);
                }
            }
        }
        EXPECT_EQ(footprint, 10000);
        EXPECT_EQ(wrong, 0);
    }
}

// A 30-degree cone straight down from 12000 pixels above (4000, 1) of an 8000 x 2 strip: the
// farthest corner lies 12649 pixels away, so the falloff's distances are scaled, while the ellipse
// (radius 12000 tan 15 = 3215.4 around column 4000) lies inside the strip. Along row 1 the angle
// ratio of column x is atan(|x - 4000| / 12000) / 15 degrees: well inside the edge (ratio below
// 0.75) the profile is full and the alpha is 200 cos(angle) less the falloff's truncations; at the
// ellipse's ends the profile has faded out.
TEST(ConeLight, FarLightsProfileFollowsItsEllipse)
{
    TestImage in(8000, 2, ArgbPixel(255, 1, 2, 3)), out(8000, 2, ClearPixel);
    TestHost host;
    ConeLight light = PlainLight(host, in, out, ConePoint{1.0f, 4000.0f}, ConePoint{1.0f, 4000.0f}, 12000.0f, 30.0f);
    ASSERT_EQ(light.ready, 1);
    ASSERT_LT(light.falloffScale, 1.0);
    ASSERT_TRUE(light.rowLit[1]);
    EXPECT_EQ(light.spanStart[1], 784);
    EXPECT_EQ(light.spanEnd[1], 7216);
    light.RenderRow(1);
    const long double halfAngle = 15.0L * 3.14159265358979323846L / 180.0L;
    int32_t full = 0, faded = 0, wrong = 0;
    for (int x = light.spanStart[1]; x < light.spanEnd[1]; ++x) {
        const long double angle = std::atan(std::fabs(x - 4000.0L) / 12000.0L);
        const long double ratio = angle / halfAngle;
        const int alpha = out.At(x, 1).alpha;
        bool ok = true;
        if (ratio < 0.75L) {
            ++full;
            const long double expected = 200.0L * std::cos(angle);
            ok = alpha > expected - 1.01L && alpha < expected + 0.01L;
        } else if (ratio > 0.995L) {
            ++faded;
            ok = alpha <= 2;
        }
        if (!ok && ++wrong <= 3)
            ADD_FAILURE() << "column " << x << " ratio " << static_cast<double>(ratio) << " alpha " << alpha;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(full, 4000);
    EXPECT_GT(faded, 10);
}

TEST(ConeLight, InputSmallerThanOutputIsNotReady)
{
    TestImage in(10, 10, BlackPixel), out(12, 10, ClearPixel);
    TestHost host;
    ConeLight light = PlainLight(host, in, out, ConePoint{5.0f, 5.0f}, ConePoint{5.0f, 5.0f}, 10.0f, 60.0f);
    EXPECT_EQ(light.ready, 0);
    light.RenderRow(5);
    EXPECT_EQ(out.At(5, 5), ClearPixel);
}

TEST(ConeLight, MemoryExceptionLeavesNothingBehind)
{
    Scene scene;
    const long before = static_cast<long>(FxAllocLiveBlocks());
    FxRecordAlerts(true);
    for (int n = 1; n < 40; ++n) {
        FxAllocFailNth(n);
        try {
            ConeLight light = scene.Make(0, 100.0f, 0.0f, 0.2f, 3, nullptr, 1);
        } catch (const CMemoryException&) {
        }
        FxAllocResetFailures();
        EXPECT_EQ(static_cast<long>(FxAllocLiveBlocks()), before) << n;
    }
    FxTakeRecordedAlerts();
    FxRecordAlerts(false);
}

TEST(OffsetLookupTable, CircleWidthsAndOffsetLookup)
{
    OffsetLookupTable circle(4);
    ASSERT_EQ(circle.ok, 1);
    EXPECT_EQ(circle.capacity, 6);
    circle.FillCircleWidths(4.0f);
    // d = 2: sqrt(4 - (2 - i)^2) / 2 at i = 1, 2, 3; the first row and the spares are 0.
    const int32_t expected[6] = {0, 56755, 65536, 56755, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(circle.data[i], expected[i]) << i;
    EXPECT_EQ(circle.AtDirect(256 + 128), (56755 + 65536) / 2);

    OffsetLookupTable table(3);
    table.startOffset = -512;  // entry 0 stands for -2 pixels
    table.data[0] = 100;
    table.data[1] = 200;
    table.data[2] = 400;
    table.data[3] = 400;
    EXPECT_EQ(table.At(-512), 100);
    EXPECT_EQ(table.At(-256 - 64), 100 + (192 * 100 >> 8));
    EXPECT_EQ(table.At(-2000), 100) << "before the table: entry 0";
    EXPECT_EQ(table.At(5000), 400) << "beyond it: the last entry";
}

TEST(OffsetLookupTable, LateralScaleIsZeroBeyondTheEllipse)
{
    Scene scene;
    ConeLight light = scene.Make(0);
    OffsetLookupTable scale(20);
    scale.FillLateralScale(-10.0f, light, 8);
    EXPECT_EQ(scale.startOffset, -2560);
    // Semi-major 5.77: distances -10 .. -6 lie beyond the ellipse's end.
    EXPECT_EQ(scale.data[0], 0);
    EXPECT_EQ(scale.data[4], 0);
    // At the centre the chord is the full minor axis: 65536 x 8 / minor.
    EXPECT_EQ(scale.data[10], static_cast<int32_t>(65536.0L * 8 / light.minorAxis));
}

TEST(ConeGel, WarpRowsTakeTheSpansOfTheirLitNeighbours)
{
    Scene scene;
    TestImage gel(8, 8, WhitePixel);
    ConeLight light = scene.Make(0, 100.0f, 0.0f, 0.2f, 3, &gel.world, 1);
    ASSERT_EQ(light.ready, 1);
    ASSERT_NE(light.gelRowTable, nullptr);
    light.gelWarp = FxNew<WarpMap>(42, 42);
    light.BuildGelWarp();
    const WarpMap& map = *light.gelWarp;
    EXPECT_EQ(map.built[14], 0) << "above two unlit rows";
    EXPECT_EQ(map.built[15], 1);
    EXPECT_EQ(map.first[15], light.spanStart[16]) << "the union with the wider row below";
    EXPECT_EQ(map.last[15], light.spanEnd[16]);
    EXPECT_EQ(map.built[26], 1) << "below the last lit row";
    EXPECT_EQ(map.first[26], light.spanStart[25]);
    EXPECT_EQ(map.last[26], light.spanEnd[25]);
    EXPECT_EQ(map.built[27], 0);
    // Where the ellipse narrows downward (row 24 [15, 25) over row 25 [17, 23)) node row 25, the
    // bottom edge of pixel row 24, covers row 24's span as well.
    EXPECT_EQ(light.spanStart[24], 15);
    EXPECT_EQ(light.spanStart[25], 17);
    EXPECT_EQ(map.first[25], 15);
    EXPECT_EQ(map.last[25], 25);
}

TEST(ConeGel, ResampledGelCoversTheWholeLitSpan)
{
    Scene scene;
    TestImage gel(16, 16, WhitePixel);
    ConeLight light = scene.Make(0, 100.0f, 0.0f, 0.2f, 3, &gel.world, 0);
    ASSERT_EQ(light.ready, 1);
    ASSERT_NE(light.resampledGel, nullptr);
    // Outer pixels of a row wider than the row below it were resampled, not left empty.
    EXPECT_NE(RowAt(*light.resampledGel, 24)[15].alpha, 0);
    EXPECT_NE(RowAt(*light.resampledGel, 24)[24].alpha, 0);
    EXPECT_NE(RowAt(*light.resampledGel, 16)[15].alpha, 0);
}

// A white gel: inside the cone every gel position reads white, luma 65280, so the axis pixel gets
// ((65536 x 100) >> 15) x 65280 >> 16 = 199. The resampled gel (sample mode 0) agrees with the
// bilinear one there, and a pool changes no byte.
TEST(ConeGel, LumaGelOfAWhiteGelAndPoolIndependence)
{
    TestImage gel(16, 16, WhitePixel);
    auto render = [&](int32_t sampleMode, int processors, TestImage& out) {
        Scene scene;
        if (processors > 0) {
            SetProcessorCountForTesting(processors);
            scene.host.ownPool = FxNew<WorkerPool>();
            SetProcessorCountForTesting(0);
        }
        ConeLight light = scene.Make(0, 100.0f, 0.0f, 0.2f, 3, &gel.world, sampleMode);
        ASSERT_EQ(light.ready, 1);
        EXPECT_EQ(light.gelWarp, nullptr) << "the warp lives only while the constructor runs";
        for (int y = 0; y < 41; ++y)
            light.RenderRow(y);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x)
                out.At(x, y) = scene.output.At(x, y);
        EXPECT_EQ(scene.host.progressCalls, processors > 0 ? 0 : (sampleMode == 0 ? 1 : 0));
    };
    TestImage bilinear(41, 41, ClearPixel), resampled(41, 41, ClearPixel), pooled(41, 41, ClearPixel);
    render(1, 0, bilinear);
    render(0, 0, resampled);
    render(0, 4, pooled);
    EXPECT_EQ(bilinear.At(20, 20).alpha, 199);
    EXPECT_EQ(resampled.At(20, 20).alpha, 199);
    EXPECT_EQ(resampled.pixels, pooled.pixels);
}

TEST(ConeGel, AxisPixelReadsTheGelCentre)
{
    Scene scene;
    TestImage gel(16, 16, WhitePixel);
    gel.At(8, 8) = ArgbPixel(255, 1, 2, 3);
    ConeLight light = scene.Make(0, 100.0f, 0.0f, 0.2f, 1, &gel.world, 1);  // Gel, bilinear
    ASSERT_EQ(light.ready, 1);
    ASSERT_NE(light.gelColorRow, nullptr);
    // Straight below the light: no distance along or across, so (v, h) = the gel centre (2048, 2048).
    const WarpNode p = light.GelPosition(20, 20);
    EXPECT_EQ(p.v, 2048);
    EXPECT_EQ(p.h, 2048);
    light.FillGelRow(light.gelColorRow, 20);
    EXPECT_EQ(light.gelColorRow[20], ArgbPixel(255, 1, 2, 3));
    EXPECT_EQ(light.gelColorRow[5], BlackPixel) << "outside the span: the opaque black it started with";
}

// The angular profiles of the 60-degree scene (half angle 0.5235988) at a few cosines. The angle
// ratio l comes from AcosTable: cosine 0.9 reads entries 379 and 380 at fraction 255/256, a = 29560,
// l = 29560 / 65536 / 0.5235988 = 0.86144; 0.89 gives a = 31030, l = 0.90428; 0.95 a = 20815,
// l = 0.60659; 0.98 a = 13129, l = 0.38261; 0.99 a = 9275, l = 0.27029; 0.995 a = 6556, l = 0.19106.
// S is the eleven-knot spline whose last knot is 0.8: for cosine 0.9 on a single edge of width 0.2,
// S((1 - 0.86144) / 0.2) = S(0.69279) lies in segment 5 (knots 140, 185, 222, 246 / 255, u = 0.5423):
// 0.80939, so 53044.
TEST(ConeLight, SpotAndRingProfilesAtWorkedCosines)
{
    struct Case { float edgeBlend; float cosine; int32_t profile; const char* why; };
    const Case cases[] = {
        {0.0f, 0.5f, 0, "l >= 1: outside the cone"},
        {0.0f, 0.95f, 65536, "l below fullBelow 0.8"},
        {0.0f, 0.9f, 53044, "single edge: S(0.69279)"},
        {0.0f, 0.89f, 33930, "single edge: S(0.47860)"},
        // Two-part edge 0.5 / 0.2: e = 0.6, narrow weight 2/3, wide weight 1/3, full below 0.4,
        // narrow part from 0.8.
        {0.5f, 0.98f, 65536, "two-part: l below 0.4"},
        {0.5f, 0.95f, 60390, "two-part, wide part only: S(0.65568) / 3 + 2/3"},
        {0.5f, 0.9f, 39144, "two-part: 2/3 S(0.69279) + 1/3 S(0.23093)"},
        // Ring -0.5 / 0.2: inner 0.2, full from 0.4, outer 0.8, edge width 0.2.
        {-0.5f, 0.995f, 0, "ring: l below the inner 0.2"},
        {-0.5f, 0.99f, 21723, "ring, rising: S((0.27029 - 0.2) / 0.2)"},
        {-0.5f, 0.98f, 64707, "ring, rising: S(0.91304)"},
        {-0.5f, 0.95f, 65536, "ring: full between 0.4 and 0.8"},
        {-0.5f, 0.9f, 53044, "ring, falling: S((1 - 0.86144) / 0.2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Scene scene;
        ConeLight light = scene.Make(0, 100.0f, c.edgeBlend, 0.2f);
        ASSERT_EQ(light.ready, 1);
        EXPECT_EQ(light.ringMode ? light.RingProfile(c.cosine) : light.SpotProfile(c.cosine), c.profile);
    }
}

// DistanceFalloff of a light 10.1 pixels high (falloff height 2560, height term 1600) with the
// intensity member 10000, across the four ways of dividing by d = floor(sqrt(S)) << 6: each gives
// q = trunc(2560 x 65536 / d), then ((q x 10000) >> 15) x factor >> 16.
TEST(ConeLight, DistanceFalloffOnEveryDivisionBranch)
{
    TestImage in(41, 41, BlackPixel), out(41, 41, ClearPixel);
    TestHost host;
    ConeLight light =
        PlainLight(host, in, out, ConePoint{20.0f, 20.0f}, ConePoint{20.0f, 20.0f}, 10.1f, 60.0f, 10000.0f);
    ASSERT_EQ(light.falloffHeight, 2560);
    ASSERT_EQ(light.heightTerm, 1600);
    struct Case { int32_t rowTerm, columnTerm, factor, expected; const char* why; };
    const Case cases[] = {
        {0, 0, 65536, 20000, "right below: S 1600, d 2560, q 65536, twice the intensity"},
        {0, 65536 - 1600, 65536, 3125, "d 0x4000: q 10240"},
        {40000, 90500 - 40000 - 1600, 65536, 2666, "S 90500, root 300, d 19200: q 8738"},
        {40000, 90500 - 40000 - 1600, 40000, 1627, "the same with a factor: 2666 x 40000 >> 16"},
        {0, 1048576 - 1600, 65536, 781, "d 0x10000: q 2560"},
        {0, 4000000 - 1600, 65536, 399, "root 2000, d 128000: q 1310"},
        {0, 16777216 - 1600, 65536, 195, "d 0x40000: q 640"},
        {0, 25000000 - 1600, 65536, 159, "root 5000, d 320000: q 524 in floating point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(light.DistanceFalloff(c.rowTerm, c.columnTerm, c.factor), c.expected);
    }
}

// Luma Matte: the intensities of the scene's row 20 (200 on the axis, 195 three pixels aside) are
// weighted by the matte's luma at the same pixel: (77 x 100 + 150 x 50 + 29 x 200) = 21000 gives
// (21000 x 200) >> 16 = 64; white (65280) gives 194 of 195; half-transparent white has luma
// ((128 x 65280) >> 8) x 32897 >> 15 = 32768 and gives 97; clear black gives 0.
TEST(ConeLight, LumaMatteWeightsTheIntensityByTheMattesLuma)
{
    Scene scene;
    TestImage matte(41, 41, ClearPixel);
    matte.At(20, 20) = ArgbPixel(255, 100, 50, 200);
    matte.At(23, 20) = WhitePixel;
    matte.At(17, 20) = ArgbPixel(128, 255, 255, 255);
    ConeLight light = scene.Make(0, 100.0f, 0.0f, 0.2f, 4, &matte.world, 1);
    ASSERT_EQ(light.ready, 1);
    light.RenderRow(20);
    EXPECT_EQ(scene.output.At(20, 20).alpha, 64);
    EXPECT_EQ(scene.output.At(23, 20).alpha, 194);
    EXPECT_EQ(scene.output.At(17, 20).alpha, 97);
    EXPECT_EQ(scene.output.At(22, 20).alpha, 0) << "a clear matte pixel";
    EXPECT_EQ(scene.output.At(5, 20).alpha, 0) << "left of the span: Replace's unlit alpha";
}

// Gel positions of two pixels off the axis, the scene's light straight above (20, 20): axis angle
// pi/2 (sine 1, cosine -4.4e-8, so the cross terms truncate to 0), gel 16 x 16 (centre 2048, 2048).
// The gel row and lateral tables start at -21 pixels (-5376). Pixel (row 22, column 23): 2 pixels
// along, 3 across. Gel row table entry 23 = trunc(256 atan2(2, 10) x 16 / (pi/3)) = 772, so
// v = 2048 - 772 = 1276; lateral scale entry 23 = trunc(65536 x 16 / (11.547 sqrt(1 - 4 / 33.333)))
// = 96803; t = Mul(-768, 96803) = -1135; the circle width at v = 1276 (row 4 + 252/256) interpolates
// 56755 and 60753 to 60690; h = 2048 + Mul(-1135, 60690) = 996. Pixel (17, 15): 3 pixels back and 5
// across the other way: v = 2048 + 1140 = 3188, scale 106284, t = 2075, width 54219, h = 3764.
TEST(ConeGel, GelPositionsOffTheAxis)
{
    Scene scene;
    TestImage gel(16, 16, WhitePixel);
    ConeLight light = scene.Make(0, 100.0f, 0.0f, 0.2f, 1, &gel.world, 1);
    ASSERT_EQ(light.ready, 1);
    ASSERT_NE(light.gelRowTable, nullptr);
    EXPECT_EQ(light.gelRowTable->startOffset, -5376);
    EXPECT_EQ(light.gelRowTable->data[23], 772);
    EXPECT_EQ(light.lateralScaleTable->data[23], 96803);
    const WarpNode p = light.GelPosition(22, 23);
    EXPECT_EQ(p.v, 1276);
    EXPECT_EQ(p.h, 996);
    const WarpNode q = light.GelPosition(17, 15);
    EXPECT_EQ(q.v, 3188);
    EXPECT_EQ(q.h, 3764);
}
