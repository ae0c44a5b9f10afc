#pragma once
// Row blenders: one apply mode of a base row laid onto a layer row in place, at full strength, with
// one weight for the row or one weight per pixel, and the same three for the pixels that a row of
// select bytes chooses (0 skips the pixel whole; any other value chooses it).
//
// The layer row holds the upper image and receives the result; the base row is only read. Weights
// are 0..256 (256 = full strength) and are not clamped by the blenders. A weight below 256 pulls each
// colour channel of the kernel's result back toward the base: B + (((L - B) x w) >> 8), the shift
// floors; alpha keeps what the kernel left. Modes a member does not handle act as Normal: at full
// strength the row stays, weighted the layer's colour moves toward the base's (PixelLerp).
// The mode is decided once per call; each mode has its own pixel loop. Nothing is allocated.
#include <cstdint>

#include "image/pixel.h"

// Modes 1-20, 23, 24 and 26-28 by their kernels; any other mode leaves the row.
void BlendRows(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t mode);
// Weight 256 goes to BlendRows except for 25 (Extrapolate, computed here on all four bytes with the
// weight inside the formula) and 26 (ClampedSubtract, kernel then weight step).
void BlendRowsWeighted(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t weight, int32_t mode);
// weights[i] for pixel i; 25 and 26 act as Normal.
void BlendRowsPerPixelWeights(const ArgbPixel* base, ArgbPixel* layer, int32_t count, const int32_t* weights,
                              int32_t mode);

// Modes 1-20, 23, 24, 27 and 28 at the chosen pixels; any other mode (25 and 26 included) leaves the row.
void BlendRowsSelected(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t mode,
                       const uint8_t* select);
// Weight 256, whatever the mode, goes to BlendRowsSelected.
void BlendRowsSelectedWeighted(const ArgbPixel* base, ArgbPixel* layer, int32_t count, int32_t weight,
                               int32_t mode, const uint8_t* select);
void BlendRowsSelectedPerPixelWeights(const ArgbPixel* base, ArgbPixel* layer, int32_t count,
                                      const int32_t* weights, int32_t mode, const uint8_t* select);

// Red, green and blue of out become q + (((p - q) x w) >> 8) (low byte); alpha of out untouched; out
// may be p.
void PixelLerp(ArgbPixel* out, const ArgbPixel* p, const ArgbPixel* q, int32_t w);
