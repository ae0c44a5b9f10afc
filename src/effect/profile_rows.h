#pragma once
// The band light's cross profile along a row, from a table of the profile by distance: a loop the
// compiler vectorises, also built for AVX2 and chosen at run time.
#include <cstdint>

// For x in [start, end): intensities[x] = values[clamp(|across - columnSin[x]| - inner, 0, last)].
// across and every columnSin entry lie within +-2^30, inner >= 0, last >= 0.
void ProfileRow(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last, const int32_t* values,
                int32_t* intensities, int32_t start, int32_t end);
// The same with the loop of one instruction set (avx2 true only where the processor has it).
void ProfileRowWith(bool avx2, const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                    const int32_t* values, int32_t* intensities, int32_t start, int32_t end);
