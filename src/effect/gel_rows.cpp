#include "effect/gel_rows.h"

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "effect/light_math.h"
#include "effect/light_renderer.h"
#include "image/cpu_features.h"
#include "image/pixel_math.h"
#include "memory_exception.h"

namespace {

uint32_t ClearCopy(uint32_t word)
{
    return word & 0xffffff00u;
}

// One column of the gel at index r + 1 for r = -1 .. height, the rows past each end the alpha-0
// copy of the row inside.
void FillPadded(const GelSampler& sampler, int32_t c, uint32_t* column)
{
    const int32_t h = sampler.height;
    for (int32_t r = 0; r < h; ++r)
        column[r + 1] = PixelWord(sampler.rowTable[r][c]);
    column[0] = ClearCopy(column[1]);
    column[h + 1] = ClearCopy(column[h]);
}

}  // namespace

GelColumn::GelColumn(const GelSampler& sampler, int32_t x) : height(sampler.height)
{
    nearest = sampler.sampleMode == SampleMode::Nearest;
    if (sampler.rowTable == nullptr || height <= 0 || sampler.width <= 0)
        return;
    const std::size_t rows = static_cast<std::size_t>(height);
    if (nearest) {
        const int32_t c = x / 256;  // toward zero, as the sampler
        if (c < 0 || c >= sampler.width)
            return;
        left = FxNewArray<uint32_t>(rows);
        for (int32_t r = 0; r < height; ++r)
            left[r] = PixelWord(sampler.rowTable[r][c]);
        empty = false;
        return;
    }
    const int32_t c0 = x >> 8, c1 = c0 + 1;
    if (c1 < 0 || c0 >= sampler.width)
        return;
    fx = x & 255;
    try {
        left = FxNewArray<uint32_t>(rows + 2);
        right = FxNewArray<uint32_t>(rows + 2);
    } catch (...) {
        FxDeleteArrayAndClear(left);
        throw;
    }
    // A column outside copies the inside one with alpha 0.
    const bool leftIn = c0 >= 0, rightIn = c1 < sampler.width;
    if (leftIn)
        FillPadded(sampler, c0, left);
    if (rightIn)
        FillPadded(sampler, c1, right);
    for (std::size_t r = 0; r < rows + 2; ++r) {
        if (!leftIn)
            left[r] = ClearCopy(right[r]);
        else if (!rightIn)
            right[r] = ClearCopy(left[r]);
    }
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
    if (column.nearest) {
        const int32_t r = y / 256;
        const bool in = (r >= 0) & (r < column.height);
        return in ? column.left[in ? r : 0] : 0u;
    }
    const int32_t r0 = y >> 8;
    const bool in = (r0 >= -1) & (r0 < column.height);
    const int32_t i = in ? r0 + 1 : 0;
    const uint32_t p00 = column.left[i], p01 = column.right[i];
    const uint32_t p10 = column.left[i + 1], p11 = column.right[i + 1];
    const int32_t fy = y & 255, fx = column.fx;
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
    const int64_t g = (int64_t{across} * scale16) >> 12;
    return static_cast<int32_t>(std::clamp<int64_t>(gelCenterY + g, INT32_MIN, INT32_MAX));
}

template <bool kLuma>
FX_ALWAYS_INLINE void GelRowBody(const GelColumn& column, const int32_t* columnSin, int32_t rowAcross,
                                 int32_t gelScale, int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities,
                                 int32_t start, int32_t end)
{
    const int32_t scale16 = gelScale >> 4;
    for (int32_t x = start; x < end; ++x) {
        int32_t across = rowAcross - columnSin[x];
        if constexpr (kLuma)
            across = across < 0 ? -across : across;
        const uint32_t p = SampleWord(column, RowPosition(across, scale16, gelCenterY));
        if constexpr (kLuma)
            intensities[x] = (static_cast<int32_t>(GelLuma(WordPixel(p))) * intensities[x]) >> 16;
        else
            gelRow[x] = WordPixel(p);
    }
}

template <bool kLuma>
void GelRowPlain(const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                 int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities, int32_t start, int32_t end)
{
    GelRowBody<kLuma>(column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, intensities, start, end);
}

#if FX_HAVE_AVX2_CLONES
// Eight pixels per step with the processor's gathers. The offset in 32 bits, exact while
// gelScale >> 4 < 2^23 (AvxScaleFits): with s = sh x 4096 + sl, (a x s) >> 12 = a x sh +
// ((a x sl) >> 12), each product below 2^31 for |a| < 2^19, and the position needs no saturation.
constexpr bool AvxScaleFits(int32_t gelScale)
{
    return (gelScale >> 4) < (1 << 23);
}

FX_TARGET_AVX2 FX_ALWAYS_INLINE __m256i Channel(__m256i word, int shift)
{
    return _mm256_and_si256(_mm256_srli_epi32(word, shift), _mm256_set1_epi32(255));
}

