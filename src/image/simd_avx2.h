#pragma once
// How the AVX2 loops are compiled: each is a function of its own with the target attribute, so the
// rest of the module keeps the build's baseline (x87 on the 32-bit target) and the processor check
// of UseAvx2 decides at run time whether one is called.
#include "image/cpu_features.h"

#if FX_HAVE_AVX2
#include <immintrin.h>

#include <cstdint>

// Unaligned loads and stores of eight int32 values.
FX_TARGET_AVX2 inline __m256i LoadInts8(const int32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
FX_TARGET_AVX2 inline void StoreInts8(int32_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// One step of a fractional running window (g = 256 - a): s + g enterFull + a enterEnd - a leaveEnd
// - g leaveFull.
FX_TARGET_AVX2 inline __m256i FractionalWindowStep(__m256i s, __m256i enterFull, __m256i enterEnd,
                                                   __m256i leaveEnd, __m256i leaveFull, __m256i a, __m256i g)
{
    s = _mm256_add_epi32(s, _mm256_mullo_epi32(g, enterFull));
    s = _mm256_add_epi32(s, _mm256_mullo_epi32(a, enterEnd));
    s = _mm256_sub_epi32(s, _mm256_mullo_epi32(a, leaveEnd));
    return _mm256_sub_epi32(s, _mm256_mullo_epi32(g, leaveFull));
}

// The 64-bit products of the even and of the odd lanes (as int32 when kSigned, else as uint32),
// each shifted right by kShift and cut back to its low 32 bits, where a logical shift gives what
// an arithmetic one does.
template <bool kSigned, int kShift>
FX_TARGET_AVX2 inline __m256i ShiftedProducts(__m256i a, __m256i b)
{
    const __m256i aOdd = _mm256_srli_epi64(a, 32), bOdd = _mm256_srli_epi64(b, 32);
    __m256i even, odd;
    if constexpr (kSigned) {
        even = _mm256_mul_epi32(a, b);
        odd = _mm256_mul_epi32(aOdd, bOdd);
    } else {
        even = _mm256_mul_epu32(a, b);
        odd = _mm256_mul_epu32(aOdd, bOdd);
    }
    return _mm256_blend_epi32(_mm256_srli_epi64(even, kShift), _mm256_slli_epi64(_mm256_srli_epi64(odd, kShift), 32),
                              0xaa);
}
#endif
