#pragma once
// A plain model of the band light for whole-frame checks: every pixel of a small, varied picture
// is worked out one at a time from the settings, with no tables shared with the module and no fast
// paths. The hue, saturation, colour and lightness modes use the shared RGB/HSL conversion.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "composite/hsl_color.h"
#include "image/pixel.h"
#include "module_host.h"

namespace band_light_model {

constexpr int32_t kWidth = 23;
constexpr int32_t kHeight = 17;

// Colours that sweep all channels, a few greys and saturated pixels, and alpha 0, 1, 128, 200, 255.
inline HostImage Picture()
{
    HostImage image;
    image.width = kWidth;
    image.height = kHeight;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t r = static_cast<uint8_t>((x * 53 + y * 29) & 255);
            uint8_t g = static_cast<uint8_t>((x * 17 + y * 71 + 40) & 255);
            uint8_t b = static_cast<uint8_t>((255 - x * 11 - y * 23) & 255);
            if ((x + 2 * y) % 9 == 0)
                g = b = r;
            else if ((x * 5 + y) % 11 == 0) {
                g = 0;
                b = 255;
            }
            static constexpr uint8_t kAlpha[7] = {0, 128, 200, 1, 255, 255, 255};
            image.pixels.push_back(ArgbPixel(kAlpha[(x * 3 + y) % 7], r, g, b));
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// The settings of one frame, as the user sets them.
struct LightScene {
    double centerX = 11.5, centerY = 8.5;  // pixels of the layer (50 %)
    int32_t direction = 0;                 // degrees, as the light reports it
    double coneWidth = 10;
    double centerPercent = 50;
    double shape = 0;
    double falloff = 100;
    double intensity = 50;
    ArgbPixel color = ArgbPixel(255, 255, 224, 160);
    double ambient = 100;
    int32_t mode = 0;
    double mix = 100;
    bool shadow = false;
    bool highQuality = true;
    int32_t downsample = 1;  // the frame is the layer's full size divided by this
};

inline float Slider(double v) { return static_cast<float>(std::nearbyint(v * 65536.0) * (1.0 / 65536.0)); }

inline std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.10g", v);
    return text;
}

const char* const kModeNames[23] = {"Normal",        "Lighten",        "Darken",     "Multiply",   "Screen",
                                    "Difference",    "Lighter",        "Darker",     "Scale Multiply",
                                    "Scale Screen",  "Difference X 2", "Difference X 4", "Add",   "Subtract",
                                    "Overlay",       "Soft Light",     "Hard Light", "Hue",        "Saturation",
                                    "Color",         "Lightness",      "Transparency", "Opacity"};

inline std::string Describe(const LightScene& s)
{
    char text[400];
    std::snprintf(text, sizeof(text),
                  "centre (%g,%g) dir %d cone %g center%% %g shape %g falloff %g intensity %g colour "
                  "(%d,%d,%d) ambient %g mode %s mix %g shadow %d quality %s",
                  s.centerX, s.centerY, s.direction, s.coneWidth, s.centerPercent, s.shape, s.falloff,
                  s.intensity, s.color.red, s.color.green, s.color.blue, s.ambient, kModeNames[s.mode], s.mix,
                  s.shadow ? 1 : 0, s.highQuality ? "high" : "low");
    return text;
}

// ---------------------------------------------------------------------------------------------
// The model. Every value is computed where it is used, from the settings.

// Values stored in float32 or double fields go through memory, so that an x87 build does not keep
// them at extended precision in a register.
inline float F32(long double v)
{
    volatile float f = static_cast<float>(v);
    return f;
}
inline double F64(long double v)
{
    volatile double d = static_cast<double>(v);
    return d;
}

inline int32_t Trunc(double v) { return static_cast<int32_t>(v); }  // every conversion truncates toward zero
inline int32_t Toward(int32_t a, int32_t b, int32_t k) { return a + (((b - a) * k) >> 8); }  // arithmetic shift

// The eleven-knot Catmull-Rom spline, in extended precision.
inline long double Spline(float x)
{
    static const int32_t kKnots[11] = {0, 0, 16, 50, 93, 140, 185, 222, 246, 255, 255};
    float knots[11];
    for (int i = 0; i < 11; ++i)
        knots[i] = F32(kKnots[i] / 255.0);
    const int32_t m = 8;
    if (std::signbit(x) && x != 0.0f)
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    const long double t = static_cast<long double>(m) * x;
    int32_t seg = static_cast<int32_t>(t);
    if (seg > m)
        seg = m;
    const long double u = t - seg;
    if (seg == m)
        return knots[m + 1];
    const long double p0 = knots[seg], p1 = knots[seg + 1], p2 = knots[seg + 2], p3 = knots[seg + 3];
    const long double c1 = -0.5L * p0 + 0.5L * p2;
    const long double c2 = p0 - 2.5L * p1 + 2.0L * p2 - 0.5L * p3;
    const long double c3 = -0.5L * p0 + 1.5L * p1 - 1.5L * p2 + 0.5L * p3;
    return ((c3 * u + c2) * u + c1) * u + p1;
}

inline int32_t SplineValue(float t)
{
    long double v = Spline(t);
    v = std::min(std::max(v, 0.0L), 1.0L);
    return static_cast<int32_t>(v * 65536);
}

// The shape curve as the tables hold it; t at the caller's precision.
inline int32_t ShapeCurve(float shape, double t)
{
    if (shape < 0.25f) {
        const double a = F64(4.0 * shape);
        const double b = F64(1.0 - a);
        return Trunc(SplineValue(F32(t)) * b + Trunc(t * 65536) * a);
    }
    const double u = F64(shape - 0.25);
    const double e = F64((3 * u * 4.0 / 3.0 + 1) + (12 * u * u) * 4.0 / 3.0);
    return Trunc(std::pow(t, e) * 65536);
}

// The cross profile's position in the soft edge, num / den as 16.16, by the three integer branches
// the width of the soft edge chooses between (and a float division past them).
inline int32_t ProfileFraction(int32_t num, int32_t den)
{
    if (den < 0x4000)
        return (num << 16) / den;
    if (den < 0x10000)
        return (num << 14) / ((den + 3) >> 2);
    if (den < 0x40000)
        return (num << 12) / ((den + 15) >> 4);
    return Trunc(num * 65536.0 / den);
}

// Luma of a gel or matte pixel on the 0..65280 scale, scaled down by a partial alpha.
inline uint32_t MatteLuma(ArgbPixel p)
{
    uint32_t l = 77u * p.red + 150u * p.green + 29u * p.blue;
    if (p.alpha < 255)
        l = (((p.alpha * l) >> 8) * 32897u) >> 15;
    return l;
}

// The light's own settings of a scene, through set(name, value) as a user gives them.
template <class SetFn>
void SetLightSettings(const LightScene& s, SetFn set)
{
    set("Light Center", Number(s.centerX) + "," + Number(s.centerY));
    set("Direction", std::to_string(s.direction + 90));  // the host sees the angle plus 90
    set("Cone Width", Number(s.coneWidth));
    set("Center %", Number(s.centerPercent));
    set("Shape", Number(s.shape));
    set("Falloff Distance", Number(s.falloff));
    set("Intensity", Number(s.intensity));
    set("Light Color", std::to_string(s.color.red) + "," + std::to_string(s.color.green) + "," +
                           std::to_string(s.color.blue));
    set("Ambient Light", Number(s.ambient));
    set("Apply Mode", kModeNames[s.mode]);
    set("Apply Mix", Number(s.mix));
    set("Shadow Transparent", s.shadow ? "on" : "off");
}

struct ModelLight {
    int32_t width = kWidth, height = kHeight;
    float centerX = 0, centerY = 0, sinDir = 0, cosDir = 0, cone = 0, shape = 0;
    int32_t inner256 = 0, outer256 = 0, soft256 = 0;
    bool falloffOn = false;
    int32_t falloffLength = 0, falloffCount = 0;
    std::vector<int32_t> shapeTable, falloffTable;
    int32_t intensity = 0, ambientFactor = 256, mode = 0;
    bool ambientInUse = false, mixedPath = false, shadow = false, nothingToLight = false;
    float mix = 256.0f;
    ArgbPixel light;

