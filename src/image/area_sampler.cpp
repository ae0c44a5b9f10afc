// Area resampling through a 24.8 grid (see area_sampler.h).
#include "image/area_sampler.h"

#include <algorithm>
#include <cstdint>

#include "image/area_sums.h"

namespace {

// Pairs with x >> 8, below zero too: -64 gives column -1 and fraction 192, and -256 + 192 is -64
// again.
constexpr int32_t Frac(int32_t x) { return x & 255; }

}  // namespace

// Start 1000 with length 100 has half = 78 and becomes 922 with length 256. Each side grows on its
// own: with start 20 the left side stays put and only the right grows, to length 178.
void WidenFootprint24_8(int32_t& start, int32_t& length, int32_t limit)
{
    if (length >= 256) return;
    const int32_t half = (256 - length) >> 1;
    if (half <= start) {
        start -= half;
        length += half;
    }
    // The strict comparison keeps a grown end below limit, so the column or row holding that end
    // still exists. The sum is 64-bit so that it cannot overflow.
    if (static_cast<int64_t>(start) + length + half < limit) length += half;
}

// A null world or one without pixels counts as 0 x 0: both limits are 0, so IsInside rejects every
// point. Note that right is the last column itself, while bottom is one past the last row.
void AreaSampler::SetSource(const TQXWorld* world)
{
    source = world;
    left = 0;
    top = 0;
    leftLimit = 0;
    topLimit = 0;
    const int32_t w = world != nullptr && world->pixels != nullptr ? world->width : 0;
    const int32_t h = world != nullptr && world->pixels != nullptr ? world->height : 0;
    bottom = h;
    right = w - 1;
    widthLimit = w << 8;
    heightLimit = h << 8;
}

// The far edges are outside: for a width of 10, h = 2559 is inside and 2560 is not. A pixel mapped
// exactly onto the last column therefore goes through SamplePartial. The result is 0 or 1 so that
// callers can add up four corners.
int AreaSampler::IsInside(const WarpNode& p) const
{
    return p.v >= 0 && p.v < heightLimit && p.h >= 0 && p.h < widthLimit ? 1 : 0;
}

// The weights add up to hl. For hs = 300 and hl = 500 the end is 800: column 1 gets 212, column 2
// gets 256 and column 3 gets 32, together 500.
void AreaSampler::SumRow(uint32_t sums[4], int32_t y, int32_t hs, int32_t hl) const
{
    const ArgbPixel* row = RowAt(*source, y);
    const int32_t first = hs >> 8;
    const int32_t last = (hs + hl) >> 8;
    // Start and end share a column, so the weight is the distance between them: 300 to 400 gives
    // 144 - 44 = 100.
    if (first == last) {
        const uint32_t w = static_cast<uint32_t>(Frac(hs + hl) - Frac(hs));
        if (w != 0) AddWeightedChannels(sums, row[first], w);
        return;
    }
    const uint32_t firstWeight = static_cast<uint32_t>(256 - Frac(hs));
    if (firstWeight != 0) AddWeightedChannels(sums, row[first], firstWeight);
    for (int32_t x = first + 1; x < last; ++x) AddWeightedChannels(sums, row[x], 256);
    const uint32_t lastWeight = static_cast<uint32_t>(Frac(hs + hl));
    // An end exactly on a column edge has weight 0, and the column after the box is not read.
    if (lastWeight != 0) AddWeightedChannels(sums, row[last], lastWeight);
}

