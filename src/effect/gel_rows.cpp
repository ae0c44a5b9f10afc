/*
 * Multiplies light intensities by the luma of a gel, or fetches the gel's colours, for a run of
 * pixels in a row. A GelColumn first copies what sampling needs of the gel at one fixed x into
 * flat arrays, so that only the position along the column changes from pixel to pixel; that
 * position is a centre plus the scaled difference of rowAcross and columnSin. LumaByOffset goes
 * one step further and stores the luma factor per whole offset from the centre, which turns
 * sampling into a lookup. The matte row takes its luma from a ready row of pixels instead. Every
 * row function picks an AVX2 or a plain loop, and the AVX2 loops hand leftover pixels to the plain
 * body, so a change to the arithmetic has to be made in both.
 */
#include "effect/gel_rows.h"

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "effect/light_math.h"
#include "effect/light_renderer.h"
#include "image/cpu_features.h"
#include "image/pixel_math.h"
#include "image/simd_avx2.h"
#include "memory_exception.h"

namespace {

// A Window load starts at index height + 1 at the latest, the lower row of the last position, and
// covers eight entries up to height + 8. The arrays end at index height + 9, so the load stays
// inside.
constexpr std::size_t kWindowSlack = 8;

// Alpha is the low byte of the word. Keeping the colour while clearing alpha lets an interpolation
// across the gel's edge fade the alpha without pulling the colour toward black.
uint32_t ClearCopy(uint32_t word)
{
    return word & 0xffffff00u;
}

// One column of the gel at index r + 1 for r = -1 .. height, the rows past each end the alpha-0
// copy of the row inside.
void FillPadded(const GelSampler& sampler, int32_t c, uint32_t* column)
{
    // Needs height of at least 1, as both end entries are copies of a row inside. With height 3
    // the rows land at 1 to 3 and the copies at 0 and 4.
    const int32_t h = sampler.height;
    for (int32_t r = 0; r < h; ++r)
        column[r + 1] = PixelWord(sampler.rowTable[r][c]);
    column[0] = ClearCopy(column[1]);
    column[h + 1] = ClearCopy(column[h]);
}

}  // namespace

// Positions are in 1/256 of a gel pixel. The early returns come before any allocation, for a gel
// without pixels or an x at which no column of it contributes; GelRow and Sample then answer with
// clear pixels and do not touch the arrays.
GelColumn::GelColumn(const GelSampler& sampler, int32_t x) : height(sampler.height)
{
    nearest = sampler.sampleMode == SampleMode::Nearest;
    if (sampler.rowTable == nullptr || height <= 0 || sampler.width <= 0)
        return;
    const std::size_t rows = static_cast<std::size_t>(height);
    if (nearest) {
        // Division toward zero puts x from -255 to -1 in column 0 as well, so the column test
        // rejects x only from -256 down. A shift would give -1 for them.
        const int32_t c = x / 256;  // toward zero, as the sampler
        if (c < 0 || c >= sampler.width)
            return;
        // Nearest sampling needs neither padding rows nor the right array: SampleWord indexes left
        // by the row itself here, not by row + 1.
        left = FxNewArray<uint32_t>(rows);
        for (int32_t r = 0; r < height; ++r)
            left[r] = PixelWord(sampler.rowTable[r][c]);
        empty = false;
        return;
    }
    // The shift rounds down, so x = -1 gives c0 = -1, c1 = 0 and fx = 255: nearly all the weight
    // lies on column 0. The test below lets through c0 from -1 to width - 1, which means at least
    // one of the two columns is inside.
    const int32_t c0 = x >> 8, c1 = c0 + 1;
    if (c1 < 0 || c0 >= sampler.width)
        return;
    fx = x & 255;
    try {
        // Eight more entries, so that the row loop may load eight from any index it reads.
        left = FxNewArray<uint32_t>(rows + 2 + kWindowSlack);
        right = FxNewArray<uint32_t>(rows + 2 + kWindowSlack);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the first array
        // has to be released here when the second allocation fails.
        FxDeleteArrayAndClear(left);
        throw;
    }
    // A window load near the end reads these entries, though its permute never selects them;
    // filling them keeps the load from reading uninitialised memory.
    std::fill(left + rows + 2, left + rows + 2 + kWindowSlack, 0u);
    std::fill(right + rows + 2, right + rows + 2 + kWindowSlack, 0u);
    // A column outside copies the inside one with alpha 0.
    const bool leftIn = c0 >= 0, rightIn = c1 < sampler.width;
    if (leftIn)
        FillPadded(sampler, c0, left);
    if (rightIn)
        FillPadded(sampler, c1, right);
    // Runs after the inside column is complete, padding rows included, because it copies from it.
    // At most one side is missing, so the source of the copy is always filled.
    for (std::size_t r = 0; r < rows + 2; ++r) {
        if (!leftIn)
            left[r] = ClearCopy(right[r]);
        else if (!rightIn)
            right[r] = ClearCopy(left[r]);
    }
    // Set last, once the arrays can be read.
    empty = false;
}

