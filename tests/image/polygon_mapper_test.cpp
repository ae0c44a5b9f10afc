/*
 * Draws small quads and polygons into TQXWorld pictures and compares the resulting pixels with
 * values worked out by hand, with a second rendering of the same shape, or with a clear world when
 * nothing may be drawn. Most cases go through MapQuad or FillPolygon, and the last few add the
 * blurred composites and the two storage orders. Points are written v first, then h, while At
 * takes x before y, so a corner {1, 5} lies at column 5 of row 1. The forced processor count, the
 * allocation failure and the alert recording outlive a single call, so a test that sets one has to
 * put it back before it ends.
 */
#include "image/polygon_mapper.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "filters/box_blur.h"
#include "image/mapper_pixels.h"
#include "image/surface_lighting.h"
#include "mapper_test_support.h"
#include "memory_exception.h"
#include "message_box.h"
#include "threads.h"
#include "workers/worker_pool.h"

using namespace mapper_test;

namespace {

// Goes round the rectangle from the top left by way of the top right, the order RectToCorners is
// also held to. Source and destination corners are paired by index, so both quads of a mapping
// need the same starting corner and direction, or the picture comes out turned or mirrored.
void Quad(MapPoint q[4], float top, float left, float bottom, float right)
{
    q[0] = {top, left};
    q[1] = {top, right};
    q[2] = {bottom, right};
    q[3] = {bottom, left};
}

// Alpha bytes of one column of a world.
std::vector<int> ColumnAlphas(const TQXWorld& world, int x)
{
    std::vector<int> out;
    for (int y = 0; y < world.height; ++y) out.push_back(At(world, x, y).alpha);
    return out;
}

// A rotated, scaled quad of a random source drawn into a clear 40 x 40 world.
std::vector<ArgbPixel> RotatedQuadPicture(HostServices* services, int16_t mode, SurfaceLight* light = nullptr)
{
    // The source keeps random alpha and the quad is drawn at 230 rather than 255, so sample alpha,
    // edge coverage and overall opacity all shape the result. Two renderings that differ in one of
    // these steps are then unlikely to compare equal.
    TQXWorld source;
    MakeWorld(source, 16, 12, BlackPixel);
    FillRandom(source, 5, false);
    TQXWorld destination;
    MakeWorld(destination, 40, 40, ClearPixel);
    MapPoint src[4];
    Quad(src, 0, 0, 12, 16);
    // The corners span v 2.3 to 36.6 and h 1.4 to 37.2, so the whole quad fits inside the 40 x 40
    // world and its four slanted edges all leave partly covered pixels.
    const MapPoint dest[4] = {{2.3f, 12.7f}, {9.1f, 37.2f}, {36.6f, 27.9f}, {28.2f, 1.4f}};
    destination.MapQuad(services, &source, src, dest, 230, 1, 0, 0, BlackPixel, nullptr, light, mode);
    return Pixels(destination);
}

}  // namespace

TEST(PolygonMapper, RectToCornersGoesRoundTheRect)
{
    // Rect lists top, left, bottom, right, so {2, 3, 10, 7} has its top left corner at v 2, h 3
    // and its bottom right corner at v 10, h 7.
    MapPoint q[4];
    RectToCorners(Rect{2, 3, 10, 7}, q);
    const float want[4][2] = {{2, 3}, {2, 7}, {10, 7}, {10, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].v, want[i][0]);
        EXPECT_EQ(q[i].h, want[i][1]);
    }
}

TEST(PolygonMapper, IdentityQuadMapsTheSourceUnchanged)
{
    for (int16_t mode : {kQuadMapNearest, kQuadMapArea}) {
        TQXWorld source;
        MakeWorld(source, 7, 5, BlackPixel);
        FillRandom(source, 9, true);
        // Opaque values below 255 come back exactly (c x 256 / 255 truncates to c).
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // The remainder keeps the channels within 0 to 254. At the upper end 254 x 256 /
                // 255 is 254.99, which truncates back to 254.
                ArgbPixel& p = RowAt(source, y)[x];
                p = ArgbPixel(255, p.red % 255, p.green % 255, p.blue % 255);
            }
        TQXWorld destination;
        MakeWorld(destination, 7, 5, ClearPixel);
        MapPoint q[4];
        Quad(q, 0, 0, 5, 7);
        // Created anew for each mode, so the count starts at zero. The quad's top and bottom lie
        // on row boundaries, which makes five bands for five rows.
        ScriptedServices services;
        destination.MapQuad(&services, &source, q, q, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, mode);
        EXPECT_EQ(Pixels(destination), Pixels(source)) << mode;
        EXPECT_EQ(services.progressCalls, 5) << "one progress call per band without a pool";
    }
}

