#pragma once
// Small images and a scripted host for the filters' tests.
#include <cstdint>
#include <vector>

#include "host/host_services.h"
#include "image/tqx_world.h"

// A picture in a vector viewed as a TQXWorld, top-down or bottom-up.
struct FilterPicture
{
    int width = 0;
    int height = 0;
    std::vector<ArgbPixel> pixels;
    TQXWorld world;

    FilterPicture(int w, int h, ArgbPixel fill = ArgbPixel(), bool bottomUp = false)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill)
    {
        world.Wrap(static_cast<int16_t>(w), static_cast<int16_t>(bottomUp ? -h : h), 4 * w,
                   reinterpret_cast<uint8_t*>(pixels.data()), 0);
    }
    FilterPicture(const FilterPicture&) = delete;
    FilterPicture& operator=(const FilterPicture&) = delete;

    ArgbPixel& At(int x, int y) { return RowAt(world, y)[x]; }
    std::vector<ArgbPixel> Rows()
    {
        std::vector<ArgbPixel> out;
        for (int y = 0; y < height; ++y) out.insert(out.end(), RowAt(world, y), RowAt(world, y) + width);
        return out;
    }
};

// Services that answer progress call number stopAtCall (from 1) and every later one with 1.
class ScriptedHost : public HostServices
{
  public:
    int32_t progressCalls = 0;
    int32_t stopAtCall = 0;  // 0: never
    bool interlaced = false;

    void NotifyEffect(int16_t, int32_t) override {}
    TQXWorld GetOutputView() override { return TQXWorld(); }
    bool IsInterlaced() override { return interlaced; }
    void ReservedG(int32_t) override {}
    void ReservedH(int32_t, int32_t, int32_t) override {}
    int32_t GetQualityLevel() override { return 2; }
    int16_t Progress(int32_t, int32_t) override
    {
        ++progressCalls;
        lastError = static_cast<int16_t>(stopAtCall != 0 && progressCalls >= stopAtCall ? 1 : 0);
        return lastError;
    }
    int16_t ReportError() override { return lastError; }
};
