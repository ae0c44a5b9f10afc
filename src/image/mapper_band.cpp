// One band of the polygon mapper: coverage, footprints and the three band renderers.
#include "image/mapper_band.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "image/mapper_pixels.h"
#include "image/surface_lighting.h"

int InClosedSpan(float a, float b, float c) { return a <= c && c <= b && a != b ? 1 : 0; }

int InColumnBounds(int16_t left, int16_t right, float x) { return left <= x && x < right ? 1 : 0; }

float EdgeCoverage(float A, float B, float C, float D, float* out)
{
    if (C < A || C == 0) return 0.5f * B * (2 * A - C);
    *out = A == C ? B : A * B / C;
    return 0.5f * A * (D + *out);
}

void LerpPoint(const MapPoint& p, const MapPoint& q, MapPoint& out, float t, float len)
{
    if (len == 0 || t == 0) {
        out = p;
        return;
    }
    if (t == len) {
        out = q;
        return;
    }
    out.h = p.h + (q.h - p.h) * t / len;
    out.v = p.v + (q.v - p.v) * t / len;
}

namespace {

// The two sides of a band, ordered left and right, and what the coverage walk derives from them.
struct BandGeometry
{
    float dy;
    float xL0, xL1, xR0, xR1;
    float spanStart, maxLeft, runLeft;
    float minRight, spanEnd, runRight;
    float limit;
    bool leftIsA;