TEST(PolygonMapper, HalfSizeQuadAveragesTwoByTwoBlocks)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    const uint8_t reds[4][4] = {{10, 20, 0, 0}, {30, 40, 0, 1}, {1, 2, 255, 255}, {2, 2, 255, 255}};
    // The table is indexed row first, so the lower left block holds 1, 2, 2, 2 and is read back as
    // At(0, 1). Only red varies; the other channels stay 255 and show the cap in every block.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) RowAt(source, y)[x].red = reds[y][x];
    // One row and one column larger than the quad, so that (2, 2) can show that nothing is written
    // beyond it.
    TQXWorld destination;
    MakeWorld(destination, 3, 3, ClearPixel);
    MapPoint src[4], dest[4];
    Quad(src, 0, 0, 4, 4);
    Quad(dest, 0, 0, 2, 2);
    destination.MapQuad(nullptr, &source, src, dest, 255, 1, 0, 0, BlackPixel, nullptr, nullptr,
                        kQuadMapArea);
    // 65536 x sum / 261120, truncated: 100 -> 25, 1 -> 0, 7 -> 1, 1020 -> 256 capped.
    EXPECT_EQ(At(destination, 0, 0), ArgbPixel(255, 25, 255, 255));
    EXPECT_EQ(At(destination, 1, 0), ArgbPixel(255, 0, 255, 255));
    EXPECT_EQ(At(destination, 0, 1), ArgbPixel(255, 1, 255, 255));
    EXPECT_EQ(At(destination, 1, 1), ArgbPixel(255, 255, 255, 255));
    EXPECT_EQ(At(destination, 2, 2), ClearPixel);
}

