// The band light on full frames: time per frame and per pixel for the defaults, edge light, every
// apply mode, the gel modes and both masks, beside a plain copy of the same frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "effect/band_light.h"
#include "host/host_services.h"
#include "image/tqx_world.h"
#include "select/selectrix_mask.h"
#include "workers/band_runner.h"

namespace {

// Times renders of BandLight on synthetic frames and sets them beside a plain frame copy. The
// light benchmarks turn their arguments into a frame size or a mode, change a few fields of the
// default light and blend parameters, and pass them to RenderLoop. RenderLoop builds the frames,
// the masks and this stub host before the timed loop, so an iteration covers constructing and
// rendering one light. Variants with and without the worker pool share one loop function, so the
// two differ in nothing but the pool flag.
class BenchHost : public HostServices {
public:
    void NotifyEffect(int16_t, int32_t) override {}
    TQXWorld GetOutputView() override { return TQXWorld(); }
    bool IsInterlaced() override { return false; }
    void ReservedG(int32_t) override {}
    void ReservedH(int32_t, int32_t, int32_t) override {}
    int32_t GetQualityLevel() override { return 2; }
    int16_t Progress(int32_t, int32_t) override { return 0; }
    int16_t ReportError() override { return 0; }
};

// Pixels and the world over them in one object. The world is given the raw address of the vector's
// buffer, so pixels must not be resized while world is in use.
struct Frame {
    int width, height;
    std::vector<ArgbPixel> pixels;
    TQXWorld world;
    Frame(int w, int h, bool pattern) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h)
    {
        // The pattern varies all four channels: the first argument stays within 192 to 255, the
        // next two are ramps across and down, the last is an xor texture. At x = 960, y = 540 of a
        // 1920 x 1080 frame the arguments are 227, 127, 127 and 220.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y) * w + x] =
                    pattern ? ArgbPixel(static_cast<uint8_t>(255 - (x * 7 + y) % 64), static_cast<uint8_t>(x * 255 / w),
                                        static_cast<uint8_t>(y * 255 / h), static_cast<uint8_t>((x ^ y) & 255))
                            : ClearPixel;
        // Rows are packed at 4 bytes a pixel, 7680 bytes for a width of 1920. The casts to int16_t
        // limit both sides to 32767.
        world.Wrap(static_cast<int16_t>(w), static_cast<int16_t>(h), w * 4, reinterpret_cast<uint8_t*>(pixels.data()),
                   0);
    }
};

// The effect's defaults at full resolution: centre of the frame, Cone Width 100, Center % 5,
// Shape 0, Intensity 50 %, Apply Mode Add, mix 100 %, Ambient 100, Edge Post Blur 3.
LightParams DefaultLight(int w, int h)
{
    LightParams p;
    p.centerX = w * 0.5f;
    p.centerY = h * 0.5f;
    p.direction = 30.0f;
    p.edgeDirection = 30.0f;
    // Half of the Cone Width of 100, because the field counts from the middle of the band; a value
    // of 400 further down therefore means a width of 800.
    p.coneHalfWidth = 50.0f;
    p.centerFraction = 0.05f;
    p.shape = 0.0f;
    p.falloffDistance = 100.0f;
    p.edgeChannel = EdgeChannel::Luma;
    p.edgePostBlur = 3.0f;
    return p;
}

LightBlendParams DefaultBlend()
{
    LightBlendParams b;
    b.lightColor = WhitePixel;
    b.ambient = 100.0f;
    // Intensity and mix are on a scale where 256 is 100 %, so 128 is the default 50 %.
    b.intensity = 128.0f;
    b.applyMode = 12;
    b.mix = 256.0f;
    return b;
}

