/*
 * Turns rows of pixels or oval distances into mask weights by table lookup, and multiplies rows of
 * values by such weights. The entry points at the end take the caller's avx2 flag and pick either
 * a plain loop or one that handles eight pixels at a time. The vector loops hand the last n mod 8
 * pixels to the same scalar body that the plain loops use, so both paths must give equal integers
 * for every pixel. Nothing is kept between calls: tables and row buffers belong to the caller.
 */
#include "select/mask_row_loops.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "image/cpu_features.h"
#include "image/pixel_math.h"
#include "image/simd_avx2.h"

namespace {

// Alpha sits in the lowest byte of the word and blue in the highest. The luma factors add up to
// 256, so white gives exactly 255 and no level can leave the 256-entry table. With r = 200, g =
// 100, b = 50, luma is 31850 >> 8 = 124 and lightness is (200 + 50) >> 1 = 125.
template <ByteLevel L>
FX_ALWAYS_INLINE int32_t LevelOf(uint32_t p)
{
    const int32_t a = static_cast<int32_t>(p & 255u), r = static_cast<int32_t>((p >> 8) & 255u);
    const int32_t g = static_cast<int32_t>((p >> 16) & 255u), b = static_cast<int32_t>(p >> 24);
    if constexpr (L == ByteLevel::Luma)
        return (77 * r + 150 * g + 29 * b) >> 8;
    else if constexpr (L == ByteLevel::Red)
        return r;
    else if constexpr (L == ByteLevel::Green)
        return g;
    else if constexpr (L == ByteLevel::Blue)
        return b;
    else if constexpr (L == ByteLevel::Alpha)
        return a;
    else
        return (std::max(std::max(r, g), b) + std::min(std::min(r, g), b)) >> 1;
}

// Shared by the plain loop and by the tail of the AVX2 loop. There is no bounds check on the
// lookup because LevelOf yields 0 to 255 for every pixel word.
template <ByteLevel L>
FX_ALWAYS_INLINE void ByteLevelBody(const ArgbPixel* row, const int32_t* weights, int32_t* out, int32_t n)
{
    for (int32_t x = 0; x < n; ++x)
        out[x] = weights[LevelOf<L>(PixelWord(row[x]))];
}

template <ByteLevel L>
void ByteLevelPlain(const ArgbPixel* row, const int32_t* weights, int32_t* out, int32_t n)
{
    ByteLevelBody<L>(row, weights, out, n);
}

#if FX_HAVE_AVX2
FX_TARGET_AVX2 FX_ALWAYS_INLINE __m256i Byte(__m256i words, int shift)
{
    return _mm256_and_si256(_mm256_srli_epi32(words, shift), _mm256_set1_epi32(255));
}

// The processor's gather for the table: the compiler's generic tuning would not vectorise it.
template <ByteLevel L>
FX_TARGET_AVX2 void ByteLevelAvx2(const ArgbPixel* row, const int32_t* weights, int32_t* out, int32_t n)
{
    const int* table = reinterpret_cast<const int*>(weights);
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        // Unaligned load of eight four-byte pixels; neither the row nor out needs 32-byte
        // alignment.
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        __m256i level;
        if constexpr (L == ByteLevel::Luma) {
            // The sum is at most 255 x 256 = 65280, so the 32-bit lanes cannot overflow and the
            // logical shift agrees with the scalar >> 8.
            level = _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(Byte(p, 8), _mm256_set1_epi32(77)),
                                                  _mm256_mullo_epi32(Byte(p, 16), _mm256_set1_epi32(150))),
                                 _mm256_mullo_epi32(Byte(p, 24), _mm256_set1_epi32(29))),
                8);
        } else if constexpr (L == ByteLevel::Red) {
            level = Byte(p, 8);
        } else if constexpr (L == ByteLevel::Green) {
            level = Byte(p, 16);
        } else if constexpr (L == ByteLevel::Blue) {
            level = Byte(p, 24);
        } else if constexpr (L == ByteLevel::Alpha) {
            level = Byte(p, 0);
        } else {
            const __m256i r = Byte(p, 8), g = Byte(p, 16), b = Byte(p, 24);
            level = _mm256_srli_epi32(_mm256_add_epi32(_mm256_max_epi32(_mm256_max_epi32(r, g), b),
                                                       _mm256_min_epi32(_mm256_min_epi32(r, g), b)),
                                      1);
        }
        // The levels serve as indices; the scale of 4 is the size of one table entry in bytes.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_i32gather_epi32(table, level, 4));
    }
    ByteLevelBody<L>(row + x, weights, out + x, n - x);
}
#else
template <ByteLevel L>
void ByteLevelAvx2(const ArgbPixel* row, const int32_t* weights, int32_t* out, int32_t n)
{
    ByteLevelBody<L>(row, weights, out, n);
}
#endif