TEST(PolygonMapper, BandsStartAtTheTopAndEndAtTheBottom)
{
    struct Case
    {
        float top, bottom;
        std::vector<int> want;
    };
    // A band's alpha is its height in rows times 255, truncated: 0.75 gives 191.25 and so 191, 0.5
    // gives 127, and 0.25 gives 63.
    const Case cases[] = {
        {4.25f, 6, {0, 0, 0, 0, 191, 255, 0, 0}},     // a first band of 0.75 on row 4
        {4, 6, {0, 0, 0, 0, 255, 255, 0, 0}},         // a top on a row boundary: a full first band
        {4.25f, 5.5f, {0, 0, 0, 0, 191, 127, 0, 0}},  // the last band ends at the bottom
        {-3, 2, {255, 255, 0, 0, 0, 0, 0, 0}},        // bands above the world advance the walk
        {-9, -2, {0, 0, 0, 0, 0, 0, 0, 0}},           // wholly above: nothing
        // Thinner than its first band: covered only as high as it is (0.25 -> 63).
        {4.25f, 4.5f, {0, 0, 0, 0, 63, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TQXWorld world;
        MakeWorld(world, 4, 8, ClearPixel);
        MapPoint q[4];
        // The sides at 1 and 3 fall on column boundaries, so column 1 is covered across its full
        // width and its alpha shows the vertical coverage alone. Column 0 touches the quad's edge
        // but must stay clear.
        Quad(q, c.top, 1, c.bottom, 3);
        world.FillPolygon(nullptr, q, 4, WhitePixel, 255, nullptr, 0);
        EXPECT_EQ(ColumnAlphas(world, 1), c.want) << c.top << " " << c.bottom;
        EXPECT_EQ(ColumnAlphas(world, 0), std::vector<int>(8, 0));
    }
}

TEST(PolygonMapper, TexturedQuadCoverageMatchesTheFiller)
{
    // A textured quad over an opaque white source lays its coverage over a clear destination as
    // the filler writes coverage into alpha.
    TQXWorld source;
    MakeWorld(source, 8, 8, WhitePixel);
    const MapPoint dest[4] = {{1.3f, 2.6f}, {2.1f, 7.4f}, {6.7f, 6.2f}, {5.9f, 0.8f}};
    MapPoint src[4];
    Quad(src, 0, 0, 8, 8);
    TQXWorld mapped, filled;
    MakeWorld(mapped, 9, 9, ClearPixel);
    MakeWorld(filled, 9, 9, ClearPixel);
    mapped.MapQuad(nullptr, &source, src, dest, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapArea);
    filled.FillPolygon(nullptr, dest, 4, WhitePixel, 255, nullptr, 0);
    // Counts the pixels with coverage strictly between 0 and 255. Without the minimum at the end
    // the comparison could pass on pixels that are merely full or empty, where the scaling has no
    // effect.
    int partial = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // The sample's alpha 255 is scaled by the coverage: (255 x c) >> 8 below 255.
            const int c = At(filled, x, y).alpha;
            // Full coverage is a case of its own because the shift would turn it into (255 x 255)
            // >> 8 = 254. A half covered pixel with c = 127 gives 126.
            EXPECT_EQ(At(mapped, x, y).alpha, c == 255 ? 255 : (255 * c) >> 8) << x << " " << y;
            partial += At(filled, x, y).alpha > 0 && At(filled, x, y).alpha < 255 ? 1 : 0;
        }
    EXPECT_GT(partial, 10);
}

TEST(PolygonMapper, OutlineModeDrawsTheFourEdgesOnly)
{
    TQXWorld world;
    MakeWorld(world, 8, 8, ClearPixel);
    // Left without pixels on purpose: the outline needs only the destination corners, so an empty
    // source does not stop it as it does in the area mode.
    TQXWorld source;
    MapPoint q[4];
    Quad(q, 1.7f, 1.2f, 5.9f, 5);
    world.MapQuad(nullptr, &source, q, q, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapOutline);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The edges land on the truncated coordinates: v 1.7 and 5.9 give rows 1 and 5, h 1.2
            // and 5 give columns 1 and 5. Rounding to nearest would put them on rows 2 and 6.
            const bool edge =
                (y == 1 || y == 5) ? (x >= 1 && x <= 5) : ((x == 1 || x == 5) && y >= 1 && y <= 5);
            EXPECT_EQ(At(world, x, y), edge ? WhitePixel : ClearPixel) << x << " " << y;
        }
    TQXWorld other;
    MakeWorld(other, 8, 8, ClearPixel);
    // The source gets pixels now, so the blank picture for mode 3 comes from the mode value and
    // not from an empty source.
    MakeWorld(source, 8, 8, WhitePixel);
    other.MapQuad(nullptr, &source, q, q, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, 3);
    EXPECT_EQ(Pixels(other), std::vector<ArgbPixel>(64, ClearPixel));
}

TEST(PolygonMapper, QuadsTallerThanTenSourceHeightsAreRefused)
{
    TQXWorld source;
    MakeWorld(source, 4, 10, WhitePixel);
    MapPoint src[4];
    Quad(src, 0, 0, 10, 4);
    // The source is 10 rows high, so 100 is exactly ten times as much and is still drawn, while
    // 101 is refused. The world has 120 rows to hold both quads, and row 50 lies inside either, so
    // alpha 0 there means the quad was dropped whole rather than cut off at the limit.
    for (float bottom : {100.0f, 101.0f}) {
        TQXWorld world;
        MakeWorld(world, 4, 120, ClearPixel);
        MapPoint dest[4];
        Quad(dest, 0, 0, bottom, 4);
        world.MapQuad(nullptr, &source, src, dest, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapArea);
        EXPECT_EQ(At(world, 1, 50).alpha, bottom == 100.0f ? 255 : 0) << bottom;
    }
}

