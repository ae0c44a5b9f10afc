#pragma once
// The per-pixel apply-mode kernels: each combines a layer pixel L (read and written) with a base
// pixel B (read only). Every byte is widened to a signed 32-bit integer; a result is stored as its
// low byte. Separable modes give Channel(L, B) for red, green and blue (alpha untouched); the modes
// that take whole pixels or go through HslColor give Pixel(layer, base).
#include <array>
#include <cstdint>
#include <utility>

#include "composite/apply_mode.h"
#include "composite/hsl_color.h"
#include "image/pixel.h"

// Channel helpers shared by the kernels.
constexpr int MidDistance(int v) { return v >= 128 ? v - 128 : 128 - v; }
constexpr int DifferenceX2Channel(int a, int b)
{
    const int d = 2 * (a - b);
    const int m = d < 0 ? -d : d;
    return m < 255 ? m : 255;
}
constexpr int DifferenceX4Channel(int a, int b)
{
    const int d = 4 * (a - b);
    const int m = d < 0 ? -d : d;
    return m < 255 ? m : 255;
}
// a the base value, b the layer value.
constexpr int OverlayChannel(unsigned a, unsigned b)
{
    return a < 128u ? static_cast<int>((a * b) >> 7)
                    : static_cast<int>(255u - (((255u - a) * (255u - b)) >> 7));
}
// a the base value, b the layer value: from the multiply value at b = 0 through a at 128 to the
// screen value at 255. Both divisions round toward zero.
constexpr int HardLightChannel(int a, int b)
{
    const int m = (b * a) >> 8;
    const int s = 255 - (((255 - a) * (255 - b) * 32897) >> 23);
    if (b <= 128) return a + ((m - a) * (128 - b)) / 128;
    return a + ((b - 128) * (s - a)) / 127;
}
// Extrapolate (mode 25) with weight w, applied to every byte by the weighted row blender only.
constexpr int ExtrapolateChannel(int layer, int base, int w)
{
    const int v = ((256 + 3 * w) * base - 3 * w * layer) >> 8;
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The unshifted luma sum 0..65280 of the modes that compare pixels.
constexpr int32_t LumaSum(const ArgbPixel& p) { return 77 * p.red + 150 * p.green + 29 * p.blue; }

enum class KernelShape { None, Channel, Pixel };

template <ApplyMode M>
struct ApplyKernel;  // no primary definition: every mode is spelled out

// Modes that leave the layer pixel as it is in a kernel (Normal; Transparency and Opacity act on
// alpha only in the colour-into-row blenders; Extrapolate is computed by the weighted blender).
struct NoKernel
{
    static constexpr KernelShape kShape = KernelShape::None;
};
template <>
struct ApplyKernel<ApplyMode::Normal> : NoKernel
{
};
template <>
struct ApplyKernel<ApplyMode::Transparency> : NoKernel
{
};
template <>
struct ApplyKernel<ApplyMode::Opacity> : NoKernel
{
};
template <>
struct ApplyKernel<ApplyMode::Extrapolate> : NoKernel
{
};

struct ChannelKernel
{
    static constexpr KernelShape kShape = KernelShape::Channel;
};
template <>
struct ApplyKernel<ApplyMode::Lighten> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return l > b ? l : b; }  // a tie keeps L (same value)
};
template <>
struct ApplyKernel<ApplyMode::Darken> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return l < b ? l : b; }
};
template <>
struct ApplyKernel<ApplyMode::Multiply> : ChannelKernel
{
    // >> 8, not / 255: 255 x 255 gives 254.
    static constexpr int Channel(int l, int b) { return (l * b) >> 8; }
};
template <>
struct ApplyKernel<ApplyMode::Screen> : ChannelKernel
{
    // 1 - (1 - l)(1 - b); x 32897 >> 23 divides the 8 x 8-bit product by 255.
    static constexpr int Channel(int l, int b) { return 255 - (((255 - l) * (255 - b) * 32897) >> 23); }
};
template <>
struct ApplyKernel<ApplyMode::Difference> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return l > b ? l - b : b - l; }
};
template <>
struct ApplyKernel<ApplyMode::ScaleMultiply> : ChannelKernel
{
    static constexpr int Channel(int l, int b)
    {
        const int v = (l * b) >> 6;
        return v < 255 ? v : 255;
    }
};
template <>
struct ApplyKernel<ApplyMode::ScaleScreen> : ChannelKernel
{
    // Twice the screen quotient (shift 22), clamped: a product of 2^30 or more gives 0.
    static constexpr int Channel(int l, int b)
    {
        const int32_t product = (255 - l) * (255 - b) * 32897;
        return product >= (1 << 30) ? 0 : 255 - (product >> 22);
    }
};
template <>
struct ApplyKernel<ApplyMode::DifferenceX2> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return DifferenceX2Channel(b, l); }
};
template <>
struct ApplyKernel<ApplyMode::DifferenceX4> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return DifferenceX4Channel(b, l); }
};
template <>
struct ApplyKernel<ApplyMode::Add> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return l + b < 255 ? l + b : 255; }
};
template <>
struct ApplyKernel<ApplyMode::Subtract> : ChannelKernel
{
    // The byte difference wraps rather than clamps: 10 - 20 gives 246 (ApplyKernel.HandWorkedValues).
    static constexpr int Channel(int l, int b) { return (l - b) & 0xff; }
};
template <>
struct ApplyKernel<ApplyMode::Overlay> : ChannelKernel
{
    static constexpr int Channel(int l, int b)
    {
        return OverlayChannel(static_cast<unsigned>(b), static_cast<unsigned>(l));
    }
};
template <>
struct ApplyKernel<ApplyMode::SoftLight> : ChannelKernel
{
    // The shift is arithmetic (floors); the result stays within 0..255.
    static constexpr int Channel(int l, int b) { return b + (((l - 128) * (255 - b) * b) >> 15); }
};
template <>
struct ApplyKernel<ApplyMode::HardLight> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return HardLightChannel(b, l); }
};
template <>
struct ApplyKernel<ApplyMode::NearerMidChannel> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return MidDistance(b) < MidDistance(l) ? b : l; }
};
template <>
struct ApplyKernel<ApplyMode::ClampedSubtract> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return l > b ? l - b : 0; }
};
template <>
struct ApplyKernel<ApplyMode::FartherMidChannel> : ChannelKernel
{
    static constexpr int Channel(int l, int b) { return MidDistance(b) > MidDistance(l) ? b : l; }
};

