#pragma once
// The mask rows that Prepare builds for a whole frame, as loops written for the vectoriser (also
// built for AVX2 and chosen at run time) over weight tables made once per frame: a channel level
// that is a byte reads its weight from 256 entries, an oval distance from one entry per whole
// root. Each gives the bytes of the per-pixel ramps in channel_rows.cpp and shape_rows.cpp.
#include <cstdint>

#include "image/pixel.h"

// The byte levels of the soft channel rows.
enum class ByteLevel { Luma, Red, Green, Blue, Alpha, Lightness };

// out[x] = weights[level of row[x]] for x in [0, n).
void ByteLevelRow(bool avx2, ByteLevel level, const ArgbPixel* row, const int32_t* weights, int32_t* out, int32_t n);

// One oval row: pixel x lies at dx = firstDx + 256 x (24.8) from the centre column; outside the
// chord [lo, hi] it gets offChord, inside weights[min(r, last)] with r = floor(sqrt(q + (sx >> 4)^2))
// and sx = dx, or (dx x (stretch16 >> 4)) >> 12 when stretched. For rows where every |dx| < 2^19,
// stretch16 <= 65536 and q < 2^52 (OvalRowFits); weights[last] stands for every larger root.
constexpr bool OvalRowFits(int32_t firstDx, int32_t n, int32_t stretch16, int64_t q)
{
    const int64_t lastDx = int64_t{firstDx} + 256 * int64_t{n > 0 ? n - 1 : 0};
    constexpr int64_t kReach = int64_t{1} << 19;
    return firstDx > -kReach && lastDx < kReach && stretch16 >= 0 && stretch16 <= 65536 && q >= 0 &&
           q < (int64_t{1} << 52);
}
// The weight table by root: entries 0 .. last, and its longest run of equal entries (roots
// runFirst .. runLast), which the AVX2 loop gives without a root where eight pixels fall in it.
struct OvalWeights {
    const int32_t* weights;
    int32_t last;
    int32_t runFirst, runLast;
};
void OvalWeightRow(bool avx2, int32_t firstDx, int32_t n, int32_t lo, int32_t hi, int32_t offChord, bool stretch,
                   int32_t stretch16, int64_t q, const OvalWeights& table, int32_t* out);

// values[x] = low 32 bits of (weights[x] x values[x]) >> 8 (64-bit product), x in [0, n): a row
// weighted by the mask.
void WeightedValuesRow(bool avx2, int32_t* values, const int32_t* weights, int32_t n);
