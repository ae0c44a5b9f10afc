#pragma once
// The light's per-pixel apply-mode kernels for the modes Lighten (1) .. Color (19), in three
// families, one per blender:
// - BlendDirectPixel<M>: the constant light colour weighted by the intensity alone (blender C);
// - BlendLightPixel<M>:  the constant light colour with the apply mix and the ambient light (A);
// - BlendGelPixel<M>:    a colour per pixel (gel or matte) with mix and ambient (B).
// Each writes all four bytes of out (out and source are different pixels); the output alpha is
// always the source alpha. All arithmetic is signed 32-bit with arithmetic shifts (a negative
// difference rounds toward minus infinity); "a weighted toward b by k" is a + (((b - a) x k) >> 8).
// Weights are the pixel's intensity (8.8) and may lie far above 256.
#include <algorithm>
#include <cstdint>

#include "composite/apply_mode.h"
#include "composite/hsl_color.h"
#include "image/pixel.h"
#include "image/pixel_math.h"

// What the kernels read of the renderer, fixed for the whole render.
struct LightKernelParams {
    ArgbPixel light;             // the light colour (alpha 255)
    int32_t ambientFactor = 256; // 8.8, 0..256: the source is dimmed by it (families A and B)
    int32_t mix = 256;           // trunc of the apply mix, 0..256 (families A and B)
};

// The mode result R of light L over source S. Separable modes give Channel(light, source) per colour
// channel; the whole-colour modes (6, 7, 17, 18, 19) give Pixel(light, source, out[3]).
template <ApplyMode M> struct LightModeResult;  // no primary: a mode without a kernel does not compile

template <> struct LightModeResult<ApplyMode::Lighten> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s) { return std::max(l, s); }
};
template <> struct LightModeResult<ApplyMode::Darken> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s) { return std::min(l, s); }
};
template <> struct LightModeResult<ApplyMode::Multiply> {
    static constexpr bool kSeparable = true;
    // Divides by 256, so a white light gives S - 1.
    static constexpr int32_t Channel(int32_t l, int32_t s) { return (l * s) >> 8; }
};
template <> struct LightModeResult<ApplyMode::Screen> {
    static constexpr bool kSeparable = true;
    // 255 - (255 - L)(255 - S) / 255, the division as x 32897 >> 23.
    static constexpr int32_t Channel(int32_t l, int32_t s)
    {
        return 255 - static_cast<int32_t>(Div255(static_cast<uint32_t>((255 - l) * (255 - s))));
    }
};
template <> struct LightModeResult<ApplyMode::Difference> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s) { return l > s ? l - s : s - l; }
};
template <> struct LightModeResult<ApplyMode::ScaleMultiply> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s) { return std::min((l * s) >> 6, 255); }
};
template <> struct LightModeResult<ApplyMode::ScaleScreen> {
    static constexpr bool kSeparable = true;
    // Twice the Screen quotient: x 32897 >> 22.
    static constexpr int32_t Channel(int32_t l, int32_t s)
    {
        const uint32_t twice = (static_cast<uint32_t>((255 - l) * (255 - s)) * 32897u) >> 22;
        return 255 - static_cast<int32_t>(std::min<uint32_t>(twice, 255u));
    }
};
template <> struct LightModeResult<ApplyMode::DifferenceX2> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s) { return std::min(2 * (s > l ? s - l : l - s), 255); }
};
template <> struct LightModeResult<ApplyMode::DifferenceX4> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s) { return std::min(4 * (s > l ? s - l : l - s), 255); }
};
template <> struct LightModeResult<ApplyMode::Add> {
    static constexpr bool kSeparable = true;
    // Only the full-weight result; the families weight Add in their own way.
    static constexpr int32_t Channel(int32_t l, int32_t s) { return std::min(s + l, 255); }
};
template <> struct LightModeResult<ApplyMode::Subtract> {
    static constexpr bool kSeparable = true;
    // The difference wraps rather than clamps: light 10 over source 20 gives 246.
    static constexpr int32_t Channel(int32_t l, int32_t s) { return (l - s) & 255; }
};
template <> struct LightModeResult<ApplyMode::Overlay> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s)
    {
        return s < 128 ? (s * l) >> 7 : 255 - (((255 - s) * (255 - l)) >> 7);
    }
};
template <> struct LightModeResult<ApplyMode::SoftLight> {
    static constexpr bool kSeparable = true;
    static constexpr int32_t Channel(int32_t l, int32_t s) { return s + (((l - 128) * (255 - s) * s) >> 15); }
};
template <> struct LightModeResult<ApplyMode::HardLight> {
    static constexpr bool kSeparable = true;
    // From S toward Multiply as L falls below 128, toward Screen as it rises above; the divisions
    // truncate toward zero (C++ integer division).
    static constexpr int32_t Channel(int32_t l, int32_t s)
    {
        if (l <= 128) {
            const int32_t m = (s * l) >> 8;
            return s + (m - s) * (128 - l) / 128;
        }
        const int32_t sc = LightModeResult<ApplyMode::Screen>::Channel(l, s);
        return s + (sc - s) * (l - 128) / 127;
    }
};
// The red, green and blue of a result pixel, and of the colour an HSL value converts back to.
inline void PixelRgb(const ArgbPixel& p, int32_t out[3])
{
    out[0] = p.red, out[1] = p.green, out[2] = p.blue;
}
inline void HslRgb(const HslColor& hsl, int32_t out[3])
{
    ArgbPixel p;
    hsl.ToPixel(p);
    PixelRgb(p, out);
}

