#pragma once
// Small images, a scripted host and kernel set-up for the filters' tests.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "filters/edge_light_filter.h"
#include "support/test_host_services.h"
#include "support/test_picture.h"

using FilterPicture = TestPicture;
using ScriptedHost = TestHostServices;

// A symmetric kernel of the given odd number of taps, centred, as the kernel builders leave it.
inline void SetTaps(Kernel1D& k, const std::vector<int>& taps)
{
    k.length = static_cast<int32_t>(taps.size());
    k.halfLength = (k.length + 1) / 2;
    k.offset = 0;
    k.centre = (k.length - 1) / 2;
    k.sum = k.absSum = 0;
    k.allNonNegative = 1;
    for (int i = 0; i < k.length; ++i) {
        k.taps[i] = taps[i];
        k.sum += taps[i];
        k.absSum += std::abs(taps[i]);
        if (taps[i] < 0) k.allNonNegative = 0;
    }
}

// Reproducible pixels in every channel.
inline void FillRandom(FilterPicture& p, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (auto& px : p.pixels) {
        const uint32_t r = rng();
        px = ArgbPixel(static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
                       static_cast<uint8_t>(r >> 24));
    }
}

inline Rect BoundsOf(const FilterPicture& p)
{
    return Rect{0, 0, static_cast<int16_t>(p.height), static_cast<int16_t>(p.width)};
}