struct PixelKernel
{
    static constexpr KernelShape kShape = KernelShape::Pixel;
};
// The pixel-choosing modes copy all four bytes of the base when their test holds; ties keep the layer.
template <>
struct ApplyKernel<ApplyMode::Lighter> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base)
    {
        if (LumaSum(base) > LumaSum(layer)) layer = base;
    }
};
template <>
struct ApplyKernel<ApplyMode::Darker> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base)
    {
        if (LumaSum(base) < LumaSum(layer)) layer = base;
    }
};
// The luma sum (0..65280) is measured from 128, not from mid-grey (32640).
template <>
struct ApplyKernel<ApplyMode::FartherMidLuma> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base)
    {
        const int32_t b = LumaSum(base) - 128, l = LumaSum(layer) - 128;
        if ((b < 0 ? -b : b) > (l < 0 ? -l : l)) layer = base;
    }
};
template <>
struct ApplyKernel<ApplyMode::NearerMidLuma> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base)
    {
        const int32_t b = LumaSum(base) - 128, l = LumaSum(layer) - 128;
        if ((b < 0 ? -b : b) < (l < 0 ? -l : l)) layer = base;
    }
};
// The HSL modes; all four bytes written except Color, which keeps the layer's alpha.
template <>
struct ApplyKernel<ApplyMode::Hue> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base);
};
// The layer's saturation enters as SaturationOf, 0 or 1, not the fraction.
template <>
struct ApplyKernel<ApplyMode::Saturation> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base);
};
template <>
struct ApplyKernel<ApplyMode::Color> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base);
};
template <>
struct ApplyKernel<ApplyMode::Lightness> : PixelKernel
{
    static void Pixel(ArgbPixel& layer, const ArgbPixel& base);
};