using ByteLevelFn = void (*)(const ArgbPixel*, const int32_t*, int32_t*, int32_t);

// Chosen once per row, so the pixel loop itself holds no test of the flag.
template <ByteLevel L>
ByteLevelFn ByteLevelLoop(bool avx2)
{
    return avx2 && FX_HAVE_AVX2 ? &ByteLevelAvx2<L> : &ByteLevelPlain<L>;
}

// floor(sqrt(v)) of a whole number below 2^53, exactly: the rounded root is at most one above.
FX_ALWAYS_INLINE double WholeRoot(double v)
{
    // Whole numbers and their squares are exact in a double in this range, so the two comparisons
    // settle the result whichever way sqrt rounded. For v = 99 the truncated root is 9; 81 is not
    // above 99 and 100 is not within it, so 9 stays.
    double r = std::trunc(std::sqrt(v));
    r = r * r > v ? r - 1.0 : r;
    return (r + 1.0) * (r + 1.0) <= v ? r + 1.0 : r;
}

// Distances are in sixteenths of a pixel once shifted to s4, and so is the table index. With dx =
// 768 (three pixels), no stretch and q = 4096, s4 is 48 and the root of 4096 + 2304 is 80, which
// is five pixels.
FX_ALWAYS_INLINE void OvalBody(int32_t firstDx, int32_t n, int32_t lo, int32_t hi, int32_t offChord, bool stretch,
                               int32_t stretch16, int64_t q, const int32_t* weights, int32_t last, int32_t* out)
{
    const double qd = static_cast<double>(q);
    // stretch16 has 16 fraction bits and scale has 12. A stretch16 of 32768 becomes 2048 and
    // halves dx: 768 gives 384.
    const int32_t scale = stretch ? stretch16 >> 4 : 4096;  // no stretch: (dx x 4096) >> 12 = dx
    for (int32_t x = 0; x < n; ++x) {
        const int32_t dx = firstDx + 256 * x;
        const int32_t sx = (dx * scale) >> 12;  // |dx| < 2^19, scale <= 2^12: below 2^31
        const int32_t s4 = sx >> 4;
        const double root = WholeRoot(qd + static_cast<double>(s4) * s4);
        // The cap keeps the index inside the table; any root past the end takes the last weight.
        const int32_t r = static_cast<int32_t>(std::min(root, static_cast<double>(last)));
        // Both chord ends are inclusive: a dx equal to lo or hi still takes its weight from the
        // table.
        out[x] = (dx < lo) | (dx > hi) ? offChord : weights[r];
    }
}

void OvalPlain(int32_t firstDx, int32_t n, int32_t lo, int32_t hi, int32_t offChord, bool stretch, int32_t stretch16,
               int64_t q, const int32_t* weights, int32_t last, int32_t* out)
{
    OvalBody(firstDx, n, lo, hi, offChord, stretch, stretch16, q, weights, last, out);
}

