#pragma once
// A small picture held in a vector and viewed as a TQXWorld, top-down or bottom-up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/pixel.h"
#include "image/tqx_world.h"

struct TestPicture
{
    int width = 0;
    int height = 0;
    std::vector<ArgbPixel> pixels;
    TQXWorld world;

    TestPicture(int w, int h, ArgbPixel fill = ArgbPixel(), bool bottomUp = false)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill)
    {
        world.Wrap(static_cast<int16_t>(w), static_cast<int16_t>(bottomUp ? -h : h), 4 * w,
                   reinterpret_cast<uint8_t*>(pixels.data()), 0);
    }
    TestPicture(const TestPicture&) = delete;
    TestPicture& operator=(const TestPicture&) = delete;

    // Pixel (x, y) of the picture (row 0 at the top), whatever the storage order.
    ArgbPixel& At(int x, int y) { return RowAt(world, y)[x]; }
    ArgbPixel* Row(int y) { return RowAt(world, y); }
    // The pixels row by row from the top.
    std::vector<ArgbPixel> Rows()
    {
        std::vector<ArgbPixel> out;
        for (int y = 0; y < height; ++y) out.insert(out.end(), RowAt(world, y), RowAt(world, y) + width);
        return out;
    }
};
