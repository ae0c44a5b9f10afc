/*
 * Holds the HSL apply modes, a plain function for each named kernel, and a row scaler. An HSL mode
 * builds an HslColor from one pixel, replaces a single component with the other pixel's, and
 * converts back into the layer. The named functions fix the mode of ApplyPixel at compile time, so
 * the arithmetic stays in the ApplyKernel specialisations. Nothing is kept between calls.
 */
#include "composite/apply_kernels.h"

namespace {

// (max + min) >> 1 of the three colour values as an integer.
int IntegerLightness(const ArgbPixel& p)
{
    int hi = p.red > p.green ? p.red : p.green;
    int lo = p.red < p.green ? p.red : p.green;
    hi = p.blue > hi ? p.blue : hi;
    lo = p.blue < lo ? p.blue : lo;
    // The shift drops a half: 200, 100, 51 gives 251 >> 1 = 125.
    return (hi + lo) >> 1;
}

}  // namespace

void ApplyKernel<ApplyMode::Hue>::Pixel(ArgbPixel& layer, const ArgbPixel& base)
{
    HslColor hsl;
    hsl.FromPixel(base);
    // The layer's hue has to be read before ToPixel overwrites that same pixel; saturation and
    // lightness remain the base's.
    hsl.hue = static_cast<float>(HueOf(layer));
    hsl.ToPixel(layer);
}

void ApplyKernel<ApplyMode::Saturation>::Pixel(ArgbPixel& layer, const ArgbPixel& base)
{
    HslColor hsl;
    hsl.FromPixel(base);
    hsl.saturation = static_cast<float>(SaturationOf(layer));
    hsl.ToPixel(layer);
}

void ApplyKernel<ApplyMode::Color>::Pixel(ArgbPixel& layer, const ArgbPixel& base)
{
    HslColor hsl;
    hsl.FromPixel(layer);  // keeps the layer's alpha
    // Hue and saturation stay the layer's. The lightness assigned here is a whole number on the
    // 0..255 scale.
    hsl.lightness = static_cast<float>(IntegerLightness(base));
    hsl.ToPixel(layer);
}

// Mirrors the Color mode with the pixels' roles exchanged: the base supplies hue, saturation and
// alpha, the layer only its lightness.
void ApplyKernel<ApplyMode::Lightness>::Pixel(ArgbPixel& layer, const ArgbPixel& base)
{
    HslColor hsl;
    hsl.FromPixel(base);
    hsl.lightness = static_cast<float>(IntegerLightness(layer));
    hsl.ToPixel(layer);
}

void LightenKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Lighten>(layer, base); }
void DarkenKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Darken>(layer, base); }
void MultiplyKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Multiply>(layer, base); }
void ScreenKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Screen>(layer, base); }
void DifferenceKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::Difference>(layer, base);
}
void LighterKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Lighter>(layer, base); }
void DarkerKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Darker>(layer, base); }
// Four times the multiply value, clamped: 128 with 128 gives 16384 >> 6 = 256, stored as 255.
void ScaleMultiplyKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::ScaleMultiply>(layer, base);
}
void ScaleScreenKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::ScaleScreen>(layer, base);
}
void DifferenceX2Kernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::DifferenceX2>(layer, base);
}
// Saturates early: a channel difference of 63 gives 252, and 64 or more gives 255.
void DifferenceX4Kernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::DifferenceX4>(layer, base);
}
void AddKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Add>(layer, base); }
void SubtractKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Subtract>(layer, base); }
void OverlayKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Overlay>(layer, base); }
// A layer value of 128 leaves the base value as the result; layer 255 over base 128 gives 128 + 63
// = 191.
void SoftLightKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::SoftLight>(layer, base);
}
void HardLightKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::HardLight>(layer, base);
}
void HueKernel(ArgbPixel& layer, const ArgbPixel& base) { ApplyPixel<ApplyMode::Hue>(layer, base); }
void SaturationKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::Saturation>(layer, base);
}
// Each channel chooses on its own, so the result can mix both pixels. Layer 200 and base 100 lie
// 72 and 28 from 128, so 100 is taken.
void NearerMidChannelKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::NearerMidChannel>(layer, base);
}
void FartherMidLumaKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::FartherMidLuma>(layer, base);
}
// Stops at 0 where SubtractKernel wraps: 10 - 20 gives 0 here and 246 there.
void ClampedSubtractKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::ClampedSubtract>(layer, base);
}
void FartherMidChannelKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::FartherMidChannel>(layer, base);
}
void NearerMidLumaKernel(ArgbPixel& layer, const ArgbPixel& base)
{
    ApplyPixel<ApplyMode::NearerMidLuma>(layer, base);
}

void ScaleRowRgb(ArgbPixel* row, int32_t count, int32_t factor)
{
    for (int32_t i = 0; i < count; ++i) {
        // The 64-bit product cannot overflow, whatever the factor. The result is not clamped:
        // factor 128 turns 200 into 100, but 512 gives 400, stored as 144.
        row[i].red = static_cast<uint8_t>((static_cast<int64_t>(factor) * row[i].red) >> 8);
        row[i].green = static_cast<uint8_t>((static_cast<int64_t>(factor) * row[i].green) >> 8);
        row[i].blue = static_cast<uint8_t>((static_cast<int64_t>(factor) * row[i].blue) >> 8);
    }
}
