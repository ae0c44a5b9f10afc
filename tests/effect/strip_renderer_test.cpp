// The strip-parallel warp renderer: bands, point and area sampling through a warp map, the unlit
// and lit row paths, masks, progress and the worker pool.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/light_renderer.h"
#include "effect/strip_renderer.h"
#include "effect/warp_fades.h"
#include "effect/warp_map.h"
#include "image/int_plane.h"
#include "light_test_support.h"
#include "select/selectrix_mask.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// A picture whose every pixel differs: channels from x and y.
void FillPattern(TestImage& image)
{
    // Red depends on x alone and green on y alone, so any two pixels of the test images differ in
    // one of them. Green wraps from row 48 on (260 becomes 4), but since 5 is odd it repeats only
    // after 256 rows.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.At(x, y) = ArgbPixel(static_cast<uint8_t>(255 - (x + y) % 7), static_cast<uint8_t>(10 + 3 * x),
                                       static_cast<uint8_t>(20 + 5 * y), static_cast<uint8_t>((x * y) % 251));
}

// Node (i, x) at its identity position (256 i, 256 x), every row built over every column.
void MakeIdentity(WarpMap& map)
{
    // A node holds the source position, row (v) and column (h) in 24.8, for one destination grid
    // point. The span from first to last excludes its end, so last = nodeColumns - 1 covers every
    // pixel of an image one narrower than the map.
    for (int32_t i = 0; i < map.nodeRows; ++i) {
        for (int32_t x = 0; x < map.nodeColumns; ++x)
            map.Row(i)[x] = WarpNode{256 * i, 256 * x};
        map.first[i] = 0;
        map.last[i] = map.nodeColumns - 1;
        map.built[i] = 1;
    }
}

// A shear and a stretch, so that area footprints differ from pixel to pixel.
void MakeWarp(WarpMap& map)
{
    // The identity pass is needed for the spans and built flags; only the node positions are
    // replaced afterwards. Node (2, 3), for example, lands on v = 512 + 111 - 300 = 323 and h =
    // 540 + 122 - 200 = 462.
    MakeIdentity(map);
    for (int32_t i = 0; i < map.nodeRows; ++i)
        for (int32_t x = 0; x < map.nodeColumns; ++x)
            map.Row(i)[x] = WarpNode{256 * i + 37 * x - 300, 180 * x + 61 * i - 200};
}

// Image row by image row, whatever either storage order.
bool SameBytes(TestImage& a, TestImage& b)
{
    // Differing sizes must return before the loop, which reads both images with the width and
    // height of the first.
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<std::size_t>(a.width) * sizeof(ArgbPixel)) != 0)
            return false;
    return true;
}

}  // namespace

// The expected values follow from a band size of rows / maxBands rounded up, but at least 4. 100
// rows in 16 bands give size 7, and 15 such bands already cover them, the last holding only rows
// 98 and 99. 20 rows would give size 2, which is raised to 4 and leaves 5 bands.
TEST(LightJobPartition, BandsOfAtLeastFourRows)
{
    struct Case { int32_t rows, maxBands, bands, firstOfLast, lastOfLast, size; const char* why; };
    const Case cases[] = {
        {100, 16, 15, 98, 99, 7, "size 7: the 16th band would start past the end"},
        {100, 1, 1, 0, 99, 100, "no pool: one band"},
        {20, 16, 5, 16, 19, 4, "bands grow to 4 rows"},
        {3, 16, 1, 0, 2, 3, "fewer rows than 4: one band"},
        {64, 16, 16, 60, 63, 4, "exactly 16 bands of 4"},
    };
    TestImage image(1, 1, BlackPixel);
    // The job is never executed, so it can do without a host, map and sampler. The typed null
    // selects the constructor for a single mask; the SelectrixMask** form takes a list and its
    // count.
    LightJob job(nullptr, &image.world, &image.world, nullptr, nullptr, 0, 0, static_cast<SelectrixMask*>(nullptr),
                 0.0f, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // One job is partitioned again for each case, so a call must replace the bands of the call
        // before it.
        job.PartitionRows(c.rows, c.maxBands);
        EXPECT_EQ(job.partitionOk, 1);
        ASSERT_EQ(job.bandCount, c.bands);
        EXPECT_EQ(job.bandFirstRow[0], 0);
        EXPECT_EQ(job.bandLastRow[0], c.size - 1);
        EXPECT_EQ(job.bandFirstRow[c.bands - 1], c.firstOfLast);
        EXPECT_EQ(job.bandLastRow[c.bands - 1], c.lastOfLast);
    }
    job.PartitionRows(0, 16);
    EXPECT_EQ(job.bandCount, 0);
}

