// Source sampling and pixel writing of the polygon mapper (see mapper_pixels.h).
#include "image/mapper_pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/area_sums.h"
#include "image/polygon_mapper.h"
#include "image/surface_lighting.h"

namespace {

// Keeps the top 8 of the 16 fraction bits, so 1.5 (0x18000) gives 128; anything finer than 1/256
// pixel is dropped.
constexpr int32_t Frac(int32_t x) { return (x >> 8) & 255; }

}  // namespace

int32_t ToFixed16_16Nearest(double x)
{
    // Adding 1.5 x 2^36 leaves x x 2^16, rounded to nearest, in the low 32 bits of the double.
    const double shifted = x + 103079215104.0;
    // The low word is taken as two's complement, so negatives survive: -0.5 becomes 0xFFFF8000,
    // which is -32768. Values outside -32768 to just under 32768 wrap.
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

void WidenFootprint16_16(int32_t& start, int32_t& length, int32_t limit)
{
    if (length >= 65536) return;
    const int32_t half = (65536 - length) >> 1;
    // Each side grows only if it has room. Start 131072 with length 16384 has half 24576, giving
    // start 106496 and length 40960, then 65536 once the right side is added. At start 0 only the
    // right side grows.
    if (half <= start) {
        start -= half;
        length += half;
    }
    if (static_cast<int64_t>(start) + length + half < limit) length += half;
}

void SumSourceRow(uint32_t sums[4], const ArgbPixel* row, int32_t hs, int32_t hl)
{
    const int32_t first = hs >> 16;
    const int32_t last = (hs + hl) >> 16;
    // A span within one pixel gets the difference of the two fractions as its weight. A longer one
    // starting at 0.5 with length 2 weighs its pixels 128, 256 and 128, which add up to 256 per
    // pixel of length.
    if (first == last) {
        AddWeightedChannels(sums, row[first], static_cast<uint32_t>(Frac(hs + hl) - Frac(hs)));
        return;
    }
    AddWeightedChannels(sums, row[first], static_cast<uint32_t>(256 - Frac(hs)));
    for (int32_t x = first + 1; x < last; ++x) AddWeightedChannels(sums, row[x], 256);
    // A span ending exactly on a pixel boundary has weight 0 here, and skipping it avoids reading
    // one pixel past the row when the span ends at the right border.
    const uint32_t lastWeight = static_cast<uint32_t>(Frac(hs + hl));
    if (lastWeight != 0) AddWeightedChannels(sums, row[last], lastWeight);
}

ArgbPixel& AverageSourceArea(ArgbPixel& out, RowCursor row0, int32_t hs, int32_t hl, int32_t vs, int32_t vl)
{
    uint64_t totals[4] = {0, 0, 0, 0};
    const int32_t first = std::max(vs >> 16, 0);
    const int32_t last = (vs + vl) >> 16;
    auto rowAt = [&](int32_t r) {
        return reinterpret_cast<const ArgbPixel*>(row0.row + static_cast<intptr_t>(r) * row0.step);
    };
    // A row of weight 256 adds its sums unchanged.
    auto addRow = [&](int32_t r, uint32_t weight) {
        uint32_t sums[4] = {0, 0, 0, 0};
        SumSourceRow(sums, rowAt(r), hs, hl);
        AddWeightedRow(totals, sums, weight);
    };
    if (first == last) {
        addRow(first, static_cast<uint32_t>(Frac(vs + vl) - Frac(vs)));
    } else {
        addRow(first, static_cast<uint32_t>(256 - Frac(vs)));
        for (int32_t r = first + 1; r < last; ++r) addRow(r, 256);
        const uint32_t lastWeight = static_cast<uint32_t>(Frac(vs + vl));
        if (lastWeight != 0) addRow(last, lastWeight);
    }
    // The product of two 16.16 lengths is shifted back to 16.16: one whole pixel gives 65536,
    // matching its 256 x 256 weights. The floor of 2 keeps tiny footprints from yielding a zero
    // area.
    const uint64_t area = std::max<uint64_t>(static_cast<uint64_t>(static_cast<int64_t>(hl) * vl) >> 16, 2u);
    out = DivideAreaPixel(totals, area);
    return out;
}

void BlendPixelOver(ArgbPixel* d, const ArgbPixel* s)
{
    const int32_t a = s->alpha;
    if (a == 0) return;
    // Copying also keeps full alpha exact, since the shift below would turn 255 over 0 into 254.
    if (a == 255 || d->alpha == 0) {
        *d = *s;
        return;
    }
    if (d->alpha == 255) {
        d->red = static_cast<uint8_t>(d->red + (((s->red - d->red) * a) >> 8));
        d->green = static_cast<uint8_t>(d->green + (((s->green - d->green) * a) >> 8));
        d->blue = static_cast<uint8_t>(d->blue + (((s->blue - d->blue) * a) >> 8));
        return;
    }
    // t is the destination's share left uncovered. Alphas 128 over 128 give t = 63 and na = 191,
    // so red 200 over 100 becomes 167. na is at least a, hence never zero here.
    const int32_t t = ((255 - a) * d->alpha) >> 8;
    const int32_t na = a + t;
    d->red = static_cast<uint8_t>((s->red * a + d->red * t) / na);
    d->green = static_cast<uint8_t>((s->green * a + d->green * t) / na);
    d->blue = static_cast<uint8_t>((s->blue * a + d->blue * t) / na);
    d->alpha = static_cast<uint8_t>(na);
}

void BlendPixelOverScaled(ArgbPixel* d, ArgbPixel s, uint16_t opacity)
{
    if (opacity != 255) s.alpha = static_cast<uint8_t>((s.alpha * opacity) >> 8);
    BlendPixelOver(d, &s);
}

ArgbPixel& QuadMapJob::SampleFootprint(ArgbPixel& out, const MapPoint& p0, const MapPoint& p1,
                                       const MapPoint& p2, const MapPoint& p3) const
{
    const QuadMapper& m = *mapper;
    const float width = static_cast<float>(m.sourceWidth);
    const float height = static_cast<float>(m.sourceHeight);
    // h, and v as well, are kept on the source so that no read leaves it.
    MapPoint p[4] = {p0, p1, p2, p3};
    for (MapPoint& q : p) {
        q.h = q.h < 0 ? 0 : (q.h > width ? width : q.h);
        q.v = q.v < 0 ? 0 : (q.v > height ? height : q.v);
    }
    out = BlackPixel;
    // The sample covers the bounding box of the four corners, not the exact quadrilateral, so
    // their order does not matter.
    const float vMin = std::min({p[0].v, p[1].v, p[2].v, p[3].v});
    const float vMax = std::max({p[0].v, p[1].v, p[2].v, p[3].v});
    const float hMin = std::min({p[0].h, p[1].h, p[2].h, p[3].h});
    const float hMax = std::max({p[0].h, p[1].h, p[2].h, p[3].h});
    const float vLength = vMax - vMin;
    const float hLength = hMax - hMin;
    int32_t hs = ToFixed16_16Nearest(hMin);
    int32_t hl = ToFixed16_16Nearest(hLength);
    int32_t vs = ToFixed16_16Nearest(vMin);
    int32_t vl = ToFixed16_16Nearest(vLength);
    WidenFootprint16_16(hs, hl, m.sourceWidthFixed);
    WidenFootprint16_16(vs, vl, m.sourceHeightFixed);
    if (hl != 0 && vl != 0) AverageSourceArea(out, m.sourceRow0, hs, hl, vs, vl);
    // Lighting receives the box as it was before widening, and runs even if nothing was averaged.
    if (m.lightingOn != 0) m.light->ShadeAreaSample(out, vMin, vLength, hMin, hLength);
    return out;
}

// SettledWriter in the band code repeats these rules with the options fixed at compile time, so a
// change here has to be made there too.
void QuadMapJob::WritePixel(int index, ArgbPixel p, uint16_t coverage) const
{
    if (coverage == 0) return;
    const QuadMapper& m = *mapper;
    ArgbPixel& d = destRow[index];
    if (m.pixelMode == kPixelWriteCopy) {
        d = p;
        return;
    }
    if (m.pixelMode == kPixelWriteInvertAlpha)
        p.alpha = static_cast<uint8_t>(255 - p.alpha);
    else if (m.pixelMode == kPixelWriteOpaque)
        p.alpha = 255;
    uint32_t c = coverage;
    // Even a mask alpha of 255 lowers coverage 255 to 254.
    if (maskRow != nullptr) c = (c * maskRow[index].alpha) >> 8;
    // This replaces the destination alpha without blending, and comes before the zero-alpha test
    // so that a transparent sample can clear it.
    if (m.alphaOnly != 0) {
        d.alpha = c == 255 ? p.alpha : static_cast<uint8_t>((c * p.alpha) >> 8);
        return;
    }
    if (p.alpha == 0) return;
    if (m.useFixedColour != 0) {
        p.red = m.fixedColour.red;
        p.green = m.fixedColour.green;
        p.blue = m.fixedColour.blue;
    }
    BlendPixelOverScaled(&d, p, static_cast<uint16_t>(c));
}
