// The pieces of the edge light at 1920 x 1080, each beside its plain reference in the same run:
// the ARGB box-blur passes (radius 1, the pre-blur's), the edge map's threshold and 2-pixel blur,
// and the compass convolution of the luma.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "filters/box_blur.h"
#include "filters/edge_light_filter.h"
#include "image/int_plane.h"
#include "image/tqx_world.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A noise picture with opaque alpha. The generator has a fixed seed, so each Image built by one
// program holds the same pixels, and the effect's pass and its reference get equal input.
struct Image
{
    std::vector<ArgbPixel> pixels;
    TQXWorld world;
    Image() : pixels(static_cast<std::size_t>(kWidth) * kHeight)
    {
        std::mt19937 rng(1);
        for (auto& p : pixels)
            p = ArgbPixel(255, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        world.Wrap(kWidth, kHeight, 4 * kWidth, reinterpret_cast<uint8_t*>(pixels.data()), 0);
    }
};

void BM_BlurRows(benchmark::State& state)
{
    Image src, dst;
    const bool reference = state.range(0) != 0;
    for (auto _ : state) {
        // The row functions take the destination first, while the column functions in
        // BM_BlurColumns take the source first. Swapping the arguments would still compile, as
        // both are worlds.
        if (reference)
            BoxBlurRowsReference(&dst.world, &src.world, false, 1, 0, false);
        else
            BoxBlurRows(&dst.world, &src.world, 1);
        benchmark::DoNotOptimize(dst.pixels.data());
    }
    SetPixelCounters(state, kWidth, kHeight);
}

void BM_BlurColumns(benchmark::State& state)
{
    Image src, dst;
    const bool reference = state.range(0) != 0;
    for (auto _ : state) {
        if (reference)
            BoxBlurColumnsReference(&src.world, &dst.world, false, 1, 0, false);
        else
            BoxBlurColumns(&src.world, &dst.world, 1);
        benchmark::DoNotOptimize(dst.pixels.data());
    }
    SetPixelCounters(state, kWidth, kHeight);
}

// Fills the plane with values from 0 to 3999. The seed is fixed, so each call writes the same
// numbers. The plane must hold at least kWidth * kHeight values.
void FillPlane(IntPlane& plane)
{
    std::mt19937 rng(2);
    for (int i = 0; i < kWidth * kHeight; ++i) plane.values[i] = static_cast<int32_t>(rng() % 4000);
}

void BM_PlaneThreshold(benchmark::State& state)
{
    // The plane's constructor takes the height before the width, the other way round from the
    // frame helpers.
    IntPlane plane(kHeight, kWidth, false, true);
    const bool reference = state.range(0) != 0;
    for (auto _ : state) {
        // The threshold works in place, so the plane is refilled before each pass; otherwise later
        // iterations would measure values that are already thresholded. The refill is kept out of
        // the timing.
        state.PauseTiming();
        FillPlane(plane);
        state.ResumeTiming();
        if (reference)
            plane.ApplyThresholdReference(64, -640, ThresholdKind::Negative);
        else
            plane.ApplyThreshold(64, -640, ThresholdKind::Negative);
        benchmark::DoNotOptimize(plane.values);
    }
    SetPixelCounters(state, kWidth, kHeight);
}

void BM_PlaneBlur(benchmark::State& state)
{
    IntPlane plane(kHeight, kWidth, false, true);
    const bool reference = state.range(0) != 0;
    for (auto _ : state) {
        // The blur is in place too. Without the refill each iteration would blur the result of the
        // one before.
        state.PauseTiming();
        FillPlane(plane);
        state.ResumeTiming();
        if (reference)
            plane.BoxBlurReference(2.0f);
        else
            plane.BoxBlur(2.0f);
        benchmark::DoNotOptimize(plane.values);
    }
    SetPixelCounters(state, kWidth, kHeight);
}

void BM_CompassConvolution(benchmark::State& state)
{
    Image src;
    IntPlane plane(kHeight, kWidth, false, true);
    int32_t weights[9];
    // The nine weights are filled once before the loop, so the timing covers building the
    // ConvolutionKernel and running it, but not blending the weights.
    BlendCompassKernel(30.0f, false, weights);
    for (auto _ : state) {
        ConvolutionKernel kernel(nullptr, weights, 0.0f, &src.world, &plane, EdgeChannel::Luma);
        kernel.Run(&src.world);
        benchmark::DoNotOptimize(plane.values);
    }
    SetPixelCounters(state, kWidth, kHeight);
}

}  // namespace

// Argument 0: the pass as the effect runs it; 1: its plain reference.
BENCHMARK(BM_BlurRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneThreshold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneBlur)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Takes no argument, since this benchmark has no reference variant.
BENCHMARK(BM_CompassConvolution)->Unit(benchmark::kMillisecond);