    // Float32 where the light stores float32; the expressions between are evaluated in extended
    // precision, as under the 64-bit precision control word that the entry point sets.
    // fractionX and fractionY: "Light Center" as the point parameter reports it.
    ModelLight(const LightScene& s, float fractionX, float fractionY) : ModelLight(InputsOf(s, fractionX, fractionY))
    {
    }

    // The values the light receives, in its own units: pixels of the frame, degrees, fractions, and
    // the percentages of "Intensity" and "Apply Mix" scaled by 2.56.
    struct Inputs {
        float centerX = 0, centerY = 0, direction = 0, cone = 0, centerFraction = 0, shape = 0;
        float falloff = 100;  // "Falloff Distance" as read; 100: none
        float intensity = 0, ambient = 100, mix = 256;
        int32_t mode = 0;
        bool shadow = false, highQuality = true;
        ArgbPixel color;
    };

    static Inputs InputsOf(const LightScene& s, float fractionX, float fractionY)
    {
        using LD = long double;
        const float frame = static_cast<float>(kWidth);
        Inputs in;
        in.centerX = F32(fractionX * LD{frame});
        in.centerY = F32(fractionY * LD{static_cast<float>(kHeight)});
        in.direction = static_cast<float>(s.direction);
        const float hostWidth = static_cast<float>(kWidth * s.downsample);
        in.cone = F32(LD{Slider(s.coneWidth)} * frame * 0.5L / hostWidth);
        in.centerFraction = F32(Slider(s.centerPercent) * LD{0.01});
        in.shape = F32(Slider(s.shape) * LD{0.01});
        in.falloff = Slider(s.falloff);
        in.intensity = F32(Slider(s.intensity) * LD{2.56});
        in.ambient = Slider(s.ambient);
        in.mix = F32(Slider(s.mix) * LD{2.56});
        in.mode = s.mode;
        in.shadow = s.shadow;
        in.highQuality = s.highQuality;
        in.color = s.color;
        return in;
    }