    BandGeometry(float bandHeight, float a0, float a1, float b0, float b1, int16_t destRight)
    {
        dy = bandHeight;
        leftIsA = a1 < b1 || (a1 == b1 && a0 < b0);
        xL0 = leftIsA ? a0 : b0;
        xL1 = leftIsA ? a1 : b1;
        xR0 = leftIsA ? b0 : a0;
        xR1 = leftIsA ? b1 : a1;
        spanStart = std::min(xL0, xL1);
        maxLeft = std::max(xL0, xL1);
        runLeft = std::fabs(xL1 - xL0);
        minRight = std::min(xR0, xR1);
        spanEnd = std::max(xR0, xR1);
        runRight = std::fabs(xR1 - xR0);
        limit = std::min(spanEnd, static_cast<float>(destRight));
    }
};

enum class PixelPart {
    First,  // the partial pixel at the span's start
    Whole,
    Last,  // the partial pixel at the span's end
};

// What the walk tells the renderer about one pixel. The renderer is told about every pixel, drawn
// or not, so that it can carry its footprint corners along.
struct PixelVisit
{
    PixelPart part;
    int index;
    float x;  // the pixel's left boundary (Whole, Last); the span's start (First)
    float w;  // First: the part's width
    float coverage;
    bool drawn;
    bool leftAtX;    // Whole: the left side crosses the pixel's left boundary
    bool rightAtX1;  // Whole: the right side crosses its right boundary
};

// The exact area of each pixel of the row inside the shape within the band. The covered height
// at the current pixel's left boundary (H) is carried from pixel to pixel.
template <class Visitor>
void WalkCoverage(const BandGeometry& g, int16_t destLeft, int16_t destRight, Visitor&& visit)
{
    if (!(g.spanStart < g.spanEnd)) return;
    const float dy = g.dy;
    float H = dy;
    const float w = std::min(std::ceil(g.spanStart) - g.spanStart, g.spanEnd - g.spanStart);
    const float first = EdgeCoverage(w, dy, g.runLeft, 0, &H);
    visit(PixelVisit{PixelPart::First, static_cast<int>(g.spanStart), g.spanStart, w, first,
                     InColumnBounds(destLeft, destRight, g.spanStart) != 0 && w > 0, false, false});

    const auto wholePixel = [&](int32_t xi) {
        const float x = static_cast<float>(xi);
        const float x1 = x + 1;
        float c;
        const bool leftAtX = InClosedSpan(g.spanStart, g.maxLeft, x) != 0;
        const bool rightAtX1 = InClosedSpan(g.minRight, g.spanEnd, x1) != 0;
        if (!leftAtX) {
            if (!rightAtX1) {
                c = dy;
                H = dy;
            } else if (!InClosedSpan(g.minRight, g.spanEnd, x)) {
                const float t = dy * (x1 - g.minRight) / g.runRight;
                c = dy - (x1 - g.minRight) * t * 0.5f;
                H = dy - t;
            } else {
                const float t = dy * (g.spanEnd - x1) / g.runRight;
                c = (H + t) * 0.5f;
                H = t;
            }
        } else if (!InClosedSpan(g.spanStart, g.maxLeft, x1)) {
            // The left side ends in this pixel: the part left of it is a trapezoid between the
            // uncovered height at x and none at maxLeft.
            c = dy - (g.maxLeft - x) * (dy - H) * 0.5f;
            H = dy;
        } else {
            const float t = dy * (x1 - g.spanStart) / g.runLeft;
            c = (H + t) * 0.5f;
            H = t;
        }
        visit(
            PixelVisit{PixelPart::Whole, xi, x, 0, c, destLeft <= xi && xi < destRight, leftAtX, rightAtX1});
    };

    int32_t xi = static_cast<int32_t>(std::ceil(g.spanStart));
    const int32_t floorLimit = static_cast<int32_t>(std::floor(g.limit));
    // The pixels that the left side crosses, then the rest. Whole pixels left of the row that
    // neither side crosses draw nothing and only set H to dy: they are skipped up to the pixel
    // before destLeft, which is walked so that the renderer gets its right-hand corners (those
    // depend on the pixel's position only).
    const int32_t pastLeft =
        g.runLeft == 0 ? xi : std::max(xi, static_cast<int32_t>(std::floor(g.maxLeft)) + 1);
    for (; xi < std::min(pastLeft, floorLimit); ++xi) wholePixel(xi);
    if (xi < destLeft - 1) {
        int32_t skipTo = std::min(destLeft - 1, floorLimit);
        if (g.runRight != 0) skipTo = std::min(skipTo, static_cast<int32_t>(std::ceil(g.minRight)) - 1);
        if (skipTo > xi) {
            xi = skipTo;
            H = dy;
        }
    }
    for (; xi < floorLimit; ++xi) wholePixel(xi);

    const float x = static_cast<float>(xi);
    const float rem = g.limit - x;
    if (InColumnBounds(destLeft, destRight, x) != 0 && rem > 0) {
        const float c = rem <= g.runRight ? rem * H * 0.5f : (2 * rem - g.runRight) * dy * 0.5f;
        visit(PixelVisit{PixelPart::Last, xi, x, 0, c, true, false, false});
    }
}

// trunc(opacity x coverage), kept to 0..255: the coverage formulas are approximations and may
// stray a little outside 0..bandHeight for narrow or slanted shapes.
uint16_t CoverageAlpha(uint16_t opacity, float coverage)
{
    const float a = static_cast<float>(opacity) * coverage;
    if (!(a > 0)) return 0;
    return a >= 255 ? 255 : static_cast<uint16_t>(a);
}

// The writing options of a call, settled once per band: pixel mode (other values act as 1),
// alpha-only and fixed colour. Each is the per-pixel rule of QuadMapJob::WritePixel.
template <int16_t Mode, bool AlphaOnly, bool FixedColour>
struct SettledWriter
{
    static void Write(const QuadMapJob& job, int index, ArgbPixel p, uint16_t coverage)
    {
        if (coverage == 0) return;
        ArgbPixel& d = job.destRow[index];
        if constexpr (Mode == kPixelWriteCopy) {
            d = p;
            return;
        } else {
            if constexpr (Mode == kPixelWriteInvertAlpha)
                p.alpha = static_cast<uint8_t>(255 - p.alpha);
            else if constexpr (Mode == kPixelWriteOpaque)
                p.alpha = 255;
            uint32_t c = coverage;
            if (job.maskRow != nullptr) c = (c * job.maskRow[index].alpha) >> 8;
            if constexpr (AlphaOnly) {
                d.alpha = c == 255 ? p.alpha : static_cast<uint8_t>((c * p.alpha) >> 8);
            } else {
                if (p.alpha == 0) return;
                if constexpr (FixedColour) {
                    const ArgbPixel& f = job.mapper->fixedColour;
                    p.red = f.red;
                    p.green = f.green;
                    p.blue = f.blue;
                }
                BlendPixelOverScaled(&d, p, static_cast<uint16_t>(c));
            }
        }
    }
};

struct PlainWriter
{
    static void Write(const QuadMapJob& job, int index, ArgbPixel p, uint16_t coverage)
    {
        job.WritePixel(index, p, coverage);
    }
};

// Calls run.template operator()<Writer>() with the writer that the mapper's options select.
template <class Run, int... K>
void WithSettledWriter(const QuadMapper& m, Run&& run, std::integer_sequence<int, K...>)
{
    const int mode = m.pixelMode >= 0 && m.pixelMode <= 3 ? static_cast<int>(m.pixelMode)
                                                          : static_cast<int>(kPixelWriteAsIs);
    const int key = mode * 4 + (m.alphaOnly != 0 ? 2 : 0) + (m.useFixedColour != 0 ? 1 : 0);
    ((key == K ? (run.template operator()<SettledWriter<K / 4, (K / 2) % 2 != 0, K % 2 != 0>>(), 0) : 0),
     ...);
}

template <class Run>
void WithSettledWriter(const QuadMapper& m, Run&& run)
{
    WithSettledWriter(m, run, std::make_integer_sequence<int, 16>{});
}

}  // namespace