#if FX_HAVE_AVX2
// floor(sqrt(q + s4^2)) of four lanes, as WholeRoot.
FX_TARGET_AVX2 FX_ALWAYS_INLINE __m128i WholeRoots(__m128i s4, __m256d qd, __m256d last)
{
    const __m256d s = _mm256_cvtepi32_pd(s4);
    const __m256d v = _mm256_add_pd(qd, _mm256_mul_pd(s, s));
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d r = _mm256_round_pd(_mm256_sqrt_pd(v), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    // blendv takes its second operand where the comparison holds. The downward correction must
    // come first, since the upward test below starts from the corrected root.
    r = _mm256_blendv_pd(r, _mm256_sub_pd(r, one), _mm256_cmp_pd(_mm256_mul_pd(r, r), v, _CMP_GT_OQ));
    const __m256d up = _mm256_add_pd(r, one);
    r = _mm256_blendv_pd(r, up, _mm256_cmp_pd(_mm256_mul_pd(up, up), v, _CMP_LE_OQ));
    return _mm256_cvttpd_epi32(_mm256_min_pd(r, last));
}

// Whether all four squares lie in [from, to).
FX_TARGET_AVX2 FX_ALWAYS_INLINE bool AllWithin(__m128i s4, __m256d qd, __m256d from, __m256d to)
{
    const __m256d s = _mm256_cvtepi32_pd(s4);
    const __m256d v = _mm256_add_pd(qd, _mm256_mul_pd(s, s));
    // movemask returns one bit per lane, so 15 means that all four passed. Comparing squares with
    // squared bounds spares the square root.
    return _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(v, from, _CMP_GE_OQ), _mm256_cmp_pd(v, to, _CMP_LT_OQ))) ==
           15;
}

FX_TARGET_AVX2 void OvalAvx2(int32_t firstDx, int32_t n, int32_t lo, int32_t hi, int32_t offChord, bool stretch,
                             int32_t stretch16, int64_t q, const OvalWeights& table, int32_t* out)
{
    const int32_t* weights = table.weights;
    const int32_t last = table.last;
    const __m256d qd = _mm256_set1_pd(static_cast<double>(q)), lastD = _mm256_set1_pd(static_cast<double>(last));
    // Squares whose root lies in the run (below 2^53: roots of the table stay below 2^18).
    const bool run = table.runFirst <= table.runLast;
    const double runFrom = static_cast<double>(table.runFirst) * table.runFirst;
    // A run of roots 10 to 20 covers squares from 100 up to but not including 441. A run that
    // reaches the last entry has no upper bound, because larger roots are capped to that entry
    // anyway.
    const double runTo = table.runLast == last ? 1e300 : (table.runLast + 1.0) * (table.runLast + 1.0);
    const __m256d fromD = _mm256_set1_pd(runFrom), toD = _mm256_set1_pd(runTo);
    const __m256i runValue = _mm256_set1_epi32(run ? weights[table.runFirst] : 0);
    const __m256i scale = _mm256_set1_epi32(stretch ? stretch16 >> 4 : 4096);
    const __m256i loV = _mm256_set1_epi32(lo), hiV = _mm256_set1_epi32(hi), off = _mm256_set1_epi32(offChord);
    const __m256i steps = _mm256_setr_epi32(0, 256, 512, 768, 1024, 1280, 1536, 1792);
    const int* entries = reinterpret_cast<const int*>(weights);
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i dx = _mm256_add_epi32(_mm256_set1_epi32(firstDx + 256 * x), steps);
        // Two separate arithmetic shifts, as in OvalBody, so negative offsets round down the same
        // way. The low 32 bits of the product suffice only while |dx| stays below 2^19.
        const __m256i s4 = _mm256_srai_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(dx, scale), 12), 4);
        __m256i w;
        // The chord plays no part in this test; pixels outside it are overwritten by the blend
        // below on either path.
        if (run && AllWithin(_mm256_castsi256_si128(s4), qd, fromD, toD) &&
            AllWithin(_mm256_extracti128_si256(s4, 1), qd, fromD, toD)) {
            w = runValue;
        } else {
            const __m128i low = WholeRoots(_mm256_castsi256_si128(s4), qd, lastD);
            const __m128i high = WholeRoots(_mm256_extracti128_si256(s4, 1), qd, lastD);
            w = _mm256_i32gather_epi32(entries, _mm256_set_m128i(high, low), 4);
        }
        const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(loV, dx), _mm256_cmpgt_epi32(dx, hiV));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_blendv_epi8(w, off, outside));
    }
    // The tail starts at the dx of the first pixel not yet done, since OvalBody counts its own x
    // from 0.
    OvalBody(firstDx + 256 * x, n - x, lo, hi, offChord, stretch, stretch16, q, weights, last, out + x);
}
#else
void OvalAvx2(int32_t firstDx, int32_t n, int32_t lo, int32_t hi, int32_t offChord, bool stretch, int32_t stretch16,
              int64_t q, const OvalWeights& table, int32_t* out)
{
    OvalBody(firstDx, n, lo, hi, offChord, stretch, stretch16, q, table.weights, table.last, out);
}
#endif