TEST(PolygonMapper, MaskScalesCoverageAndFixedColourReplacesTheSample)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, ArgbPixel(255, 9, 9, 9));
    TQXWorld mask;
    MakeWorld(mask, 4, 4, ArgbPixel(128, 0, 0, 0));
    // A mask alpha of 0 brings the coverage to 0, so (2, 2) must keep the destination's black.
    RowAt(mask, 2)[2].alpha = 0;
    TQXWorld world;
    MakeWorld(world, 4, 4, ArgbPixel(255, 0, 0, 0));
    MapPoint q[4];
    Quad(q, 0, 0, 4, 4);
    // The fixed colour has alpha 0 and still shows, because it replaces only red, green and blue;
    // the opacity comes from the source's alpha of 255. The source's 9s must not appear anywhere.
    world.MapQuad(nullptr, &source, q, q, 255, 1, 0, 1, ArgbPixel(0, 200, 100, 0), &mask, nullptr,
                  kQuadMapArea);
    // Coverage 255 x mask 128 >> 8 = 127 scales the sample's alpha to 255 x 127 >> 8 = 126:
    // 0 + (200 x 126 >> 8) = 98, 100 x 126 >> 8 = 49.
    EXPECT_EQ(At(world, 0, 0), ArgbPixel(255, 98, 49, 0));
    EXPECT_EQ(At(world, 2, 2), ArgbPixel(255, 0, 0, 0));
    // A mask smaller than the destination would be read past its rows: nothing is drawn.
    TQXWorld small;
    MakeWorld(small, 4, 3, WhitePixel);
    TQXWorld other;
    MakeWorld(other, 4, 4, ClearPixel);
    other.MapQuad(nullptr, &source, q, q, 255, 1, 0, 0, BlackPixel, &small, nullptr, kQuadMapArea);
    EXPECT_EQ(Pixels(other), std::vector<ArgbPixel>(16, ClearPixel));
}

TEST(PolygonMapper, UnusableInputsDrawNothing)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    TQXWorld empty;
    MapPoint q[4];
    Quad(q, 0, 0, 4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MapPoint bad[4];
    Quad(bad, 0, 0, 4, 4);
    bad[2].h = nan;
    MapPoint far[4];
    // -3e9 is below -2^31, so it does not fit a 32-bit integer even before scaling to 16.16. The
    // quad would cover the whole world if it were drawn, so a missed range check shows up in the
    // pixels.
    Quad(far, 0, -3e9f, 4, 4);
    TQXWorld world;
    MakeWorld(world, 4, 4, ClearPixel);
    // In turn: a source without pixels, a NaN in the destination corners, a NaN in the source
    // corners, a corner out of range, a polygon with a NaN and a polygon with no points. They
    // share one world that is compared once, so a failure does not tell which call drew.
    world.MapQuad(nullptr, &empty, q, q, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapArea);
    world.MapQuad(nullptr, &source, q, bad, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapArea);
    world.MapQuad(nullptr, &source, bad, q, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapNearest);
    world.MapQuad(nullptr, &source, q, far, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapArea);
    world.FillPolygon(nullptr, bad, 4, WhitePixel, 255, nullptr, 1);
    world.FillPolygon(nullptr, q, 0, WhitePixel, 255, nullptr, 1);
    EXPECT_EQ(Pixels(world), std::vector<ArgbPixel>(16, ClearPixel));
    // A destination without pixels leaves nothing to compare; the call only has to return.
    empty.MapQuad(nullptr, &source, q, q, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapArea);
}

TEST(PolygonMapper, WorkerPoolGivesTheSamePictureAsTheCallingThread)
{
    ScriptedServices alone;
    // The reference pictures come from services without a pool, so the bands run on the calling
    // thread. The progress count above zero shows that this path does ask, which gives the later
    // check for zero its meaning.
    const std::vector<ArgbPixel> expected = RotatedQuadPicture(&alone, kQuadMapArea);
    const std::vector<ArgbPixel> expectedNearest = RotatedQuadPicture(&alone, kQuadMapNearest);
    EXPECT_GT(alone.progressCalls, 0);
    SurfaceLight light;
    light.flat = 1;
    light.base = 200;
    light.diffuseOn = 1;
    const std::vector<ArgbPixel> expectedLit = RotatedQuadPicture(&alone, kQuadMapArea, &light);
    for (int processors : {1, 4}) {
        // Must come before the pool is created, since the number of threads follows the forced
        // count: 4 processors give 3 threads, while 1 processor still gives 1.
        SetProcessorCountForTesting(processors);
        ScriptedServices pooled;
        pooled.ownPool = new WorkerPool();
        EXPECT_EQ(pooled.ownPool->ThreadCount(), processors == 1 ? 1 : processors - 1);
        EXPECT_EQ(RotatedQuadPicture(&pooled, kQuadMapArea), expected) << processors;
        EXPECT_EQ(RotatedQuadPicture(&pooled, kQuadMapNearest), expectedNearest) << processors;
        EXPECT_EQ(RotatedQuadPicture(&pooled, kQuadMapArea, &light), expectedLit) << processors;
        EXPECT_EQ(pooled.progressCalls, 0) << "pooled bands never ask for progress";
        SetProcessorCountForTesting(0);
    }
    // A lent pool is not used: the bands run here, with progress calls.
    SetProcessorCountForTesting(2);
    WorkerPool lent;
    ScriptedServices borrowing;
    borrowing.lentPool = &lent;
    EXPECT_EQ(RotatedQuadPicture(&borrowing, kQuadMapArea), expected);
    EXPECT_GT(borrowing.progressCalls, 0);
    // The lent pool is a local of this test, so the services let go of it before either is
    // destroyed.
    borrowing.lentPool = nullptr;
    SetProcessorCountForTesting(0);
}