    explicit ModelLight(const Inputs& in)
    {
        using LD = long double;
        centerX = in.centerX;
        centerY = in.centerY;
        cone = in.cone;
        const float centerFraction = in.centerFraction;
        shape = in.shape;
        const float radians = F32(LD{in.direction} * 0.017453292f);
        sinDir = F32(std::sin(LD{radians}));
        cosDir = F32(std::cos(LD{radians}));
        float inner = F32(LD{cone} * centerFraction);
        if (LD{cone} - inner < 2.0L)
            inner = F32(std::max(LD{cone} - 2.0L, 0.0L));
        inner256 = Trunc(static_cast<double>(256.0L * inner));
        outer256 = Trunc(static_cast<double>(256.0L * cone));
        soft256 = outer256 - inner256;
        if (!in.highQuality) {
            centerX = F32(centerX - 0.5L);
            centerY = F32(centerY - 0.5L);
        }
        if (in.falloff < 100.0f) {
            const double f = in.falloff;
            const double length = F64(1 + width * (f * f + f) / 640);
            if (length < 8388608.0) {
                falloffLength = Trunc(256 * length);
                falloffOn = true;
                const LD w = width, h = height;
                const LD corners[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
                LD m = -1e30L;
                for (const auto& c : corners)
                    m = std::max(m, -(c[0] - centerX) * cosDir - (c[1] - centerY) * sinDir);
                if (m < 0)
                    falloffOn = false;
                else
                    falloffCount = std::min(Trunc(static_cast<double>(m)), Trunc(length)) + 2;
            }
        }
        shapeTable.resize(1026);
        for (int32_t i = 0; i <= 1024; ++i)
            shapeTable[i] = ShapeCurve(shape, F32(i * (1.0f / 1024)));
        shapeTable[1025] = shapeTable[1024];
        if (falloffOn) {
            falloffTable.resize(falloffCount + 2);
            for (int32_t i = 0; i <= falloffCount; ++i) {
                const double t = F64((falloffLength - 256.0 * i) / falloffLength);
                falloffTable[i] = t <= 0.0 ? 0 : (t >= 1.0 ? 65536 : ShapeCurve(shape, t));
            }
            falloffTable[falloffCount + 1] = falloffTable[falloffCount];
        }

        const float intensityValue = in.intensity;
        const float ambient = in.ambient;
        intensity = Trunc(intensityValue);
        ambientFactor = Trunc(2.56 * ambient);
        ambientInUse = ambient != 100.0f;
        nothingToLight = intensityValue == 0.0f && !ambientInUse;  // no edge light in these scenes
        mix = in.mix;
        mode = in.mode;
        if (mix == 0.0f)
            mode = 0;
        mixedPath = ambientInUse || (mode != 0 && mix != 256.0f);
        shadow = in.shadow;
        light = in.color;
        light.alpha = 255;
    }

    // Row span with the ends held inside [-1, width] before they become integers.
    void Span(int32_t y, int32_t* start, int32_t* end, bool* lit) const
    {
        using LD = long double;
        const LD dy = LD{static_cast<float>(y)} - centerY;
        if (cone == 0) {
            *start = *end = -1;
            *lit = false;
        } else if (sinDir == 0) {
            *lit = std::fabs(dy) <= cone + 1.0L;
            *start = *lit ? 0 : -1;
            *end = *lit ? width : -1;
        } else {
            const LD xc = dy * cosDir / sinDir + centerX;
            const LD w = (cone + 1.0L) / std::fabs(LD{sinDir});
            const LD lo = std::min(std::max(xc - w, -1.0L), static_cast<LD>(width));
            const LD hi = std::min(std::max(xc + w, -1.0L), static_cast<LD>(width));
            *start = static_cast<int32_t>(std::max(lo, 0.0L));
            *end = static_cast<int32_t>(std::min(hi, static_cast<LD>(width)));
            *lit = *start < width && *end >= 0;
        }
    }

    static int32_t Lookup(const std::vector<int32_t>& table, int32_t v)
    {
        const int32_t i = v >> 8, f = v & 255;
        return table[i] + ((f * (table[i + 1] - table[i])) >> 8);
    }

    int32_t Intensity(int32_t x, int32_t y) const
    {
        using LD = long double;
        const float dy = F32(LD{static_cast<float>(y)} - centerY);
        const LD dx = LD{static_cast<float>(x)} - centerX;
        const int32_t a = static_cast<int32_t>((cosDir * LD{dy}) * 256);
        const int32_t b = static_cast<int32_t>((sinDir * LD{dy}) * 256);
        const int32_t colSin = static_cast<int32_t>(sinDir * dx * 256);
        const int32_t colCos = static_cast<int32_t>(dx * cosDir * 256);
        const int32_t across = a - colSin;
        const int32_t c = across < 0 ? -across : across;
        const int32_t behind = -(colCos + b);
        int64_t i = intensity;
        if (falloffOn) {
            if (behind > falloffLength)
                return 0;
            if (behind > 0)
                i = (i * Lookup(falloffTable, behind)) >> 16;
        }
        if (c <= inner256)
            return static_cast<int32_t>(i);
        if (c >= outer256)
            return 0;
        const int32_t k = ProfileFraction(outer256 - c, soft256);
        const int32_t shapeFactor = Lookup(shapeTable, 4 * k);
        return static_cast<int32_t>((i * shapeFactor) >> 16);
    }

    // The mode's result from light l and source s, per channel.
    static ArgbPixel ModeResult(int32_t mode, ArgbPixel l, ArgbPixel s)
    {
        auto luma = [](ArgbPixel p) { return 77 * p.red + 150 * p.green + 29 * p.blue; };
        ArgbPixel r = s;
        if (mode == 6)
            return luma(s) > luma(l) ? s : l;
        if (mode == 7)
            return luma(s) < luma(l) ? s : l;
        if (mode >= 17 && mode <= 19) {
            HslColor hsl;
            if (mode == 17) {
                hsl.FromPixel(s);
                hsl.hue = static_cast<float>(HueOf(l));
            } else if (mode == 18) {
                hsl.FromPixel(s);
                hsl.saturation = static_cast<float>(SaturationOf(l));
            } else {
                hsl.FromPixel(l);
                const int32_t mx = std::max({s.red, s.green, s.blue}), mn = std::min({s.red, s.green, s.blue});
                hsl.lightness = static_cast<float>((mx + mn) >> 1);
            }
            hsl.ToPixel(r);
            return r;
        }
        auto one = [mode](int32_t L, int32_t S) -> int32_t {
            switch (mode) {
            case 1: return std::max(L, S);
            case 2: return std::min(L, S);
            case 3: return (L * S) >> 8;
            case 4: return 255 - (((255 - L) * (255 - S) * 32897) >> 23);
            case 5: return std::abs(L - S);
            case 8: return std::min((L * S) >> 6, 255);
            case 9: return 255 - std::min(((255 - L) * (255 - S) * 32897) >> 22, 255);
            case 10: return std::min(std::abs(2 * (S - L)), 255);
            case 11: return std::min(std::abs(4 * (S - L)), 255);
            case 12: return std::min(S + L, 255);
            case 13: return (L - S) & 255;
            case 14: return S < 128 ? (S * L) >> 7 : 255 - (((255 - S) * (255 - L)) >> 7);
            case 15: return S + (((L - 128) * (255 - S) * S) >> 15);
            case 16: {
                const int32_t m = (S * L) >> 8;
                const int32_t sc = 255 - (((255 - S) * (255 - L) * 32897) >> 23);
                return L <= 128 ? S + (m - S) * (128 - L) / 128 : S + (sc - S) * (L - 128) / 127;
            }
            }
            return S;
        };
        r.red = static_cast<uint8_t>(one(l.red, s.red));
        r.green = static_cast<uint8_t>(one(l.green, s.green));
        r.blue = static_cast<uint8_t>(one(l.blue, s.blue));
        return r;
    }

    // Lightness: the source's hue and saturation with the light's whole-number lightness.
    static ArgbPixel LightnessOf(ArgbPixel s, ArgbPixel l)
    {
        HslColor hsl;
        hsl.FromPixel(s);
        const int32_t level = (std::max({l.red, l.green, l.blue}) + std::min({l.red, l.green, l.blue})) >> 1;
        ArgbPixel m = s;
        if (hsl.saturation == 0.0f) {
            m.red = m.green = m.blue = static_cast<uint8_t>(level);
        } else {
            hsl.lightness = static_cast<float>(level);
            hsl.ToPixel(m);
        }
        return m;
    }

    // One pixel of the span; ambient and mix enter only on the mixed path (blender A), not on C.
    ArgbPixel SpanPixel(ArgbPixel s, int32_t i) const
    {
        const int32_t w = std::min(i, 256);
        const bool a = mixedPath;
        const int32_t k = a ? ambientFactor : 256;
        const int32_t mixI = a ? Trunc(mix) : 256;
        int32_t sc[3] = {s.red, s.green, s.blue};
        int32_t lc[3] = {light.red, light.green, light.blue};
        int32_t d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = a ? (sc[c] * k) >> 8 : sc[c];
        ArgbPixel r = s;
        int32_t out[3];
        if (mode == 21 || mode == 22) {
            if (i != 0) {
                const int32_t alpha = mode == 21 ? std::max(s.alpha - i, 0) : std::min(s.alpha + i, 255);
                r.alpha = static_cast<uint8_t>(alpha);
            }
            return r;
        }
        if (mode == 0 || mode > 22) {
            for (int c = 0; c < 3; ++c)
                out[c] = Toward(d[c], lc[c], w);
        } else if (mode == 20) {
            const ArgbPixel mp = LightnessOf(s, light);
            int32_t mc[3] = {mp.red, mp.green, mp.blue};
            for (int c = 0; c < 3; ++c) {
                if (mixI < 256)
                    mc[c] = Toward(lc[c], mc[c], mixI);
                out[c] = Toward(d[c], mc[c], w);
            }
        } else if (mode == 12) {
            for (int c = 0; c < 3; ++c) {
                const int32_t sum = std::min(d[c] + ((lc[c] * w) >> 8), 255);
                out[c] = mixI < 256 ? Toward(Toward(d[c], lc[c], w), sum, mixI) : sum;
            }
        } else {
            const ArgbPixel rp = ModeResult(mode, light, s);
            int32_t rc[3] = {rp.red, rp.green, rp.blue};
            for (int c = 0; c < 3; ++c) {
                if (mixI < 256)
                    rc[c] = Toward(lc[c], rc[c], mixI);
                out[c] = Toward(d[c], rc[c], w);
            }
        }
        if (i != 0 && s.alpha < 255) {
            if (s.alpha == 0) {
                for (int c = 0; c < 3; ++c)
                    out[c] = lc[c];
            } else {
                const int32_t t = 256 - (((256 - s.alpha) * w) >> 8);
                for (int c = 0; c < 3; ++c)
                    out[c] = Toward(lc[c], out[c], t);
            }
        }
        r.red = static_cast<uint8_t>(out[0]);
        r.green = static_cast<uint8_t>(out[1]);
        r.blue = static_cast<uint8_t>(out[2]);
        return r;
    }

    // A pixel that the span does not reach (or of an unlit row).
    ArgbPixel OutsidePixel(ArgbPixel s, bool rowLit) const
    {
        if (!mixedPath || !ambientInUse) {
            if (!shadow)
                return s;
            if (!mixedPath || !rowLit)
                return ArgbPixel(0, 0, 0, 0);
            return ArgbPixel(0, s.red, s.green, s.blue);  // colours kept, alpha 0
        }
        if (shadow)
            return ArgbPixel(0, 0, 0, 0);
        return ArgbPixel(s.alpha, static_cast<uint8_t>((s.red * ambientFactor) >> 8),
                         static_cast<uint8_t>((s.green * ambientFactor) >> 8),
                         static_cast<uint8_t>((s.blue * ambientFactor) >> 8));
    }

    // lumaMatte: the "Luma Matte" layer, whose luma at the same pixel weights the intensity (pixels
    // beyond it count as clear).
    ArgbPixel Pixel(const HostImage& input, int32_t x, int32_t y, int32_t* intensityOut,
                    const HostImage* lumaMatte = nullptr) const
    {
        *intensityOut = -1;
        if (nothingToLight)
            return input.At(x, y);  // the render copies the input instead of building the light
        int32_t start, end;
        bool lit;
        Span(y, &start, &end, &lit);
        const ArgbPixel s = input.At(x, y);
        if (!lit || x < start || x >= end)
            return OutsidePixel(s, lit);
        int32_t i = Intensity(x, y);
        if (lumaMatte != nullptr) {
            const bool covered = x < lumaMatte->width && y < lumaMatte->height;
            const uint32_t luma = covered ? MatteLuma(lumaMatte->At(x, y)) : 0;
            i = static_cast<int32_t>((luma * static_cast<uint32_t>(i)) >> 16);
        }
        *intensityOut = i;
        ArgbPixel r = SpanPixel(s, i);
        if (shadow)
            r.alpha = static_cast<uint8_t>((r.alpha * std::min(i, 256)) >> 8);
        return r;
    }
};

}  // namespace band_light_model
