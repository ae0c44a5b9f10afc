#include "effect/constant_light_spans.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "composite/hsl_color.h"
#include "image/cpu_features.h"
#include "image/pixel_math.h"
#include "memory_exception.h"

namespace {

using Kind = ConstantLightSpans::Kind;
using Consts = ConstantLightSpans::Consts;

constexpr int32_t kModeCount = 23;
constexpr int32_t kChunk = 256;
// Below this many pixels a frame does not repay the 32896 conversions of the Hue table.
constexpr int64_t kHueTablePixels = int64_t{1} << 17;

constexpr Kind KindOf(int32_t mode)
{
    switch (static_cast<ApplyMode>(mode)) {
        case ApplyMode::Lighter: return Kind::Lighter;
        case ApplyMode::Darker: return Kind::Darker;
        case ApplyMode::Add: return Kind::Add;
        case ApplyMode::Hue:
        case ApplyMode::Saturation:
        case ApplyMode::Color:
        case ApplyMode::Lightness: return Kind::Given;
        case ApplyMode::Transparency: return Kind::Transparency;
        case ApplyMode::Opacity: return Kind::Opacity;
        default: return HasLightKernel(mode) ? Kind::Separable : Kind::Normal;
    }
}

template <Kind K, int32_t M>
FX_ALWAYS_INLINE int32_t SeparableResult(int32_t l, int32_t s)
{
    if constexpr (M == static_cast<int32_t>(ApplyMode::HardLight)) {
        // The two truncating divisions without a divide: below 128 the product is never positive
        // (the multiply value is at most S), so / 128 is a negated shift; above, it is never negative
        // and at most 255 x 127, where x 33027 >> 22 is / 127.
        const int32_t down = s - (((s - ((s * l) >> 8)) * (128 - l)) >> 7);
        const int32_t screen = 255 - static_cast<int32_t>(Div255(static_cast<uint32_t>((255 - l) * (255 - s))));
        const int32_t up = s + (((screen - s) * (l - 128) * 33027) >> 22);
        return l <= 128 ? down : up;
    } else if constexpr (K == Kind::Separable) {
        return LightModeResult<static_cast<ApplyMode>(M)>::Channel(l, s);
    } else {
        return l;
    }
}

// One pixel word per step, without branches: the mode result R (for Given, the word of pass 1),
// pulled toward the light by the mix, the dimmed source weighted toward it, the fix-up over
// partly transparent sources; or the alpha step of Transparency and Opacity. Exact for every
// intensity from -2^22 up (the light's intensities are never negative).
// kGel (blender B): the light is each pixel's colour; its alpha scales the intensity, written back
// as (a x I) >> 8 in two exact 32-bit halves; an intensity above 256 brightens the colour (a
// product capped at 65536 saturates alike) and weighs 256; the fix-up pulls toward the colour as
// it came.
template <Kind K, int32_t M, bool kGel = false>
FX_ALWAYS_INLINE void WeightBody(const ArgbPixel* in, int32_t n, ArgbPixel* out,
                                 std::conditional_t<kGel, int32_t*, const int32_t*> intensities,
                                 const uint32_t* given, const Consts& c, const ArgbPixel* colours = nullptr)
{
    const int32_t k = c.ambient, m = c.mix;
    // Pixels go through their words by copy: a row need not lie at a multiple of 4.
    for (int32_t x = 0; x < n; ++x) {
        const uint32_t p = PixelWord(in[x]);
        int32_t i = intensities[x];
        int32_t l0 = c.light[0], l1 = c.light[1], l2 = c.light[2];
        int32_t k0 = l0, k1 = l1, k2 = l2;  // the fix-up's colour
        int32_t lightLuma = c.lightLuma;
        if constexpr (kGel) {
            const uint32_t g = PixelWord(colours[x]);
            const int32_t ga = static_cast<int32_t>(g & 255u);
            const int32_t scaled = ga * (i >> 8) + ((ga * (i & 255)) >> 8);
            i = ga < 255 ? scaled : i;
            intensities[x] = i;
            k0 = static_cast<int32_t>((g >> 8) & 255u);
            k1 = static_cast<int32_t>((g >> 16) & 255u);
            k2 = static_cast<int32_t>(g >> 24);
            const int32_t b = std::min(i, 65536);
            const bool brighten = i > 256;
            l0 = brighten ? std::min((k0 * b) >> 8, 255) : k0;
            l1 = brighten ? std::min((k1 * b) >> 8, 255) : k1;
            l2 = brighten ? std::min((k2 * b) >> 8, 255) : k2;
            if constexpr (K == Kind::Lighter || K == Kind::Darker)
                lightLuma = Luma(l0, l1, l2);
        }
        const int32_t a = static_cast<int32_t>(p & 255u);
        uint32_t word;
        if constexpr (K == Kind::Transparency || K == Kind::Opacity) {
            const int32_t step = std::clamp(i, -511, 511);
            const int32_t moved = std::clamp(K == Kind::Transparency ? a - step : a + step, 0, 255);
            word = (p & 0xffffff00u) | static_cast<uint32_t>(i != 0 ? moved : a);
        } else {
            const int32_t s0 = static_cast<int32_t>((p >> 8) & 255u);
            const int32_t s1 = static_cast<int32_t>((p >> 16) & 255u);
            const int32_t s2 = static_cast<int32_t>(p >> 24);
            const int32_t w = std::min(i, 256);
            const int32_t d0 = (s0 * k) >> 8, d1 = (s1 * k) >> 8, d2 = (s2 * k) >> 8;
            int32_t o0, o1, o2;
            if constexpr (K == Kind::Add) {
                o0 = Weighted(Weighted(d0, l0, w), std::min(d0 + ((l0 * w) >> 8), 255), m);
                o1 = Weighted(Weighted(d1, l1, w), std::min(d1 + ((l1 * w) >> 8), 255), m);
                o2 = Weighted(Weighted(d2, l2, w), std::min(d2 + ((l2 * w) >> 8), 255), m);
            } else {
                int32_t r0, r1, r2;
                if constexpr (K == Kind::Lighter || K == Kind::Darker) {
                    const int32_t ls = Luma(s0, s1, s2);
                    const bool source = K == Kind::Lighter ? ls > lightLuma : ls < lightLuma;
                    r0 = source ? s0 : l0, r1 = source ? s1 : l1, r2 = source ? s2 : l2;
                } else if constexpr (K == Kind::Given) {
                    const uint32_t g = given[x];
                    r0 = static_cast<int32_t>((g >> 8) & 255u);
                    r1 = static_cast<int32_t>((g >> 16) & 255u);
                    r2 = static_cast<int32_t>(g >> 24);
                } else {
                    r0 = SeparableResult<K, M>(l0, s0);
                    r1 = SeparableResult<K, M>(l1, s1);
                    r2 = SeparableResult<K, M>(l2, s2);
                }
                if constexpr (K != Kind::Normal) {
                    // The mix does not enter Normal; at 256 this is R itself.
                    r0 = Weighted(l0, r0, m), r1 = Weighted(l1, r1, m), r2 = Weighted(l2, r2, m);
                }
                o0 = Weighted(d0, r0, w), o1 = Weighted(d1, r1, w), o2 = Weighted(d2, r2, w);
            }
            o0 &= 255, o1 &= 255, o2 &= 255;
            const bool fix = (i != 0) & (a < 255);
            const int32_t t = 256 - (((256 - a) * w) >> 8);
            const int32_t f0 = a == 0 ? k0 : Weighted(k0, o0, t) & 255;
            const int32_t f1 = a == 0 ? k1 : Weighted(k1, o1, t) & 255;
            const int32_t f2 = a == 0 ? k2 : Weighted(k2, o2, t) & 255;
            o0 = fix ? f0 : o0, o1 = fix ? f1 : o1, o2 = fix ? f2 : o2;
            word = static_cast<uint32_t>(a) | static_cast<uint32_t>(o0) << 8 | static_cast<uint32_t>(o1) << 16 |
                   static_cast<uint32_t>(o2) << 24;
        }
        out[x] = WordPixel(word);
    }
}

// The HSL pass runs only as an AVX2 clone, with SSE arithmetic also on 32-bit builds (whose own
// x87 code would keep excess precision); everything it calls carries the same target.
#if FX_HAVE_AVX2
#define FX_TARGET_AVX2_SSE_MATH __attribute__((target("avx2,fpmath=sse")))
#else
#define FX_TARGET_AVX2_SSE_MATH
#endif

// One channel of ToPixel at angle a (within one turn of [0, 360)); marks doubt when the result
// interpolates and lies near a whole number.
FX_ALWAYS_INLINE FX_TARGET_AVX2_SSE_MATH uint32_t HslChannel(double a, double m1, double m2, double span,
                                                        int32_t& doubt)
{
    const double k = 0.0166666675f;  // the float nearest 1/60, as ToPixel multiplies by it
    a = a < 0.0 ? a + 360.0 : a;
    a = a >= 360.0 ? a - 360.0 : a;
    const bool rising = a < 60.0;
    const bool interpolated = rising | ((a >= 180.0) & (a < 240.0));
    const double vi = m1 + (span * (rising ? a : 240.0 - a)) * k;
    const bool step = (span != 0.0) & (a != 0.0);  // without a step the result is m1, exactly
    const double v = interpolated ? (step ? vi : m1) : (a < 180.0 ? m2 : m1);
    const int32_t whole = static_cast<int32_t>(v);
    const double f = v - whole;
    doubt |= static_cast<int32_t>(interpolated & step & ((f < 1e-6) | (f > 1.0 - 1e-6)));
    return static_cast<uint32_t>(whole & 255);
}

// Pass 1 of Lightness (a fixed lightness) and of Saturation under a saturated light (saturation 1)
// for a chunk, in doubles the vectoriser can take: FromPixel as hsl_color.cpp computes it (every
// field the float nearest an exact ratio) and ToPixel where doubles are certain to give the bytes
// of the extended-precision code. Channels that interpolate and land within 1e-6 of a whole number
// are marked in unsure; those pixels take the one conversion instead. m1 and m2 are exact here (a
// saturation of 0, 1 or from the colour, a lightness in halves), and so is every angle.
template <bool kLightness>
FX_TARGET_AVX2_SSE_MATH void HslResultsAvx2(const ArgbPixel* in, int32_t n, uint32_t* results, int32_t* unsure,
                                            int32_t fixedLightness)
{
    for (int32_t x = 0; x < n; ++x) {
        const uint32_t p = PixelWord(in[x]);
        const int32_t r = static_cast<int32_t>((p >> 8) & 255u);
        const int32_t g = static_cast<int32_t>((p >> 16) & 255u);
        const int32_t b = static_cast<int32_t>(p >> 24);
        const int32_t hi = r > g ? r : g, lo = r < g ? r : g;
        const int32_t mx = hi > b ? hi : b, mn = lo < b ? lo : b;
        const int32_t sum = mx + mn, d = mx - mn;
        // Grey: numerator 0, so hue 0; saturation 0.
        const int32_t num = r == mx ? g - b : (g == mx ? b - r + 2 * d : r - g + 4 * d);
        const float q = static_cast<float>(static_cast<double>(num) / static_cast<double>(d > 0 ? d : 1));
        const double hue = static_cast<float>(60.0 * static_cast<double>(q));
        double sat, l;
        if constexpr (kLightness) {
            const int32_t den = sum <= 255 ? sum : 510 - sum;
            sat = static_cast<float>(static_cast<double>(d) / static_cast<double>(den > 0 ? den : 1));
            l = static_cast<double>(fixedLightness);
        } else {
            sat = 1.0;
            l = 0.5 * sum;
        }
        const double m2 = l < 127.5 ? l * (1.0 + sat) : l + 255.0 * sat - l * sat;
        const double m1 = 2.0 * l - m2;
        const double span = m2 - m1;
        int32_t doubt = 0;
        const uint32_t word = HslChannel(hue + 120.0, m1, m2, span, doubt) << 8 |
                              HslChannel(hue, m1, m2, span, doubt) << 16 |
                              HslChannel(hue - 120.0, m1, m2, span, doubt) << 24;
        results[x] = word;
        unsure[x] = doubt;
    }
}

using WeightFn = void (*)(const ArgbPixel*, int32_t, ArgbPixel*, const int32_t*, const uint32_t*, const Consts&);

template <int32_t M>
void WeightPlain(const ArgbPixel* in, int32_t n, ArgbPixel* out, const int32_t* intensities, const uint32_t* given,
                 const Consts& c)
{
    WeightBody<KindOf(M), M>(in, n, out, intensities, given, c);
}

template <int32_t M>
FX_TARGET_AVX2 void WeightAvx2(const ArgbPixel* in, int32_t n, ArgbPixel* out, const int32_t* intensities,
                               const uint32_t* given, const Consts& c)
{
    WeightBody<KindOf(M), M>(in, n, out, intensities, given, c);
}

template <std::size_t... I>
constexpr std::array<WeightFn, sizeof...(I)> MakePlain(std::index_sequence<I...>)
{
    return {&WeightPlain<static_cast<int32_t>(I)>...};
}
template <std::size_t... I>
constexpr std::array<WeightFn, sizeof...(I)> MakeAvx2(std::index_sequence<I...>)
{
    return {&WeightAvx2<static_cast<int32_t>(I)>...};
}

constexpr auto kPlain = MakePlain(std::make_index_sequence<kModeCount>{});
constexpr auto kAvx2 = MakeAvx2(std::make_index_sequence<kModeCount>{});

// Blender B's modes: Transparency, Opacity and unknown modes blend as Normal; the HSL modes (null
// here) stay with the plain loop.
constexpr Kind GelKindOf(int32_t mode)
{
    const Kind kind = KindOf(mode);
    return kind == Kind::Transparency || kind == Kind::Opacity ? Kind::Normal : kind;
}

using GelWeightFn = void (*)(const ArgbPixel*, int32_t, ArgbPixel*, int32_t*, const ArgbPixel*, const Consts&);

template <int32_t M>
void GelWeightPlain(const ArgbPixel* in, int32_t n, ArgbPixel* out, int32_t* intensities, const ArgbPixel* colours,
                    const Consts& c)
{
    WeightBody<GelKindOf(M), M, true>(in, n, out, intensities, nullptr, c, colours);
}

template <int32_t M>
FX_TARGET_AVX2 void GelWeightAvx2(const ArgbPixel* in, int32_t n, ArgbPixel* out, int32_t* intensities,
                                  const ArgbPixel* colours, const Consts& c)
{
    WeightBody<GelKindOf(M), M, true>(in, n, out, intensities, nullptr, c, colours);
}

template <bool kAvx2, std::size_t... I>
constexpr std::array<GelWeightFn, sizeof...(I)> MakeGel(std::index_sequence<I...>)
{
    return {(GelKindOf(static_cast<int32_t>(I)) == Kind::Given
                 ? GelWeightFn{nullptr}
                 : (kAvx2 ? &GelWeightAvx2<static_cast<int32_t>(I)> : &GelWeightPlain<static_cast<int32_t>(I)>))...};
}

constexpr auto kGelPlain = MakeGel<false>(std::make_index_sequence<kModeCount>{});
constexpr auto kGelAvx2 = MakeGel<true>(std::make_index_sequence<kModeCount>{});

FX_ALWAYS_INLINE void DimBody(const ArgbPixel* from, ArgbPixel* to, int32_t count, int32_t k)
{
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t p = PixelWord(from[x]);
        const uint32_t r = (((p >> 8) & 255u) * static_cast<uint32_t>(k)) >> 8;
        const uint32_t g = (((p >> 16) & 255u) * static_cast<uint32_t>(k)) >> 8;
        const uint32_t b = ((p >> 24) * static_cast<uint32_t>(k)) >> 8;
        to[x] = WordPixel((p & 255u) | r << 8 | g << 16 | b << 24);
    }
}

