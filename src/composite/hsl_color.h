#pragma once
// The one RGB <-> HSL scheme shared by the selection masks and the apply modes.
// Hue in degrees (FromPixel gives -60..300, unwrapped), saturation 0..1, lightness 0..255 in steps of
// 0.5, alpha 0..255. Intermediate values are held in long double, the x87 format of the target.
#include <cstdint>

#include "image/pixel.h"

struct HslColor
{
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
    int32_t alpha = 0;

    HslColor& FromPixel(const ArgbPixel& p);
    // Accepts any finite hue (wrapped into 0..360); writes all four bytes.
    void ToPixel(ArgbPixel& out) const;

    // The conversions in extended precision. FromPixel gives their bits from double arithmetic;
    // ToPixel computes in doubles where that is certain to give the same bytes and otherwise answers
    // from a per-thread cache of earlier results for the identical input.
    HslColor& FromPixelReference(const ArgbPixel& p);
    void ToPixelReference(ArgbPixel& out) const;
};
static_assert(sizeof(HslColor) == 16);

// Integer part of FromPixel's saturation: 1 only for a fully saturated colour, else 0.
int SaturationOf(const ArgbPixel& p);
// Integer part of the hue 0..359 (60 * q kept in long double), 360 added when negative; 0 for grey.
int HueOf(const ArgbPixel& p);
int HueOfReference(const ArgbPixel& p);  // HueOf computed every time (HueOf caches per thread)
// The "Apply Mode" popup value as a mode: itself up to 22 (signed), 0 (Normal) above.
int ClampApplyMode(int mode);
