// Soft rows of the Oval, Rectangle and Border: a distance per pixel in 24.8, mapped through the soft
// ramp of the mask's variant. Each (shape, variant) pair has its own loop.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/cpu_features.h"
#include "image/int_plane.h"
#include "select/mask_internal.h"
#include "select/mask_row_loops.h"
#include "select/selection_math.h"
#include "select/selectrix_mask.h"

using namespace selectrix_detail;

namespace {

// The mask's shape geometry, copied out once per row. e = hp - h = h - hi = li - l = l - lm >= 1.
struct ShapeRamp
{
    // Because e is at least 1, s.hp - s.h and s.li - s.l can be divisors without a zero check. The
    // order of these fields matters: each user below fills the struct by position, and a swap of
    // two int32_t values would still compile.
    int32_t l, h, m, lm, li, hi, hp;
};

// The product is taken in 64 bits since a 24.8 distance times 256 can pass 32 bits. For v from
// `from` to from + width the result runs 0 to 256; callers settle values outside that range first.
inline int32_t RampUp(int32_t from, int32_t v, int32_t width)
{
    return static_cast<int32_t>((static_cast<int64_t>(v) - from) * 256 / width);
}

// V fixes where the ramps lie. kAtOrBelow and kWithin fade inside the edges l and h, so their
// weight is 0 past them; kAbove and kOutside fade beyond the edges, so their weight is still 0 at
// h and reaches 256 one ramp width further on.
template <int V>
inline int32_t ShapeWeightOf(const ShapeRamp& s, int32_t d)
{
    if constexpr (V == kAbove) {
        if (d <= s.h) return 0;
        if (d > s.hp) return 256;
        // With h = 2560 and hp = 2816, d = 2624 gives 64 * 256 / 256 = 64, a quarter of full
        // weight.
        return RampUp(s.h, d, s.hp - s.h);
    } else if constexpr (V == kAtOrBelow) {
        if (d <= s.hi) return 256;
        if (d > s.h) return 0;
        return RampDown(s.hi, d, s.h);
    } else if constexpr (V == kWithin) {
        if (d > s.h || d < s.l) return 0;
        if (d >= s.li && d <= s.hi) return 256;
        // m picks the ramp, which matters when the band is narrower than two ramp widths: li then
        // exceeds hi, the full-weight test above cannot succeed, and the weight peaks below 256.
        // With l = 1000, h = 1200, m = 1100 and e = 256, d = 1050 gives 50.
        if (d < s.m) return RampUp(s.l, d, s.li - s.l);
        return RampDown(s.hi, d, s.h);
    } else {
        if (d >= s.l && d <= s.h) return 0;
        if (d <= s.lm || d >= s.hp) return 256;
        if (d < s.m) return RampDown(s.lm, d, s.l);
        return RampUp(s.h, d, s.hp - s.h);
    }
}

// Vertical distance of image row y from the centre: |y * 256 - centre|, doubled when interlaced,
// times scale, then stretched. Kept below 2^30 so that every later sum fits.
int32_t RowDistance(const SelectrixMask& m, int32_t y)
{
    // Widened before the multiplication, so that neither y * 256 nor the later doubling overflows.
    // Row 10 with centerRow256 = 1280 is 1280 away, or 2560 when interlaced, before scale applies.
    int64_t dy = static_cast<int64_t>(y) * 256 - m.centerRow256;
    if (dy < 0) dy = -dy;
    if (m.interlaced) dy *= 2;
    int32_t d = TruncSat(static_cast<double>(dy) * m.scale, 1073741824.0);
    if (d < 0) d = 0;
    if (m.stretchRows) d = FixedMul(d, m.stretch16);
    return d;
}

// The least n whose IntSqrt16 exceeds t (0 when t < 0: no distance lies at or below it).
inline int64_t SquareBound(int32_t t)
{
    if (t < 0) return 0;
    // Dropping four bits matches the step of 16 in IntSqrt16's results. For t = 100, k is 7 and
    // the bound 49: n = 48 has root 6 and distance 96, while n = 49 gives 112, already above t.
    // The square needs 64 bits for large t.
    const int64_t k = (t >> 4) + 1;
    return k * k;
}

constexpr int32_t kZoneDeep = 0, kZoneInner = 1, kZoneBand = 2, kZoneOuter = 3, kZoneBeyond = 4;

// The equalities match ShapeWeightOf<kOutside>: lm and hp already count as full weight, l and h
// still as zero. Inner and Outer therefore hold just the values strictly on a ramp. The tests rely
// on lm < l <= h < hp.
inline int32_t ZoneOf(const ShapeRamp& s, int32_t v)
{
    if (v <= s.lm) return kZoneDeep;
    if (v < s.l) return kZoneInner;
    if (v <= s.h) return kZoneBand;
    if (v < s.hp) return kZoneOuter;
    return kZoneBeyond;
}

// Outside weight of a square distance made of two offsets: the ramps meet at the corners.
inline int32_t RectOutsideWeight(const ShapeRamp& s, int32_t ax, int32_t dy)
{
    const int32_t za = ZoneOf(s, ax);
    const int32_t zd = ZoneOf(s, dy);
    auto ri = [&s](int32_t v) { return RampDown(s.lm, v, s.l); };
    auto ro = [&s](int32_t v) { return RampUp(s.h, v, s.hp - s.h); };
    if (za == kZoneBeyond || zd == kZoneBeyond) return 256;
    if (za == kZoneDeep && zd == kZoneDeep) return 256;
    // With one offset Deep, the other is the larger and alone decides the weight, as it would in a
    // plain square distance.
    if (za == kZoneDeep || zd == kZoneDeep) {
        const int32_t other = za == kZoneDeep ? dy : ax;
        const int32_t zone = za == kZoneDeep ? zd : za;
        if (zone == kZoneInner) return ri(other);
        if (zone == kZoneOuter) return ro(other);
        return 0;
    }
    if (za == kZoneBand || zd == kZoneBand) {
        const int32_t other = za == kZoneBand ? dy : ax;
        const int32_t zone = za == kZoneBand ? zd : za;
        return zone == kZoneOuter ? ro(other) : 0;
    }
    // The one case that differs from ramping max(ax, dy): in a corner of the hole both ramps apply
    // and their weights multiply, so two weights of 128 give 64.
    if (za == kZoneInner && zd == kZoneInner) return (ri(ax) * ri(dy)) >> 8;
    if (za == kZoneOuter && zd == kZoneOuter) return std::max(ro(ax), ro(dy));
    // What remains is one offset Inner and the other Outer; the outer one is the larger, so its
    // ramp decides.
    return ro(za == kZoneOuter ? ax : dy);
}

// Works in squared distances with four bits dropped from each offset. Offsets of 768 and 1024 (3
// and 4 pixels) become 48 and 64, their squares add up to 6400, and the root 80 times 16 is 1280,
// or 5 pixels in 24.8.
template <int V>
void OvalRow(const SelectrixMask& m, int32_t y, int32_t* out)
{
    const ShapeRamp s{m.shapeLow256,          m.shapeHigh256,        m.shapeMid256,
                      m.shapeLowMinusEdge256, m.shapeLowPlusEdge256, m.shapeHighMinusEdge256,
                      m.shapeHighPlusEdge256};
    const int32_t n = m.width;
    constexpr bool kFarSide = V == kAbove || V == kOutside;
    constexpr int32_t kOffChord = kFarSide ? 256 : 0;
    const int32_t dy = RowDistance(m, y);
    // dy is the least distance a pixel of this row can have, so past the last ramp the whole row
    // is constant. The limit is hp for the variants that fade beyond h, and h for the others.
    if (dy > (kFarSide ? s.hp : s.h)) {
        std::fill(out, out + n, kOffChord);
        return;
    }
    // The chord of this row; pixels outside it are settled without a square root.
    const int64_t q = static_cast<int64_t>(dy >> 4) * (dy >> 4);
    const int64_t rem = (kFarSide ? m.shapeOuterSquared : m.shapeHighSquared256) - q;
    // rem is clamped because a negative value cast to unsigned would become a huge chord. At 0 the
    // chord shrinks to the centre column.
    const int32_t xr = IntSqrt16(rem > 0 ? static_cast<uint64_t>(rem) : 0);
    int32_t lo = -xr, hi = xr;
    // xr is measured after stretching, but the loop compares dx before stretching, so the limits
    // are divided by the stretch. With a stretch of 2, xr = 1280 becomes a limit of 640.
    if (m.stretchColumns) {
        const float f = 1.0f / m.stretch;
        hi = TruncSat(static_cast<double>(xr) * f);
        lo = TruncSat(static_cast<double>(-xr) * f);
    }
    // Prepare's rows: every pixel's whole root in doubles and its weight from the table.
    if (m.ovalWeights != nullptr && OvalRowFits(-m.centerColumn256, n, m.stretchColumns ? m.stretch16 : 65536, q)) {
        // The variant reaches this call only through kOffChord; weights on the chord come from the
        // table, so the table has to belong to the mask's current variant and ramps.
        OvalWeightRow(UseAvx2(), -m.centerColumn256, n, lo, hi, kOffChord, m.stretchColumns != 0, m.stretch16, q,
                      OvalWeights{m.ovalWeights, m.ovalWeightsLast, m.ovalRunFirst, m.ovalRunLast}, out);
        return;
    }
    // Squared distances at which the weight stops being constant, so that the pixels off the ramp
    // need no square root: d = floor(sqrt(n)) x 16 <= t exactly when n < SquareBound(t).
    int64_t constLow = 0, constHigh = INT64_MAX;
    int32_t valueLow = 0, valueHigh = 0;
    if constexpr (V == kAtOrBelow) {
        constLow = SquareBound(s.hi), valueLow = 256;
        constHigh = SquareBound(s.h), valueHigh = 0;
    } else if constexpr (V == kAbove) {
        constLow = SquareBound(s.h), valueLow = 0;
        constHigh = SquareBound(s.hp), valueHigh = 256;
    }
    int32_t dx = -m.centerColumn256;
    for (int32_t x = 0; x < n; ++x, dx += 256) {
        if (dx < lo || dx > hi) {
            out[x] = kOffChord;
            continue;
        }
        const int32_t sx = m.stretchColumns ? FixedMul(dx, m.stretch16) : dx;
        const int64_t sq = q + static_cast<int64_t>(sx >> 4) * (sx >> 4);
        // sq holds the stretched column offset, so it can be compared with bounds built from the
        // unsquared limits in s. Only pixels between the two bounds pay for IntSqrt16.
        if (sq < constLow)
            out[x] = valueLow;
        else if (sq >= constHigh)
            out[x] = valueHigh;
        else
            out[x] = ShapeWeightOf<V>(s, IntSqrt16(static_cast<uint64_t>(sq)));
    }
}

// The distance is the larger of the two axis offsets, which makes the contours rectangles.
// kOutside alone needs the offsets kept apart, since the corners of its hole combine two ramps and
// max would lose one of them.
template <int V>
void RectangleRow(const SelectrixMask& m, int32_t y, int32_t* out)
{
    const ShapeRamp s{m.shapeLow256,          m.shapeHigh256,        m.shapeMid256,
                      m.shapeLowMinusEdge256, m.shapeLowPlusEdge256, m.shapeHighMinusEdge256,
                      m.shapeHighPlusEdge256};
    const int32_t n = m.width;
    constexpr bool kFarSide = V == kAbove || V == kOutside;
    const int32_t dy = RowDistance(m, y);
    if (dy > (kFarSide ? s.hp : s.h)) {
        std::fill(out, out + n, kFarSide ? 256 : 0);
        return;
    }
    int32_t dx = -m.centerColumn256;
    for (int32_t x = 0; x < n; ++x, dx += 256) {
        int32_t ax = dx < 0 ? -dx : dx;
        if (m.stretchColumns) ax = FixedMul(ax, m.stretch16);
        if constexpr (V == kOutside)
            out[x] = RectOutsideWeight(s, ax, dy);
        else
            out[x] = ShapeWeightOf<V>(s, std::max(dy, ax));
    }
}

// The distance is to the nearest image edge, so it grows towards the middle, and low values lie
// along the frame. Interlacing and scale change only the vertical part; columns count as 256 per
// pixel.
template <int V>
void BorderRow(const SelectrixMask& m, int32_t y, int32_t* out)
{
    const ShapeRamp s{m.shapeLow256,          m.shapeHigh256,        m.shapeMid256,
                      m.shapeLowMinusEdge256, m.shapeLowPlusEdge256, m.shapeHighMinusEdge256,
                      m.shapeHighPlusEdge256};
    const int32_t n = m.width;
    // Row y lies y from the top and height - y from the bottom: the top row is 0, the bottom row 1.
    int64_t v = static_cast<int64_t>(std::min(y, m.height - y)) * 256;
    if (m.interlaced) v *= 2;
    const int32_t vs = TruncSat(static_cast<double>(v) * m.scale, 1073741824.0);
    for (int32_t x = 0; x < n; ++x) {
        // With n = 100, column 3 gives 768 and column 99 gives 256. If vs is 2560, columns 10 to
        // 90 all take the row's own distance.
        const int32_t h = std::min(x, n - x) * 256;
        out[x] = ShapeWeightOf<V>(s, std::min(vs, h));
    }
}

}  // namespace

