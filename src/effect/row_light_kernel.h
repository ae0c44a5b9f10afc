#pragma once
// The framework's row light kernel: seven per-pixel light formulas over a row and a row of value
// pairs (p0, p1), one pair per pixel. Alpha is never changed; results are capped at 255.
#include <cstdint>

#include "image/pixel.h"

struct RowLightParams
{
    uint8_t difference = 0;  // mode 6: absolute difference instead of sum
    int32_t gain = 0;
    int32_t base = 0;
    ArgbPixel lightColor;
    int32_t mode = 0;  // 0..6; other values leave the row unchanged

    // Applies the mode's formula to pixels start .. end - 1; pairs holds (p0, p1) of pixel x at
    // pairs[2x], pairs[2x + 1]. Modes 0..5 compute in unsigned 32 bits, mode 6 in signed 64 bits
    // (its products pass 32 bits).
    void LightRow(ArgbPixel* row, const int32_t* pairs, int32_t start, int32_t end) const;
};
