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

inline std::vector<ArgbPixel> Pixels(const TQXWorld& world)
{
    std::vector<ArgbPixel> out;
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) out.push_back(At(world, x, y));
    return out;
}

}  // namespace mapper_test
