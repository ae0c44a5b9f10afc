// Whole frames through the module's entry point, as the host calls it: one RENDER command per
// iteration on the built module, with the host's own fill and parameter checkout included. Compare
// with BM_CopyFrame, the plain copy of a frame of the same size in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "module_host.h"
#include "param_values.h"
#include "sample_picture.h"

namespace {

using Settings = std::vector<std::pair<const char*, const char*>>;

// Loads the built module, sets its parameters by name and times whole Render commands on a scaled
// sample picture. The benchmarks below differ in their settings list and in whether a gel layer is
// supplied; RenderThroughMain does the rest. It keeps a fixed order: load, global set-up,
// parameter set-up, settings, the timed renders, then global set-down.
HostImage FrameOfSize(int width, int height)
{
    const HostImage sample = MakeSamplePicture();
    return ScaleImage(sample, width, height);
}

// Compares names exactly, case included, and answers the first match or null. The host keeps
// ownership of the definition.
HostParamDef* ParamNamed(ModuleHost& host, const char* name)
{
    for (auto& def : host.params)
        if (std::strcmp(def->name, name) == 0)
            return def.get();
    return nullptr;
}

void RenderThroughMain(benchmark::State& state, const Settings& settings, bool gelLayer)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    ModuleHost host;
    std::string error;
    if (!host.Load(FX_DEFAULT_MODULE, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    HostImage input = FrameOfSize(width, height);
    host.in.width = width;
    host.in.height = height;
    host.in.downsample_x_num = host.in.downsample_y_num = 1;
    host.in.downsample_x_den = host.in.downsample_y_den = 1;
    host.in.quality = 1;
    host.in.time_scale = 30;
    host.in.time_step = 1;
    host.Call(HostCommand::GlobalSetup);
    host.Call(HostCommand::ParamsSetup);
    // Runs after ParamsSetup because the names are looked up in the host's parameter list. An
    // unknown name or a refused value skips the benchmark, so a run with wrong settings reports no
    // time.
    for (const auto& [name, value] : settings) {
        HostParamDef* def = ParamNamed(host, name);
        if (def == nullptr || !SetParamValue(*def, value, width, height, &error)) {
            state.SkipWithError((std::string(name) + ": " + error).c_str());
            return;
        }
    }
    if (gelLayer)
        host.layers[20] = input;  // "Gel/Matte Layer": the frame itself
    HostWorld inputWorld = WorldOfImage(input);
    HostImage output;
    output.width = width;
    output.height = height;
    // Sized before WorldOfImage sees the image, since a later resize could move the pixels.
    output.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    HostWorld outputWorld = WorldOfImage(output);
    for (auto _ : state) {
        host.PrepareRenderList(&inputWorld);
        const int32_t code = host.Call(HostCommand::Render, &outputWorld);
        // Stands before the check of the code so that the list is cleared after a failed render as
        // well.
        host.ClearRenderList();
        if (code != 0) {
            // SkipWithError does not leave the loop by itself, hence the break; GlobalSetdown
            // still runs afterwards.
            state.SkipWithError("the render failed");
            break;
        }
        benchmark::DoNotOptimize(output.pixels.data());
    }
    host.Call(HostCommand::GlobalSetdown);
    SetPixelCounters(state, width, height);
}

void BM_MainDefaults(benchmark::State& state) { RenderThroughMain(state, {}, false); }
void BM_MainEdges(benchmark::State& state)
{
    // The same edge values as EdgesLoop in the band light benchmark, so the two can be compared.
    RenderThroughMain(state, {{"Edge Intensity", "100"}, {"Edges from", "Luma"}, {"Edge Pre Blur", "2"}}, false);
}
// A width of 600 is a half width of 300, narrower than the 400 that GelLoop uses.
void BM_MainGel(benchmark::State& state) { RenderThroughMain(state, {{"Gel/Matte", "Gel"}, {"Cone Width", "600"}}, true); }
void BM_MainMasks(benchmark::State& state)
{
    // Mask levels and blend match those in RenderLoop, but Cone Width stays at its default where
    // MasksLoop widens the band.
    RenderThroughMain(state,
                      {{"Make Mask From", "Luma"}, {"Black Mask Level", "40"}, {"White Mask Level", "200"},
                       {"Region of Interest", "Inside Oval"}, {"Region Blend", "40"}},
                      false);
}
// Every apply mode on a wide band at 1920 x 1080; the mode is the benchmark's argument (1-based item).
void BM_MainApplyMode(benchmark::State& state)
{
    // The settings list stores bare character pointers, so this string must live until
    // RenderThroughMain returns.
    const std::string item = std::to_string(state.range(2));
    RenderThroughMain(state, {{"Apply Mode", item.c_str()}, {"Cone Width", "800"}}, false);
}

void ModeArgs(benchmark::internal::Benchmark* b)
{
    // Items count from 1 where the direct benchmarks count modes from 0; both make 23 runs.
    for (int item = 1; item <= 23; ++item)
        b->Args({1920, 1080, item});
}

}  // namespace

BENCHMARK(BM_MainDefaults)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainEdges)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainGel)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainMasks)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainApplyMode)->Apply(ModeArgs)->Unit(benchmark::kMillisecond);