// A weight of 256 leaves a value as it is. The shift rounds toward minus infinity: 128 x -3 = -384
// gives -2, not -1.
FX_ALWAYS_INLINE void MultiplyBody(int32_t* values, const int32_t* weights, int32_t n)
{
    for (int32_t x = 0; x < n; ++x)
        values[x] = static_cast<int32_t>((static_cast<int64_t>(weights[x]) * values[x]) >> 8);
}

void MultiplyPlain(int32_t* values, const int32_t* weights, int32_t n)
{
    MultiplyBody(values, weights, n);
}

#if FX_HAVE_AVX2
FX_TARGET_AVX2 void MultiplyAvx2(int32_t* values, const int32_t* weights, int32_t n)
{
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        StoreInts8(values + x, ShiftedProducts<true, 8>(LoadInts8(values + x), LoadInts8(weights + x)));
    }
    MultiplyBody(values + x, weights + x, n - x);
}
#else
void MultiplyAvx2(int32_t* values, const int32_t* weights, int32_t n)
{
    MultiplyBody(values, weights, n);
}
#endif

}  // namespace

void WeightedValuesRow(bool avx2, int32_t* values, const int32_t* weights, int32_t n)
{
    (avx2 && FX_HAVE_AVX2 ? MultiplyAvx2 : MultiplyPlain)(values, weights, n);
}

void ByteLevelRow(bool avx2, ByteLevel level, const ArgbPixel* row, const int32_t* weights, int32_t* out, int32_t n)
{
    // Turns the run-time level into a template argument, so the choice of channel is made once per
    // row.
    switch (level) {
        case ByteLevel::Luma: ByteLevelLoop<ByteLevel::Luma>(avx2)(row, weights, out, n); break;
        case ByteLevel::Red: ByteLevelLoop<ByteLevel::Red>(avx2)(row, weights, out, n); break;
        case ByteLevel::Green: ByteLevelLoop<ByteLevel::Green>(avx2)(row, weights, out, n); break;
        case ByteLevel::Blue: ByteLevelLoop<ByteLevel::Blue>(avx2)(row, weights, out, n); break;
        case ByteLevel::Alpha: ByteLevelLoop<ByteLevel::Alpha>(avx2)(row, weights, out, n); break;
        case ByteLevel::Lightness: ByteLevelLoop<ByteLevel::Lightness>(avx2)(row, weights, out, n); break;
    }
}

void OvalWeightRow(bool avx2, int32_t firstDx, int32_t n, int32_t lo, int32_t hi, int32_t offChord, bool stretch,
                   int32_t stretch16, int64_t q, const OvalWeights& table, int32_t* out)
{
    // Neither loop checks its ranges; the caller must have tested the row with OvalRowFits. The
    // plain loop gets no run bounds, as the run only saves work and does not alter the weights.
    if (avx2 && FX_HAVE_AVX2)
        OvalAvx2(firstDx, n, lo, hi, offChord, stretch, stretch16, q, table, out);
    else
        OvalPlain(firstDx, n, lo, hi, offChord, stretch, stretch16, q, table.weights, table.last, out);
}