// Applies SumRow's split of first, whole and last parts to the rows as well. No bounds are checked
// here, so the whole box must lie inside the source.
ArgbPixel& AreaSampler::AverageBox(int32_t hs, int32_t hl, int32_t vs, int32_t vl, ArgbPixel& out) const
{
    uint64_t totals[4] = {0, 0, 0, 0};
    const int32_t first = vs >> 8;
    const int32_t last = (vs + vl) >> 8;
    const auto addRow = [&](int32_t y, uint32_t weight) {
        uint32_t sums[4] = {0, 0, 0, 0};
        SumRow(sums, y, hs, hl);
        AddWeightedRow(totals, sums, weight);
    };
    if (first == last) {
        const uint32_t w = static_cast<uint32_t>(Frac(vs + vl) - Frac(vs));
        if (w != 0) addRow(first, w);
    } else {
        const uint32_t firstWeight = static_cast<uint32_t>(256 - Frac(vs));
        if (firstWeight != 0) addRow(first, firstWeight);
        for (int32_t y = first + 1; y < last; ++y) addRow(y, 256);  // weight 256: the sums unchanged
        const uint32_t lastWeight = static_cast<uint32_t>(Frac(vs + vl));
        if (lastWeight != 0) addRow(last, lastWeight);
    }
    // An area of 1 would give the divisor (1 x 255) >> 8 = 0; 2 is the smallest area that gives 1.
    const uint64_t area = std::max<uint64_t>(static_cast<uint64_t>(hl) * static_cast<uint64_t>(vl), 2u);
    out = DivideAreaPixel(totals, area);
    return out;
}

// Weights come from the unclipped box and only the column range is clipped. A box from -100 to 200
// spans columns -1 and 0; column -1 is dropped and column 0 keeps its weight of 200.
void AreaSampler::SumRowClipped(uint32_t sums[4], int32_t y, int32_t hs, int32_t hl) const
{
    const ArgbPixel* row = RowAt(*source, y);
    const int32_t firstColumn = hs >> 8;
    const int32_t lastColumn = (hs + hl) >> 8;
    const int32_t from = std::max(left, firstColumn);
    const int32_t to = std::min(lastColumn, right);
    for (int32_t x = from; x <= to; ++x) {
        int32_t w = x == firstColumn ? 256 - Frac(hs) : 256;
        // Both corrections apply when the box lies in one column: 300 to 400 gives 212 + 144 - 256
        // = 100.
        if (x == lastColumn) w += Frac(hs + hl) - 256;
        if (w > 0) AddWeightedChannels(sums, row[x], static_cast<uint32_t>(w));
    }
}

ArgbPixel& AreaSampler::AverageClipped(ArgbPixel& out, int32_t hs, int32_t hl, int32_t vs, int32_t vl,
                                       uint64_t insideArea) const
{
    uint64_t totals[4] = {0, 0, 0, 0};
    const int32_t firstRow = vs >> 8;
    const int32_t lastRow = (vs + vl) >> 8;
    const int32_t from = std::max(top, firstRow);
    // bottom is exclusive, unlike right in SumRowClipped, hence the - 1.
    const int32_t to = std::min(lastRow, bottom - 1);
    for (int32_t y = from; y <= to; ++y) {
        int32_t w = y == firstRow ? 256 - Frac(vs) : 256;
        if (y == lastRow) w = static_cast<int16_t>(w + Frac(vs + vl) - 256);
        if (w <= 0) continue;
        uint32_t sums[4] = {0, 0, 0, 0};
        SumRowClipped(sums, y, hs, hl);
        AddWeightedRow(totals, sums, static_cast<uint32_t>(w));
    }
    // The two divisors let an edge pixel fade without darkening. With half of a 256 x 256 box over
    // opaque source pixels of red 200, the alpha total 32640 is divided by the full area and gives
    // 128, while the red total 25600 is divided by the inside half and stays 200.
    uint8_t channel[4];
    if (hl > 65535 || vl > 65535) {
        // A side of 256 pixels or more: the colours divide without the fraction shift. A tiny
        // inside area must not divide by zero.
        const uint64_t d = std::max<uint64_t>(((insideArea >> 8) * 255u) >> 8, 1u);
        for (int c = 1; c < 4; ++c)
            channel[c] = static_cast<uint8_t>(std::min<uint64_t>(totals[c] / d, 255u));
        // The sides become doubles before they are multiplied, because 65536 x 65536 no longer
        // fits 32 bits. The factor 255 / 65536 merges the integer path's area >> 8 with its
        // 255/256.
        const double alphaDivisor = static_cast<double>(hl) * static_cast<double>(vl) * 255.0 / 65536.0;
        const double alpha = alphaDivisor > 0 ? static_cast<double>(totals[0]) / alphaDivisor : 0.0;
        channel[0] = static_cast<uint8_t>(std::min(alpha, 255.0));
    } else {
        const uint64_t area = std::max<uint64_t>(static_cast<uint64_t>(hl) * static_cast<uint64_t>(vl), 2u);
        const uint64_t e = std::max<uint64_t>(insideArea, 2u);
        channel[0] = DivideAreaChannel(totals[0], area);
        for (int c = 1; c < 4; ++c) channel[c] = DivideAreaChannel(totals[c], e);
    }
    out = ArgbPixel(channel[0], channel[1], channel[2], channel[3]);
    return out;
}