template <bool kLuma>
FX_TARGET_AVX2 void GelRowAvx2(const GelColumn& column, const int32_t* columnSin, int32_t rowAcross,
                               int32_t gelScale, int32_t gelCenterY, ArgbPixel* gelRow, int32_t* intensities,
                               int32_t start, int32_t end)
{
    if (!AvxScaleFits(gelScale)) {
        GelRowBody<kLuma>(column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, intensities, start, end);
        return;
    }
    const int32_t scale16 = gelScale >> 4;
    const __m256i acrossV = _mm256_set1_epi32(rowAcross);
    const __m256i sh = _mm256_set1_epi32(scale16 >> 12), sl = _mm256_set1_epi32(scale16 & 4095);
    const __m256i centre = _mm256_set1_epi32(gelCenterY);
    const __m256i one = _mm256_set1_epi32(1), v255 = _mm256_set1_epi32(255), v256 = _mm256_set1_epi32(256);
    const __m256i fx = _mm256_set1_epi32(column.fx);
    const __m256i heightV = _mm256_set1_epi32(column.height);
    const __m256i height256 = _mm256_set1_epi32(column.height * 256);  // rows below 2^15
    const int* left = reinterpret_cast<const int*>(column.left);
    const int* right = reinterpret_cast<const int*>(column.right);
    int32_t x = start;
    for (; x + 8 <= end; x += 8) {
        __m256i a = _mm256_sub_epi32(acrossV, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnSin + x)));
        if constexpr (kLuma)
            a = _mm256_abs_epi32(a);
        const __m256i y = _mm256_add_epi32(
            centre, _mm256_add_epi32(_mm256_mullo_epi32(a, sh), _mm256_srai_epi32(_mm256_mullo_epi32(a, sl), 12)));
        __m256i word;
        if (column.nearest) {
            // r = y / 256 toward zero lies in [0, height) for -256 < y < 256 x height.
            const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi32(y, _mm256_set1_epi32(-256)),
                                                _mm256_cmpgt_epi32(height256, y));
            const __m256i r = _mm256_and_si256(_mm256_srai_epi32(_mm256_max_epi32(y, _mm256_setzero_si256()), 8), in);
            word = _mm256_and_si256(_mm256_i32gather_epi32(left, r, 4), in);
        } else {
            const __m256i r0 = _mm256_srai_epi32(y, 8);
            const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi32(r0, _mm256_set1_epi32(-2)),
                                                _mm256_cmpgt_epi32(heightV, r0));
            const __m256i i = _mm256_and_si256(_mm256_add_epi32(r0, one), in);
            const __m256i i1 = _mm256_add_epi32(i, one);
            const __m256i p00 = _mm256_i32gather_epi32(left, i, 4), p01 = _mm256_i32gather_epi32(right, i, 4);
            const __m256i p10 = _mm256_i32gather_epi32(left, i1, 4), p11 = _mm256_i32gather_epi32(right, i1, 4);
            const __m256i fy = _mm256_and_si256(y, v255);
            const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi32(fx, fy), 8);
            const __m256i w01 = _mm256_sub_epi32(fx, w11), w10 = _mm256_sub_epi32(fy, w11);
            const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(v256, fx), fy), w11);
            word = _mm256_setzero_si256();
            for (int shift = 0; shift < 32; shift += 8) {
                const __m256i sum = _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(w00, Channel(p00, shift)),
                                     _mm256_mullo_epi32(w01, Channel(p01, shift))),
                    _mm256_add_epi32(_mm256_mullo_epi32(w10, Channel(p10, shift)),
                                     _mm256_mullo_epi32(w11, Channel(p11, shift))));
                word = _mm256_or_si256(word, _mm256_slli_epi32(_mm256_srli_epi32(sum, 8), shift));
            }
            word = _mm256_and_si256(word, in);
        }
        if constexpr (kLuma) {
            const __m256i alpha = Channel(word, 0);
            const __m256i luma = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(Channel(word, 8), _mm256_set1_epi32(77)),
                                 _mm256_mullo_epi32(Channel(word, 16), _mm256_set1_epi32(150))),
                _mm256_mullo_epi32(Channel(word, 24), _mm256_set1_epi32(29)));
            const __m256i weighted = _mm256_srli_epi32(
                _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(alpha, luma), 8), _mm256_set1_epi32(32897)),
                15);
            const __m256i l = _mm256_blendv_epi8(weighted, luma, _mm256_cmpeq_epi32(alpha, v255));
            int32_t* to = intensities + x;
            const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_srai_epi32(_mm256_mullo_epi32(l, values), 16));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(gelRow + x), word);
        }
    }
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
    (avx2 && FX_HAVE_AVX2_CLONES ? GelRowAvx2<kLuma> : GelRowPlain<kLuma>)(column, columnSin, rowAcross, gelScale,
                                                                           gelCenterY, gelRow, intensities, start,
                                                                           end);
}

}  // namespace

ArgbPixel GelColumn::Sample(int32_t y) const
{
    return empty ? ClearPixel : WordPixel(SampleWord(*this, y));
}

void GelColourRow(bool avx2, const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                  int32_t gelCenterY, ArgbPixel* gelRow, int32_t start, int32_t end)
{
    GelRow<false>(avx2, column, columnSin, rowAcross, gelScale, gelCenterY, gelRow, nullptr, start, end);
}

void LumaGelRow(bool avx2, const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                int32_t gelCenterY, int32_t* intensities, int32_t start, int32_t end)
{
    GelRow<true>(avx2, column, columnSin, rowAcross, gelScale, gelCenterY, nullptr, intensities, start, end);
}
