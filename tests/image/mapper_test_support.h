#pragma once
// Small fixtures of the image kit's mapper tests: a scripted services object and pictures.
#include <cstdint>
#include <random>
#include <vector>

#include "image/tqx_world.h"
#include "support/test_host_services.h"

namespace mapper_test {

// Progress is counted and always answered 0; lastError stays as the code under test sets it.
struct ScriptedServices : TestHostServices
{
    ScriptedServices() { scriptsProgress = false; }
};

// An owned (bottom-up) world of the size, every pixel set to value.
inline void MakeWorld(TQXWorld& world, int width, int height, ArgbPixel value)
{
    const Rect bounds{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
    world.Allocate(bounds);
    world.FillRect(bounds, value);
}

// Fills a world with reproducible pixels; opaque when asked.
inline void FillRandom(TQXWorld& world, uint32_t seed, bool opaque)
{
    std::mt19937 random(seed);
    for (int y = 0; y < world.height; ++y) {
        ArgbPixel* row = RowAt(world, y);
        for (int x = 0; x < world.width; ++x) {
            const uint32_t r = random();
            row[x] = ArgbPixel(opaque ? 255 : static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8),
                               static_cast<uint8_t>(r >> 16), static_cast<uint8_t>(r >> 24));
        }
    }
}

inline ArgbPixel At(const TQXWorld& world, int x, int y) { return RowAt(world, y)[x]; }

// A picture whose channels vary independently across a large area, for footprints of many pixels.
inline ArgbPixel BusyPicture(int x, int y)
{
    return ArgbPixel(static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x ^ y),
                     static_cast<uint8_t>((x * y) >> 3), static_cast<uint8_t>(y * 5 + x / 3));
}

// The box filter's result over the whole pixels x0..x0+w-1 by y0..y0+h-1 of a picture: each channel's
// sum divided by 255/256 of the pixel count (the mean scaled by 256/255), truncated and capped at 255.
// boxPixels is the count that alpha divides by (the whole footprint, when part of it lies outside).
inline ArgbPixel ExpectedBoxMean(ArgbPixel (*picture)(int, int), int x0, int y0, int w, int h,
                                 uint64_t boxPixels = 0)
{
    uint64_t sums[4] = {0, 0, 0, 0};
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const ArgbPixel p = picture(x, y);
            sums[0] += p.alpha;
            sums[1] += p.red;
            sums[2] += p.green;
            sums[3] += p.blue;
        }
    const uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    const auto scaled = [](uint64_t sum, uint64_t count) {
        const uint64_t v = sum * 256 / (255 * count);
        return static_cast<uint8_t>(v < 255 ? v : 255);
    };
    return ArgbPixel(scaled(sums[0], boxPixels != 0 ? boxPixels : n), scaled(sums[1], n), scaled(sums[2], n),
                     scaled(sums[3], n));
}

// A world holding the picture.
inline void MakePictureWorld(TQXWorld& world, int width, int height, ArgbPixel (*picture)(int, int))
{
    MakeWorld(world, width, height, ClearPixel);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) RowAt(world, y)[x] = picture(x, y);
}

inline std::vector<ArgbPixel> Pixels(const TQXWorld& world)
{
    std::vector<ArgbPixel> out;
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) out.push_back(At(world, x, y));
    return out;
}

}  // namespace mapper_test
