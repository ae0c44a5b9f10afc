#pragma once
// Small images for the mask tests: a pixel store wrapped as a TQXWorld in either storage order.
#include <cstdint>
#include <vector>

#include "image/tqx_world.h"
#include "select/selectrix_mask.h"

struct TestImage
{
    std::vector<ArgbPixel> store;
    TQXWorld world;

    TestImage(int w, int h, bool bottomUp = false, ArgbPixel fill = ArgbPixel{255, 0, 0, 0})
        : store(static_cast<std::size_t>(w) * h, fill)
    {
        world.Wrap(static_cast<int16_t>(w), static_cast<int16_t>(bottomUp ? -h : h), w * 4,
                   reinterpret_cast<uint8_t*>(store.data()), 0);
    }
    ArgbPixel& At(int x, int y) { return RowAt(world, y)[x]; }
};

// Settings with every field given, for the kinds no builder makes.
inline SelectrixSettings MakeSettings(SelectrixKind kind, float low, float high, float softness,
                                      uint8_t invert = 0, ArgbPixel color = ArgbPixel{})
{
    SelectrixSettings s;
    s.kind = static_cast<int32_t>(kind);
    s.low = low;
    s.high = high;
    s.softness = softness;
    s.invert = invert;
    s.color = color;
    return s;
}

inline constexpr int32_t K(SelectrixKind k) { return static_cast<int32_t>(k); }
inline constexpr int32_t V(SelectrixVariant v) { return static_cast<int32_t>(v); }

// The soft and hard answers of one pixel.
inline int32_t SoftOf(const SelectrixSettings& s, ArgbPixel p)
{
    TestImage img(1, 1, false, p);
    SelectrixMask m(0, s, &img.world);
    m.FillWeightRow(0);
    return m.softRow[0];
}
inline int32_t HardOf(const SelectrixSettings& s, ArgbPixel p)
{
    TestImage img(1, 1, false, p);
    SelectrixMask m(0, s, &img.world);
    m.FillHardRow(0);
    return m.hardRow[0];
}
