#pragma once
// The band light's cross profile along a row, from a table of the profile by distance: a loop the
// compiler vectorises, also built for AVX2 and chosen at run time.
#include <cstdint>

// Whether a row's across term and the largest |columnSin| keep |across - columnSin[x]| below 2^31,
// as the loops' 32-bit arithmetic needs (at 2^31 the absolute value stays negative).
constexpr bool ProfileRowFits(int64_t across, int64_t columnSinBound)
{
    constexpr int64_t kBound = int64_t{1} << 30;
    return across > -kBound && across < kBound && columnSinBound < kBound;
}

// For x in [start, end): intensities[x] = values[clamp(|across - columnSin[x]| - inner, 0, last)].
// across and every columnSin entry lie strictly within +-2^30 (ProfileRowFits), inner >= 0,
// last >= 0.
void ProfileRow(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last, const int32_t* values,
                int32_t* intensities, int32_t start, int32_t end);
// The same with the loop of one instruction set (avx2 true only where the processor has it).
void ProfileRowWith(bool avx2, const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                    const int32_t* values, int32_t* intensities, int32_t start, int32_t end);
