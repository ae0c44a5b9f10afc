// Channel sums shared by the area resamplers (24.8 grid) and the polygon mapper (16.16 grid): both
// accumulate weights of 256 per whole pixel, so the totals divide the same way.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/pixel.h"

// Channel totals to a pixel: totals / (area x 255/256), capped at 255. Below an area of 2^24 the
// total is shifted up first so that the division keeps its 8 fraction bits within 32 bits.
inline uint8_t DivideAreaChannel(uint32_t total, uint32_t area)
{
    uint32_t value;
    if (area < (1u << 24)) {
        const uint32_t d = (area * 255u) >> 8;
        value = (total << 8) / d;
    } else {
        const uint32_t d = ((area >> 8) * 255u) >> 8;
        value = total / d;
    }
    return static_cast<uint8_t>(std::min<uint32_t>(value, 255u));
}

inline void AddWeightedChannels(uint32_t sums[4], const ArgbPixel& p, uint32_t weight)
{
    sums[0] += p.alpha * weight;
    sums[1] += p.red * weight;
    sums[2] += p.green * weight;
    sums[3] += p.blue * weight;
}
