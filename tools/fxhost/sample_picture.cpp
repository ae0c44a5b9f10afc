/*
 * Paints a fixed picture in code and derives blurred, tinted and graded ones, leaving input
 * pictures unchanged. The sample is laid down back to front on a clear ground: plate, letters,
 * discs, bar, with later shapes overwriting earlier pixels instead of blending. The blur runs one
 * line routine over rows and then over columns, through an intermediate picture. All arithmetic is
 * in integers with explicit rounding.
 */
#include "sample_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

// Five-by-seven block letters of "SHIMMER".
constexpr const char* kGlyphs[7][7] = {
    {"01111", "10000", "10000", "01110", "00001", "00001", "11110"},  // S
    {"10001", "10001", "10001", "11111", "10001", "10001", "10001"},  // H
    {"11111", "00100", "00100", "00100", "00100", "00100", "11111"},  // I
    {"10001", "11011", "10101", "10101", "10001", "10001", "10001"},  // M
    {"10001", "11011", "10101", "10101", "10001", "10001", "10001"},  // M
    {"11111", "10000", "10000", "11110", "10000", "10000", "11111"},  // E
    {"11110", "10001", "10001", "11110", "10100", "10010", "10001"},  // R
};

// The right and bottom edges are exclusive, so neighbouring cells meet without overlap. Parts
// outside the image are clipped.
void FillRect(HostImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom, ArgbPixel colour)
{
    for (int32_t y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int32_t x = std::max(left, 0); x < std::min(right, image.width); ++x)
            image.At(x, y) = colour;
}

}  // namespace

