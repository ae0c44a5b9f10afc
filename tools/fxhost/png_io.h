#pragma once
// PNG files in and out as 8-bit pictures with alpha, held as host pixels (alpha, red, green, blue).
#include <cstdint>
#include <string>
#include <vector>

#include "image/pixel.h"

struct HostImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<ArgbPixel> pixels;  // top row first, width x height

    ArgbPixel& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    const ArgbPixel& At(int32_t x, int32_t y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Reads any PNG (grey, palette, 16-bit and alpha-less pictures are converted to 8-bit with alpha).
// False with a message naming the file and the reason when it cannot be read.
bool ReadPng(const std::string& path, HostImage* image, std::string* error);

// Writes the picture as an 8-bit RGBA PNG through a temporary file beside the target that is renamed
// into place, so a failure leaves no partial file. False with a message on failure.
bool WritePng(const std::string& path, const HostImage& image, std::string* error);

#ifndef _WIN32
// Removes the temporary file of a write in progress, if any: safe to call from a signal handler, for
// a program that must end at once in the middle of a write.
void RemovePngInProgress();
#endif