// One kernel on one pixel, chosen at compile time.
template <ApplyMode M>
inline void ApplyPixel(ArgbPixel& layer, const ArgbPixel& base)
{
    using K = ApplyKernel<M>;
    if constexpr (K::kShape == KernelShape::Channel) {
        layer.red = static_cast<uint8_t>(K::Channel(layer.red, base.red));
        layer.green = static_cast<uint8_t>(K::Channel(layer.green, base.green));
        layer.blue = static_cast<uint8_t>(K::Channel(layer.blue, base.blue));
    } else if constexpr (K::kShape == KernelShape::Pixel) {
        K::Pixel(layer, base);
    }
}

// One kernel along a row: layer[i] combined with base[i] for count pixels.
template <ApplyMode M>
void ApplyKernelRow(ArgbPixel* layer, const ArgbPixel* base, int count)
{
    if constexpr (ApplyKernel<M>::kShape != KernelShape::None) {
        for (int i = 0; i < count; ++i) ApplyPixel<M>(layer[i], base[i]);
    }
}

using ApplyKernelRowFn = void (*)(ArgbPixel*, const ArgbPixel*, int);
template <std::size_t... I>
constexpr std::array<ApplyKernelRowFn, sizeof...(I)> MakeApplyKernelRows(std::index_sequence<I...>)
{
    return {&ApplyKernelRow<static_cast<ApplyMode>(I)>...};
}
// The one place where a runtime mode becomes a row loop; index with KernelRowFor.
inline constexpr auto kApplyKernelRows = MakeApplyKernelRows(std::make_index_sequence<kApplyModeCount>{});

// The row loop of a mode; a value outside 0..28 is Normal.
inline ApplyKernelRowFn KernelRowFor(int mode)
{
    return kApplyKernelRows[mode >= 0 && mode < kApplyModeCount ? mode : 0];
}

// The named kernels (layer pixel first, base pixel second).
void LightenKernel(ArgbPixel& layer, const ArgbPixel& base);
void DarkenKernel(ArgbPixel& layer, const ArgbPixel& base);
void MultiplyKernel(ArgbPixel& layer, const ArgbPixel& base);
void ScreenKernel(ArgbPixel& layer, const ArgbPixel& base);
void DifferenceKernel(ArgbPixel& layer, const ArgbPixel& base);
void LighterKernel(ArgbPixel& layer, const ArgbPixel& base);
void DarkerKernel(ArgbPixel& layer, const ArgbPixel& base);
void ScaleMultiplyKernel(ArgbPixel& layer, const ArgbPixel& base);
void ScaleScreenKernel(ArgbPixel& layer, const ArgbPixel& base);
void DifferenceX2Kernel(ArgbPixel& layer, const ArgbPixel& base);
void DifferenceX4Kernel(ArgbPixel& layer, const ArgbPixel& base);
void AddKernel(ArgbPixel& layer, const ArgbPixel& base);
void SubtractKernel(ArgbPixel& layer, const ArgbPixel& base);
void OverlayKernel(ArgbPixel& layer, const ArgbPixel& base);
void SoftLightKernel(ArgbPixel& layer, const ArgbPixel& base);
void HardLightKernel(ArgbPixel& layer, const ArgbPixel& base);
void HueKernel(ArgbPixel& layer, const ArgbPixel& base);
void SaturationKernel(ArgbPixel& layer, const ArgbPixel& base);
void NearerMidChannelKernel(ArgbPixel& layer, const ArgbPixel& base);
void FartherMidLumaKernel(ArgbPixel& layer, const ArgbPixel& base);
void ClampedSubtractKernel(ArgbPixel& layer, const ArgbPixel& base);
void FartherMidChannelKernel(ArgbPixel& layer, const ArgbPixel& base);
void NearerMidLumaKernel(ArgbPixel& layer, const ArgbPixel& base);

// Red, green and blue become (factor x channel) >> 8 (low byte); alpha unchanged. 256 leaves the row.
void ScaleRowRgb(ArgbPixel* row, int32_t count, int32_t factor);