HostImage MakeSamplePicture()
{
    HostImage image;
    image.width = kSampleWidth;
    image.height = kSampleHeight;
    image.pixels.assign(static_cast<size_t>(kSampleWidth) * kSampleHeight, ArgbPixel(0, 0, 0, 0));

    // A dark, slightly graded plate behind everything, half transparent at its rim.
    for (int32_t y = 40; y < kSampleHeight - 40; ++y) {
        for (int32_t x = 40; x < kSampleWidth - 40; ++x) {
            const bool rim = x < 48 || y < 48 || x >= kSampleWidth - 48 || y >= kSampleHeight - 48;
            // Row 40 gives 20 + 1600 / 720 = 22 and row 679 gives 57, so the byte cannot overflow
            // even with 10 added for blue.
            const auto shade = static_cast<uint8_t>(20 + (y * 40) / kSampleHeight);
            image.At(x, y) = ArgbPixel(rim ? 128 : 255, shade, shade, static_cast<uint8_t>(shade + 10));
        }
    }

    // The block letters, each in its own colour.
    const ArgbPixel colours[7] = {ArgbPixel(255, 230, 60, 50),  ArgbPixel(255, 240, 170, 40),
                                  ArgbPixel(255, 90, 200, 80),  ArgbPixel(255, 60, 170, 230),
                                  ArgbPixel(255, 120, 90, 230), ArgbPixel(255, 220, 220, 220),
                                  ArgbPixel(255, 230, 100, 190)};
    const int32_t cell = 24, letterWidth = 5 * cell, gap = 36;
    // Letters take 840 and gaps 216, 1056 together, so the word runs from x = 112 to 1168, inside
    // the plate. A larger cell or gap must still fit the picture width, or FillRect cuts letters
    // off.
    const int32_t total = 7 * letterWidth + 6 * gap;
    const int32_t left0 = (kSampleWidth - total) / 2, top0 = 150;
    for (int32_t g = 0; g < 7; ++g) {
        const int32_t left = left0 + g * (letterWidth + gap);
        for (int32_t row = 0; row < 7; ++row)
            for (int32_t col = 0; col < 5; ++col)
                if (kGlyphs[g][row][col] == '1')
                    FillRect(image, left + col * cell, top0 + row * cell, left + (col + 1) * cell,
                             top0 + (row + 1) * cell, colours[g]);
    }

    // A row of discs and a bar under the letters.
    for (int32_t d = 0; d < 6; ++d) {
        // Centres run from x = 240 to 1040 and rows from 470 to 570. These numbers alone keep the
        // At calls below inside the picture, as nothing clips here.
        const int32_t cx = 240 + d * 160, cy = 520, r = 50;
        for (int32_t y = cy - r; y <= cy + r; ++y)
            for (int32_t x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    image.At(x, y) = ArgbPixel(255, static_cast<uint8_t>(40 * d + 30), 140,
                                               static_cast<uint8_t>(230 - 35 * d));
    }
    FillRect(image, 160, 610, kSampleWidth - 160, 630, ArgbPixel(255, 250, 250, 250));
    return image;
}

namespace {

// One box-blurred line of count pixels, step apart, into out (count entries).
void BlurLine(const ArgbPixel* first, int32_t count, int32_t step, int32_t radius, ArgbPixel* out)
{
    // Running sums over a window of span pixels keep the cost per pixel independent of the radius.
    // out must not overlap the source, because pixels before i are still read after their results
    // are written.
    const int32_t span = 2 * radius + 1;
    auto at = [&](int32_t i) -> const ArgbPixel& {
        return first[static_cast<std::ptrdiff_t>(std::clamp(i, 0, count - 1)) * step];
    };
    int32_t a = 0, r = 0, g = 0, b = 0;
    for (int32_t i = -radius; i <= radius; ++i) {
        const ArgbPixel& p = at(i);
        a += p.alpha;
        r += p.red;
        g += p.green;
        b += p.blue;
    }
    // Adding half the span rounds to nearest: with radius 1, a sum of 5 gives (5 + 1) / 3 = 2.
    auto average = [span](int32_t sum) { return static_cast<uint8_t>((sum + span / 2) / span); };
    for (int32_t i = 0; i < count; ++i) {
        out[i] = ArgbPixel(average(a), average(r), average(g), average(b));
        const ArgbPixel& leaving = at(i - radius);
        const ArgbPixel& entering = at(i + radius + 1);
        a += entering.alpha - leaving.alpha;
        r += entering.red - leaving.red;
        g += entering.green - leaving.green;
        b += entering.blue - leaving.blue;
    }
}

}  // namespace

HostImage BlurImage(const HostImage& image, int32_t radius)
{
    // BlurLine needs at least one pixel to clamp to, so empty pictures leave here.
    if (radius <= 0 || image.width <= 0 || image.height <= 0)
        return image;
    HostImage rows = image;
    for (int32_t y = 0; y < image.height; ++y)
        BlurLine(&image.At(0, y), image.width, 1, radius, &rows.At(0, y));
    HostImage blurred = rows;
    std::vector<ArgbPixel> column(static_cast<size_t>(image.height));
    for (int32_t x = 0; x < image.width; ++x) {
        // Stepping by the image width walks down one column. BlurLine writes its output without
        // gaps, hence the buffer that is then spread over the rows.
        BlurLine(&rows.At(x, 0), image.height, image.width, radius, column.data());
        for (int32_t y = 0; y < image.height; ++y)
            blurred.At(x, y) = column[static_cast<size_t>(y)];
    }
    return blurred;
}

HostImage TintImage(const HostImage& image, ArgbPixel tint)
{
    HostImage tinted = image;
    // A tint channel of 255 keeps the value and 0 clears it; 200 with 128 gives 25727 / 255 = 100.
    auto scale = [](uint8_t c, uint8_t t) { return static_cast<uint8_t>((c * t + 127) / 255); };
    for (ArgbPixel& p : tinted.pixels)
        p = ArgbPixel(p.alpha, scale(p.red, tint.red), scale(p.green, tint.green), scale(p.blue, tint.blue));
    return tinted;
}

HostImage MakeGradientPicture(ArgbPixel from, ArgbPixel to)
{
    HostImage image;
    image.width = kSampleWidth;
    image.height = kSampleHeight;
    image.pixels.resize(static_cast<size_t>(kSampleWidth) * kSampleHeight);
    const int32_t span = kSampleHeight - 1;
    auto ramp = [span](int32_t a, int32_t b, int32_t y) {
        // a + (b - a) y / span rounded to nearest, halves away from zero.
        const int32_t d = (b - a) * y;
        // Integer division cuts toward zero, so a falling ramp is rounded on its positive mirror
        // and negated. From 255 to 0 at row 2, d = -510 and (1020 + 719) / 1438 = 1, giving 254.
        return static_cast<uint8_t>(a + (d >= 0 ? (2 * d + span) / (2 * span) : -((-2 * d + span) / (2 * span))));
    };
    for (int32_t y = 0; y < kSampleHeight; ++y) {
        const ArgbPixel c(255, ramp(from.red, to.red, y), ramp(from.green, to.green, y), ramp(from.blue, to.blue, y));
        for (int32_t x = 0; x < kSampleWidth; ++x)
            image.At(x, y) = c;
    }
    return image;
}
