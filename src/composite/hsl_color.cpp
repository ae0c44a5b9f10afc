#include "composite/hsl_color.h"

#include <cmath>

namespace {

// The float nearest 1/60, used as a multiplier (not a division by 60).
constexpr float kOneSixtieth = 0.0166666675f;

struct MaxMin
{
    int32_t max;
    int32_t min;
};

MaxMin MaxMinOf(const ArgbPixel& p)
{
    const int32_t r = p.red, g = p.green, b = p.blue;
    int32_t hi = r > g ? r : g;
    int32_t lo = r < g ? r : g;
    hi = b > hi ? b : hi;
    lo = b < lo ? b : lo;
    return {hi, lo};
}

// q of the hue (hue = 60 q): red is tested first, so ties with red take the red formula.
long double HueQuotient(const ArgbPixel& p, int32_t max, int32_t d)
{
    const long double dl = d;
    if (p.red == max) return static_cast<long double>(p.green - p.blue) / dl;
    if (p.green == max) return static_cast<long double>(p.blue - p.red) / dl + 2.0L;
    return static_cast<long double>(p.red - p.green) / dl + 4.0L;
}

// Truncates toward zero and keeps the low byte; values no integer can hold (or NaN) give 0.
uint8_t LowByteOf(long double v)
{
    if (!(v > -9.0e18L && v < 9.0e18L)) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xff);
}

// One channel from an angle brought into [0, 360). A single turn is added or taken off directly
// (exact, and what fmodl gives for those angles); anything farther is wrapped with fmodl, so that
// no hue can make it loop.
long double ChannelOfAngle(long double h, long double m1, long double m2)
{
    if (h >= 360.0L) {
        h = h < 720.0L ? h - 360.0L : std::fmod(h, 360.0L);
    } else if (h < 0.0L) {
        h = h >= -360.0L ? h : std::fmod(h, 360.0L);
        if (h < 0.0L) h += 360.0L;
    }
    if (h >= 360.0L) h -= 360.0L;
    if (h < 60.0L) return m1 + ((m2 - m1) * h) * static_cast<long double>(kOneSixtieth);
    if (h < 180.0L) return m2;
    if (h < 240.0L) return m1 + ((m2 - m1) * (240.0L - h)) * static_cast<long double>(kOneSixtieth);
    return m1;
}

}  // namespace

HslColor& HslColor::FromPixel(const ArgbPixel& p)
{
    const MaxMin mm = MaxMinOf(p);
    const int32_t sum = mm.max + mm.min;
    lightness = static_cast<float>(0.5L * sum);
    alpha = p.alpha;
    if (mm.max == mm.min) {
        hue = 0.0f;
        saturation = 0.0f;
        return *this;
    }
    const int32_t d = mm.max - mm.min;
    if (lightness <= 127.5f)
        saturation = static_cast<float>(static_cast<long double>(d) / sum);
    else
        saturation = static_cast<float>(static_cast<long double>(d) / (510 - sum));
    const float q = static_cast<float>(HueQuotient(p, mm.max, d));
    hue = static_cast<float>(60.0L * q);
    return *this;
}

void HslColor::ToPixel(ArgbPixel& out) const
{
    out.alpha = static_cast<uint8_t>(alpha & 0xff);
    if (saturation == 0.0f) {
        const uint8_t grey = LowByteOf(lightness);
        out.red = out.green = out.blue = grey;
        return;
    }
    const long double l = lightness;
    const long double s = saturation;
    const long double m2 = l < 127.5L ? l * (1.0L + s) : l + 255.0L * s - l * s;
    const long double m1 = 2.0L * l - m2;
    const long double h = hue;
    out.red = LowByteOf(ChannelOfAngle(h + 120.0L, m1, m2));
    out.green = LowByteOf(ChannelOfAngle(h, m1, m2));
    out.blue = LowByteOf(ChannelOfAngle(h - 120.0L, m1, m2));
}

int SaturationOf(const ArgbPixel& p)
{
    const MaxMin mm = MaxMinOf(p);
    if (mm.max == mm.min) return 0;
    const int32_t sum = mm.max + mm.min;
    const int32_t d = mm.max - mm.min;
    const long double s =
        sum <= 255 ? static_cast<long double>(d) / sum : static_cast<long double>(d) / (510 - sum);
    return static_cast<int>(s);
}

int HueOf(const ArgbPixel& p)
{
    const MaxMin mm = MaxMinOf(p);
    if (mm.max == mm.min) return 0;
    // 60 q stays in long double: (2, 3, 0) gives 79.999... and so 79, where FromPixel's stored q gives 80.
    const int h = static_cast<int>(60.0L * HueQuotient(p, mm.max, mm.max - mm.min));
    return h < 0 ? h + 360 : h;
}

int ClampApplyMode(int mode) { return mode <= 22 ? mode : 0; }
