// The band light with the render's worker pool: 0, 1 and 4 workers give the same bytes, the same
// progress calls and the same status, for every apply mode, gel mode, mask and the edge light.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effect/band_light.h"
#include "effect/light_test_support.h"
#include "filters/box_blur.h"
#include "filters/edge_light_filter.h"
#include "image/int_plane.h"
#include "memory_exception.h"
#include "select/selectrix_mask.h"
#include "support/loop_paths.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// Taller than one row group (512 rows) and several progress blocks, odd sizes so that bands end unevenly.
constexpr int kWidth = 29, kHeight = 601;

struct Scene {
    int applyMode = 0;
    GelMode gelMode = GelMode::None;
    bool masks = false;
    bool edges = false;
    EdgeChannel edgeChannel = EdgeChannel::Luma;
    bool viewEdgesOnly = false;
    float ambient = 100.0f;
    float mix = 256.0f;
    float falloff = 100.0f;
    int32_t stopAtCall = 0;
};

struct Result {
    std::vector<ArgbPixel> pixels;
    int32_t progressCalls = 0;
    int16_t lastError = 0;
    int16_t status = 0;
};

void Paint(TestImage& image, int seed)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.At(x, y) = ArgbPixel(static_cast<uint8_t>(255 - (x * 13 + y * seed) % 97),
                                       static_cast<uint8_t>((x * 37 + y * 11 + seed) & 255),
                                       static_cast<uint8_t>((y * 5 + seed * 3) & 255), static_cast<uint8_t>((x ^ y) * 7));
}

// workers 0: no pool; otherwise a pool of that many threads, as the render's services hold it.
// failNth > 0 fails that allocation from the start of the light's render on.
Result Render(const Scene& s, int workers, bool prepareMasks = true, int failNth = 0)
{
    TestHost host;
    if (workers > 0) {
        SetProcessorCountForTesting(workers + 1);  // a worker per processor beside the caller's
        host.ownPool = new WorkerPool();
        SetProcessorCountForTesting(0);
    }
    host.stopAtCall = s.stopAtCall;
    TestImage in(kWidth, kHeight, BlackPixel, true);
    TestImage out(kWidth, kHeight, ClearPixel);
    TestImage gel(17, 23, BlackPixel);
    Paint(in, 3);
    Paint(gel, 8);

    LightParams p;
    p.centerX = 12.0f;
    p.centerY = 140.0f;
    p.direction = 63.0f;
    p.edgeDirection = 63.0f;
    p.coneHalfWidth = 60.0f;
    p.centerFraction = 0.3f;
    p.shape = 0.4f;
    p.falloffDistance = s.falloff;
    p.edgeChannel = s.edgeChannel;
    p.edgeIntensity = s.edges ? 150.0f : 0.0f;
    p.edgePreBlur = 3.0f;
    p.edgePostBlur = 2.5f;
    p.edgeThreshold = 2.0f;
    p.viewEdgesOnly = s.viewEdgesOnly;
    LightBlendParams b;
    b.lightColor = ArgbPixel(255, 250, 180, 90);
    b.intensity = 300.0f;
    b.ambient = s.ambient;
    b.applyMode = s.applyMode;
    b.mix = s.mix;
    b.gelMode = s.gelMode;

    SelectrixMask selection(0, static_cast<int32_t>(SelectrixKind::Luma), 40.0f, 200.0f, BlackPixel, &in.world);
    SelectrixMask region;
    region.InitRegion(0, 2, 30.0f, 3.0f, 280.0f, 25.0f, 20.0f, &in.world);
    if (prepareMasks) {
        selection.Prepare(0);
        region.Prepare(0);
    }
    SelectrixMask* list[2] = {&selection, &region};

    Result r;
    {
        BandLight light(&host, &in.world, &out.world, p, b, s.gelMode == GelMode::None ? &in.world : &gel.world,
                        SampleMode::Bilinear, s.masks ? list : nullptr, s.masks ? 2 : 0);
        EXPECT_TRUE(light.ready);
        FxAllocFailNth(failNth);
        light.Render();
        FxAllocResetFailures();
        r.status = light.status;
    }
    r.pixels = out.Rows();
    r.progressCalls = host.progressCalls;
    r.lastError = host.lastError;
    return r;
}

