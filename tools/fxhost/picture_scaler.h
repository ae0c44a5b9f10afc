#pragma once
// The host's resampling of pictures (down-sampled frames, layers at the input's size): each output
// pixel is the mean of the source area under it, taken row by row so that a picture can be scaled
// as it is decoded, holding its scaled size and a few rows.
#include <cstdint>
#include <vector>

#include "png_io.h"

class RowScaler {
public:
    // Scales a picture of sourceWidth x sourceHeight into *out, which it sizes to width x height.
    RowScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, HostImage* out);

    // Takes the next source row (sourceWidth pixels), top row first.
    void Add(const ArgbPixel* row);

private:
    // A coverage's sums: alpha, the plain colours and the colours weighted by alpha.
    struct Sums {
        uint64_t alpha = 0;
        uint64_t plain[3] = {0, 0, 0};
        uint64_t weighted[3] = {0, 0, 0};
    };
    // The source pixels [first, first + weights.size()) under one output pixel and their shares.
    struct Coverage {
        int32_t first = 0;
        std::vector<uint64_t> weights;
    };
    static std::vector<Coverage> CoverageOf(int32_t size, int32_t n);
    void Finish(int32_t y, const std::vector<Sums>& sums);

    HostImage* out_;
    uint64_t area_;
    std::vector<Coverage> columns_, rows_;
    std::vector<Sums> across_;   // the row being added, summed across each output column
    std::vector<Sums> carried_;  // the output row that goes on into the next source row
    std::vector<Sums> fresh_;
    int32_t carriedRow_ = -1;
    int32_t nextSource_ = 0;  // the source row Add takes next
    int32_t nextOutput_ = 0;  // the first output row not finished
};

// The whole picture scaled to width x height by RowScaler.
HostImage ScaleImage(const HostImage& image, int32_t width, int32_t height);
