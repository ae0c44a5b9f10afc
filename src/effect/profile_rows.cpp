/*
 * Turns each column's distance from the light's axis into an intensity by table lookup, over one
 * row's span. One scalar loop defines the result; the plain build runs it for the whole span, and
 * the AVX2 build does eight columns at a time and hands it the rest. Both give the same values, so
 * a change to the arithmetic must be made in both.
 */
#include "effect/profile_rows.h"

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "image/cpu_features.h"

namespace {

FX_ALWAYS_INLINE void ProfileBody(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                                  const int32_t* values, int32_t* intensities, int32_t start, int32_t end)
{
    for (int32_t x = start; x < end; ++x) {
        const int32_t a = across - columnSin[x];
        const int32_t c = a < 0 ? -a : a;
        // The lower clamp gives every column within inner the first entry, the upper one holds far
        // columns at entry last. With across 1000, inner 100 and last 150, a sine of 950 gives 50
        // - 100, so entry 0; 1300 gives 300 - 100 = 200, so entry 150.
        intensities[x] = values[std::min(std::max(c - inner, 0), last)];
    }
}

void ProfilePlain(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last, const int32_t* values,
                  int32_t* intensities, int32_t start, int32_t end)
{
    ProfileBody(columnSin, across, inner, last, values, intensities, start, end);
}

#if FX_HAVE_AVX2
// The processor's own gather: the compiler's generic tuning would emulate it element by element.
FX_TARGET_AVX2 void ProfileAvx2(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                                const int32_t* values, int32_t* intensities, int32_t start, int32_t end)
{
    const __m256i acrossV = _mm256_set1_epi32(across), innerV = _mm256_set1_epi32(inner);
    const __m256i lastV = _mm256_set1_epi32(last), zero = _mm256_setzero_si256();
    int32_t x = start;
    // Only whole blocks of eight run here, so nothing past end is read or written: for 5..24 the
    // blocks start at 5 and 13, and columns 21 to 23 are left to the scalar loop.
    for (; x + 8 <= end; x += 8) {
        const __m256i sines = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnSin + x));
        const __m256i c = _mm256_abs_epi32(_mm256_sub_epi32(acrossV, sines));
        const __m256i index = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(c, innerV), zero), lastV);
        // The gather does no bounds check of its own; the clamp above keeps its reads within
        // values[0..last].
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(intensities + x), _mm256_i32gather_epi32(values, index, 4));
    }
    ProfileBody(columnSin, across, inner, last, values, intensities, x, end);
}
#else
// Keeps the name defined without AVX2 support, so the selection in ProfileRowWith still compiles.
void ProfileAvx2(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last, const int32_t* values,
                 int32_t* intensities, int32_t start, int32_t end)
{
    ProfileBody(columnSin, across, inner, last, values, intensities, start, end);
}
#endif

}  // namespace

void ProfileRowWith(bool avx2, const int32_t* columnSin, int32_t across, int32_t inner, int32_t last,
                    const int32_t* values, int32_t* intensities, int32_t start, int32_t end)
{
    (avx2 && FX_HAVE_AVX2 ? ProfileAvx2 : ProfilePlain)(columnSin, across, inner, last, values, intensities,
                                                        start, end);
}

void ProfileRow(const int32_t* columnSin, int32_t across, int32_t inner, int32_t last, const int32_t* values,
                int32_t* intensities, int32_t start, int32_t end)
{
    ProfileRowWith(UseAvx2(), columnSin, across, inner, last, values, intensities, start, end);
}