template <> struct LightModeResult<ApplyMode::Lighter> {
    static constexpr bool kSeparable = false;
    // Equal luma keeps the light.
    static void Pixel(const ArgbPixel& l, const ArgbPixel& s, int32_t out[3])
    {
        const ArgbPixel& p = Luma(s) > Luma(l) ? s : l;
        PixelRgb(p, out);
    }
};
template <> struct LightModeResult<ApplyMode::Darker> {
    static constexpr bool kSeparable = false;
    static void Pixel(const ArgbPixel& l, const ArgbPixel& s, int32_t out[3])
    {
        const ArgbPixel& p = Luma(s) < Luma(l) ? s : l;
        PixelRgb(p, out);
    }
};
template <> struct LightModeResult<ApplyMode::Hue> {
    static constexpr bool kSeparable = false;
    // The light's whole-degree hue (0 for grey) with the source's saturation and lightness.
    static void Pixel(const ArgbPixel& l, const ArgbPixel& s, int32_t out[3])
    {
        HslColor hsl;
        hsl.FromPixel(s);
        hsl.hue = static_cast<float>(HueOf(l));
        HslRgb(hsl, out);
    }
};
template <> struct LightModeResult<ApplyMode::Saturation> {
    static constexpr bool kSeparable = false;
    // The light's saturation taken as a whole number (1 only when fully saturated), so the
    // result is the grey of the source's lightness unless the light is fully saturated.
    static void Pixel(const ArgbPixel& l, const ArgbPixel& s, int32_t out[3])
    {
        HslColor hsl;
        hsl.FromPixel(s);
        hsl.saturation = static_cast<float>(SaturationOf(l));
        HslRgb(hsl, out);
    }
};
template <> struct LightModeResult<ApplyMode::Color> {
    static constexpr bool kSeparable = false;
    // The light's hue and saturation with the source's whole-number lightness (max + min) >> 1.
    static void Pixel(const ArgbPixel& l, const ArgbPixel& s, int32_t out[3])
    {
        HslColor hsl;
        hsl.FromPixel(l);
        const int32_t mx = std::max({s.red, s.green, s.blue});
        const int32_t mn = std::min({s.red, s.green, s.blue});
        hsl.lightness = static_cast<float>((mx + mn) >> 1);
        HslRgb(hsl, out);
    }
};

// R of light over source for red, green, blue.
template <ApplyMode M>
inline void LightModeRgb(const ArgbPixel& l, const ArgbPixel& s, int32_t r[3])
{
    if constexpr (LightModeResult<M>::kSeparable) {
        r[0] = LightModeResult<M>::Channel(l.red, s.red);
        r[1] = LightModeResult<M>::Channel(l.green, s.green);
        r[2] = LightModeResult<M>::Channel(l.blue, s.blue);
    } else {
        LightModeResult<M>::Pixel(l, s, r);
    }
}

inline void StoreRgb(ArgbPixel* out, uint8_t alpha, const int32_t c[3])
{
    // A value written into a pixel keeps its low 8 bits.
    *out = ArgbPixel(alpha, static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]));
}