GelColumn::~GelColumn()
{
    FxDeleteArrayAndClear(left);
    FxDeleteArrayAndClear(right);
}

namespace {

// The sample at row position y, as its word.
FX_ALWAYS_INLINE uint32_t SampleWord(const GelColumn& column, int32_t y)
{
    // Positions outside still read an entry, index 0, and drop it afterwards, which avoids a
    // branch. The column must therefore not be empty.
    if (column.nearest) {
        const int32_t r = y / 256;
        const bool in = (r >= 0) & (r < column.height);
        return in ? column.left[in ? r : 0] : 0u;
    }
    const int32_t r0 = y >> 8;
    // Row -1 and row height - 1 are both valid upper rows, since the padding supplies the missing
    // neighbour. The index i is then at most height, and i + 1 is the last padded entry.
    const bool in = (r0 >= -1) & (r0 < column.height);
    const int32_t i = in ? r0 + 1 : 0;
    const uint32_t p00 = column.left[i], p01 = column.right[i];
    const uint32_t p10 = column.left[i + 1], p11 = column.right[i + 1];
    const int32_t fy = y & 255, fx = column.fx;
    // Only w11 is rounded; the others are derived from it, so the four add up to exactly 256 and
    // none is negative. For fx = 128 and fy = 64: w11 = 32, w01 = 96, w10 = 32, w00 = 96. A flat
    // area thus keeps its value.
    const int32_t w11 = (fx * fy) >> 8, w01 = fx - w11, w10 = fy - w11, w00 = 256 - fx - fy + w11;
    uint32_t word = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const int32_t v = (w00 * static_cast<int32_t>((p00 >> shift) & 255u) +
                           w01 * static_cast<int32_t>((p01 >> shift) & 255u) +
                           w10 * static_cast<int32_t>((p10 >> shift) & 255u) +
                           w11 * static_cast<int32_t>((p11 >> shift) & 255u)) >> 8;
        word |= static_cast<uint32_t>(v & 255) << shift;
    }
    return in ? word : 0u;
}

// The row position of a distance across (|across| < 2^19): gelCenterY + the gel offset, saturated.
FX_ALWAYS_INLINE int32_t RowPosition(int32_t across, int32_t scale16, int32_t gelCenterY)
{
    // Together with the shift by 4 that made scale16 this divides by 65536, so a gelScale of 65536
    // gives an offset equal to across. The product needs 64 bits, and clamping instead of wrapping
    // keeps a far position from coming back inside the gel.
    const int64_t g = (int64_t{across} * scale16) >> 12;
    return static_cast<int32_t>(std::clamp<int64_t>(gelCenterY + g, INT32_MIN, INT32_MAX));
}

