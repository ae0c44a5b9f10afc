#pragma once
// One constant colour laid into a row of pixels in place, each pixel under its own weight (0..256,
// a light's intensities along the row) and an apply mode. The kernel sees the colour as the layer
// pixel (with the row pixel's alpha) and the row pixel as the base; in modes 0..20 the row keeps
// its alpha. Modes 1..22 have their own cases; 0 and every other value lay the colour itself in.
// In every mode but 21 and 22 the weights are written back clamped to 256 where they were above.
#include <cstdint>

#include "image/pixel.h"

void BlendColorIntoRowFullMix(ArgbPixel* row, ArgbPixel colour, int32_t count, int32_t* weights,
                              int32_t mode);
// mix 0..256 dims the row's own colour where weights are 0 and as the starting point of the weight
// step; 256 hands the call to BlendColorIntoRowFullMix.
void BlendColorIntoRow(ArgbPixel* row, ArgbPixel colour, int32_t count, int32_t* weights, int32_t mode,
                       int32_t mix);

// Red, green and blue become value x k >> 8; alpha kept.
void ScalePixelRgb(ArgbPixel* pixel, int32_t k);
// out holds the kernel result K: out = base, then each colour channel D + (((K - D) x w) >> 8) with
// D = base x mix >> 8.
void LerpFromDimmedBase(ArgbPixel* out, const ArgbPixel* base, int32_t w, int32_t mix);