TEST(LightJobPartition, PoolChoosesSixteenBands)
{
    TestImage image(3, 100, BlackPixel);
    TestHost host;
    LightJob inline_(&host, &image.world, &image.world, nullptr, nullptr, 0, 0, static_cast<SelectrixMask*>(nullptr),
                     0.0f, nullptr);
    EXPECT_EQ(inline_.usePool, 0);
    EXPECT_EQ(inline_.bandCount, 1);
    // The processor count is set before the pool is created and put back to 0 after the job, so
    // that later tests don't inherit it.
    SetProcessorCountForTesting(2);
    host.ownPool = FxNew<WorkerPool>();
    LightJob pooled(&host, &image.world, &image.world, nullptr, nullptr, 0, 0, static_cast<SelectrixMask*>(nullptr),
                    0.0f, nullptr);
    SetProcessorCountForTesting(0);
    EXPECT_EQ(pooled.usePool, 1);
    // The same split as the first case above: 100 rows in at most 16 bands make 15 bands of 7
    // rows.
    EXPECT_EQ(pooled.bandCount, 15);
    EXPECT_EQ(pooled.copyThrough, 1);
    EXPECT_EQ(pooled.mix, 256);
    EXPECT_EQ(pooled.blendLight, 0);
}

// An identity map reproduces the source by every sampling: the bilinear and nearest point samples
// land on pixel centres' corners exactly, and an area footprint of exactly one pixel gives
// channel x 256/255 truncated, which is the channel itself.
TEST(LightJob, IdentityMapReproducesSource)
{
    const SampleMode modes[] = {SampleMode::Bilinear, SampleMode::Nearest, SampleMode::Resampled};
    for (SampleMode mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        TestImage source(9, 7, BlackPixel, /*bottomUp=*/true);
        FillPattern(source);
        TestImage destination(9, 7, ClearPixel);
        // The map has one node row and one node column more than the 9 x 7 destination, because a
        // pixel's area is bounded by the nodes at its four corners.
        WarpMap map(8, 10);
        ASSERT_EQ(map.ok, 1);
        MakeIdentity(map);
        GelSampler sampler(&source.world, 0, mode);
        // The area flag has to go with the sampler's mode: Resampled is run with area sampling,
        // the other two as point samples.
        const uint8_t area = mode == SampleMode::Resampled ? 1 : 0;
        LightJob job(nullptr, &destination.world, &source.world, &map, &sampler, area, 0,
                     static_cast<SelectrixMask**>(nullptr), 0, 0.0f, nullptr);
        job.Execute();
        EXPECT_TRUE(SameBytes(source, destination));
    }
}

