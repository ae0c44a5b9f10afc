#pragma once
// The light's three span blenders, one pixel loop per apply mode, chosen once per span:
// - A, LightSpanBlender: the constant light colour with the ambient factor and the mix;
// - B, GelSpanBlender: one colour per pixel (gel or matte) whose alpha also scales the intensity,
//   written back into the intensity row;
// - C, DirectSpanBlender: the constant light colour weighted by the intensity alone.
// Normal, Lightness, Transparency and Opacity are computed in the loops; Lighten .. Color go through
// the kernels of light_kernels.h. Every pixel then gets the transparency fix-up (not Transparency
// and Opacity in A and C). The row drivers that call them are LightRenderer::BlendRowDirect and
// LightRenderer::BlendRowMixed.
//
// Spans are [in, inEnd) of the input row; out and the intensities are aligned with in. Modes outside
// 0..22 act as Normal.
#include <cstdint>

#include "effect/light_kernels.h"
#include "image/pixel.h"

using LightSpanFn = void (*)(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, const int32_t* intensities,
                             const LightKernelParams& k);
using GelSpanFn = void (*)(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, int32_t* intensities,
                           const ArgbPixel* colours, const LightKernelParams& k);

// Blender A for the mode.
LightSpanFn LightSpanBlender(int32_t mode);
// Blender B for the mode (Transparency and Opacity lay the colour on as Normal).
GelSpanFn GelSpanBlender(int32_t mode);
// Blender C for the mode; reads only k.light.
LightSpanFn DirectSpanBlender(int32_t mode);

// The transparency fix-up: over a source with alpha a < 255, the result's colour moves toward K by
// 1 - t / 256 with t = 256 - (((256 - a) x min(I, 256)) >> 8); at a = 0 it takes K's colour. The
// result's alpha stays.
inline void FixTransparentColor(ArgbPixel* result, int32_t weight, uint8_t sourceAlpha, const ArgbPixel& k)
{
    if (sourceAlpha == 0) {
        result->red = k.red, result->green = k.green, result->blue = k.blue;
        return;
    }
    const int32_t w = weight < 256 ? weight : 256;
    const int32_t t = 256 - (((256 - sourceAlpha) * w) >> 8);
    result->red = static_cast<uint8_t>(Weighted(k.red, result->red, t));
    result->green = static_cast<uint8_t>(Weighted(k.green, result->green, t));
    result->blue = static_cast<uint8_t>(Weighted(k.blue, result->blue, t));
}