void QuadMapJob::Execute()
{
    if (b0 == a0 && a1 == b1) return;
    if (mapper->nearest != 0)
        ScanBand();
    else
        RenderBand();
}

void QuadMapJob::ExecutePlain()
{
    if (b0 == a0 && a1 == b1) return;
    if (mapper->nearest != 0)
        ScanBandWith<PlainWriter>();
    else
        RenderBandWith<PlainWriter>();
}

void QuadMapJob::RenderBand()
{
    WithSettledWriter(*mapper, [this]<class W>() { RenderBandWith<W>(); });
}

void QuadMapJob::ScanBand()
{
    WithSettledWriter(*mapper, [this]<class W>() { ScanBandWith<W>(); });
}

template <class Writer>
void QuadMapJob::RenderBandWith()
{
    const QuadMapper& m = *mapper;
    const BandGeometry g(bandHeight, a0, a1, b0, b1, m.destRight);
    const MapPoint aTop{sourceVA0, sourceHA0}, aBottom{sourceVA1, sourceHA1};
    const MapPoint bTop{sourceVB0, sourceHB0}, bBottom{sourceVB1, sourceHB1};
    const MapPoint LT = g.leftIsA ? aTop : bTop;
    const MapPoint LB = g.leftIsA ? aBottom : bBottom;
    const MapPoint RT = g.leftIsA ? bTop : aTop;
    const MapPoint RB = g.leftIsA ? bBottom : aBottom;
    const float topWidth = std::fabs(g.xR0 - g.xL0);
    const float bottomWidth = std::fabs(g.xR1 - g.xL1);
    const bool leftTopIsStart = g.xL0 == g.spanStart;
    const bool leftBottomIsStart = g.spanStart == g.xL1;
    const bool rightTopIsEnd = g.xR0 == g.spanEnd;

    MapPoint tl, tr, bl, br;
    auto top = [&](float t, MapPoint& out) { LerpPoint(LT, RT, out, t, topWidth); };
    auto bottom = [&](float t, MapPoint& out) { LerpPoint(LB, RB, out, t, bottomWidth); };

    WalkCoverage(g, m.destLeft, m.destRight, [&](const PixelVisit& p) {
        if (p.part == PixelPart::First) {
            const float tTop = std::min(topWidth, g.spanStart + p.w - g.xL0);
            const float tBottom = std::min(bottomWidth, g.spanStart + p.w - g.xL1);
            if (g.runLeft == 0) {
                tl = LT;
                top(tTop, tr);
                bl = LB;
                bottom(tBottom, br);
            } else if (leftTopIsStart) {
                tl = LT;
                top(tTop, tr);
                if (p.w <= g.runLeft) {
                    LerpPoint(LT, LB, br, p.w, g.runLeft);
                    bl = LT;
                } else {
                    bl = LB;
                    bottom(tBottom, br);
                }
            } else {
                (void)leftBottomIsStart;  // the only case left
                bl = LB;
                bottom(tBottom, br);
                if (p.w <= g.runLeft) {
                    LerpPoint(LB, LT, tr, p.w, g.runLeft);
                    tl = LB;
                } else {
                    tl = LT;
                    top(tTop, tr);
                }
            }
        } else if (p.part == PixelPart::Whole) {
            tl = tr;
            bl = br;
            const float x1 = p.x + 1;
            const float tTop = std::min(topWidth, x1 - g.xL0);
            const float tBottom = std::min(bottomWidth, x1 - g.xL1);
            const float tLeft = x1 - g.spanStart;
            const float tRight = x1 - g.minRight;
            if (!p.leftAtX && !p.rightAtX1) {
                top(tTop, tr);
                bottom(tBottom, br);
            } else if (!p.leftAtX && !rightTopIsEnd) {
                bottom(tBottom, br);
                LerpPoint(RT, RB, tr, tRight, g.runRight);
            } else if (!p.leftAtX) {
                top(tTop, tr);
                LerpPoint(RB, RT, br, tRight, g.runRight);
            } else if (!leftTopIsStart) {
                bottom(tBottom, br);
                if (tLeft <= g.runLeft)
                    LerpPoint(LB, LT, tr, tLeft, g.runLeft);
                else
                    top(tTop, tr);
            } else {
                top(tTop, tr);
                if (tLeft <= g.runLeft)
                    LerpPoint(LT, LB, br, tLeft, g.runLeft);
                else
                    bottom(tBottom, br);
            }
        } else {
            tl = tr;
            bl = br;
            if (g.runRight == 0) {
                tr = RT;
                br = RB;
            } else if (!rightTopIsEnd) {
                br = RB;
                tr = g.minRight <= p.x ? RT : RB;
            } else {
                tr = RT;
                br = g.minRight <= p.x ? RB : RT;
            }
        }
        if (!p.drawn) return;
        const uint16_t alpha = CoverageAlpha(m.opacity, p.coverage);
        if (alpha == 0) return;
        ArgbPixel sample;
        SampleFootprint(sample, tl, tr, bl, br);
        Writer::Write(*this, p.index, sample, alpha);
    });
}