TEST(PolygonMapper, JobArrayAllocationFailureAlertsAndDrawsNothing)
{
    SetProcessorCountForTesting(2);
    ScriptedServices services;
    // With a pool of its own the mapper takes the path that allocates an array of jobs, the
    // allocation this test makes fail.
    services.ownPool = new WorkerPool();
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    TQXWorld destination;
    MakeWorld(destination, 40, 40, ClearPixel);
    MapPoint q[4];
    Quad(q, 0, 0, 4, 4);
    FxRecordAlerts(true);
    // Armed only after the pool and both worlds exist, because it counts from here: an allocation
    // added between this line and MapQuad would take the failure instead.
    FxAllocFailNth(1);  // the job array
    destination.MapQuad(&services, &source, q, q, 255, 1, 0, 0, BlackPixel, nullptr, nullptr, kQuadMapArea);
    FxAllocResetFailures();
    // Picture and alerts are copied out and the global switches put back before the first check,
    // so the checks run on plain local data.
    const std::vector<ArgbPixel> picture = Pixels(destination);
    const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    SetProcessorCountForTesting(0);
    // A blank picture also shows that the bands are not run on the calling thread instead when the
    // array cannot be had.
    EXPECT_EQ(picture, std::vector<ArgbPixel>(40 * 40, ClearPixel));
    int boxes = 0;
    for (const AlertRecord& a : alerts)
        if (a.kind == AlertRecord::Kind::Box) {
            ++boxes;
            EXPECT_NE(a.text.find("Memory Allocation Failure!"), std::string::npos);
        }
    EXPECT_EQ(boxes, 1);
}

TEST(PolygonMapper, FillPolygonBlendsItsColourOverTheWorld)
{
    TQXWorld world;
    MakeWorld(world, 6, 6, ArgbPixel(255, 0, 0, 0));
    // A triangle with its apex on top: a flat bottom edge and two slanted sides.
    const MapPoint tri[3] = {{0.5f, 3}, {5.5f, 5.5f}, {5.5f, 0.5f}};
    // The colour's alpha is 0, yet full coverage gives pure white, so the strength of the blend
    // comes from the coverage and the 255 passed after the colour.
    world.FillPolygon(nullptr, tri, 3, ArgbPixel(0, 255, 255, 255), 255, nullptr, 1);
    // The middle of the bottom row is covered fully, the row above the apex not at all.
    EXPECT_EQ(At(world, 3, 4), ArgbPixel(255, 255, 255, 255));
    EXPECT_EQ(At(world, 0, 0), ArgbPixel(255, 0, 0, 0));
    // The bottom band is half a row high: alpha 127, 0 + (255 x 127 >> 8) = 126.
    EXPECT_EQ(At(world, 3, 5), ArgbPixel(255, 126, 126, 126));
    // Symmetric about h = 3.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(world, x, y), At(world, 5 - x, y)) << x << " " << y;
}

TEST(PolygonMapper, CompositeBlurredPolygonWithRadiusZeroLaysTheColourThroughCoverage)
{
    TQXWorld world;
    MakeWorld(world, 6, 4, WhitePixel);
    MapPoint q[4];
    Quad(q, 1, 1.5f, 3, 4);
    // -0.0f compares equal to zero, so it has to count as no blur. The shift rounds toward minus
    // infinity: -255 x 126 / 256 is -125.5 and becomes -126, hence 129 and not 130 in column 1.
    world.CompositeBlurredPolygon(nullptr, q, 4, ArgbPixel(255, 255, 0, 0), 255, -0.0f, nullptr);
    // Column 1: coverage 127, so the colour's alpha 255 x 127 >> 8 = 126, and green and blue
    // 255 + ((0 - 255) x 126 >> 8) = 255 - 126 = 129.
    EXPECT_EQ(At(world, 1, 1), ArgbPixel(255, 255, 129, 129));
    EXPECT_EQ(At(world, 2, 2), ArgbPixel(255, 255, 0, 0));
    EXPECT_EQ(At(world, 3, 1), ArgbPixel(255, 255, 0, 0));
    EXPECT_EQ(At(world, 4, 1), WhitePixel);
    EXPECT_EQ(At(world, 2, 0), WhitePixel);
}

