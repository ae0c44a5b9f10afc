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
    ToEntry to[1 << kCacheBits];
    HueEntry hue[1 << kCacheBits];
};

// Trivial, so zero-filled per thread with no construction on first use.
thread_local Caches threadCaches;
Caches& ThreadCaches() { return threadCaches; }

}  // namespace

HslColor& HslColor::FromPixel(const ArgbPixel& p)
{
    // Each stored field is the float nearest to an exact ratio of small integers, whatever the
    // precision it is formed in: a quotient rounded to 53 or 64 bits and then to 24 is the nearest
    // float (53 >= 2 x 24 + 2), and the +2 / +4 of the hue quotient is folded into its numerator,
    // so that one division is all there is; 60 x q is exact before it is stored. Doubles therefore
    // give the extended-precision results bit for bit.
    const MaxMin mm = MaxMinOf(p);
    const int32_t sum = mm.max + mm.min;
    lightness = static_cast<float>(0.5 * sum);
    alpha = p.alpha;
    if (mm.max == mm.min) {
        hue = 0.0f;
        saturation = 0.0f;
        return *this;
    }
    const int32_t d = mm.max - mm.min;
    saturation = static_cast<float>(static_cast<double>(d) / (lightness <= 127.5f ? sum : 510 - sum));
    int32_t n;
    if (p.red == mm.max)
        n = p.green - p.blue;
    else if (p.green == mm.max)
        n = p.blue - p.red + 2 * d;
    else
        n = p.red - p.green + 4 * d;
    const float q = static_cast<float>(static_cast<double>(n) / d);
    hue = static_cast<float>(60.0 * q);
    return *this;
}

namespace {

// ToPixel in doubles where that is certain to give the same bytes, for the values the apply modes
// and masks make: saturation in [2^-10, 1], lightness a multiple of 0.5 in 0..255, and a hue of 0
// or of magnitude 2^-20 .. 720. Then m1, m2, their difference and every angle are exact in double
// as in long double, so both take the same branches; only the interpolated channels round, by far
// less than 1e-6 in either precision, and a result that near a whole number is left to the long
// double code (false).
bool ToPixelInDoubles(const HslColor& c, ArgbPixel& out)
{
    const float h = c.hue, s = c.saturation, l = c.lightness;
    const float ah = h < 0.0f ? -h : h;
    if (!(s >= 0.0009765625f && s <= 1.0f && l >= 0.0f && l <= 255.0f && (h == 0.0f || (ah >= 9.5367431640625e-07f &&
          ah <= 720.0f))))
        return false;
    const double twiceL = 2.0 * l;
    if (twiceL != static_cast<double>(static_cast<int32_t>(twiceL)))
        return false;
    const double ld = l, sd = s;
    const double m2 = ld < 127.5 ? ld * (1.0 + sd) : ld + 255.0 * sd - ld * sd;
    const double m1 = 2.0 * ld - m2;
    const double span = m2 - m1;
    const double k = kOneSixtieth;
    const double angles[3] = {static_cast<double>(h) + 120.0, static_cast<double>(h), static_cast<double>(h) - 120.0};
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        double a = angles[i];
        while (a < 0.0) a += 360.0;
        while (a >= 360.0) a -= 360.0;
        double v;
        bool exact = true;
        if (a < 60.0 || (a >= 180.0 && a < 240.0)) {
            if (span == 0.0 || a == 0.0) {
                v = m1;  // no step: exact
            } else {
                v = m1 + (span * (a < 60.0 ? a : 240.0 - a)) * k;
                exact = false;
            }
        } else {
            v = a < 180.0 ? m2 : m1;
        }
        if (!exact) {
            // v >= 0 here (m1 >= 0 and the step is not negative), so the cast is the floor.
            const double f = v - static_cast<int32_t>(v);
            if (f < 1e-6 || f > 1.0 - 1e-6)
                return false;
        }
        bytes[i] = static_cast<uint8_t>(static_cast<int32_t>(v) & 0xff);
    }
    out.alpha = static_cast<uint8_t>(c.alpha & 0xff);
    out.red = bytes[0];
    out.green = bytes[1];
    out.blue = bytes[2];
    return true;
}

}  // namespace

void HslColor::ToPixel(ArgbPixel& out) const
{
    // A grey costs one truncation: no look-up.
    if (saturation == 0.0f) {
        ToPixelReference(out);
        return;
    }
    if (ToPixelInDoubles(*this, out))
        return;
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
