#include "effect/profile_rows.h"

#include <algorithm>

#include "image/cpu_features.h"

namespace {

FX_ALWAYS_INLINE void ProfileBody(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                                  const int32_t* values, int32_t* intensities, int32_t start, int32_t end)
{
    for (int32_t x = start; x < end; ++x) {
        const int32_t a = across - columnSin[x];
        const int32_t c = a < 0 ? -a : a;
        intensities[x] = values[std::min(std::max(c - inner, 0), last)];
    }
}

void ProfilePlain(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last, const int32_t* values,
                  int32_t* intensities, int32_t start, int32_t end)
{
    ProfileBody(columnSin, across, inner, last, values, intensities, start, end);
}

FX_TARGET_AVX2 void ProfileAvx2(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                                const int32_t* values, int32_t* intensities, int32_t start, int32_t end)
{
    ProfileBody(columnSin, across, inner, last, values, intensities, start, end);
}

}  // namespace

void ProfileRowWith(bool avx2, const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                    const int32_t* values, int32_t* intensities, int32_t start, int32_t end)
{
    (avx2 && FX_HAVE_AVX2_CLONES ? ProfileAvx2 : ProfilePlain)(columnSin, across, inner, last, values, intensities,
                                                                start, end);
}

void ProfileRow(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last, const int32_t* values,
                int32_t* intensities, int32_t start, int32_t end)
{
    ProfileRowWith(CpuHasAvx2(), columnSin, across, inner, last, values, intensities, start, end);
}
