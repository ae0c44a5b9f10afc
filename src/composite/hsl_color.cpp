#include "composite/hsl_color.h"

#include <cmath>
#include <cstring>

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

HslColor& HslColor::FromPixelReference(const ArgbPixel& p)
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

void HslColor::ToPixelReference(ArgbPixel& out) const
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

int HueOfReference(const ArgbPixel& p)
{
    const MaxMin mm = MaxMinOf(p);
    if (mm.max == mm.min) return 0;
    // 60 q stays in long double: (2, 3, 0) gives 79.999... and so 79, where FromPixel's stored q gives 80.
    const int h = static_cast<int>(60.0L * HueQuotient(p, mm.max, mm.max - mm.min));
    return h < 0 ? h + 360 : h;
}

namespace {

// Per-thread direct-mapped caches of the conversions: each entry holds the whole input it was made
// from (the colour, or the bit patterns of the three floats) and is used only when the input is
// identical, so a hit gives exactly what the conversion gives. The long double steps cost far more
// than a look-up, and images repeat colours.
constexpr int kCacheBits = 12;
constexpr uint32_t kValid = 0x1000000u;  // beside a 24-bit colour: a zeroed entry never matches

uint32_t ColourKey(const ArgbPixel& p)
{
    return kValid | (static_cast<uint32_t>(p.red) << 16) | (static_cast<uint32_t>(p.green) << 8) | p.blue;
}

uint32_t Slot(uint32_t h) { return (h * 2654435761u) >> (32 - kCacheBits); }

uint32_t BitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct FromEntry
{
    uint32_t key;
    float hue, saturation, lightness;
};
struct ToEntry
{
    uint32_t hue, saturation, lightness;
    uint8_t red, green, blue, valid;
};
struct HueEntry
{
    uint32_t key;
    int32_t hue;
};

struct Caches
{
    FromEntry from[1 << kCacheBits];
    ToEntry to[1 << kCacheBits];
    HueEntry hue[1 << kCacheBits];
};

// Trivial, so zero-filled per thread with no construction on first use.
thread_local Caches threadCaches;
Caches& ThreadCaches() { return threadCaches; }

}  // namespace

HslColor& HslColor::FromPixel(const ArgbPixel& p)
{
    const uint32_t key = ColourKey(p);
    FromEntry& e = ThreadCaches().from[Slot(key)];
    if (e.key != key) {
        HslColor c;
        c.FromPixelReference(p);
        e.key = key;
        e.hue = c.hue;
        e.saturation = c.saturation;
        e.lightness = c.lightness;
    }
    hue = e.hue;
    saturation = e.saturation;
    lightness = e.lightness;
    alpha = p.alpha;
    return *this;
}

void HslColor::ToPixel(ArgbPixel& out) const
{
    // A grey costs one truncation: no look-up.
    if (saturation == 0.0f) {
        ToPixelReference(out);
        return;
    }
    const uint32_t h = BitsOf(hue), s = BitsOf(saturation), l = BitsOf(lightness);
    ToEntry& e = ThreadCaches().to[Slot(h ^ (s * 0x9e3779b9u) ^ (l * 0x85ebca6bu) ^ (l >> 15))];
    if (!(e.valid && e.hue == h && e.saturation == s && e.lightness == l)) {
        ArgbPixel p;
        ToPixelReference(p);
        e.hue = h;
        e.saturation = s;
        e.lightness = l;
        e.red = p.red;
        e.green = p.green;
        e.blue = p.blue;
        e.valid = 1;
    }
    out.alpha = static_cast<uint8_t>(alpha & 0xff);
    out.red = e.red;
    out.green = e.green;
    out.blue = e.blue;
}

int HueOf(const ArgbPixel& p)
{
    const uint32_t key = ColourKey(p);
    HueEntry& e = ThreadCaches().hue[Slot(key)];
    if (e.key != key) {
        e.hue = HueOfReference(p);
        e.key = key;
    }
    return e.hue;
}

int ClampApplyMode(int mode) { return mode <= 22 ? mode : 0; }