// One body serves both uses: with kLuma it scales intensities in place and leaves gelRow alone,
// otherwise it writes gelRow and leaves intensities alone. The pointer that is not used may be
// null.
template <bool kLuma>
FX_ALWAYS_INLINE void GelRowBody(const GelColumn& column, const int32_t* columnSin, int32_t rowAcross,
                                 int32_t gelScale, int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities,
                                 int32_t start, int32_t end)
{
    const int32_t scale16 = gelScale >> 4;
    for (int32_t x = start; x < end; ++x) {
        int32_t across = rowAcross - columnSin[x];
        // Luma mirrors the gel about its centre by taking the distance without its sign; the
        // colour form keeps the sign and reaches both sides of gelCenterY.
        if constexpr (kLuma)
            across = across < 0 ? -across : across;
        const uint32_t p = SampleWord(column, RowPosition(across, scale16, gelCenterY));
        if constexpr (kLuma)
            intensities[x] = (static_cast<int32_t>(GelLuma(WordPixel(p))) * intensities[x]) >> 16;
        else
            gelRow[x] = WordPixel(p);
    }
}

// Gives the inlined body an address with the same signature as GelRowAvx2, so that GelRow can
// choose between the two at run time.
template <bool kLuma>
void GelRowPlain(const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                 int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities, int32_t start, int32_t end)
{
    GelRowBody<kLuma>(column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, intensities, start, end);
}

#if FX_HAVE_AVX2
// Eight pixels per step with the processor's gathers. The offset in 32 bits, exact while
// gelScale >> 4 < 2^23 (AvxScaleFits): with s = sh x 4096 + sl, (a x s) >> 12 = a x sh +
// ((a x sl) >> 12), each product below 2^31 for |a| < 2^19, and the position needs no saturation.
constexpr bool AvxScaleFits(int32_t gelScale)
{
    // True for gelScale below 2^27. The split at work: a = 1000 and s = 5000 give sh = 1 and sl =
    // 904, so 1000 + (904000 >> 12) = 1220, the same as 5000000 >> 12.
    return (gelScale >> 4) < (1 << 23);
}

// Shifts 0, 8, 16 and 24 select alpha, red, green and blue, each widened to a 32-bit lane.
FX_TARGET_AVX2 FX_ALWAYS_INLINE __m256i Channel(__m256i word, int shift)
{
    return _mm256_and_si256(_mm256_srli_epi32(word, shift), _mm256_set1_epi32(255));
}

// low and high += the channels of pixels (0, 1, 4, 5) and (2, 3, 6, 7) times their weight, in
// 16-bit lanes.
FX_TARGET_AVX2 FX_ALWAYS_INLINE void AddWeighted(__m256i p, __m256i w, __m256i& low, __m256i& high)
{
    const __m256i zero = _mm256_setzero_si256();
    // Weights reach 256 and so need more than a byte. Doubling the weight here and again in the
    // unpack below repeats it four times, once for each channel of its pixel.
    const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));  // the weight in both halves
    low = _mm256_add_epi16(low, _mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi32(pair, pair)));
    high = _mm256_add_epi16(high, _mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi32(pair, pair)));
}

// Entries [from, from + 8) of a column, lane k taking entry from + at[k].
FX_TARGET_AVX2 FX_ALWAYS_INLINE __m256i Window(const int* entries, int32_t from, __m256i at)
{
    // The lanes of at must lie in 0 to 7, as the permute looks at their low three bits alone;
    // SampleWords makes sure of it before it comes here.
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + from)), at);
}

