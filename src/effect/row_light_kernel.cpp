/*
 * Relights a range of pixels in place. LightRow takes the two values of each pixel, combines them
 * with the gain, base and light colour by the formula of the current mode, and writes the colour
 * channels back through ForEachChannel. CapU and CapS bring each result into byte range after the
 * fixed-point shift.
 */
#include "effect/row_light_kernel.h"

#include <algorithm>
#include <cstdlib>

namespace {

inline uint8_t CapU(uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>(v, 255)); }
// Mode 6 may go negative (a negative base): below 0 is stored as 0, not wrapped.
inline uint8_t CapS(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

template <class F>
void ForEachChannel(ArgbPixel& p, const ArgbPixel& k, F f)
{
    p.red = f(p.red, k.red);
    p.green = f(p.green, k.green);
    p.blue = f(p.blue, k.blue);
}

}  // namespace

void RowLightParams::LightRow(ArgbPixel* row, const int32_t* pairs, int32_t start, int32_t end) const
{
    // Unsigned sums wrap modulo 2^32, so a negative gain still works in modes 1 and 5 while p0 +
    // gain is not below 0: p0 312 with gain -56 gives 256, a factor of one.
    const uint32_t g = static_cast<uint32_t>(gain);
    const uint32_t b = static_cast<uint32_t>(base);
    for (int32_t x = start; x < end; ++x) {
        const uint32_t p0 = static_cast<uint32_t>(pairs[2 * x]);
        const uint32_t p1 = static_cast<uint32_t>(pairs[2 * x + 1]);
        ArgbPixel& p = row[x];
        switch (mode) {
        case 0:
            ForEachChannel(p, lightColor, [&](uint32_t c, uint32_t) { return CapU((c * g) >> 8); });
            break;
        case 1:
            ForEachChannel(p, lightColor, [&](uint32_t c, uint32_t) { return CapU((c * (p0 + g)) >> 8); });
            break;
        case 2:
            // Here p0 256 is about full strength: c 200 and k 255 give (255 x 200 x 256) >> 16 =
            // 199.
            ForEachChannel(p, lightColor, [&](uint32_t c, uint32_t k) { return CapU((k * c * p0) >> 16); });
            break;
        case 3:
            // The base is a 16.16 factor that applies even where p0 is 0: b 65536 then returns c
            // unchanged.
            ForEachChannel(p, lightColor, [&](uint32_t c, uint32_t k) { return CapU((c * (k * p0 + b)) >> 16); });
            break;
        case 4:
            ForEachChannel(p, lightColor, [&](uint32_t c, uint32_t k) { return CapU((k * (p1 << 8) + c * b) >> 16); });
            break;
        case 5:
            // The shift of p1 cancels the final one, so p1 adds whole channel steps: c 100, p0 + g
            // 256 and p1 20 give 120.
            ForEachChannel(p, lightColor, [&](uint32_t c, uint32_t) { return CapU((c * (p0 + g) + (p1 << 8)) >> 8); });
            break;
        case 6: {
            const int64_t s0 = pairs[2 * x];
            const int64_t s1 = pairs[2 * x + 1];
            const int64_t sb = base;
            ForEachChannel(p, lightColor, [&](int64_t c, int64_t k) {
                const int64_t lit = c * (k * s0 + sb);
                const int64_t added = k * (s1 * 256);
                // The absolute value is taken before the shift, so the order of the two terms does
                // not matter.
                return CapS(difference ? std::llabs(lit - added) >> 16 : (lit + added) >> 16);
            });
            break;
        }
        default:
            return;
        }
    }
}
