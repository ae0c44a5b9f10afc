#include "picture_scaler.h"

#include <algorithm>

namespace {

uint8_t RoundedShare(uint64_t sum, uint64_t total) { return static_cast<uint8_t>((2 * sum + total) / (2 * total)); }

}  // namespace

// Source pixel j covers [j n, (j + 1) n) and output pixel i covers [i size, (i + 1) size); the share
// of each source pixel under an output pixel is the length of the overlap.
std::vector<RowScaler::Coverage> RowScaler::CoverageOf(int32_t size, int32_t n)
{
    std::vector<Coverage> all(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int64_t start = static_cast<int64_t>(i) * size, end = start + size;
        Coverage& c = all[static_cast<size_t>(i)];
        c.first = static_cast<int32_t>(start / n);
        for (int64_t j = c.first; j * n < end; ++j) {
            const int64_t from = std::max(start, j * n), to = std::min(end, (j + 1) * n);
            c.weights.push_back(static_cast<uint64_t>(to - from));
        }
    }
    return all;
}

RowScaler::RowScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, HostImage* out)
    : out_(out), area_(static_cast<uint64_t>(std::max(sourceWidth, 0)) * static_cast<uint64_t>(std::max(sourceHeight, 0)))
{
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), ArgbPixel());
    if (area_ == 0 || width <= 0 || height <= 0) {
        nextOutput_ = height;  // nothing to add
        return;
    }
    columns_ = CoverageOf(sourceWidth, width);
    rows_ = CoverageOf(sourceHeight, height);
    across_.resize(static_cast<size_t>(width));
    carried_.resize(static_cast<size_t>(width));
    fresh_.resize(static_cast<size_t>(width));
}

void RowScaler::Add(const ArgbPixel* row)
{
    const int32_t j = nextSource_++;
    if (nextOutput_ >= out_->height)
        return;
    // Colours weighted by their alpha so transparent pixels lend no colour; the sums are whole
    // numbers, so adding row by row gives exactly the sums over the whole area.
    for (size_t x = 0; x < columns_.size(); ++x) {
        const Coverage& column = columns_[x];
        Sums s;
        for (size_t i = 0; i < column.weights.size(); ++i) {
            const ArgbPixel& p = row[column.first + static_cast<int32_t>(i)];
            const uint64_t w = column.weights[i], wa = w * p.alpha;
            s.alpha += wa;
            const uint8_t channels[3] = {p.red, p.green, p.blue};
            for (int c = 0; c < 3; ++c) {
                s.plain[c] += w * channels[c];
                s.weighted[c] += wa * channels[c];
            }
        }
        across_[x] = s;
    }
    // The output rows over source row j: each ends at j but the last, which may go on (one at most).
    for (int32_t y = nextOutput_; y < out_->height && rows_[static_cast<size_t>(y)].first <= j; ++y) {
        const Coverage& r = rows_[static_cast<size_t>(y)];
        const size_t k = static_cast<size_t>(j - r.first);
        const bool carried = y == carriedRow_;
        std::vector<Sums>& sums = carried ? carried_ : fresh_;
        if (!carried)
            std::fill(sums.begin(), sums.end(), Sums());
        const uint64_t w = r.weights[k];
        for (size_t x = 0; x < sums.size(); ++x) {
            sums[x].alpha += w * across_[x].alpha;
            for (int c = 0; c < 3; ++c) {
                sums[x].plain[c] += w * across_[x].plain[c];
                sums[x].weighted[c] += w * across_[x].weighted[c];
            }
        }
        if (k + 1 == r.weights.size()) {
            Finish(y, sums);
            nextOutput_ = y + 1;
            if (carried)
                carriedRow_ = -1;
        } else if (!carried) {
            carried_.swap(fresh_);
            carriedRow_ = y;
        }
    }
}

void RowScaler::Finish(int32_t y, const std::vector<Sums>& sums)
{
    // An area with no alpha at all keeps the plain mean of its colours.
    for (int32_t x = 0; x < out_->width; ++x) {
        const Sums& s = sums[static_cast<size_t>(x)];
        uint8_t colour[3];
        for (int c = 0; c < 3; ++c)
            colour[c] = s.alpha != 0 ? RoundedShare(s.weighted[c], s.alpha) : RoundedShare(s.plain[c], area_);
        out_->At(x, y) = ArgbPixel(RoundedShare(s.alpha, area_), colour[0], colour[1], colour[2]);
    }
}

HostImage ScaleImage(const HostImage& image, int32_t width, int32_t height)
{
    HostImage scaled;
    RowScaler scaler(image.width, image.height, width, height, &scaled);
    for (int32_t y = 0; y < image.height && image.width > 0; ++y)
        scaler.Add(&image.At(0, y));
    return scaled;
}