// The four weighted sums of every channel in 16-bit lanes: each product and each sum is at most
// 256 x 255, as the weights add up to 256.
FX_TARGET_AVX2 FX_ALWAYS_INLINE __m256i Mix16(__m256i p00, __m256i p01, __m256i p10, __m256i p11, __m256i w00,
                                              __m256i w01, __m256i w10, __m256i w11)
{
    __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    AddWeighted(p00, w00, low, high);
    AddWeighted(p01, w01, low, high);
    AddWeighted(p10, w10, low, high);
    AddWeighted(p11, w11, low, high);
    // The sums can reach 65280, past the signed 16-bit range, hence the logical shift. After it
    // they are at most 255, so the pack does not saturate, and since unpack and pack both work
    // within 128-bit halves, the pixels come back in order.
    return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

// The samples at eight row positions, as SampleWord.
FX_TARGET_AVX2 FX_ALWAYS_INLINE __m256i SampleWords(const GelColumn& column, __m256i y)
{
    const __m256i one = _mm256_set1_epi32(1), v255 = _mm256_set1_epi32(255), v256 = _mm256_set1_epi32(256);
    const __m256i fx = _mm256_set1_epi32(column.fx);
    const __m256i heightV = _mm256_set1_epi32(column.height);
    const __m256i height256 = _mm256_set1_epi32(column.height * 256);  // rows below 2^15
    const int* left = reinterpret_cast<const int*>(column.left);
    const int* right = reinterpret_cast<const int*>(column.right);
    __m256i word;
    if (column.nearest) {
        // r = y / 256 toward zero lies in [0, height) for -256 < y < 256 x height.
        const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi32(y, _mm256_set1_epi32(-256)),
                                            _mm256_cmpgt_epi32(height256, y));
        // Raising negative positions to 0 makes the shift agree with division toward zero for -255
        // to -1. The mask turns the index of outside lanes into 0, so the gather stays within the
        // array; the second mask below clears what those lanes read.
        const __m256i r = _mm256_and_si256(_mm256_srai_epi32(_mm256_max_epi32(y, _mm256_setzero_si256()), 8), in);
        word = _mm256_and_si256(_mm256_i32gather_epi32(left, r, 4), in);
    } else {
        const __m256i r0 = _mm256_srai_epi32(y, 8);
        // Greater than -2 is the test r0 >= -1 of SampleWord, as AVX2 offers a signed greater-than
        // but no greater-or-equal.
        const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi32(r0, _mm256_set1_epi32(-2)),
                                            _mm256_cmpgt_epi32(heightV, r0));
        // Index r0 + 1 kept inside [0, height] (the lanes outside give ClearPixel below).
        const __m256i i = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(r0, one), _mm256_setzero_si256()),
                                           heightV);
        // Neighbouring pixels read neighbouring rows: when the eight indices lie within eight
        // entries, four loads and permutes stand for the four gathers.
        __m256i lo = _mm256_min_epi32(i, _mm256_permute2x128_si256(i, i, 1));
        __m256i hi = _mm256_max_epi32(i, _mm256_permute2x128_si256(i, i, 1));
        // The lines above compared the two 128-bit halves; 0x4e now swaps the 64-bit pairs and
        // 0xb1 the neighbours. After these three folds every lane holds the extreme of all eight,
        // so reading lane 0 is enough.
        lo = _mm256_min_epi32(lo, _mm256_shuffle_epi32(lo, 0x4e));
        hi = _mm256_max_epi32(hi, _mm256_shuffle_epi32(hi, 0x4e));
        lo = _mm256_min_epi32(lo, _mm256_shuffle_epi32(lo, 0xb1));
        hi = _mm256_max_epi32(hi, _mm256_shuffle_epi32(hi, 0xb1));
        const int32_t base = _mm256_cvtsi256_si32(lo);
        __m256i p00, p01, p10, p11;
        // Indices 10 to 17 differ by 7 and fit: one load covers 10 to 17 for the upper row and one
        // from 11 covers the lower. A spread of 8 would need a ninth entry, so it takes the
        // gathers.
        if (_mm256_cvtsi256_si32(hi) - base < 8) {
            const __m256i at = _mm256_sub_epi32(i, _mm256_set1_epi32(base));
            p00 = Window(left, base, at), p01 = Window(right, base, at);
            p10 = Window(left, base + 1, at), p11 = Window(right, base + 1, at);
        } else {
            const __m256i i1 = _mm256_add_epi32(i, one);
            p00 = _mm256_i32gather_epi32(left, i, 4), p01 = _mm256_i32gather_epi32(right, i, 4);
            p10 = _mm256_i32gather_epi32(left, i1, 4), p11 = _mm256_i32gather_epi32(right, i1, 4);
        }
        const __m256i fy = _mm256_and_si256(y, v255);
        const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi32(fx, fy), 8);
        const __m256i w01 = _mm256_sub_epi32(fx, w11), w10 = _mm256_sub_epi32(fy, w11);
        const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(v256, fx), fy), w11);
        // Outside lanes were clamped to a valid index and hold a real sample; the mask replaces it
        // with 0, the same word SampleWord returns there.
        word = _mm256_and_si256(Mix16(p00, p01, p10, p11, w00, w01, w10, w11), in);
    }
    return word;
}

