#include "select/selection_math.h"

#include <bit>
#include <cmath>

#include "composite/hsl_color.h"
#include "image/lookup_table.h"
#include "image/pixel_math.h"

int32_t FixedMul(int32_t a, int32_t b)
{
    if (a > -524288 && a < 524288) {
        // a x (b >> 4) fits 32 bits for the b <= 1.0 that the shape rows pass; it is formed in 64
        // bits so that no caller can overflow it.
        const int64_t product = static_cast<int64_t>(a) * (b >> 4);
        return static_cast<int32_t>(product >> 12);
    }
    // In extended precision, as the x87 computes it; |a * b / 65536| < 2^46 keeps the 64-bit
    // truncation in range.
    const long double value =
        static_cast<long double>(a) * static_cast<long double>(1.0f / 65536.0f) * static_cast<long double>(b);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

int32_t FixedDiv(int32_t a, int32_t b)
{
    if (b == 0) return 0;  // callers never divide by zero; answer something harmless rather than trap
    const uint32_t ub = static_cast<uint32_t>(b);
    int64_t q;
    if (ub < 0x4000u)
        q = (static_cast<int64_t>(a) * 65536) / b;
    else if (ub < 0x10000u)
        q = (static_cast<int64_t>(a) * 16384) / ((b + 3) >> 2);
    else if (ub < 0x40000u)
        q = (static_cast<int64_t>(a) * 4096) / ((b + 15) >> 4);
    else
        q = static_cast<int64_t>(static_cast<double>(a) * 65536.0 / static_cast<double>(b));
    return static_cast<int32_t>(static_cast<uint32_t>(q));
}

float PositiveMod(float a, float m)
{
    const double ad = a;
    const double md = m;
    if (ad < 0.0) return static_cast<float>(md - std::fmod(-ad, md));
    return static_cast<float>(std::fmod(ad, md));
}

float FoldAngle(float a, float half)
{
    const float r = PositiveMod(a, 2.0f * half);
    return r < half ? r : 2.0f * half - r;
}

float HueDistance(const HslColor& p, const HslColor& q)
{
    const float d = std::fabs(p.hue - q.hue);
    return FoldAngle(d, 180.0f);
}

int32_t RampDown(int32_t inner, int32_t v, int32_t outer)
{
    if (v > outer) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(outer) - v) * 256 /
                                (static_cast<int64_t>(outer) - inner));
}

int32_t IntSqrt16(uint64_t n)
{
    // Bit-by-bit square root; the trial bit starts at the highest even power of two not above n
    // and moves down two bits per round.
    uint64_t root = 0;
    if (n == 0) return 0;
    uint64_t bit = uint64_t{1} << ((std::bit_width(n) - 1) & ~1);
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    const uint64_t scaled = root * 16;
    return scaled > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(scaled);
}

int32_t LumaLevel(ArgbPixel p) { return Luma8(p); }

int32_t SaturationLevel(const ArgbPixel* p)
{
    int32_t mx = p->red, mn = p->red;
    if (p->green > mx) mx = p->green;
    if (p->green < mn) mn = p->green;
    if (p->blue > mx) mx = p->blue;
    if (p->blue < mn) mn = p->blue;
    const int32_t d = mx - mn;
    if (d == 0) return 0;
    const int32_t s = mx + mn;
    return s <= 255 ? (255 * d) / s : (255 * d) / (510 - s);
}

namespace {

constexpr int32_t k90Deg16 = 5898240;
constexpr int32_t k180Deg16 = 11796480;

int32_t AtanOfRatio(int32_t num, int32_t den)
{
    int32_t out;
    AtanTable16.Interpolate(FixedDiv(num, den), &out);
    return out;
}

}  // namespace

int32_t FixedAtan2(int32_t dy, int32_t dx)
{
    // The added 1 keeps every divisor above 0 and every ratio below 1 (the table ends at 256).
    if (dy >= 0) {
        if (dx >= 0) return dy > dx ? k90Deg16 - AtanOfRatio(dx, dy) : AtanOfRatio(dy, dx + 1);
        return dy > -dx ? k90Deg16 + AtanOfRatio(-dx, dy) : k180Deg16 - AtanOfRatio(dy, -dx + 1);
    }
    if (dx >= 0) return -dy > dx ? -k90Deg16 + AtanOfRatio(dx, -dy) : -AtanOfRatio(-dy, dx + 1);
    return -dy > -dx ? -k90Deg16 - AtanOfRatio(-dx, -dy) : AtanOfRatio(-dy, -dx + 1) - k180Deg16;
}