void DimPlain(const ArgbPixel* from, ArgbPixel* to, int32_t count, int32_t k)
{
    DimBody(from, to, count, k);
}

FX_TARGET_AVX2 void DimAvx2(const ArgbPixel* from, ArgbPixel* to, int32_t count, int32_t k)
{
    DimBody(from, to, count, k);
}

uint32_t RgbWord(const ArgbPixel& p)
{
    return PixelWord(ArgbPixel(0, p.red, p.green, p.blue));
}

inline int32_t MaxOf(const ArgbPixel& p) { return std::max({p.red, p.green, p.blue}); }
inline int32_t MinOf(const ArgbPixel& p) { return std::min({p.red, p.green, p.blue}); }

// The source's conversion with one field replaced, converted back: the HSL mode results.
uint32_t WithField(const ArgbPixel& s, float HslColor::*field, float value)
{
    HslColor hsl;
    hsl.FromPixel(s);
    hsl.*field = value;
    ArgbPixel r;
    hsl.ToPixel(r);
    return RgbWord(r);
}

}  // namespace

ConstantLightSpans::ConstantLightSpans(int32_t modeIn, const LightKernelParams& k, int64_t pixels)
    : mode(modeIn >= 0 && modeIn < kModeCount ? modeIn : 0), rawMode(modeIn), params(k)
{
    const ArgbPixel& l = k.light;
    direct = Consts{{l.red, l.green, l.blue}, 256, 256, Luma(l)};
    ambient = Consts{{l.red, l.green, l.blue}, k.ambientFactor, std::min(k.mix, 256), Luma(l)};
    // Outside these the plain loops narrow intermediate values to bytes where the kernels do not.
    ambientCovered = k.ambientFactor >= 0 && k.ambientFactor <= 256 && k.mix >= 0;
    lightHue = HueOf(l);
    lightSaturation = SaturationOf(l);
    lightLightness = (MaxOf(l) + MinOf(l)) >> 1;
    if (mode == static_cast<int32_t>(ApplyMode::Color)) {
        // The light's hue and saturation at each whole lightness of the source.
        colorByLightness = FxNewArray<uint32_t>(256);
        HslColor hsl;
        hsl.FromPixel(l);
        for (int32_t v = 0; v < 256; ++v) {
            hsl.lightness = static_cast<float>(v);
            ArgbPixel r;
            hsl.ToPixel(r);
            colorByLightness[v] = RgbWord(r);
        }
    } else if (mode == static_cast<int32_t>(ApplyMode::Hue) && pixels >= kHueTablePixels) {
        // The source's saturation and lightness come from its largest and smallest channel alone.
        hueByMaxMin = FxNewArray<uint32_t>(256 * 256);
        for (int32_t mx = 0; mx < 256; ++mx)
            for (int32_t mn = 0; mn <= mx; ++mn) {
                HslColor hsl;
                hsl.FromPixel(ArgbPixel(255, static_cast<uint8_t>(mx), static_cast<uint8_t>(mn),
                                                 static_cast<uint8_t>(mn)));
                hsl.hue = static_cast<float>(lightHue);
                ArgbPixel r;
                hsl.ToPixel(r);
                hueByMaxMin[mx * 256 + mn] = RgbWord(r);
            }
    }
}

