/*
 * Runs eight 32-bit lanes at a time through the hot loops of a running-sum box blur and a 3x3
 * convolution. A row blur first has its prefix sums built and then takes each window as a
 * difference of two of them, while the column blur carries its sums from one call to the next in
 * the caller's accumulators. The convolution reads int32 lines of the kind the channel extraction
 * writes. Apart from the prefix sums, each loop stops at the last whole group of eight and returns
 * the first index it left untouched. Without AVX2 support at build time, stubs report no progress.
 */
#include "filters/filter_rows_avx2.h"

#include "image/simd_avx2.h"

#if FX_HAVE_AVX2

namespace {

FX_TARGET_AVX2 inline __m256i LoadBytes8(const uint8_t* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// The low byte of each of eight 32-bit lanes, as a static_cast<uint8_t> stores it.
FX_TARGET_AVX2 inline void StoreBytes8(uint8_t* p, __m256i v)
{
    // The packs below saturate, so the mask must come first to get a cast's wraparound: 261 gives
    // 5 and -1 gives 255, where packing alone would give 255 and 0.
    v = _mm256_and_si256(v, _mm256_set1_epi32(255));
    // Packing the two 128-bit halves keeps the lanes in order; a 256-bit pack would work within
    // each half and interleave them.
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

}  // namespace

FX_TARGET_AVX2 int BoxRowInteriorAvx2(const int32_t* prefix, const uint8_t* in, uint8_t* out, int m0, int m1,
                                      int up, int down, int side, int32_t a, int32_t reciprocal, int32_t bias,
                                      bool fractional)
{
    const __m256i r = _mm256_set1_epi32(reciprocal), b = _mm256_set1_epi32(bias), av = _mm256_set1_epi32(a);
    int m = m0;
    if (fractional) {
        for (; m + 8 <= m1; m += 8) {
            __m256i s = _mm256_slli_epi32(_mm256_sub_epi32(LoadInts8(prefix + m + up), LoadInts8(prefix + m - down)), 8);
            const __m256i ends = _mm256_add_epi32(LoadBytes8(in + m - side), LoadBytes8(in + m + side));
            s = _mm256_add_epi32(s, _mm256_mullo_epi32(av, ends));
            // The sum carries eight extra bits but the shift grows by only seven, so for equal
            // gain the reciprocal passed here is half that of the whole branch.
            StoreBytes8(out + m, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, s), b), 23));
        }
    } else {
        for (; m + 8 <= m1; m += 8) {
            const __m256i s = _mm256_sub_epi32(LoadInts8(prefix + m + up), LoadInts8(prefix + m - down));
            StoreBytes8(out + m, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, s), b), 16));
        }
    }
    // With m0 = 3 and m1 = 21 the loop writes 3 to 18 and returns 19; a range shorter than eight
    // returns m0.
    return m;
}

// Each entry depends on the one before, so this goes pixel by pixel and covers the full length,
// leaving no tail. prefix needs 4 x (length + 1) entries. First bytes 10 and 20 give prefix[0] =
// 0, prefix[4] = 10 and prefix[8] = 30, so the second pixel alone is 30 - 10.
FX_TARGET_AVX2 void BoxRowPrefixAvx2(const uint8_t* in, int length, int32_t* prefix)
{
    __m128i run = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix), run);
    for (int i = 0; i < length; ++i) {
        int32_t pixel;
        __builtin_memcpy(&pixel, in + 4 * i, 4);
        run = _mm_add_epi32(run, _mm_cvtepu8_epi32(_mm_cvtsi32_si128(pixel)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + 4 * (i + 1)), run);
    }
}