// GelLuma of eight sample words.
FX_TARGET_AVX2 FX_ALWAYS_INLINE __m256i LumaWords(__m256i word)
{
    const __m256i alpha = Channel(word, 0);
    const __m256i luma = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(Channel(word, 8), _mm256_set1_epi32(77)),
                         _mm256_mullo_epi32(Channel(word, 16), _mm256_set1_epi32(150))),
        _mm256_mullo_epi32(Channel(word, 24), _mm256_set1_epi32(29)));
    // Divides alpha x luma by 255 without a division or an overflow of 32 bits: the shift by 8
    // divides by 256, and x 32897 >> 15 makes up for the ratio 256 / 255. White (65280) at alpha
    // 128 gives 32640, then 32768, which is 128 / 255 of it.
    const __m256i weighted = _mm256_srli_epi32(
        _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(alpha, luma), 8), _mm256_set1_epi32(32897)), 15);
    // Opaque pixels take the luma itself, because the rounding above can lose one: luma 77 at
    // alpha 255 gives 76.
    return _mm256_blendv_epi8(weighted, luma, _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255)));
}

template <bool kLuma>
FX_TARGET_AVX2 void GelRowAvx2(const GelColumn& column, const int32_t* columnSin, int32_t rowAcross,
                               int32_t gelScale, int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities,
                               int32_t start, int32_t end)
{
    // Larger scales could overflow the 32-bit products, so the whole run goes through the 64-bit
    // arithmetic of the plain body.
    if (!AvxScaleFits(gelScale)) {
        GelRowBody<kLuma>(column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, intensities, start, end);
        return;
    }
    const int32_t scale16 = gelScale >> 4;
    const __m256i acrossV = _mm256_set1_epi32(rowAcross);
    const __m256i sh = _mm256_set1_epi32(scale16 >> 12), sl = _mm256_set1_epi32(scale16 & 4095);
    const __m256i centre = _mm256_set1_epi32(gelCenterY);
    int32_t x = start;
    // Only full groups of eight are loaded and stored, so nothing at or past end is touched.
    for (; x + 8 <= end; x += 8) {
        __m256i a = _mm256_sub_epi32(acrossV, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnSin + x)));
        if constexpr (kLuma)
            a = _mm256_abs_epi32(a);
        // The arithmetic shift rounds negative offsets down, like the 64-bit shift in RowPosition.
        const __m256i y = _mm256_add_epi32(
            centre, _mm256_add_epi32(_mm256_mullo_epi32(a, sh), _mm256_srai_epi32(_mm256_mullo_epi32(a, sl), 12)));
        const __m256i word = SampleWords(column, y);
        if constexpr (kLuma) {
            const __m256i l = LumaWords(word);
            int32_t* to = intensities + x;
            const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_srai_epi32(_mm256_mullo_epi32(l, values), 16));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(gelRow + x), word);
        }
    }
    // Up to seven pixels remain. The body continues at x, so no intensity is scaled twice.
    GelRowBody<kLuma>(column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, intensities, x, end);
}
#else
template <bool kLuma>
void GelRowAvx2(const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities, int32_t start, int32_t end)
{
    GelRowBody<kLuma>(column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, intensities, start, end);
}
#endif

// Settles the empty column before either loop starts, since both read the arrays even for
// positions outside. A clear gel passes no light, hence intensity 0 in the luma form.
template <bool kLuma>
void GelRow(bool avx2, const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
            int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities, int32_t start, int32_t end)
{
    if (column.empty) {
        for (int32_t x = start; x < end; ++x) {
            if constexpr (kLuma)
                intensities[x] = 0;
            else
                gelRow[x] = ClearPixel;
        }
        return;
    }
    (avx2 && FX_HAVE_AVX2 ? GelRowAvx2<kLuma> : GelRowPlain<kLuma>)(column, columnSin, rowAcross, gelScale,
                                                                           gelCenterY, gelRow, intensities, start,
                                                                           end);
}

}  // namespace

// Sampling one position; y is in 1/256 of a row, and positions beyond the edge give the clear
// pixel as well.
ArgbPixel GelColumn::Sample(int32_t y) const
{
    return empty ? ClearPixel : WordPixel(SampleWord(*this, y));
}

