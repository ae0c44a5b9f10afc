#pragma once
// An opaque picture whose channels follow different patterns across it, so that edges, masks and
// gels have structure to work on; salt tells several pictures apart.
#include <cstdint>

#include "image/pixel.h"
#include "png_io.h"

inline HostImage PatternPicture(int32_t width, int32_t height, uint8_t salt)
{
    HostImage image;
    image.width = width;
    image.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.push_back(ArgbPixel(255, static_cast<uint8_t>(x * 23 + salt), static_cast<uint8_t>(y * 31),
                                             static_cast<uint8_t>((x ^ y) * 17)));
    return image;
}
