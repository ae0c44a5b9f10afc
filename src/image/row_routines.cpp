// The row routines of tqx_world.h: plain loops over whole 32-bit pixel words.
#include <algorithm>
#include <cstring>

#include "image/pixel_math.h"
#include "image/tqx_world.h"

// Fills, copies and scales runs of pixels, one operation per routine, with no state kept between
// calls. The caller must make the count fit both rows; a count of zero or less writes nothing.
void FillRow(ArgbPixel* row, const ArgbPixel* value, int count)
{
    if (count <= 0) return;
    const uint32_t word = PixelWord(*value);
    for (int x = 0; x < count; ++x) std::memcpy(static_cast<void*>(row + x), &word, sizeof word);
}

void CopyAlphaToBlackRow(ArgbPixel* destination, const ArgbPixel* source, int count)
{
    for (int x = 0; x < count; ++x) destination[x] = ArgbPixel(source[x].alpha, 0, 0, 0);
}

void MultiplyRowAlpha(ArgbPixel* row, const int* weights, int count)
{
    for (int x = 0; x < count; ++x) {
        // Weights are in 1/256, so 256 keeps the alpha and 0 clears it. Weight 128 on alpha 255
        // gives 32640 >> 8 = 127.
        const int w = std::clamp(weights[x], 0, 256);
        row[x].alpha = static_cast<uint8_t>((w * row[x].alpha) >> 8);
    }
}

void CopyRow(const ArgbPixel* source, ArgbPixel* destination, int count)
{
    // A negative count must stop here, since the cast to size_t would turn it into a huge length.
    // The rows must not overlap, as memcpy requires.
    if (count <= 0) return;
    std::memcpy(destination, source, static_cast<size_t>(count) * sizeof(ArgbPixel));
}

void CopyRowClearAlpha(const ArgbPixel* source, ArgbPixel* destination, int count)
{
    for (int x = 0; x < count; ++x) {
        destination[x] = source[x];
        destination[x].alpha = 0;
    }
}

void CopyRowOpaque(const ArgbPixel* source, ArgbPixel* destination, int count)
{
    for (int x = 0; x < count; ++x) {
        destination[x] = source[x];
        destination[x].alpha = 255;
    }
}

void ScaleRowColor(const ArgbPixel* source, ArgbPixel* destination, int count, int k)
{
    k = std::clamp(k, 0, 256);  // outside 0..256 a channel would not fit its byte
    for (int x = 0; x < count; ++x) {
        const ArgbPixel s = source[x];
        // Alpha passes through unscaled; with k = 128 a channel of 200 becomes 25600 >> 8 = 100.
        destination[x] =
            ArgbPixel(s.alpha, static_cast<uint8_t>((s.red * k) >> 8),
                      static_cast<uint8_t>((s.green * k) >> 8), static_cast<uint8_t>((s.blue * k) >> 8));
    }
}
