#pragma once
// The pixel and rectangle every image, mask and host buffer shares.
#include <cstdint>

// Four 8-bit channels in memory order alpha, red, green, blue. Read as one little-endian 32-bit
// word alpha is the low byte. Default-constructed it is opaque black, as the framework expects.
struct ArgbPixel {
    uint8_t alpha = 255;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    constexpr ArgbPixel() = default;
    constexpr ArgbPixel(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : alpha(a), red(r), green(g), blue(b) {}
    void Assign(const ArgbPixel& other) { *this = other; }
    friend constexpr bool operator==(const ArgbPixel&, const ArgbPixel&) = default;
};
static_assert(sizeof(ArgbPixel) == 4);

// Top, left, bottom, right in this order; width and height are taken as 16-bit values.
struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;

    constexpr int16_t Width() const { return static_cast<int16_t>(right - left); }
    constexpr int16_t Height() const { return static_cast<int16_t>(bottom - top); }
    constexpr bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};
static_assert(sizeof(Rect) == 8);