template <class Writer>
void QuadMapJob::ScanBandWith()
{
    const QuadMapper& m = *mapper;
    int32_t xL = ToFixed16_16Nearest(a0);
    int32_t xR = ToFixed16_16Nearest(b0);
    int32_t hL = ToFixed16_16Nearest(sourceHA0);
    int32_t hR = ToFixed16_16Nearest(sourceHB0);
    int32_t vL = ToFixed16_16Nearest(sourceVA0);
    int32_t vR = ToFixed16_16Nearest(sourceVB0);
    if (b0 < a0) {
        std::swap(xL, xR);
        std::swap(hL, hR);
        std::swap(vL, vR);
    }
    const int64_t n = (static_cast<int64_t>(xR) - xL) >> 16;
    if (n == 0) return;
    const int64_t dh = (static_cast<int64_t>(hR) - hL) / n;
    const int64_t dv = (static_cast<int64_t>(vR) - vL) / n;
    int64_t h = hL;
    int64_t v = vL;
    // Not narrowed to 16 bits: a span far left of the row would wrap into it.
    const int32_t end = std::min<int32_t>(xR >> 16, m.destRight);
    for (int32_t x = xL >> 16; x < end; ++x, h += dh, v += dv) {
        if (x < 0) continue;
        int64_t row = std::min<int64_t>(v >> 16, m.sourceHeight - 1);
        if (row <= 0) row = 0;
        int64_t column = std::min<int64_t>(h >> 16, m.sourceWidth - 1);
        if (column <= 0) column = 0;
        const ArgbPixel* sourceRow = reinterpret_cast<const ArgbPixel*>(
            m.sourceRow0.row + static_cast<intptr_t>(row) * m.sourceRow0.step);
        ArgbPixel pixel = sourceRow[column];
        if (m.lightingOn != 0)
            m.light->ShadeScanSample(pixel, static_cast<float>(static_cast<double>(v) / 65536.0),
                                     static_cast<float>(static_cast<double>(h) / 65536.0));
        Writer::Write(*this, x, pixel, m.opacity);
    }
}

void PolygonFiller::FillBand(ArgbPixel* destRow, ArgbPixel* maskRow, int16_t destLeft, int16_t destRight)
{
    // Both sides on one line enclose nothing (the walk's coverage rules would still give the
    // pixels they cross some area).
    if (b0 == a0 && a1 == b1) return;
    const BandGeometry g(bandHeight, a0, a1, b0, b1, destRight);
    WalkCoverage(g, destLeft, destRight, [&](const PixelVisit& p) {
        if (!p.drawn) return;
        const uint32_t a = CoverageAlpha(opacity, p.coverage);
        if (a == 0) return;
        ArgbPixel& d = destRow[p.index];
        const uint32_t masked = maskRow != nullptr ? (maskRow[p.index].alpha * a) >> 8 : a;
        if (blendColour == 0) {
            d.alpha = static_cast<uint8_t>(masked);
            return;
        }
        if ((masked & 255) == 0) return;
        ArgbPixel s = colour;
        s.alpha = static_cast<uint8_t>(masked);
        BlendPixelOver(&d, &s);
    });
}
