#pragma once
// Source sampling and pixel writing of the polygon mapper: a 16.16 box filter with 8-bit sub-pixel
// weights (channel totals divided by area x 255/256, capped at 255) and the "over" operator.
#include <cstdint>

#include "image/pixel.h"
#include "image/tqx_world.h"

// How a sampled pixel is written (QuadMapper::pixelMode); any other value acts as AsIs.
enum PixelWriteMode : int16_t {
    kPixelWriteOpaque = 0,  // alpha set to 255
    kPixelWriteAsIs = 1,
    kPixelWriteInvertAlpha = 2,  // alpha replaced by 255 - alpha
    kPixelWriteCopy = 3,         // stored unchanged, ignoring coverage, mask and blending
};

// Box filter over hStart..hStart+hLength by vStart..vStart+vLength (16.16) of the image whose row 0
// the cursor holds.
ArgbPixel& AverageSourceArea(ArgbPixel& out, RowCursor row0, int32_t hStart, int32_t hLength, int32_t vStart,
                             int32_t vLength);
// Weighted channel sums (alpha, red, green, blue) of one row over hStart..hStart+hLength.
void SumSourceRow(uint32_t sums[4], const ArgbPixel* row, int32_t hStart, int32_t hLength);
// source over destination.
void BlendPixelOver(ArgbPixel* destination, const ArgbPixel* source);
// source over destination with the source's alpha scaled by opacity (0..255) first.
void BlendPixelOverScaled(ArgbPixel* destination, ArgbPixel source, uint16_t opacity);

// Grows a 16.16 length below one pixel to about one pixel centred on itself, not moving the start
// below 0 nor the end past limit.
void WidenFootprint16_16(int32_t& start, int32_t& length, int32_t limit);
// Nearest 16.16 value of x (ties to even), as the mapper converts its float coordinates.
int32_t ToFixed16_16Nearest(double x);