TEST(LightJob, NearestPointSamplingRoundsAndTruncates)
{
    TestImage source(3, 2, BlackPixel);
    FillPattern(source);
    // The destination starts white, a colour the source doesn't contain, so the clear pixel
    // expected in column 3 must have been written by the job.
    TestImage destination(4, 1, WhitePixel);
    WarpMap map(2, 5);
    MakeIdentity(map);
    // Nodes of row 0: (v, h) in 24.8.
    map.Row(0)[0] = WarpNode{0, 127};    // column 0
    map.Row(0)[1] = WarpNode{0, 128};    // column 1
    // Nearest sampling adds half a pixel and divides by 256, and the division drops the fraction
    // towards zero. 127 + 128 = 255 gives column 0 and 128 + 128 = 256 column 1. Here -129 + 128 =
    // -1 gives row 0, where an arithmetic shift would give -1 and lose the pixel.
    map.Row(0)[2] = WarpNode{-129, 0};   // row (-1)/256 = 0: pixel (0, 0)
    map.Row(0)[3] = WarpNode{-385, 0};   // row -257/256 = -1: outside
    GelSampler sampler(&source.world, 0, SampleMode::Nearest);
    LightJob job(nullptr, &destination.world, &source.world, &map, &sampler, 0, 0,
                 static_cast<SelectrixMask**>(nullptr), 0, 0.0f, nullptr);
    job.copyThrough = 0;
    job.Execute();
    EXPECT_EQ(destination.At(0, 0), source.At(0, 0));
    EXPECT_EQ(destination.At(1, 0), source.At(1, 0));
    EXPECT_EQ(destination.At(2, 0), source.At(0, 0));
    EXPECT_EQ(destination.At(3, 0), ClearPixel);
}

TEST(LightJob, UnbuiltRowIsSourceDimmedByMixOrLeftAlone)
{
    TestImage source(4, 4, ArgbPixel(200, 100, 50, 255));
    WarpMap map(5, 5);
    MakeIdentity(map);
    map.built[2] = 0;  // destination row 2 unlit (point sampling needs only its own node row)
    std::vector<int32_t> weights(16, 0);
    GelSampler sampler(&source.world, 0, SampleMode::Bilinear);
    for (uint8_t copyThrough : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(copyThrough);
        TestImage destination(4, 4, WhitePixel);
        // Each run gets its own copy of the map, because Execute can change the map it is given:
        // masks move its nodes and a stop sets its abort flag.
        WarpMap fresh(5, 5);
        std::memcpy(fresh.nodes, map.nodes, sizeof(WarpNode) * 25);
        std::memcpy(fresh.first, map.first, sizeof(int32_t) * 5);
        std::memcpy(fresh.last, map.last, sizeof(int32_t) * 5);
        std::memcpy(fresh.built, map.built, 5);
        // This constructor takes a light colour and a plane of weights, here 4 to a row, followed
        // by the mix of 128, which is half.
        LightJob job(nullptr, &destination.world, &source.world, &fresh, &sampler, 0, 0, BlackPixel,
                     WeightPlane{weights.data(), 4}, 0, 128, 1, nullptr, 0, 0.0f, nullptr);
        job.copyThrough = copyThrough;
        job.Execute();
        // Unlit row: (128 x channel) >> 8 with alpha kept, or nothing written.
        const ArgbPixel dimmed(200, 50, 25, 127);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(destination.At(x, 2), copyThrough ? dimmed : WhitePixel) << x;
        // Lit rows under weight 0: BlendColorIntoRow only dims by the mix as well.
        EXPECT_EQ(destination.At(1, 1), dimmed);
    }
}

TEST(LightJob, LitSpanBlendsLightAndDimsOutsideIt)
{
    TestImage source(6, 2, ArgbPixel(255, 100, 100, 100));
    WarpMap map(3, 7);
    MakeIdentity(map);
    // Both rows are lit in columns 2 and 3 only, so columns 0, 1, 4 and 5 show what happens beside
    // the span.
    map.first[0] = map.first[1] = 2;
    map.last[0] = map.last[1] = 4;  // span [2, 4)
    std::vector<int32_t> weights(12, 256);
    GelSampler sampler(&source.world, 0, SampleMode::Bilinear);
    for (int32_t mix : {256, 128}) {
        SCOPED_TRACE(mix);
        TestImage destination(6, 2, ClearPixel);
        WarpMap copy(3, 7);
        std::memcpy(copy.nodes, map.nodes, sizeof(WarpNode) * 21);
        std::memcpy(copy.first, map.first, sizeof(int32_t) * 3);
        std::memcpy(copy.last, map.last, sizeof(int32_t) * 3);
        std::memcpy(copy.built, map.built, 3);
        std::vector<int32_t> plane = weights;
        LightJob job(nullptr, &destination.world, &source.world, &copy, &sampler, 0, 0, WhitePixel,
                     WeightPlane{plane.data(), 6}, 0, mix, 1, nullptr, 0, 0.0f, nullptr);
        job.Execute();
        // Outside the span the source is only dimmed by the mix: 100 stays 100 at 256 and becomes
        // 50 at 128.
        const uint8_t outside = static_cast<uint8_t>((mix * 100) >> 8);
        for (int x : {0, 1, 4, 5})
            EXPECT_EQ(destination.At(x, 0), ArgbPixel(255, outside, outside, outside)) << x;
        // Normal mode at full weight and full mix lays the colour itself.
        if (mix == 256) {
            EXPECT_EQ(destination.At(2, 0), WhitePixel);
        }
        EXPECT_EQ(plane, weights) << "the shared weight plane is read, not written";
    }
}