// Family C: O = S weighted toward R by min(weight, 256); Add weights the light before the clamp.
template <ApplyMode M>
inline void BlendDirectPixel(ArgbPixel* out, const ArgbPixel* source, int32_t weight, const ArgbPixel& light)
{
    const int32_t w = std::min(weight, 256);
    const int32_t s[3] = {source->red, source->green, source->blue};
    int32_t o[3];
    if constexpr (M == ApplyMode::Add) {
        const int32_t l[3] = {light.red, light.green, light.blue};
        for (int c = 0; c < 3; ++c)
            o[c] = std::min(s[c] + ((l[c] * w) >> 8), 255);
    } else {
        int32_t r[3];
        LightModeRgb<M>(light, *source, r);
        for (int c = 0; c < 3; ++c)
            o[c] = Weighted(s[c], r[c], w);
    }
    StoreRgb(out, source->alpha, o);
}

// Family A with the light colour given: D = S dimmed by the ambient factor; R pulled back toward the
// light by a mix below 256; O = D weighted toward R by min(weight, 256). Add: the weighted light
// added to D, mixed from what Normal would give.
template <ApplyMode M>
inline void BlendLightPixelWith(ArgbPixel* out, const ArgbPixel* source, int32_t weight, const ArgbPixel& light,
                                const LightKernelParams& k)
{
    const int32_t w = std::min(weight, 256);
    const int32_t m = k.mix;
    const int32_t l[3] = {light.red, light.green, light.blue};
    int32_t d[3] = {source->red, source->green, source->blue};
    for (int c = 0; c < 3; ++c)
        d[c] = (d[c] * k.ambientFactor) >> 8;
    int32_t o[3];
    if constexpr (M == ApplyMode::Add) {
        for (int c = 0; c < 3; ++c) {
            const int32_t a = std::min(d[c] + ((l[c] * w) >> 8), 255);
            o[c] = m < 256 ? Weighted(Weighted(d[c], l[c], w), a, m) : a;
        }
    } else {
        int32_t r[3];
        LightModeRgb<M>(light, *source, r);
        for (int c = 0; c < 3; ++c) {
            if (m < 256)
                r[c] = Weighted(l[c], r[c], m);
            o[c] = Weighted(d[c], r[c], w);
        }
    }
    StoreRgb(out, source->alpha, o);
}

template <ApplyMode M>
inline void BlendLightPixel(ArgbPixel* out, const ArgbPixel* source, int32_t weight, const LightKernelParams& k)
{
    BlendLightPixelWith<M>(out, source, weight, k.light, k);
}

// Brightens a colour by an intensity above 256 instead of clamping it: each colour channel becomes
// min((channel x weight) >> 8, 255) and the weight 256. A weight up to 256 is left as it is.
inline void BrightenGelColor(ArgbPixel& colour, int32_t& weight)
{
    if (weight <= 256)
        return;
    const int64_t wt = weight;
    colour.red = static_cast<uint8_t>(std::min<int64_t>((colour.red * wt) >> 8, 255));
    colour.green = static_cast<uint8_t>(std::min<int64_t>((colour.green * wt) >> 8, 255));
    colour.blue = static_cast<uint8_t>(std::min<int64_t>((colour.blue * wt) >> 8, 255));
    weight = 256;
}

// Family B: the colour brightened by a weight above 256, then family A with that colour.
template <ApplyMode M>
inline void BlendGelPixel(ArgbPixel* out, const ArgbPixel* source, int32_t weight, ArgbPixel colour,
                          const LightKernelParams& k)
{
    BrightenGelColor(colour, weight);
    BlendLightPixelWith<M>(out, source, weight, colour, k);
}

// Runtime choice of a kernel by mode (1..19), for tests and one-off callers; the blenders pick their
// loop once per span instead. Other modes return null.
using DirectPixelFn = void (*)(ArgbPixel*, const ArgbPixel*, int32_t, const ArgbPixel&);
using LightPixelFn = void (*)(ArgbPixel*, const ArgbPixel*, int32_t, const LightKernelParams&);
using GelPixelFn = void (*)(ArgbPixel*, const ArgbPixel*, int32_t, ArgbPixel, const LightKernelParams&);
DirectPixelFn DirectPixelKernel(int32_t mode);
LightPixelFn LightPixelKernel(int32_t mode);
GelPixelFn GelPixelKernel(int32_t mode);

// True for the modes that have a kernel (1..19).
constexpr bool HasLightKernel(int32_t mode)
{
    return mode >= 1 && mode <= 19;
}