// pool: render with multiprocessing on, as a host render does: with the worker pool the services
// make, or on the calling thread alone where they make none (one usable processor).
void RenderLoop(benchmark::State& state, int w, int h, const LightParams& p, const LightBlendParams& b,
                Frame* gel = nullptr, bool masks = false, bool pool = false)
{
    BenchHost host;
    // The result is dropped because the call is made for its effect on the host, which BandLight
    // receives by pointer below. It stands before the timed loop so that starting the pool is not
    // measured.
    if (pool)
        host.GetWorkerPool();
    Frame in(w, h, true);
    Frame out(w, h, false);
    SelectrixMask selection(0, static_cast<int32_t>(SelectrixKind::Luma), 40.0f, 200.0f, BlackPixel, &in.world);
    SelectrixMask region;
    // The edges go in as top, left, bottom, right: 108, 192, 972, 1728 for a 1920 x 1080 frame,
    // which leaves a margin of a tenth on each side.
    region.InitRegion(0, 2, h * 0.1f, w * 0.1f, h * 0.9f, w * 0.9f, 40.0f, &in.world);
    // Both masks are prepared once, outside the timed loop, so the mask benchmarks show the cost
    // of using them and not of preparing them.
    selection.Prepare(0);
    region.Prepare(0);
    SelectrixMask* list[2] = {&selection, &region};
    for (auto _ : state) {
        // Constructed anew in each iteration, so its set-up counts towards the time. Without a gel
        // frame the input serves as the gel layer too, and without masks the list is null with a
        // count of 0.
        BandLight light(&host, &in.world, &out.world, p, b, gel ? &gel->world : &in.world, SampleMode::Bilinear,
                        masks ? list : nullptr, masks ? 2 : 0);
        light.Render();
        benchmark::DoNotOptimize(out.pixels.data());
    }
    // The time per pixel divides the time of one iteration by the pixel count: 20.736 ms for 1920
    // x 1080, which is 2,073,600 pixels, gives 10 ns.
    SetPixelCounters(state, w, h);
}

void BM_CopyFrame(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frame in(w, h, true);
    Frame out(w, h, false);
    for (auto _ : state) {
        in.world.CopyTo(out.world);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    SetPixelCounters(state, w, h);
}

void BM_BandLightDefaults(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    RenderLoop(state, w, h, DefaultLight(w, h), DefaultBlend());
}

void EdgesLoop(benchmark::State& state, bool pool)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    LightParams p = DefaultLight(w, h);
    p.edgeIntensity = 100.0f;
    p.edgePreBlur = 2.0f;
    RenderLoop(state, w, h, p, DefaultBlend(), nullptr, false, pool);
}

void BM_BandLightEdges(benchmark::State& state)
{
    EdgesLoop(state, false);
}

void BM_BandLightEdgesPool(benchmark::State& state)
{
    EdgesLoop(state, true);
}

// The edge light at 1080p on one thread with "Edge Pre Blur" = the argument (radius half of it).
void BM_BandLightEdgesPreBlur(benchmark::State& state)
{
    const int w = 1920, h = 1080;
    LightParams p = DefaultLight(w, h);
    p.edgeIntensity = 100.0f;
    p.edgePreBlur = static_cast<float>(state.range(0));
    RenderLoop(state, w, h, p, DefaultBlend());
}

void BM_BandLightMode(benchmark::State& state)
{
    const int w = 1920, h = 1080;
    LightBlendParams b = DefaultBlend();
    b.applyMode = static_cast<int32_t>(state.range(0));
    // 200 of 256 is a mix of about 78 %.
    b.mix = 200.0f;    // partial mix and ambient: the mixed blender with every step
    b.ambient = 60.0f;
    LightParams p = DefaultLight(w, h);
    p.coneHalfWidth = 400.0f;  // a wide band, so that most of the frame is lit
    RenderLoop(state, w, h, p, b);
}

// Mix and ambient keep their full defaults here, unlike in BM_BandLightMode, so comparing the same
// mode number in both shows what the partial mix and ambient add.
void DirectModeLoop(benchmark::State& state, bool pool)
{
    const int w = 1920, h = 1080;
    LightBlendParams b = DefaultBlend();
    b.applyMode = static_cast<int32_t>(state.range(0));
    LightParams p = DefaultLight(w, h);
    p.coneHalfWidth = 400.0f;
    RenderLoop(state, w, h, p, b, nullptr, false, pool);
}