// Applies the kAtOrBelow ramp whatever the mask's variant is; ShapeWeight is the one that follows
// the variant.
void SelectrixMask::SoftInside(int32_t* out, int32_t d) const
{
    const ShapeRamp s{shapeLow256,         shapeHigh256,          shapeMid256,         shapeLowMinusEdge256,
                      shapeLowPlusEdge256, shapeHighMinusEdge256, shapeHighPlusEdge256};
    *out = ShapeWeightOf<kAtOrBelow>(s, d);
}

// Like SoftInside this ignores the variant, here using the kWithin ramps on both edges.
int32_t SelectrixMask::SoftBand(int32_t v) const
{
    const ShapeRamp s{shapeLow256,         shapeHigh256,          shapeMid256,         shapeLowMinusEdge256,
                      shapeLowPlusEdge256, shapeHighMinusEdge256, shapeHighPlusEdge256};
    return ShapeWeightOf<kWithin>(s, v);
}

void SelectrixMask::SoftBand(int32_t* out, int32_t v) const { *out = SoftBand(v); }

void SelectrixMask::ComputeShapeRow(int32_t y)
{
    if (softRow == nullptr) return;
    // Prepared weights come before the switch on kind, so they serve any kind that has them. Only
    // this path checks y against the height; the shape functions below compute whatever row they
    // are given.
    if (prepared && weights != nullptr) {
        if (y >= 0 && y < height)
            std::memcpy(softRow, weights->Row(y), static_cast<std::size_t>(width) * sizeof(int32_t));
        else
            ClearSoftRow();
        return;
    }
    switch (kind) {
        case kOval:
            ShapeOvalRow(y);
            return;
        case kRectangle:
            ShapeRectangleRow(y);
            return;
        case kBorder:
            ShapeBorderRow(y);
            return;
        case kWedge:
            ShapeWedgeRow(y);
            return;
        default:
            return;  // not a shape: the row is left as it is
    }
}

