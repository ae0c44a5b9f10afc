/*
 * Lets a caller pick a per-pixel kernel by a mode number known only at run time, through tables of
 * template instantiations built at compile time.
 */
#include "effect/light_kernels.h"

#include <array>
#include <utility>

namespace {

// Tables of the 19 kernels of each family, index mode - 1.
template <std::size_t... I>
constexpr std::array<DirectPixelFn, sizeof...(I)> MakeDirectKernels(std::index_sequence<I...>)
{
    return {&BlendDirectPixel<static_cast<ApplyMode>(I + 1)>...};
}
template <std::size_t... I>
constexpr std::array<LightPixelFn, sizeof...(I)> MakeLightKernels(std::index_sequence<I...>)
{
    return {&BlendLightPixel<static_cast<ApplyMode>(I + 1)>...};
}
template <std::size_t... I>
constexpr std::array<GelPixelFn, sizeof...(I)> MakeGelKernels(std::index_sequence<I...>)
{
    return {&BlendGelPixel<static_cast<ApplyMode>(I + 1)>...};
}

// The 19 here must agree with the range in HasLightKernel, which is the only guard on the lookups
// below.
constexpr auto kDirectKernels = MakeDirectKernels(std::make_index_sequence<19>{});
constexpr auto kLightKernels = MakeLightKernels(std::make_index_sequence<19>{});
constexpr auto kGelKernels = MakeGelKernels(std::make_index_sequence<19>{});

}  // namespace

DirectPixelFn DirectPixelKernel(int32_t mode)
{
    // The range test comes before the subtraction: mode 1 reads entry 0 and mode 19 entry 18,
    // while 0 or 20 returns null, which callers must check.
    return HasLightKernel(mode) ? kDirectKernels[mode - 1] : nullptr;
}

LightPixelFn LightPixelKernel(int32_t mode)
{
    return HasLightKernel(mode) ? kLightKernels[mode - 1] : nullptr;
}

GelPixelFn GelPixelKernel(int32_t mode)
{
    return HasLightKernel(mode) ? kGelKernels[mode - 1] : nullptr;
}
