#pragma once
// Small numeric routines shared by the selection masks' rows. Fixed point: 16.16 has 65536 = 1.0;
// shape positions are 24.8 (256 = one pixel); weights are 0..256 (256 = fully chosen).
#include <cstdint>

#include "image/pixel.h"

struct HslColor;

// a * b / 65536. For |a| below 8.0 as (a * (b >> 4)) >> 12 (the low four bits of b are dropped);
// otherwise in floating point, truncated, keeping the low 32 bits.
int32_t FixedMul(int32_t a, int32_t b);

// a * 65536 / b, precision chosen by b read as unsigned; exact for |a| <= |b|. b must not be 0.
int32_t FixedDiv(int32_t a, int32_t b);

// Floating remainder of a by m that is never negative; a negative multiple of m gives m, not 0.
float PositiveMod(float a, float m);

// Distance of a from the nearest multiple of 2 * half, 0..half.
float FoldAngle(float a, float half);

// Distance of two hues on the colour circle, 0..180 degrees (hues need not be wrapped).
float HueDistance(const HslColor& p, const HslColor& q);

// 256 at inner falling linearly to 0 at outer; 0 beyond outer. Callers pass v >= inner, outer > inner.
int32_t RampDown(int32_t inner, int32_t v, int32_t outer);

// floor(sqrt(n)) * 16: n in 1/256 of a square pixel gives a distance in 24.8. Takes 64 bits so that
// squares of large offsets do not wrap; results above 2^31 - 1 are clamped there.
int32_t IntSqrt16(uint64_t n);

// (77 R + 150 G + 29 B) >> 8, 0..255.
int32_t LumaLevel(ArgbPixel p);

// HSL saturation scaled to 0..255, integer part: 255 d / s for s <= 255, else 255 d / (510 - s).
int32_t SaturationLevel(const ArgbPixel* p);

// Angle of the vector (dx, dy) in 16.16 degrees, -180..180, y growing downward (90 points down);
// a table-driven arctangent over AtanTable16, which must be filled.
int32_t FixedAtan2(int32_t dy, int32_t dx);