void ExpectSameAsWithoutPool(const Scene& s, bool prepareMasks = true)
{
    const Result plain = Render(s, 0, prepareMasks);
    for (int workers : {1, 4}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const Result pooled = Render(s, workers, prepareMasks);
        EXPECT_EQ(pooled.progressCalls, plain.progressCalls);
        EXPECT_EQ(pooled.lastError, plain.lastError);
        EXPECT_EQ(pooled.status, plain.status);
        ASSERT_EQ(pooled.pixels.size(), plain.pixels.size());
        for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
            if (pooled.pixels[i] != plain.pixels[i]) {
                ADD_FAILURE() << "first difference at x " << i % kWidth << ", y " << i / kWidth;
                break;
            }
        }
    }
}

TEST(BandLightPool, EveryApplyModeAndGelModeMatchesTheRenderWithoutPool)
{
    for (int mode = 0; mode <= 22; ++mode) {
        for (int gel = 0; gel <= 4; ++gel) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", gel " << gel);
            Scene s;
            s.applyMode = mode;
            s.gelMode = static_cast<GelMode>(gel);
            // Both row drivers, with and without the ambient and the falloff.
            s.ambient = (mode + gel) % 2 ? 100.0f : 45.0f;
            s.mix = mode % 3 == 0 ? 256.0f : 140.0f;
            s.falloff = gel % 2 ? 100.0f : 30.0f;
            ExpectSameAsWithoutPool(s);
        }
    }
}

TEST(BandLightPool, MasksAndEdgeLightMatchTheRenderWithoutPool)
{
    for (int channel = 0; channel <= 4; ++channel) {
        for (int gel : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "channel " << channel << ", gel " << gel);
            Scene s;
            s.applyMode = 12;
            s.masks = true;
            s.edges = true;
            s.edgeChannel = static_cast<EdgeChannel>(channel);
            s.gelMode = static_cast<GelMode>(gel);
            ExpectSameAsWithoutPool(s);
        }
    }
    Scene view;
    view.edges = true;
    view.viewEdgesOnly = true;
    ExpectSameAsWithoutPool(view);
}

TEST(BandLightPool, MasksWithRowsOnDemandStayOnTheCallingThread)
{
    // Unprepared masks compute each row in their one row buffer: the rows must not run in bands.
    Scene s;
    s.applyMode = 3;
    s.masks = true;
    ExpectSameAsWithoutPool(s, false);
}

TEST(BandLightPool, StopAnswersLeaveTheSameRows)
{
    // Calls without edges: 2 for row 0, 1 for each of rows 1..63, 2 for row 64, ... (520 for the
    // first row group). Stops at the first call, after a row, before row 64, after row 64, late in
    // the first group and inside the second; with edges the pre-blur and the edge filter ask 30
    // times before the first light row.
    for (int32_t stop : {1, 2, 25, 40, 66, 67, 300, 519, 600}) {
        for (bool edges : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stop at call " << stop << (edges ? ", edges" : ""));
            Scene s;
            s.applyMode = 14;
            s.edges = edges;
            s.stopAtCall = stop;
            ExpectSameAsWithoutPool(s);
        }
    }
}

TEST(BandLightPool, AllocationFailuresForTheBandsGiveTheSameFrame)
{
    // The light allocates nothing while it renders without edges. With a pool the calling thread
    // first allocates two rows per worker (Gel colours and intensities), then posts the jobs: a
    // failed row leaves that worker out, a failed post runs its rows on the calling thread, and
    // neither changes the frame or the status.
    Scene s;
    s.applyMode = 4;
    s.gelMode = GelMode::Gel;
    s.ambient = 70.0f;
    const Result plain = Render(s, 0);
    for (int workers : {1, 4}) {
        for (int failNth = 1; failNth <= 2 * workers + 1; ++failNth) {
            SCOPED_TRACE(testing::Message() << workers << " workers, allocation " << failNth << " fails");
            const Result pooled = Render(s, workers, true, failNth);
            EXPECT_EQ(pooled.status, 0);
            EXPECT_EQ(pooled.pixels, plain.pixels);
        }
    }
}