void GelColourRow(bool avx2, const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                  int32_t gelCenterY, ArgbPixel* gelRow, int32_t start, int32_t end)
{
    GelRow<false>(avx2, column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, nullptr, start, end);
}

// Works in place: the intensities in [start, end) must hold the values before the gel, and a
// second call would apply the gel again.
void LumaGelRow(bool avx2, const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                int32_t gelCenterY, int32_t* intensities, int32_t start, int32_t end)
{
    GelRow<true>(avx2, column, columnSin, rowAcross, gelScale, gelCenterY, nullptr, intensities, start, end);
}

namespace {

// Same offset as in GelRowBody, but it indexes the table instead of being added to a centre,
// because the centre is already built into the table.
FX_ALWAYS_INLINE void LumaTableBody(const LumaByOffset& table, const int32_t* columnSin, int32_t rowAcross,
                                    int32_t gelScale, int32_t* intensities, int32_t start, int32_t end)
{
    const int64_t scale16 = gelScale >> 4;
    for (int32_t x = start; x < end; ++x) {
        const int32_t a = rowAcross - columnSin[x];
        const int64_t g = (int64_t{a < 0 ? -a : a} * scale16) >> 12;
        // Offsets past the table share the zero entry after it. With last = 500, gelScale = 131072
        // and a = -300, g is 600, so entry 501 is read and the intensity becomes 0.
        const int32_t l = table.luma[g > table.last ? table.last + 1 : g];
        intensities[x] = (l * intensities[x]) >> 16;
    }
}

void LumaTablePlain(const LumaByOffset& table, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                    int32_t* intensities, int32_t start, int32_t end)
{
    LumaTableBody(table, columnSin, rowAcross, gelScale, intensities, start, end);
}

#if FX_HAVE_AVX2
FX_TARGET_AVX2 void LumaTableAvx2(const LumaByOffset& table, const int32_t* columnSin, int32_t rowAcross,
                                  int32_t gelScale, int32_t* intensities, int32_t start, int32_t end)
{
    if (!AvxScaleFits(gelScale)) {
        LumaTableBody(table, columnSin, rowAcross, gelScale, intensities, start, end);
        return;
    }
    const int32_t scale16 = gelScale >> 4;
    const __m256i acrossV = _mm256_set1_epi32(rowAcross);
    const __m256i sh = _mm256_set1_epi32(scale16 >> 12), sl = _mm256_set1_epi32(scale16 & 4095);
    const __m256i past = _mm256_set1_epi32(table.last + 1), low16 = _mm256_set1_epi32(0xffff);
    const int* entries = reinterpret_cast<const int*>(table.luma);
    int32_t x = start;
    for (; x + 8 <= end; x += 8) {
        const __m256i a = _mm256_abs_epi32(
            _mm256_sub_epi32(acrossV, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnSin + x))));
        const __m256i g = _mm256_add_epi32(_mm256_mullo_epi32(a, sh), _mm256_srai_epi32(_mm256_mullo_epi32(a, sl), 12));
        // Each gather reads four bytes at a two-byte entry, so the upper half holds the next entry
        // and is masked off. At index last + 1 it also reads last + 2, which is why the table ends
        // in two zeros.
        const __m256i l = _mm256_and_si256(_mm256_i32gather_epi32(entries, _mm256_min_epi32(g, past), 2), low16);
        int32_t* to = intensities + x;
        const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_srai_epi32(_mm256_mullo_epi32(l, values), 16));
    }
    LumaTableBody(table, columnSin, rowAcross, gelScale, intensities, x, end);
}

// Eight factors at a time from the sampler's loop.
FX_TARGET_AVX2 int32_t LumaFactorsAvx2(const GelColumn& column, int32_t centreY, int32_t count, uint16_t* out)
{
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        // Eight successive positions touch at most two rows, so in SampleWords the window loads
        // serve them instead of the gathers.
        const __m256i l = LumaWords(SampleWords(column, _mm256_add_epi32(_mm256_set1_epi32(centreY + k), steps)));
        // The pack repeats its four results within each 128-bit half; 0x08 brings 64-bit parts 0
        // and 2 together in the low half, which is then stored. Factors are at most 65280 and fit
        // in 16 bits.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(l, l), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(packed));
    }
    return k;
}
#else
void LumaTableAvx2(const LumaByOffset& table, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                   int32_t* intensities, int32_t start, int32_t end)
{
    LumaTableBody(table, columnSin, rowAcross, gelScale, intensities, start, end);
}

