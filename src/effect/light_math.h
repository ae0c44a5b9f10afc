#pragma once
// Helpers shared by the light's set-up code (internal to the effect folder).
#include <cmath>
#include <cstdint>
#include <limits>

#include "image/int_convert.h"
#include "image/pixel.h"
#include "image/pixel_math.h"

// The value rounded to float32 (double) through memory. On the x87 a plain conversion may be kept at
// extended precision in a register and reused unrounded, so 32-bit builds would see other values
// than 64-bit ones; the volatile store makes every build use the stored field's value.
inline float RoundToFloat(long double v)
{
    volatile float f = static_cast<float>(v);
    return f;
}
inline double RoundToDouble(long double v)
{
    volatile double d = static_cast<double>(v);
    return d;
}

// Luma of a gel pixel weighted by its alpha: 77 R + 150 G + 29 B (0..65280), and below alpha 255
// (((alpha x L) >> 8) x 32897) >> 15, unsigned.
inline uint32_t GelLuma(const ArgbPixel& p)
{
    uint32_t l = static_cast<uint32_t>(Luma(p));
    if (p.alpha < 255)
        l = (((p.alpha * l) >> 8) * 32897u) >> 15;
    return l;
}