// The job applies the masks to the map before it samples. A mask weight of 0 pulls a node all the
// way back to its identity position, so a warped map ends up as the identity and the image is
// copied unchanged.
TEST(LightJob, NothingMaskPutsEveryNodeOnItsIdentity)
{
    TestImage source(6, 5, BlackPixel);
    FillPattern(source);
    TestImage destination(6, 5, ClearPixel);
    WarpMap map(6, 7);
    MakeWarp(map);
    SelectrixMask nothing(0, 99, 0.0f, 0.0f, BlackPixel, &source.world);
    SelectrixMask* masks[] = {&nothing};
    GelSampler sampler(&source.world, 0, SampleMode::Bilinear);
    LightJob job(nullptr, &destination.world, &source.world, &map, &sampler, 0, 0, masks, 1, 0.0f, nullptr);
    job.Execute();
    for (int32_t i = 0; i < 6; ++i)
        for (int32_t x = 0; x < 7; ++x) {
            EXPECT_EQ(map.Row(i)[x].v, 256 * i);
            EXPECT_EQ(map.Row(i)[x].h, 256 * x);
        }
    EXPECT_TRUE(SameBytes(source, destination)) << "copied through unwarped";
}

TEST(LightJob, StopAnswerOnRow64LeavesLaterRowsUntouched)
{
    TestImage source(3, 130, ArgbPixel(255, 9, 9, 9));
    TestImage destination(3, 130, ClearPixel);
    WarpMap map(131, 4);
    MakeIdentity(map);
    GelSampler sampler(&source.world, 0, SampleMode::Nearest);
    // This host has no pool, so the 130 rows form one band run inline, the case in which progress
    // is asked for.
    TestHost host;
    host.stopAtCall = 2;  // the call before row 64
    LightJob job(&host, &destination.world, &source.world, &map, &sampler, 0, 0,
                 static_cast<SelectrixMask**>(nullptr), 0, 0.0f, nullptr);
    job.Execute();
    // The calls come before rows 0 and 64. The second one answers stop, so the call due before row
    // 128 is never made and rows 0 to 63 are already drawn.
    EXPECT_EQ(host.progressCalls, 2);
    EXPECT_EQ(map.abort, 1);
    EXPECT_EQ(destination.At(2, 63), source.At(2, 63));
    EXPECT_EQ(destination.At(0, 64), ClearPixel);
    EXPECT_EQ(destination.At(0, 129), ClearPixel);
    // The abort stays: a later run does nothing.
    LightJob again(&host, &destination.world, &source.world, &map, &sampler, 0, 0,
                   static_cast<SelectrixMask**>(nullptr), 0, 0.0f, nullptr);
    again.Execute();
    EXPECT_EQ(destination.At(0, 64), ClearPixel);
}