ConstantLightSpans::~ConstantLightSpans()
{
    FxDeleteArrayAndClear(colorByLightness);
    FxDeleteArrayAndClear(hueByMaxMin);
}

bool ConstantLightSpans::CoversDirect(int32_t modeIn, const LightKernelParams& k) const
{
    return modeIn == rawMode && k.light.red == params.light.red && k.light.green == params.light.green &&
           k.light.blue == params.light.blue;
}

bool ConstantLightSpans::CoversAmbient(int32_t modeIn, const LightKernelParams& k) const
{
    return ambientCovered && CoversDirect(modeIn, k) && k.ambientFactor == params.ambientFactor &&
           k.mix == params.mix;
}

ConstantLightSpans::Isa ConstantLightSpans::BestIsa()
{
    return UseAvx2() ? Isa::Avx2 : Isa::Plain;
}

void ConstantLightSpans::ModeResults(const ArgbPixel* in, int32_t count, uint32_t* results, Isa isa) const
{
    int32_t unsure[kChunk];
    switch (static_cast<ApplyMode>(mode)) {
        case ApplyMode::Hue:
            if (hueByMaxMin != nullptr) {
                for (int32_t x = 0; x < count; ++x)
                    results[x] = hueByMaxMin[MaxOf(in[x]) * 256 + MinOf(in[x])];
            } else {
                for (int32_t x = 0; x < count; ++x)
                    results[x] = WithField(in[x], &HslColor::hue, static_cast<float>(lightHue));
            }
            break;
        case ApplyMode::Saturation:
            if (lightSaturation != 0 && isa == Isa::Avx2 && FX_HAVE_AVX2) {
                HslResultsAvx2<false>(in, count, results, unsure, 0);
                for (int32_t x = 0; x < count; ++x)
                    if (unsure[x])
                        results[x] = WithField(in[x], &HslColor::saturation, static_cast<float>(lightSaturation));
            } else if (lightSaturation == 0) {
                // Saturation 0 converts back to the grey of the truncated lightness (max + min) / 2.
                for (int32_t x = 0; x < count; ++x) {
                    const uint32_t v = static_cast<uint32_t>((MaxOf(in[x]) + MinOf(in[x])) >> 1);
                    results[x] = v << 8 | v << 16 | v << 24;
                }
            } else {
                for (int32_t x = 0; x < count; ++x)
                    results[x] = WithField(in[x], &HslColor::saturation, static_cast<float>(lightSaturation));
            }
            break;
        case ApplyMode::Color:
            for (int32_t x = 0; x < count; ++x)
                results[x] = colorByLightness[(MaxOf(in[x]) + MinOf(in[x])) >> 1];
            break;
        case ApplyMode::Lightness:
            if (lightLightness == 0 || lightLightness == 255) {
                // At lightness 0 or 255 both HSL terms m1 and m2 are that lightness, exactly, whatever
                // the saturation: every colour converts back to the same grey.
                const uint32_t v = static_cast<uint32_t>(lightLightness);
                std::fill(results, results + count, v << 8 | v << 16 | v << 24);
            } else if (isa == Isa::Avx2 && FX_HAVE_AVX2) {
                HslResultsAvx2<true>(in, count, results, unsure, lightLightness);
                for (int32_t x = 0; x < count; ++x)
                    if (unsure[x])
                        results[x] = WithField(in[x], &HslColor::lightness, static_cast<float>(lightLightness));
            } else {
                for (int32_t x = 0; x < count; ++x)
                    results[x] = WithField(in[x], &HslColor::lightness, static_cast<float>(lightLightness));
            }
            break;
        default:
            break;
    }
}