// Works from the four corners alone and reads no carried state, so it can follow a clear pixel,
// which leaves the running v range stale. It then sets that range for the next pixel.
ArgbPixel& AreaSampler::SamplePartial(ArgbPixel& out, const WarpNode& tl, const WarpNode& tr,
                                      const WarpNode& bl, const WarpNode& br, int32_t& columnMin,
                                      int32_t& columnMax)
{
    const int32_t vMin = std::min({tl.v, tr.v, bl.v, br.v});
    const int32_t vMax = std::max({tl.v, tr.v, bl.v, br.v});
    // The right corners are the next pixel's left corners.
    runningMaxV = std::max(tr.v, br.v);
    runningMinV = std::min(tr.v, br.v);
    const int32_t hMin = std::min({tl.h, tr.h, bl.h, br.h});
    const int32_t hMax = std::max({tl.h, tr.h, bl.h, br.h});
    columnMin = std::min(bl.h, br.h);
    columnMax = std::max(bl.h, br.h);
    // Both factors are at least 0 when a corner is inside. The product is kept whole: from 256 x 256
    // inside pixels on it no longer fits 32 bits (and would wrap to an empty area at exactly that).
    const int64_t insideH = static_cast<int64_t>(std::min(hMax, widthLimit)) - std::max(leftLimit, hMin);
    // Only the part over the source counts: v from -128 to 128 gives 128, not 256.
    const int64_t insideV = static_cast<int64_t>(std::min(vMax, heightLimit)) - std::max(topLimit, vMin);
    const uint64_t e = static_cast<uint64_t>(insideH * insideV);
    // A box without width or height, or one that only touches the source's edge, covers no area.
    if (e == 0)
        out = ClearPixel;
    else
        AverageClipped(out, hMin, hMax - hMin, vMin, vMax - vMin, e);
    return out;
}

void AreaSampler::SampleInside(ArgbPixel& out, const WarpNode& tr, const WarpNode& br, int32_t topMinH,
                               int32_t topMaxH, const WarpNode& bl, int column)
{
    int32_t vMin = std::min({tr.v, br.v, runningMinV});
    int32_t vMax = std::max({tr.v, br.v, runningMaxV});
    // Replaced only after vMin and vMax have used the old values, which belong to this pixel's
    // left corners.
    runningMinV = std::min(tr.v, br.v);
    runningMaxV = std::max(tr.v, br.v);
    // The top pair's range arrived by value, so this column's entry can now take the bottom pair
    // for the next row.
    columnMinH[column] = std::min(bl.h, br.h);
    columnMaxH[column] = std::max(bl.h, br.h);
    int32_t hMin = std::min(topMinH, columnMinH[column]);
    int32_t hMax = std::max(topMaxH, columnMaxH[column]);
    int32_t hLength = hMax - hMin;
    int32_t vLength = vMax - vMin;
    // Enlarging gives boxes smaller than a source pixel; widening blends neighbours. 1100 to 1164
    // lies in column 4 alone, but becomes 1004 to 1260: 20 of column 3 and 236 of column 4. A box
    // of zero length would otherwise sum to nothing and come out clear.
    WidenFootprint24_8(hMin, hLength, widthLimit);
    WidenFootprint24_8(vMin, vLength, heightLimit);
    AverageBox(hMin, hLength, vMin, vLength, out);
}