// Bands on one worker, on four workers and inline give the same bytes; pooled bands never ask for
// progress.
TEST(LightJob, WorkerCountDoesNotChangeTheBytes)
{
    TestImage source(41, 67, BlackPixel);
    FillPattern(source);
    // With processors at 0 the host gets no pool and the job runs as one inline band. Otherwise a
    // pool is made for that many processors, and the 67 rows split into 14 bands of at most 5.
    // Map, sampler and host are new for each run, so only the threading differs.
    auto run = [&](int processors, TestImage& destination, int32_t& progressCalls) {
        TestHost host;
        if (processors > 0) {
            SetProcessorCountForTesting(processors);
            host.ownPool = FxNew<WorkerPool>();
            // The override matters only while the pool is being created, so it is lifted at once.
            SetProcessorCountForTesting(0);
        }
        WarpMap map(68, 42);
        MakeWarp(map);
        // A built row with a narrower span, and a row left unbuilt.
        map.first[20] = 5;
        map.last[20] = 30;
        map.built[40] = 0;
        GelSampler sampler(&source.world, 0, SampleMode::Resampled);
        LightJob job(&host, &destination.world, &source.world, &map, &sampler, 1, 1,
                     static_cast<SelectrixMask**>(nullptr), 0, 0.3f, nullptr);
        job.Execute();
        progressCalls = host.progressCalls;
    };
    TestImage inlineRun(41, 67, ClearPixel), one(41, 67, ClearPixel), four(41, 67, ClearPixel);
    int32_t inlineCalls = 0, oneCalls = 0, fourCalls = 0;
    run(0, inlineRun, inlineCalls);
    run(1, one, oneCalls);
    run(4, four, fourCalls);
    EXPECT_TRUE(SameBytes(inlineRun, one));
    EXPECT_TRUE(SameBytes(one, four));
    EXPECT_EQ(inlineCalls, 2);  // rows 0 and 64 of the single band
    EXPECT_EQ(oneCalls, 0);
    EXPECT_EQ(fourCalls, 0);
    // Without this check the three images would also agree if no run had drawn anything.
    EXPECT_NE(four.At(20, 30), ClearPixel) << "the warp drew something";
}

TEST(LightJob, MapSmallerThanDestinationDrawsNothing)
{
    TestImage source(4, 4, WhitePixel);
    TestImage destination(4, 4, ClearPixel);
    // A 4 x 4 destination needs 5 x 5 nodes. The job has to refuse the smaller map as a whole and
    // not draw the part that it covers.
    WarpMap map(4, 4);  // one node row and column short
    MakeIdentity(map);
    GelSampler sampler(&source.world, 0, SampleMode::Nearest);
    LightJob job(nullptr, &destination.world, &source.world, &map, &sampler, 0, 0,
                 static_cast<SelectrixMask**>(nullptr), 0, 0.0f, nullptr);
    job.Execute();
    EXPECT_EQ(destination.At(0, 0), ClearPixel);
}

// The opposite of the mask that selects nothing: a weight of 256 leaves every node at its warped
// position.
TEST(LightJob, FullWeightMaskLeavesTheMapUnchanged)
{
    TestImage source(6, 5, BlackPixel);
    FillPattern(source);
    TestImage destination(6, 5, ClearPixel);
    WarpMap map(6, 7);
    MakeWarp(map);
    // Built the same way as the first map and kept away from the job, as the reference for the
    // comparison at the end.
    WarpMap expected(6, 7);
    MakeWarp(expected);
    // A luma mask from level 0 upward chooses every pixel: hard weight 256.
    SelectrixMask all(0, 1, 0.0f, 0.0f, BlackPixel, &source.world);
    // The row has 7 entries, one per node column, although the image is 6 pixels wide. It starts
    // at -1, so an entry the mask failed to write would show.
    std::vector<int32_t> row(7, -1);
    all.GetWeightRow(2, row.data(), 1);
    ASSERT_EQ(row, std::vector<int32_t>(7, 256));
    SelectrixMask* masks[] = {&all};
    GelSampler sampler(&source.world, 0, SampleMode::Bilinear);
    LightJob job(nullptr, &destination.world, &source.world, &map, &sampler, 0, 0, masks, 1, 0.0f, nullptr);
    job.Execute();
    // 42 is all 6 x 7 nodes; the comparison is byte for byte, so even a shift of 1/256 pixel would
    // fail.
    EXPECT_EQ(std::memcmp(map.nodes, expected.nodes, sizeof(WarpNode) * 42), 0);
}