TEST(PolygonMapper, CompositeBlurredQuadBlursTheSilhouetteByTheRadius)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    MapPoint src[4], dest[4];
    Quad(src, 0, 0, 4, 4);
    Quad(dest, 3, 3, 7, 7);
    const ArgbPixel colour(255, 0, 0, 255);
    // The same steps by hand: the silhouette's alpha, blurred by 384/256 pixel, composited.
    TQXWorld scratch;
    // The same size as the destination, so the centred composite lays it down pixel on pixel
    // without a shift.
    MakeWorld(scratch, 10, 10, ClearPixel);
    scratch.MapQuad(nullptr, &source, src, dest, 255, 1, 0, 1, colour, nullptr, nullptr, kQuadMapArea);
    // 384 / 256 is the radius 1.5 handed to CompositeBlurredQuad below. The expected picture uses
    // the same blur and composite routines, so the comparison covers how the steps are combined
    // and scaled, not the blur's own arithmetic.
    BoxBlurWorld(&scratch, 384, 384, 0);
    TQXWorld expected;
    MakeWorld(expected, 10, 10, WhitePixel);
    scratch.CompositeCentered(expected, nullptr, colour);

    TQXWorld world;
    MakeWorld(world, 10, 10, WhitePixel);
    world.CompositeBlurredQuad(nullptr, &source, src, dest, colour, 255, 1.5f, nullptr, kQuadMapArea);
    EXPECT_EQ(Pixels(world), Pixels(expected));
    // Column 2 is just left of the quad's edge at 3, within reach of the blur, while (0, 0) is
    // three pixels away from the corner in both directions and stays white.
    EXPECT_NE(At(world, 2, 5), WhitePixel);  // the blur reaches outside the quad
    EXPECT_EQ(At(world, 0, 0), WhitePixel);
}

TEST(PolygonMapper, StorageOrderOfSourceAndDestinationDoesNotMatter)
{
    TQXWorld owned;  // bottom-up
    MakeWorld(owned, 16, 12, BlackPixel);
    FillRandom(owned, 5, false);
    // Pixels reads row by row from the picture's top whatever the storage order, so the vector
    // holds the rows top first. It has to outlive the wrapped world, which works on this memory.
    std::vector<ArgbPixel> bytes = Pixels(owned);  // the same picture stored top-down
    TQXWorld wrapped;
    // 64 is the length of a row in bytes, 16 pixels of 4 bytes; the 40-pixel destination below
    // uses 160 for the same reason.
    wrapped.Wrap(16, 12, 64, reinterpret_cast<uint8_t*>(bytes.data()), 0);
    MapPoint src[4];
    Quad(src, 0, 0, 12, 16);
    const MapPoint dest[4] = {{2.3f, 12.7f}, {9.1f, 37.2f}, {36.6f, 27.9f}, {28.2f, 1.4f}};
    for (int16_t mode : {kQuadMapNearest, kQuadMapArea}) {
        TQXWorld a;
        MakeWorld(a, 40, 40, ClearPixel);
        a.MapQuad(nullptr, &owned, src, dest, 230, 1, 0, 0, BlackPixel, nullptr, nullptr, mode);
        std::vector<ArgbPixel> topDown(40 * 40, ClearPixel);
        TQXWorld b;
        b.Wrap(40, 40, 160, reinterpret_cast<uint8_t*>(topDown.data()), 0);
        b.MapQuad(nullptr, &wrapped, src, dest, 230, 1, 0, 0, BlackPixel, nullptr, nullptr, mode);
        EXPECT_EQ(Pixels(a), Pixels(b)) << mode;
        // The vector was never copied back from b, so this shows that the mapper wrote straight
        // into the caller's buffer, top row first.
        EXPECT_EQ(Pixels(b), topDown);
    }
}