// Reads nothing from an earlier row but leaves flags, column ranges and span behind, so
// SampleRowClipped can continue from it.
void AreaSampler::SampleRow(const WarpNode* topRow, const WarpNode* bottomRow, ArgbPixel* out, int, int start,
                            int end)
{
    // An early return leaves both the output and the carried state as they were.
    if (end <= start || source == nullptr || source->pixels == nullptr) return;
    runningMaxV = std::max(topRow[0].v, bottomRow[0].v);
    runningMinV = std::min(topRow[0].v, bottomRow[0].v);
    for (int i = start; i < end; ++i) {
        const int k = i - start;
        const WarpNode& tl = topRow[k];
        const WarpNode& tr = topRow[k + 1];
        const WarpNode& bl = bottomRow[k];
        const WarpNode& br = bottomRow[k + 1];
        const int inside = IsInside(tl) + IsInside(tr) + IsInside(bl) + IsInside(br);
        insideFlags[i] = static_cast<uint8_t>(IsInside(bl));
        if (inside == 4) {
            SampleInside(out[k], tr, br, std::min(tl.h, tr.h), std::max(tl.h, tr.h), bl, i);
        } else if (inside > 0) {
            SamplePartial(out[k], tl, tr, bl, br, columnMinH[i], columnMaxH[i]);
        } else {
            // The running v range is not needed after this: the next pixel shares two corners
            // outside, so it is sampled by SamplePartial or is clear as well.
            out[k] = ClearPixel;
        }
    }
    // The last pixel's right corner needs its own flag: n pixels have n + 1 corners, which is why
    // the arrays hold one extra entry.
    insideFlags[end] = static_cast<uint8_t>(IsInside(bottomRow[end - start]));
    previousStart = start;
    previousEnd = end;
}

void AreaSampler::SampleRowClipped(const WarpNode* topRow, const WarpNode* bottomRow, ArgbPixel* out, int,
                                   int start, int end)
{
    if (end <= start || source == nullptr || source->pixels == nullptr) return;
    runningMaxV = std::max(topRow[0].v, bottomRow[0].v);
    runningMinV = std::min(topRow[0].v, bottomRow[0].v);
    // Flags of the current pixel's left corners, carried along the row.
    uint8_t topLeftIn = 0;
    uint8_t bottomLeftIn = static_cast<uint8_t>(IsInside(bottomRow[0]));
    // The overlap of both spans: after 10..50, a row of 5..40 reuses columns 10 to 39. Spans that
    // do not meet leave the range empty.
    const int reuseFrom = std::max(start, previousStart);
    const int reuseTo = std::min(end, previousEnd);
    for (int i = start; i < end; ++i) {
        const int k = i - start;
        const WarpNode& tl = topRow[k];
        const WarpNode& tr = topRow[k + 1];
        const WarpNode& bl = bottomRow[k];
        const WarpNode& br = bottomRow[k + 1];
        const bool reuse = i >= reuseFrom && i < reuseTo;
        if (i == start) topLeftIn = static_cast<uint8_t>(reuse ? insideFlags[i] : IsInside(tl));
        // Index i + 1 is still valid at the last reused column, because the previous row also
        // stored a flag at its end.
        const uint8_t topRightIn = static_cast<uint8_t>(reuse ? insideFlags[i + 1] : IsInside(tr));
        const uint8_t bottomRightIn = static_cast<uint8_t>(IsInside(br));
        scratchFlags[i] = bottomLeftIn;
        const int inside = topLeftIn + topRightIn + bottomLeftIn + bottomRightIn;
        if (inside == 4) {
            int32_t topMinH, topMaxH;
            // A reused range is always filled: with both top corners inside, the previous row's
            // pixel here had at least two corners inside, and both sampling methods store the
            // range.
            if (reuse) {
                // The previous row's bottom pair of this column is this row's top pair.
                topMinH = columnMinH[i];
                topMaxH = columnMaxH[i];
            } else {
                topMinH = std::min(tl.h, tr.h);
                topMaxH = std::max(tl.h, tr.h);
            }
            SampleInside(out[k], tr, br, topMinH, topMaxH, bl, i);
        } else if (inside > 0) {
            SamplePartial(out[k], tl, tr, bl, br, columnMinH[i], columnMaxH[i]);
        } else {
            // The running v range is not needed after this: the next pixel shares two corners
            // outside, so it is sampled by SamplePartial or is clear as well.
            out[k] = ClearPixel;
        }
        topLeftIn = topRightIn;
        bottomLeftIn = bottomRightIn;
    }
    scratchFlags[end] = bottomLeftIn;
    // Only the pointers trade places, so after one call insideFlags points to the array that was
    // given as scratchFlags.
    std::swap(insideFlags, scratchFlags);
    previousStart = start;
    previousEnd = end;
}