// Each call slides the window by one row, so acc must already hold the previous row's sums and the
// rows must come in order, once each. Lanes from the returned index on have neither acc nor out
// updated.
FX_TARGET_AVX2 int BoxColumnStepAvx2(int32_t* acc, const uint8_t* enterFull, const uint8_t* enterEnd,
                                     const uint8_t* leaveEnd, const uint8_t* leaveFull, uint8_t* out,
                                     int lanes, int32_t a, int32_t reciprocal, int32_t bias, bool fractional)
{
    const __m256i r = _mm256_set1_epi32(reciprocal), b = _mm256_set1_epi32(bias);
    // The two weights add up to 256, so a row entering in two steps ends at full weight: with a =
    // 64, a value of 200 adds 12800 at the window's end and 38400 once inside, together 256 x 200.
    const __m256i av = _mm256_set1_epi32(a), gv = _mm256_set1_epi32(256 - a);
    int k = 0;
    if (fractional) {
        for (; k + 8 <= lanes; k += 8) {
            const __m256i s =
                FractionalWindowStep(LoadInts8(acc + k), LoadBytes8(enterFull + k), LoadBytes8(enterEnd + k),
                                     LoadBytes8(leaveEnd + k), LoadBytes8(leaveFull + k), av, gv);
            // The sum is stored before scaling, so the rounding of one output row never reaches
            // the next.
            StoreInts8(acc + k, s);
            StoreBytes8(out + k, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, s), b), 23));
        }
    } else {
        for (; k + 8 <= lanes; k += 8) {
            const __m256i d = _mm256_sub_epi32(LoadBytes8(enterFull + k), LoadBytes8(leaveFull + k));
            const __m256i s = _mm256_add_epi32(LoadInts8(acc + k), _mm256_slli_epi32(d, 8));
            StoreInts8(acc + k, s);
            // acc keeps its 256 scale in this branch too; dropping those bits before the multiply
            // keeps the product small enough for the shift by 16.
            const __m256i q = _mm256_mullo_epi32(r, _mm256_srai_epi32(s, 8));
            StoreBytes8(out + k, _mm256_srai_epi32(_mm256_add_epi32(q, b), 16));
        }
    }
    return k;
}

FX_TARGET_AVX2 int ChannelRowAvx2(const ArgbPixel* row, int count, int channel, int32_t* out)
{
    static_assert(sizeof(ArgbPixel) == 4, "four bytes per pixel: alpha, red, green, blue");
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i wr = _mm256_set1_epi32(77), wg = _mm256_set1_epi32(150), wb = _mm256_set1_epi32(29);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        // Lanes hold alpha in bits 0-7, red 8-15, green 16-23, blue 24-31.
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        __m256i v;
        if (channel == 1) {
            const __m256i red = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
            const __m256i green = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
            // The shift must be logical: an arithmetic one would turn blue values of 128 and above
            // negative.
            const __m256i blue = _mm256_srli_epi32(p, 24);
            v = _mm256_add_epi32(_mm256_mullo_epi32(wr, red), _mm256_mullo_epi32(wg, green));
            // The weights add up to 256, so white stays 255 and no clamp is needed; the shift
            // truncates, so pure red gives 19635 >> 8 = 76.
            v = _mm256_srli_epi32(_mm256_add_epi32(v, _mm256_mullo_epi32(wb, blue)), 8);
        } else if (channel == 0) {
            v = _mm256_and_si256(p, byte);
        } else if (channel == 2) {
            v = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
        } else if (channel == 3) {
            v = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
        } else {
            // Taken by 4 and also by any number outside 0 to 3.
            v = _mm256_srli_epi32(p, 24);
        }
        StoreInts8(out + x, v);
    }
    return x;
}

FX_TARGET_AVX2 int ConvolveRow3x3Avx2(const int32_t* l0, const int32_t* l1, const int32_t* l2,
                                      const int32_t* weights, int32_t* out, int count)
{
    __m256i w[9];
    for (int k = 0; k < 9; ++k) w[k] = _mm256_set1_epi32(weights[k]);
    const int32_t* lines[3] = {l0, l1, l2};
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i sum = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            // Output x reads entries x to x + 2, so each line must hold count + 2 values and the
            // kernel's centre falls on entry x + 1.
            const int32_t* l = lines[k] + x;
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[3 * k], LoadInts8(l)));
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[3 * k + 1], LoadInts8(l + 1)));
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[3 * k + 2], LoadInts8(l + 2)));
        }
        // Sums are stored signed, without shift or clamp; five weights of 100 on bytes of 255
        // reach 127500.
        StoreInts8(out + x, sum);
    }
    return x;
}

#else

int BoxRowInteriorAvx2(const int32_t*, const uint8_t*, uint8_t*, int m0, int, int, int, int, int32_t, int32_t,
                       int32_t, bool)
{
    // Returning m0 rather than 0 lets the caller's plain loop begin at the start of its own range.
    return m0;
}
int BoxColumnStepAvx2(int32_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int,
                      int32_t, int32_t, int32_t, bool)
{
    return 0;
}
int ChannelRowAvx2(const ArgbPixel*, int, int, int32_t*) { return 0; }
// Nothing is written and nothing is returned to show it, so a caller must choose its own prefix
// loop beforehand.
void BoxRowPrefixAvx2(const uint8_t*, int, int32_t*) {}
int ConvolveRow3x3Avx2(const int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*, int) { return 0; }

#endif
