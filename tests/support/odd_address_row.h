#pragma once
// A row of pixels that starts one byte past a multiple of 4: ArgbPixel has alignment 1, so rows of
// the host's images may lie anywhere, and a loop that reads them as 32-bit words must not assume
// more.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "image/pixel.h"

class OddAddressRow {
public:
    explicit OddAddressRow(const std::vector<ArgbPixel>& pixels) : OddAddressRow(pixels.size())
    {
        for (std::size_t x = 0; x < pixels.size(); ++x) row[x] = pixels[x];
    }
    explicit OddAddressRow(std::size_t count) : bytes(count * sizeof(ArgbPixel) + 8)
    {
        unsigned char* at = bytes.data();
        while (reinterpret_cast<std::uintptr_t>(at) % 4 != 1) ++at;
        row = reinterpret_cast<ArgbPixel*>(at);
        for (std::size_t x = 0; x < count; ++x) new (at + x * sizeof(ArgbPixel)) ArgbPixel();
        size = count;
    }
    ArgbPixel* data() { return row; }
    std::vector<ArgbPixel> Pixels() const { return std::vector<ArgbPixel>(row, row + size); }

private:
    std::vector<unsigned char> bytes;
    ArgbPixel* row = nullptr;
    std::size_t size = 0;
};