// The edge map by the plain road, one whole step after the other: the pre-blur's two reference
// passes, the convolution line by line, the 64-bit threshold and the running-sum post-blur.
std::vector<int32_t> PlainEdgeMap(TestImage& in, TestImage& out, const LightParams& p)
{
    const int w = in.width, h = in.height;
    TestImage rows(w, h), blurred(w, h);
    TQXWorld* source = &in.world;
    const int32_t r = static_cast<int32_t>(128.0 * p.edgePreBlur);
    if (r != 0) {
        const bool fractional = (r & 255) != 0;
        const int taps = fractional ? (r >> 8) + 1 : r >> 8;
        BoxBlurRowsReference(&rows.world, &in.world, fractional, taps, r & 255, false);
        BoxBlurColumnsReference(&rows.world, &blurred.world, fractional, taps, r & 255, false);
        source = &blurred.world;
    }
    IntPlane plane(h, w, false, true);
    int32_t weights[9];
    BlendCompassKernel(p.edgeDirection, false, weights);
    ConvolutionKernel kernel(nullptr, weights, 0.0f, &out.world, &plane, p.edgeChannel);
    for (int y = 0; y < h; ++y) kernel.ConvolveLine(source, y);
    plane.ApplyThresholdReference(64, static_cast<int>(6.4 * p.edgeThreshold), ThresholdKind::Negative);
    if (p.edgePostBlur > 0.0f) plane.BoxBlurReference(p.edgePostBlur);
    return std::vector<int32_t>(plane.values, plane.values + static_cast<std::size_t>(w) * h);
}

TEST(BandLightPool, EdgeMapInBandsEqualsThePlainRoad)
{
    // Pre-blurs made in the bands (reaching a few rows) and over the whole input first (reaching
    // far, or past the image), post-blurs short and past the image, odd sizes; without a pool and
    // on four workers, plain and AVX2 loops.
    const int sizes[][2] = {{29, 601}, {13, 9}, {70, 37}, {2, 140}};
    const float preBlurs[] = {0.0f, 0.5f, 2.0f, 7.5f, 31.0f, 40.0f, 2000.0f};
    const float postBlurs[] = {0.0f, 1.5f, 3.0f, 700.0f};
    for (const auto& size : sizes)
        for (float pre : preBlurs)
            for (float post : postBlurs) {
                SCOPED_TRACE(testing::Message()
                             << size[0] << "x" << size[1] << " pre " << pre << " post " << post);
                TestImage in(size[0], size[1], BlackPixel, true);
                TestImage out(size[0], size[1], ClearPixel);
                Paint(in, 5);
                LightParams p;
                p.centerX = 3.0f;
                p.centerY = 4.0f;
                p.direction = p.edgeDirection = 117.0f;
                p.coneHalfWidth = 9.0f;
                p.edgeChannel = EdgeChannel::Luma;
                p.edgeIntensity = 80.0f;
                p.edgeThreshold = 1.5f;
                p.edgePreBlur = pre;
                p.edgePostBlur = post;
                p.viewEdgesOnly = 1;
                const std::vector<int32_t> expected = PlainEdgeMap(in, out, p);
                for (int workers : {0, 4})
                    ForEachLoopPath([&] {
                        TestHost host;
                        if (workers > 0) {
                            SetProcessorCountForTesting(workers);
                            host.ownPool = new WorkerPool();
                            SetProcessorCountForTesting(0);
                        }
                        BandLight light(&host, &in.world, &out.world, p, LightBlendParams(), &in.world,
                                        SampleMode::Bilinear, nullptr, 0);
                        ASSERT_TRUE(light.ready);
                        light.Render();
                        ASSERT_EQ(light.status, 0);
                        ASSERT_EQ(std::vector<int32_t>(light.edgeMap->values,
                                                       light.edgeMap->values + expected.size()),
                                  expected)
                            << workers << " workers";
                    });
            }
}

}  // namespace