// Reporting zero factors done leaves the whole table to the scalar loop of the constructor.
int32_t LumaFactorsAvx2(const GelColumn&, int32_t, int32_t, uint16_t*)
{
    return 0;
}
#endif

}  // namespace

// Entry d holds the luma at centreY + d, for d from 0 to last. LumaGelTableRow matches LumaGelRow
// only if the gel gives luma 0 at all offsets past last. The column is read here alone; the table
// keeps its own copy of the factors.
LumaByOffset::LumaByOffset(bool avx2, const GelColumn& column, int32_t centreY, int32_t lastIn) : last(lastIn)
{
    const int32_t count = last + 1;
    luma = FxNewArray<uint16_t>(static_cast<std::size_t>(count) + 2);
    // Returns how many factors are done, a multiple of eight, and the loop below continues from
    // there. Empty columns must not reach it, as it reads the arrays unchecked.
    int32_t k = avx2 && !column.empty && !column.nearest ? LumaFactorsAvx2(column, centreY, count, luma) : 0;
    for (; k < count; ++k)
        luma[k] = static_cast<uint16_t>(GelLuma(column.Sample(centreY + k)));
    luma[count] = 0;
    luma[count + 1] = 0;
}

LumaByOffset::~LumaByOffset()
{
    FxDeleteArrayAndClear(luma);
}

// Must be given the gelScale that last was worked out for. An empty column needs no case of its
// own, as its table was built from clear pixels.
void LumaGelTableRow(bool avx2, const LumaByOffset& table, const int32_t* columnSin, int32_t rowAcross,
                     int32_t gelScale, int32_t* intensities, int32_t start, int32_t end)
{
    (avx2 && FX_HAVE_AVX2 ? LumaTableAvx2 : LumaTablePlain)(table, columnSin, rowAcross, gelScale, intensities,
                                                                   start, end);
}

namespace {

// Opaque white has luma 65280, so an intensity of 256 becomes 255. The intensities must not be
// negative, because they are multiplied as unsigned numbers.
FX_ALWAYS_INLINE void LumaMatteBody(const ArgbPixel* matte, int32_t* intensities, int32_t n)
{
    for (int32_t x = 0; x < n; ++x) {
        // Widened: the 32-bit product would wrap for intensities above 65793.
        const uint64_t product = static_cast<uint64_t>(GelLuma(matte[x])) * static_cast<uint32_t>(intensities[x]);
        intensities[x] = static_cast<int32_t>(product >> 16);
    }
}

void LumaMattePlain(const ArgbPixel* matte, int32_t* intensities, int32_t n)
{
    LumaMatteBody(matte, intensities, n);
}

#if FX_HAVE_AVX2
FX_TARGET_AVX2 void LumaMatteAvx2(const ArgbPixel* matte, int32_t* intensities, int32_t n)
{
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i l = LumaWords(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(matte + x)));
        StoreInts8(intensities + x, ShiftedProducts<false, 16>(l, LoadInts8(intensities + x)));
    }
    // This body counts from 0, so both pointers are moved on together to the first pixel left
    // over.
    LumaMatteBody(matte + x, intensities + x, n - x);
}
#else
void LumaMatteAvx2(const ArgbPixel* matte, int32_t* intensities, int32_t n)
{
    LumaMatteBody(matte, intensities, n);
}
#endif

}  // namespace

// Pixel x of the matte scales intensity x in place; both rows start at index 0 here, unlike the
// start and end of the gel rows.
void LumaMatteRow(bool avx2, const ArgbPixel* matte, int32_t* intensities, int32_t n)
{
    (avx2 && FX_HAVE_AVX2 ? LumaMatteAvx2 : LumaMattePlain)(matte, intensities, n);
}
