#pragma once
// Small images and a scripted host for the light's tests.
#include <cstdint>
#include <vector>

#include "host/host_services.h"
#include "image/pixel.h"
#include "image/tqx_world.h"

// A picture held in a vector and viewed as a TQXWorld, top-down or bottom-up.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<ArgbPixel> pixels;
    TQXWorld world;

    TestImage(int w, int h, ArgbPixel fill, bool bottomUp = false)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill)
    {
        world.Wrap(static_cast<int16_t>(w), static_cast<int16_t>(bottomUp ? -h : h), w * 4,
                   reinterpret_cast<uint8_t*>(pixels.data()), 0);
    }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    // Pixel (x, y) of the image (row 0 at the top), whatever the storage order.
    ArgbPixel& At(int x, int y) { return RowAt(world, y)[x]; }
    ArgbPixel* Row(int y) { return RowAt(world, y); }
};

// Services whose answers the test sets: quality, interlacing and the progress answers (the answer
// `stopAnswer` from the progress call number `stopAtCall` on, counted from 1).
class TestHost : public HostServices {
public:
    int32_t quality = 2;
    int32_t progressCalls = 0;
    int32_t stopAtCall = 0;  // 0: never
    int16_t stopAnswer = 1;

    void NotifyEffect(int16_t, int32_t) override {}
    TQXWorld GetOutputView() override { return TQXWorld(); }
    bool IsInterlaced() override { return false; }
    void ReservedG(int32_t) override {}
    void ReservedH(int32_t, int32_t, int32_t) override {}
    int32_t GetQualityLevel() override { return quality; }
    int16_t Progress(int32_t, int32_t) override
    {
        ++progressCalls;
        lastError = stopAtCall != 0 && progressCalls >= stopAtCall ? stopAnswer : 0;
        return lastError;
    }
    int16_t ReportError() override { return lastError; }
};