void ConstantLightSpans::Blend(bool directBlend, const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out,
                               const int32_t* intensities, Isa isa) const
{
    const WeightFn weigh = (isa == Isa::Avx2 && FX_HAVE_AVX2 ? kAvx2 : kPlain)[mode];
    const Consts& c = directBlend ? direct : ambient;
    const bool given = KindOf(mode) == Kind::Given;
    uint32_t results[kChunk];
    while (in < inEnd) {
        const int32_t n = static_cast<int32_t>(std::min<std::ptrdiff_t>(inEnd - in, kChunk));
        if (given)
            ModeResults(in, n, results, isa);
        weigh(in, n, out, intensities, results, c);
        in += n, out += n, intensities += n;
    }
}

bool ConstantLightSpans::CoversGel(int32_t modeIn, const LightKernelParams& k) const
{
    return ambientCovered && kGelPlain[mode] != nullptr && modeIn == rawMode && k.ambientFactor == params.ambientFactor &&
           k.mix == params.mix;
}

void ConstantLightSpans::BlendGel(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, int32_t* intensities,
                                  const ArgbPixel* colours, Isa isa) const
{
    const GelWeightFn weigh = (isa == Isa::Avx2 && FX_HAVE_AVX2 ? kGelAvx2 : kGelPlain)[mode];
    weigh(in, static_cast<int32_t>(inEnd - in), out, intensities, colours, ambient);
}

void DimRowColourWith(ConstantLightSpans::Isa isa, const ArgbPixel* from, ArgbPixel* to, int32_t count, int32_t k)
{
    k = std::clamp(k, 0, 256);
    (isa == ConstantLightSpans::Isa::Avx2 && FX_HAVE_AVX2 ? DimAvx2 : DimPlain)(from, to, count, k);
}

void DimRowColour(const ArgbPixel* from, ArgbPixel* to, int32_t count, int32_t k)
{
    DimRowColourWith(ConstantLightSpans::BestIsa(), from, to, count, k);
}
