#pragma once
// The band light reads its gel at one column position for every pixel (the gel's middle column),
// so the sampler's work per pixel reduces to the rows: GelColumn keeps the two gel columns a
// bilinear sample reads, padded with the alpha-0 copies the sampler substitutes past the top and
// bottom rows (and for a column outside the gel), so that a sample is four loads and one weighted
// sum. The row loops below are written for the vectoriser, also built for AVX2 and chosen at run
// time; each gives the bytes of GelSampler::Sample.
#include <cstdint>

#include "image/pixel.h"

class GelSampler;

class GelColumn {
public:
    // The sampler's column at position x (24.8). Allocates through the class library
    // (CMemoryException). A sampler without a row table gives a column of ClearPixel.
    GelColumn(const GelSampler& sampler, int32_t x);
    ~GelColumn();
    GelColumn(const GelColumn&) = delete;
    GelColumn& operator=(const GelColumn&) = delete;

    // GelSampler::Sample(y, x) for this column's x.
    ArgbPixel Sample(int32_t y) const;

    bool nearest = false;
    bool empty = true;      // every sample is ClearPixel
    int32_t height = 0;     // the gel's rows
    int32_t fx = 0;         // bilinear: the column fraction, 0..255
    // Bilinear: left and right column at index r + 1 for rows r = -1 .. height (height + 2
    // entries). Nearest: left holds the column at index r, for r = 0 .. height - 1. Owned.
    // Pixels as their words (alpha the low byte).
    uint32_t* left = nullptr;
    uint32_t* right = nullptr;
};

// The gel offset rows of the band light: for x in [start, end), with across = rowAcross -
// columnSin[x] and g = (across x (gelScale >> 4)) >> 12 (signed for the Gel's colours, of |across|
// for the Luma Gel), the sample at gelCenterY + g (saturated to 32 bits). Only for rows whose
// |across| stays below 2^19 (GelRowsFit), where g needs no floating point.
constexpr bool GelRowsFit(int64_t rowAcross, int64_t columnSinBound)
{
    return (rowAcross < 0 ? -rowAcross : rowAcross) + columnSinBound < (int64_t{1} << 19);
}
// gelRow[x] = the sample.
void GelColourRow(bool avx2, const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                  int32_t gelCenterY, ArgbPixel* gelRow, int32_t start, int32_t end);
// intensities[x] = (GelLuma(sample) x intensities[x]) >> 16, for intensities within +-2^15.
void LumaGelRow(bool avx2, const GelColumn& column, const int32_t* columnSin, int32_t rowAcross, int32_t gelScale,
                int32_t gelCenterY, int32_t* intensities, int32_t start, int32_t end);

// The Luma Gel's gel factor by offset: GelLuma of the sample at centreY + g for g = 0 .. last, and
// 0 past last. Made once per frame (allocates through the class library, CMemoryException).
class LumaByOffset {
public:
    LumaByOffset(bool avx2, const GelColumn& column, int32_t centreY, int32_t last);
    ~LumaByOffset();
    LumaByOffset(const LumaByOffset&) = delete;
    LumaByOffset& operator=(const LumaByOffset&) = delete;

    int32_t last = 0;
    uint16_t* luma = nullptr;  // last + 3 entries: the factors, a 0, and one more for 4-byte loads
};
// LumaGelRow read from the table: the same values wherever the row's intensity is 0 for every
// offset past table.last, as the band's rows are beyond its outer edge.
void LumaGelTableRow(bool avx2, const LumaByOffset& table, const int32_t* columnSin, int32_t rowAcross,
                     int32_t gelScale, int32_t* intensities, int32_t start, int32_t end);

// The Luma Matte's step over n columns: intensities[x] = low 32 bits of (GelLuma(matte[x]) x
// intensities[x] as unsigned) >> 16, the product in 64 bits.
void LumaMatteRow(bool avx2, const ArgbPixel* matte, int32_t* intensities, int32_t n);
