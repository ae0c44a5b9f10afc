#pragma once
// What every benchmark reports beside its time: the frame's pixel count and the time per pixel.
#include <benchmark/benchmark.h>

inline void SetPixelCounters(benchmark::State& state, int width, int height)
{
    const double pixels = static_cast<double>(width) * height;
    state.counters["px"] = pixels;
    state.counters["s_per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