void BM_BandLightDirectMode(benchmark::State& state)
{
    DirectModeLoop(state, false);
}

void BM_BandLightDirectModePool(benchmark::State& state)
{
    DirectModeLoop(state, true);
}

// What one pass on the render's pool costs beyond its work: 1080 rows of almost nothing in bands.
void BM_EmptyBandPass(benchmark::State& state)
{
    BenchHost host;
    // May be null where the services make no pool; it is passed on as it is.
    WorkerPool* pool = host.GetWorkerPool();
    std::vector<int32_t> rows(1080);
    for (auto _ : state) {
        // A band covers the rows from first up to but not including end and writes to those alone,
        // so the shared vector needs no lock as long as bands do not overlap.
        RunBandsOf(pool, 1080, 16, [&](int32_t, int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) rows[static_cast<std::size_t>(y)] += 1;
        });
        benchmark::DoNotOptimize(rows.data());
    }
}

// The HSL modes under a coloured light (the white default makes Saturation and Lightness one grey).
void BM_BandLightDirectModeColoured(benchmark::State& state)
{
    const int w = 1920, h = 1080;
    LightBlendParams b = DefaultBlend();
    b.applyMode = static_cast<int32_t>(state.range(0));
    b.lightColor = ArgbPixel(255, 255, 160, 60);
    LightParams p = DefaultLight(w, h);
    p.coneHalfWidth = 400.0f;
    RenderLoop(state, w, h, p, b);
}

// The gel mode is the first argument here, so width and height move to the second and third.
void GelLoop(benchmark::State& state, bool pool)
{
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    Frame gel(w, h, true);
    LightBlendParams b = DefaultBlend();
    b.gelMode = static_cast<GelMode>(state.range(0));
    b.applyMode = 0;
    LightParams p = DefaultLight(w, h);
    p.coneHalfWidth = 400.0f;
    RenderLoop(state, w, h, p, b, &gel, false, pool);
}

void BM_BandLightGel(benchmark::State& state)
{
    GelLoop(state, false);
}

void BM_BandLightGelPool(benchmark::State& state)
{
    GelLoop(state, true);
}

void MasksLoop(benchmark::State& state, bool pool)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    LightParams p = DefaultLight(w, h);
    p.coneHalfWidth = 400.0f;
    RenderLoop(state, w, h, p, DefaultBlend(), nullptr, true, pool);
}

void BM_BandLightMasks(benchmark::State& state)
{
    MasksLoop(state, false);
}

void BM_BandLightMasksPool(benchmark::State& state)
{
    MasksLoop(state, true);
}

}  // namespace

BENCHMARK(BM_CopyFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLightDefaults)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLightEdges)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
// The library times the calling thread's CPU by default, which would leave out the work done on
// pool threads; UseRealTime makes the pool variants report elapsed time.
BENCHMARK(BM_BandLightEdgesPool)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
// By the halving noted above, these arguments give radii of 0, 10 and 100.
BENCHMARK(BM_BandLightEdgesPreBlur)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so this makes 23 runs, modes 0 to 22.
BENCHMARK(BM_BandLightMode)->DenseRange(0, 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLightDirectMode)->DenseRange(0, 22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLightDirectModePool)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyBandPass)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BandLightDirectModeColoured)->DenseRange(17, 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLightGel)
    ->Args({1, 1920, 1080})
    ->Args({2, 1920, 1080})
    ->Args({3, 1920, 1080})
    ->Args({4, 1920, 1080})
    ->Args({1, 3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLightGelPool)
    ->Args({1, 1920, 1080})
    ->Args({2, 1920, 1080})
    ->Args({3, 1920, 1080})
    ->Args({4, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BandLightMasks)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLightMasksPool)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