// Turns the run-time variant into a template argument once per row, keeping the choice out of the
// pixel loop. A variant not listed leaves softRow with its previous contents, as in the Rectangle
// and Border versions.
void SelectrixMask::ShapeOvalRow(int32_t y)
{
    switch (variant) {
        case kAbove:
            OvalRow<kAbove>(*this, y, softRow);
            break;
        case kAtOrBelow:
            OvalRow<kAtOrBelow>(*this, y, softRow);
            break;
        case kWithin:
            OvalRow<kWithin>(*this, y, softRow);
            break;
        case kOutside:
            OvalRow<kOutside>(*this, y, softRow);
            break;
        default:
            break;
    }
}

void SelectrixMask::ShapeRectangleRow(int32_t y)
{
    switch (variant) {
        case kAbove:
            RectangleRow<kAbove>(*this, y, softRow);
            break;
        case kAtOrBelow:
            RectangleRow<kAtOrBelow>(*this, y, softRow);
            break;
        case kWithin:
            RectangleRow<kWithin>(*this, y, softRow);
            break;
        case kOutside:
            RectangleRow<kOutside>(*this, y, softRow);
            break;
        default:
            break;
    }
}

void SelectrixMask::ShapeBorderRow(int32_t y)
{
    switch (variant) {
        case kAbove:
            BorderRow<kAbove>(*this, y, softRow);
            break;
        case kAtOrBelow:
            BorderRow<kAtOrBelow>(*this, y, softRow);
            break;
        case kWithin:
            BorderRow<kWithin>(*this, y, softRow);
            break;
        case kOutside:
            BorderRow<kOutside>(*this, y, softRow);
            break;
        default:
            break;
    }
}

// Takes one finished distance, so for a Rectangle with kOutside it cannot reproduce the corner
// product of RectOutsideWeight. An unlisted variant weighs 0 here, whereas the row functions write
// nothing.
int32_t SelectrixMask::ShapeWeight(int32_t d) const
{
    const ShapeRamp s{shapeLow256,         shapeHigh256,          shapeMid256,         shapeLowMinusEdge256,
                      shapeLowPlusEdge256, shapeHighMinusEdge256, shapeHighPlusEdge256};
    switch (variant) {
        case kAbove:
            return ShapeWeightOf<kAbove>(s, d);
        case kAtOrBelow:
            return ShapeWeightOf<kAtOrBelow>(s, d);
        case kWithin:
            return ShapeWeightOf<kWithin>(s, d);
        case kOutside:
            return ShapeWeightOf<kOutside>(s, d);
        default:
            return 0;
    }
}
