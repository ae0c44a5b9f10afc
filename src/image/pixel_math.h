#pragma once
// Small integer helpers that every pixel loop of the framework shares. Channels are 0..255,
// weights 0..256 (256 = full), luma 0..65280.
#include <cstdint>
#include <cstring>

#include "image/pixel.h"

// x * 32897 >> 23 equals x / 255 (truncated) for every x below 66299, so for any 8 x 8-bit
// product. Done in 32-bit unsigned arithmetic: 32897 x 65535 does not fit int32.
constexpr uint32_t Div255(uint32_t x) { return (x * 32897u) >> 23; }

// 77 red + 150 green + 29 blue: luma on a 0..65280 scale (the weights add up to 256).
constexpr int32_t Luma(int32_t red, int32_t green, int32_t blue)
{
    return 77 * red + 150 * green + 29 * blue;
}
constexpr int32_t Luma(const ArgbPixel& p) { return Luma(p.red, p.green, p.blue); }
// Luma shifted down to 0..255.
constexpr int32_t Luma8(const ArgbPixel& p) { return Luma(p) >> 8; }

// base + (((value - base) x weight) >> 8): value laid over base with weight 0..256. The shift is an
// arithmetic one, so a negative difference rounds toward minus infinity.
constexpr int32_t Weighted(int32_t base, int32_t value, int32_t weight256)
{
    return base + (((value - base) * weight256) >> 8);
}

// Clamps to 0..255.
constexpr uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A pixel as its 32-bit word (alpha the low byte on this little-endian target) and back; used where
// pixels are moved or compared as whole words.
inline uint32_t PixelWord(const ArgbPixel& p)
{
    uint32_t w;
    std::memcpy(&w, &p, sizeof w);
    return w;
}
inline ArgbPixel WordPixel(uint32_t w)
{
    ArgbPixel p;
    std::memcpy(static_cast<void*>(&p), &w, sizeof p);
    return p;
}

// Exact unsigned division by a divisor fixed for a frame or a line, as one 64-bit multiply and shift: for
// numerators below 2^30 and m = ceil(2^(30 + L) / d) with 2^(L-1) < d <= 2^L, floor(n x m / 2^(30 + L))
// equals floor(n / d) (Granlund and Montgomery, "Division by invariant integers using
// multiplication", theorem 4.2: 2^(30 + L) <= m d <= 2^(30 + L) + 2^L). n x m stays below 2^62.
struct ExactDivider
{
    uint64_t multiplier = 1;
    int shift = 0;

    ExactDivider() = default;
    explicit ExactDivider(uint32_t divisor)
    {
        int l = 0;
        while ((uint64_t{1} << l) < divisor) ++l;
        shift = 30 + l;
        const uint64_t power = uint64_t{1} << shift;
        multiplier = power / divisor + (power % divisor != 0 ? 1 : 0);
    }
    // n < 2^30.
    uint32_t operator()(uint32_t n) const { return static_cast<uint32_t>((n * multiplier) >> shift); }
};
