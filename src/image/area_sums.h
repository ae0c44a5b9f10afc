// Channel sums shared by the area resamplers (24.8 grid) and the polygon mapper (16.16 grid): both
// accumulate weights of 256 per whole pixel, so the totals divide the same way.
//
// A row's sums stay 32-bit: a row of a world is at most 32767 pixels wide and each pixel adds at
// most 255 x 256 per channel, below 2^31. The totals over a footprint's rows are 64-bit: a
// footprint of more than 65,793 source pixels (a large picture shrunk into a small world) would
// overflow 32 bits, and so would its area.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/pixel.h"

// n / d, by a 32-bit division when both fit: far cheaper than a 64-bit one on a 32-bit target, and
// every footprint but a huge one fits.
inline uint64_t DivideWide(uint64_t n, uint64_t d)
{
    if (((n | d) >> 32) == 0) return static_cast<uint32_t>(n) / static_cast<uint32_t>(d);
    return n / d;
}

// Channel totals to a pixel: totals / (area x 255/256), capped at 255. Below an area of 2^24 the
// total is shifted up first so that the division keeps its 8 fraction bits.
inline uint8_t DivideAreaChannel(uint64_t total, uint64_t area)
{
    uint64_t value;
    if (area < (uint64_t{1} << 24)) {
        const uint64_t d = (area * 255u) >> 8;
        value = DivideWide(total << 8, d);
    } else {
        const uint64_t d = ((area >> 8) * 255u) >> 8;
        value = DivideWide(total, d);
    }
    return static_cast<uint8_t>(std::min<uint64_t>(value, 255u));
}

inline void AddWeightedChannels(uint32_t sums[4], const ArgbPixel& p, uint32_t weight)
{
    sums[0] += p.alpha * weight;
    sums[1] += p.red * weight;
    sums[2] += p.green * weight;
    sums[3] += p.blue * weight;
}

// A row's sums into the footprint's totals with a row weight of 0..256 (256 = the whole row).
inline void AddWeightedRow(uint64_t totals[4], const uint32_t rowSums[4], uint32_t weight)
{
    for (int c = 0; c < 4; ++c) totals[c] += (uint64_t{weight} * rowSums[c]) >> 8;
}

// The four channels of the totals divided by one area.
inline ArgbPixel DivideAreaPixel(const uint64_t totals[4], uint64_t area)
{
    return ArgbPixel(DivideAreaChannel(totals[0], area), DivideAreaChannel(totals[1], area),
                     DivideAreaChannel(totals[2], area), DivideAreaChannel(totals[3], area));
}
