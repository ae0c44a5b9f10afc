#pragma once
// Area resampling of a source world through a grid of mapped points (24.8 fixed point, 256 = one
// source pixel). Output pixel i of a row uses grid points i and i + 1 of the grid row above it and
// of the grid row below it; the source pixels under the bounding box of those four corners are
// box-filtered with 8-bit sub-pixel weights. Channel totals are divided by area x 255/256 and
// capped at 255, so a pixel mapped exactly onto one source pixel comes out unchanged.
#include <cstdint>

#include "image/tqx_world.h"

// One grid point: the source position (row v, column h) of a destination pixel corner, 24.8.
struct WarpNode
{
    int32_t v = 0;
    int32_t h = 0;
};

// The sampling state of one strip. The owner fills the bounds and limits, gives it the source and
// four arrays of (row length + 1) entries, and frees them; the sampler keeps, from one grid row to
// the next, the inside flags and the h range of the last row's bottom corners and that row's span.
// Point rows and the output row are addressed relative to the row's first column; the flag and
// column arrays by absolute column.
struct AreaSampler
{
    int32_t left = 0;  // first source column and row that may be read
    int32_t top = 0;
    int32_t bottom = 0;     // source height; rows below bottom - 1 are never read
    int32_t leftLimit = 0;  // 24.8
    int32_t topLimit = 0;
    int32_t widthLimit = 0;   // source width << 8
    int32_t heightLimit = 0;  // source height << 8
    const TQXWorld* source = nullptr;
    int32_t right = 0;               // source width - 1; columns beyond it are never read
    uint8_t* insideFlags = nullptr;  // per column: the last row's bottom corner was inside
    uint8_t* scratchFlags = nullptr;
    int32_t previousStart = 0;
    int32_t previousEnd = 0;
    int32_t runningMaxV = 0;  // v range of the current pixel's left corners (24.8)
    int32_t runningMinV = 0;
    int32_t* columnMinH = nullptr;  // per column: h range of the last row's bottom corner pair
    int32_t* columnMaxH = nullptr;

    // Fills the bounds and limits for the source (the arrays are the owner's).
    void SetSource(const TQXWorld* world);

    // out[0 .. end - start - 1] for grid rows top and bottom (both at column start). row is unused.
    void SampleRow(const WarpNode* topRow, const WarpNode* bottomRow, ArgbPixel* out, int row, int start,
                   int end);
    // The same pixels, reusing the previous row's corner data where the spans overlap; topRow must
    // be the bottomRow of the previous call.
    void SampleRowClipped(const WarpNode* topRow, const WarpNode* bottomRow, ArgbPixel* out, int row,
                          int start, int end);

    // 0 <= v < heightLimit and 0 <= h < widthLimit.
    int IsInside(const WarpNode& point) const;
    // Box filter over h hStart..hStart+hLength by v vStart..vStart+vLength (24.8), all inside.
    ArgbPixel& AverageBox(int32_t hStart, int32_t hLength, int32_t vStart, int32_t vLength,
                          ArgbPixel& out) const;
    // A footprint partly outside: colours average over the insideArea, alpha over the whole box.
    ArgbPixel& AverageClipped(ArgbPixel& out, int32_t hStart, int32_t hLength, int32_t vStart,
                              int32_t vLength, uint64_t insideArea) const;
    // A footprint with one to three corners inside; keeps the running v range and the column's h range.
    ArgbPixel& SamplePartial(ArgbPixel& out, const WarpNode& topLeft, const WarpNode& topRight,
                             const WarpNode& bottomLeft, const WarpNode& bottomRight, int32_t& columnMin,
                             int32_t& columnMax);

  private:
    // One pixel with all four corners inside, given the h range of its top pair.
    void SampleInside(ArgbPixel& out, const WarpNode& topRight, const WarpNode& bottomRight, int32_t topMinH,
                      int32_t topMaxH, const WarpNode& bottomLeft, int column);
    // Weighted channel sums of source row y over the columns of hStart..hStart+hLength.
    void SumRow(uint32_t sums[4], int32_t y, int32_t hStart, int32_t hLength) const;
    void SumRowClipped(uint32_t sums[4], int32_t y, int32_t hStart, int32_t hLength) const;
};

// Grows a length below one pixel (256) to about one pixel centred on itself, not moving the start
// below 0 nor the end past limit.
void WidenFootprint24_8(int32_t& start, int32_t& length, int32_t limit);
