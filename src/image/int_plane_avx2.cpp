#include "image/int_plane_avx2.h"

#include "image/simd_avx2.h"

#if FX_HAVE_AVX2

// Handles the tail itself, so nothing is left to the caller. prefix needs length + 1 entries and
// must not overlap in, which is still being read while sums are stored.
FX_TARGET_AVX2 void PlanePrefixAvx2(const int32_t* in, int length, int32_t* prefix)
{
    prefix[0] = 0;
    __m256i carry = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        // Prefix sums within each half, then the low half's total into the high half.
        __m256i x = LoadInts8(in + i);
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
        const __m256i low = _mm256_shuffle_epi32(_mm256_permute2x128_si256(x, x, 0x08), 0xFF);
        // For inputs 1 to 8 the halves hold 1 3 6 10 and 5 11 18 26; adding 10 to the upper half
        // gives 15 21 28 36, and 36 becomes the next carry.
        x = _mm256_add_epi32(_mm256_add_epi32(x, low), carry);
        StoreInts8(prefix + i + 1, x);
        carry = _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7));
    }
    int32_t run = i > 0 ? prefix[i] : 0;
    for (; i < length; ++i) {
        run += in[i];
        prefix[i + 1] = run;
    }
}

// Needs j0 >= taps and in readable up to j1 - 1 + taps. The products keep only their low 32 bits,
// so the caller must know that they fit.
FX_TARGET_AVX2 int PlaneRowInteriorAvx2(const int32_t* prefix, const int32_t* in, int32_t* out, int j0,
                                        int j1, int taps, int32_t a, int32_t reciprocal)
{
    const __m256i r = _mm256_set1_epi32(reciprocal), av = _mm256_set1_epi32(a);
    int j = j0;
    for (; j + 8 <= j1; j += 8) {
        // The difference covers the 2 * taps - 1 full-weight values; the two end values are added
        // below with weight a.
        __m256i s = _mm256_slli_epi32(_mm256_sub_epi32(LoadInts8(prefix + j + taps), LoadInts8(prefix + j - taps + 1)), 8);
        s = _mm256_add_epi32(s, _mm256_mullo_epi32(av, _mm256_add_epi32(LoadInts8(in + j - taps), LoadInts8(in + j + taps))));
        // With taps 1, a 128 and inputs 4 8 4, s is 3072; a reciprocal of 1024 (2^19 / 512) gives
        // 6.
        StoreInts8(out + j, _mm256_srai_epi32(_mm256_mullo_epi32(r, s), 19));
    }
    return j;
}

FX_TARGET_AVX2 int PlaneColumnStepAvx2(int32_t* acc, const int32_t* enterFull, const int32_t* enterEnd,
                                       const int32_t* leaveEnd, const int32_t* leaveFull, int32_t* out,
                                       int lanes, int32_t a, int32_t reciprocal)
{
    const __m256i r = _mm256_set1_epi32(reciprocal);
    const __m256i av = _mm256_set1_epi32(a), gv = _mm256_set1_epi32(256 - a);
    int k = 0;
    for (; k + 8 <= lanes; k += 8) {
        // As the window moves one row, a value's weight goes from 0 to a to 256 on entering and
        // back through a to 0 on leaving, hence steps of a and 256 - a.
        const __m256i s = FractionalWindowStep(LoadInts8(acc + k), LoadInts8(enterFull + k), LoadInts8(enterEnd + k),
                                               LoadInts8(leaveEnd + k), LoadInts8(leaveFull + k), av, gv);
        // The next row starts from this total, so the caller must also update acc for the lanes
        // from the returned k on.
        StoreInts8(acc + k, s);
        StoreInts8(out + k, _mm256_srai_epi32(_mm256_mullo_epi32(r, s), 19));
    }
    return k;
}

FX_TARGET_AVX2 std::size_t PlaneMaxMinAvx2(const int32_t* v, std::size_t count, int32_t& hi, int32_t& lo)
{
    // Seeding with hi and lo keeps earlier results, and leaves both unchanged when count is below
    // 8.
    __m256i h = _mm256_set1_epi32(hi), l = _mm256_set1_epi32(lo);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i x = LoadInts8(v + i);
        h = _mm256_max_epi32(h, x);
        l = _mm256_min_epi32(l, x);
    }
    alignas(32) int32_t hs[8], ls[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(hs), h);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ls), l);
    for (int k = 0; k < 8; ++k) {
        hi = hs[k] > hi ? hs[k] : hi;
        lo = ls[k] < lo ? ls[k] : lo;
    }
    return i;
}

FX_TARGET_AVX2 std::size_t PlaneThresholdAvx2(int32_t* v, std::size_t count, int32_t scale, int32_t t,
                                              int kind)
{
    const __m256i sc = _mm256_set1_epi32(scale), tv = _mm256_set1_epi32(t), zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // The shift rounds down: scale 2048 and v -3 give -2, not -1.
        const __m256i s = _mm256_srai_epi32(_mm256_mullo_epi32(sc, LoadInts8(v + i)), 12);
        __m256i r;
        if (kind == 0)
            r = _mm256_sub_epi32(s, tv);
        else if (kind == 1)
            r = _mm256_sub_epi32(_mm256_sub_epi32(zero, tv), s);
        else if (kind == 2)
            r = _mm256_sub_epi32(_mm256_abs_epi32(s), tv);
        else
            r = s;
        StoreInts8(v + i, _mm256_max_epi32(r, zero));
    }
    return i;
}

#else

void PlanePrefixAvx2(const int32_t* in, int length, int32_t* prefix)
{
    prefix[0] = 0;
    for (int i = 0; i < length; ++i) prefix[i + 1] = prefix[i] + in[i];
}
// Returning the start index reports nothing done, so the caller's loop covers the whole range.
int PlaneRowInteriorAvx2(const int32_t*, const int32_t*, int32_t*, int j0, int, int, int32_t, int32_t) { return j0; }
int PlaneColumnStepAvx2(int32_t*, const int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*, int,
                        int32_t, int32_t)
{
    return 0;
}
std::size_t PlaneMaxMinAvx2(const int32_t*, std::size_t, int32_t&, int32_t&) { return 0; }
std::size_t PlaneThresholdAvx2(int32_t*, std::size_t, int32_t, int32_t, int) { return 0; }

#endif
