#include "filters/box_blur.h"

#include <algorithm>
#include <vector>

#include "filters/filter_rows_avx2.h"
#include "image/cpu_features.h"
#include "image/pixel_math.h"
#include "image/running_window.h"
#include "image/tqx_world.h"
#include "workers/band_runner.h"

namespace {

// How one line is blurred: positions within full - 1 of the output weigh 256, the two at
// distance full weigh endWeight (0 for a whole radius). Outputs interiorFirst .. interiorLast have
// their whole window inside the line and use the pass's reciprocal; the others divide the weight
// present exactly. full = 0 copies the line.
struct LinePlan
{
    int length = 0;
    int full = 0;
    int endWeight = 0;
    int interiorFirst = 0;
    int interiorLast = -1;
    bool fractional = false;
    int32_t reciprocal = 0;
    int32_t bias = 0;
};

// Whole radius r: every position within r counts once. A column pass ends its interior one output
// earlier than a row pass, so that output divides exactly (the passes are not symmetric there).
LinePlan WholePlan(int length, int radius, bool columnPass)
{
    LinePlan p;
    p.length = length;
    const int r = std::min(std::max(radius, 0), length / 2);
    if (length < 2 || r == 0) return p;  // copy
    p.full = r + 1;
    p.interiorFirst = r + 1;
    p.interiorLast = length - r - (columnPass ? 2 : 1);
    const int32_t count = 2 * r + 1;
    p.reciprocal = 65536 / count;
    p.bias = (65536 - p.reciprocal * count) * 255;
    return p;
}

// taps n, fraction f: positions within n - 1 weigh 256, those at distance n weigh f.
LinePlan FractionalPlan(int length, int taps, int fraction, bool columnPass)
{
    LinePlan p;
    p.length = length;
    const int n = std::min(std::max(taps, 0), length / 2);
    if (length < 2 || n == 0) return p;  // copy
    p.fractional = true;
    p.full = n;
    p.endWeight = std::clamp(fraction, 0, 255);
    p.interiorFirst = n + 1;
    p.interiorLast = length - n - (columnPass ? 2 : 1);
    const int32_t e = 256 * (2 * n - 1) + 2 * p.endWeight;
    p.reciprocal = 8388608 / e;
    p.bias = (8388608 - p.reciprocal * e) * 255;
    return p;
}

// Element i of a line: lane 0 of the pixel at base + i x step (a row) or of row i at column x.
struct RowElements
{
    uint8_t* base;
    std::ptrdiff_t step;
    uint8_t* operator()(int i) const { return base + i * step; }
};
struct ColumnElements
{
    uint8_t* const* rows;  // rows[i - origin] is element i's row
    std::ptrdiff_t offset;
    int origin = 0;
    uint8_t* operator()(int i) const { return rows[i - origin] + offset; }
};

// A window sum is at most 255 times its weight: below this weight every sum stays under the 2^30
// that ExactDivider serves.
constexpr uint32_t kMostExactWeight = (1u << 30) / 256;

// The element arithmetic of the images' box blurs for RunWindow (image/running_window.h), over
// `lanes` parallel lines: lane k of element i is at in(i)[k x LS]. Lanes run innermost so that a
// whole row of columns is one vectorisable loop. sums holds lanes entries.
template <int LS, int FixedLanes, class In, class Out>
class BoxLines
{
  public:
    BoxLines(const LinePlan& planIn, In inIn, Out outIn, int lanesIn, int32_t* sumsIn)
        : plan(planIn), in(inIn), out(outIn), lanes(FixedLanes > 0 ? FixedLanes : lanesIn), sums(sumsIn)
    {
    }
    void Clear() { std::fill(sums, sums + lanes, 0); }
    void Add(int i, int32_t w)
    {
        const uint8_t* v = in(i);
        for (int k = 0; k < lanes; ++k) sums[k] += w * v[k * LS];
    }
    void StoreExact(int j, int64_t weightPresent)
    {
        const uint32_t weight = static_cast<uint32_t>(weightPresent);
        uint8_t* d = out(j);
        if (FixedLanes == 0 && weight <= kMostExactWeight) {
            // Many lanes share the divisor: one multiply each instead of a division.
            const ExactDivider divide(weight);
            for (int k = 0; k < lanes; ++k) {
                const uint32_t q = divide(static_cast<uint32_t>(sums[k]));
                d[k * LS] = static_cast<uint8_t>(q > 255u ? 255u : q);
            }
            return;
        }
        for (int k = 0; k < lanes; ++k) {
            const uint32_t q = static_cast<uint32_t>(sums[k]) / weight;
            d[k * LS] = static_cast<uint8_t>(q > 255u ? 255u : q);
        }
    }
    void Copy(int first, int end)
    {
        for (int i = first; i < end; ++i) {
            const uint8_t* s = in(i);
            uint8_t* d = out(i);
            for (int k = 0; k < lanes; ++k) d[k * LS] = s[k * LS];
        }
    }
    int Interior(int j, int stop)
    {
        const int t = plan.full;
        const int32_t a = plan.endWeight, g = 256 - a;
        const int32_t reciprocal = plan.reciprocal, bias = plan.bias;
        [[maybe_unused]] const bool avx2 = UseAvx2();
        // A few lanes (one row) keep their sums in locals: byte stores may alias the sums array.
        int32_t local[FixedLanes > 0 ? FixedLanes : 1];
        int32_t* acc = FixedLanes > 0 ? local : sums;
        if constexpr (FixedLanes > 0) std::copy(sums, sums + FixedLanes, local);
        if (plan.fractional) {
            for (; j < stop; ++j) {
                const uint8_t* enterFull = in(j + t - 1);
                const uint8_t* enterEnd = in(j + t);
                const uint8_t* leaveEnd = in(j - t - 1);
                const uint8_t* leaveFull = in(j - t);
                uint8_t* d = out(j);
                int k = 0;
                if constexpr (LS == 1 && FixedLanes == 0) {
                    if (avx2)
                        k = BoxColumnStepAvx2(acc, enterFull, enterEnd, leaveEnd, leaveFull, d, lanes, a,
                                              reciprocal, bias, true);
                }
                for (; k < lanes; ++k) {
                    const int32_t s = acc[k] + g * enterFull[k * LS] + a * enterEnd[k * LS] -
                                      a * leaveEnd[k * LS] - g * leaveFull[k * LS];
                    acc[k] = s;
                    d[k * LS] = static_cast<uint8_t>((reciprocal * s + bias) >> 23);
                }
            }
        } else {
            // Whole radius r = t - 1: the running sum carries weight 256 per value, so sum >> 8 is
            // the plain window sum that the 16-bit reciprocal applies to.
            const int r = t - 1;
            for (; j < stop; ++j) {
                const uint8_t* enter = in(j + r);
                const uint8_t* leave = in(j - r - 1);
                uint8_t* d = out(j);
                int k = 0;
                if constexpr (LS == 1 && FixedLanes == 0) {
                    if (avx2)
                        k = BoxColumnStepAvx2(acc, enter, nullptr, nullptr, leave, d, lanes, 0, reciprocal,
                                              bias, false);
                }
                for (; k < lanes; ++k) {
                    const int32_t s = acc[k] + 256 * (enter[k * LS] - leave[k * LS]);
                    acc[k] = s;
                    d[k * LS] = static_cast<uint8_t>((reciprocal * (s >> 8) + bias) >> 16);
                }
            }
        }
        if constexpr (FixedLanes > 0) std::copy(local, local + FixedLanes, sums);
        return stop;
    }

  private:
    const LinePlan& plan;
    In in;
    Out out;
    int lanes;
    int32_t* sums;
};

// Outputs [first, end) (end < 0: to the line's end) of `laneCount` parallel lines.
template <int LS, int FixedLanes, class In, class Out>
void BlurLanes(const LinePlan& plan, In in, Out out, int laneCount, int32_t* sums, int first = 0,
               int end = -1)
{
    BoxLines<LS, FixedLanes, In, Out> lines(plan, in, out, laneCount, sums);
    RunWindow(lines, plan.length, plan.full, plan.endWeight, plan.interiorFirst, plan.interiorLast, first,
              end < 0 ? plan.length : end);
}

// The area common to both images, with its row pointers; nothing when either has no pixels or
// they are the same image.
class PassArea
{
  public:
    PassArea(const TQXWorld* source, TQXWorld* destination)
    {
        if (source == nullptr || destination == nullptr || source->pixels == nullptr ||
            destination->pixels == nullptr || source == destination)
            return;
        width_ = std::min<int>(source->width, destination->width);
        height_ = std::min<int>(source->height, destination->height);
        if (width_ <= 0 || height_ <= 0) return;
        in_.resize(static_cast<std::size_t>(height_));
        out_.resize(static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            // The source is only read; the lane engine takes one pointer type for both sides.
            in_[y] = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(RowAt(*source, y)));
            out_[y] = reinterpret_cast<uint8_t*>(RowAt(*destination, y));
        }
        ok_ = true;
    }
    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint8_t* const* in() const { return in_.data(); }
    uint8_t* const* out() const { return out_.data(); }

  private:
    bool ok_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t*> in_;
    std::vector<uint8_t*> out_;
};

// NC = 4 blurs every byte; NC = 1 alpha only (byte 0), leaving the destination's other bytes.
// The plain running sum, one pixel after the other: the reference of the fast row pass below.
template <int NC>
void RowsPassReference(TQXWorld* destination, const TQXWorld* source, bool fractional, int radiusOrTaps,
                       int fraction)
{
    PassArea area(source, destination);
    if (!area.ok()) return;
    const LinePlan plan = fractional ? FractionalPlan(area.width(), radiusOrTaps, fraction, false)
                                     : WholePlan(area.width(), radiusOrTaps, false);
    int32_t sums[NC];
    for (int y = 0; y < area.height(); ++y)
        BlurLanes<1, NC>(plan, RowElements{area.in()[y], 4}, RowElements{area.out()[y], 4}, NC, sums);
}

// One row from prefix sums: prefix[(i + 1) NC + c] is the sum of channel c over pixels 0 .. i.
// The running sum equals the weighted window sum exactly, so every output is that sum taken from
// the prefix, and the interior has no carried dependency and vectorises. Bytes as RowsPassReference.
template <int NC>
void BlurRowFromPrefix(const LinePlan& plan, const uint8_t* in, uint8_t* out, int32_t* prefix)
{
    const int length = plan.length;
    if (plan.full == 0) {
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < NC; ++c) out[4 * i + c] = in[4 * i + c];
        return;
    }
    const int t = plan.full;
    const int32_t a = plan.endWeight;
    // The running totals stay in registers; reading back the previous store would serialise the loop.
    const bool avx2 = NC == 4 && UseAvx2();
    if (avx2) {
        BoxRowPrefixAvx2(in, length, prefix);
    } else {
        int32_t run[NC] = {};
        for (int c = 0; c < NC; ++c) prefix[c] = 0;
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < NC; ++c) {
                run[c] += in[4 * i + c];
                prefix[(i + 1) * NC + c] = run[c];
            }
    }
    // Outputs whose window is cut by the line: the weight present divides exactly.
    auto exact = [&](int j) {
        const int lo = std::max(j - t + 1, 0), hi = std::min(j + t - 1, length - 1);
        uint32_t weight = 256u * static_cast<uint32_t>(hi - lo + 1);
        const bool left = a != 0 && j - t >= 0, right = a != 0 && j + t < length;
        weight += (left ? static_cast<uint32_t>(a) : 0u) + (right ? static_cast<uint32_t>(a) : 0u);
        for (int c = 0; c < NC; ++c) {
            int32_t s = 256 * (prefix[(hi + 1) * NC + c] - prefix[lo * NC + c]);
            if (left) s += a * in[4 * (j - t) + c];
            if (right) s += a * in[4 * (j + t) + c];
            const uint32_t q = static_cast<uint32_t>(s) / weight;
            out[4 * j + c] = static_cast<uint8_t>(q > 255u ? 255u : q);
        }
    };
    const int first = plan.interiorFirst, last = plan.interiorLast;
    const int headEnd = std::min(first, length);
    for (int j = 0; j < headEnd; ++j) exact(j);
    const int32_t reciprocal = plan.reciprocal, bias = plan.bias;
    if (last >= first) {
        // Channel-interleaved index m = NC j + c over the interior; its pixel byte 4 j + c is m
        // itself for four channels and 4 m for alpha alone.
        constexpr int kByte = NC == 4 ? 1 : 4;
        const int m0 = first * NC, m1 = (last + 1) * NC;
        const int up = t * NC, down = (t - 1) * NC;
        if (plan.fractional) {
            const int side = 4 * t;
            const int mv = avx2 ? BoxRowInteriorAvx2(prefix, in, out, m0, m1, up, down, side, a, reciprocal, bias, true)
                                : m0;
            for (int m = mv; m < m1; ++m) {
                const int32_t s = 256 * (prefix[m + up] - prefix[m - down]) +
                                  a * (in[kByte * m - side] + in[kByte * m + side]);
                out[kByte * m] = static_cast<uint8_t>((reciprocal * s + bias) >> 23);
            }
        } else {
            const int mv = avx2 ? BoxRowInteriorAvx2(prefix, in, out, m0, m1, up, down, 0, 0, reciprocal, bias, false)
                                : m0;
            for (int m = mv; m < m1; ++m) {
                const int32_t s = prefix[m + up] - prefix[m - down];  // pixels j - (t - 1) .. j + t - 1
                out[kByte * m] = static_cast<uint8_t>((reciprocal * s + bias) >> 16);
            }
        }
    }
    for (int j = std::max(last + 1, headEnd); j < length; ++j) exact(j);
}

// Rows (items of a row pass) or column ranges (of a column pass) in bands; each slot keeps its own
// prefix row or lane sums.
template <int NC>
class PassBands : public BandWork
{
  public:
    PassBands(const LinePlan& planIn, const PassArea& areaIn, bool columnsIn)
        : plan(planIn), area(areaIn), columns(columnsIn)
    {
    }
    void RunItems(int32_t slot, int32_t first, int32_t end) override
    {
        if (columns) {
            // Bands of output rows, every column at once: each band writes whole rows of its own,
            // so no two bands touch the same pages of the destination.
            constexpr int kLaneStride = NC == 4 ? 1 : 4;
            BlurLanes<kLaneStride, 0>(
                plan, ColumnElements{area.in(), 0}, ColumnElements{area.out(), 0}, area.width() * NC,
                buffers.Get(slot, static_cast<std::size_t>(area.width()) * NC), first, end);
            return;
        }
        int32_t* prefix = buffers.Get(slot, (static_cast<std::size_t>(area.width()) + 1) * NC);
        for (int32_t y = first; y < end; ++y)
            BlurRowFromPrefix<NC>(plan, area.in()[y], area.out()[y], prefix);
    }

    const LinePlan& plan;
    const PassArea& area;
    bool columns;
    SlotScratch<int32_t> buffers;
};

template <int NC>
void RowsPass(TQXWorld* destination, const TQXWorld* source, bool fractional, int radiusOrTaps, int fraction,
              WorkerPool* pool = nullptr)
{
    PassArea area(source, destination);
    if (!area.ok()) return;
    const LinePlan plan = fractional ? FractionalPlan(area.width(), radiusOrTaps, fraction, false)
                                     : WholePlan(area.width(), radiusOrTaps, false);
    PassBands<NC> bands(plan, area, false);
    RunBands(pool, area.height(), 16, bands);
}

// One column (onlyColumn >= 0) or all of them; all of them run as sets of lanes per image row
// and give the same bytes as the columns one by one (BoxBlur.ColumnsAtOnceEqualColumnByColumn).
template <int NC>
void ColumnsPass(const TQXWorld* source, TQXWorld* destination, bool fractional, int radiusOrTaps,
                 int fraction, int onlyColumn, WorkerPool* pool = nullptr)
{
    PassArea area(source, destination);
    if (!area.ok()) return;
    const LinePlan plan = fractional ? FractionalPlan(area.height(), radiusOrTaps, fraction, true)
                                     : WholePlan(area.height(), radiusOrTaps, true);
    constexpr int kLaneStride = NC == 4 ? 1 : 4;
    if (onlyColumn >= 0) {
        if (onlyColumn >= area.width()) return;
        int32_t sums[NC];
        BlurLanes<kLaneStride, NC>(plan, ColumnElements{area.in(), 4 * onlyColumn},
                                   ColumnElements{area.out(), 4 * onlyColumn}, NC, sums);
        return;
    }
    // All columns as one set of lanes per image row: the interior step is one loop along the row
    // (walking strips of columns down the image was measured slower). With a pool, ranges of
    // output rows are the bands.
    PassBands<NC> bands(plan, area, true);
    RunBands(pool, area.height(), pool != nullptr ? 32 : area.height(), bands);
}

}  // namespace

namespace {

// The line plan of a radius in 1/256 pixel as the masked blur takes it: whole when the low byte is
// 0, else taps (radius >> 8) + 1 with that fraction.
LinePlan PlanOf256(int length, int radius256, bool columnPass)
{
    return (radius256 & 255) == 0 ? WholePlan(length, radius256 >> 8, columnPass)
                                  : FractionalPlan(length, (radius256 >> 8) + 1, radius256 & 255, columnPass);
}

}  // namespace

struct BoxBlurBands::State
{
    int width = 0, height = 0;
    ScratchBuffer<uint8_t*> in;  // the source's rows
    LinePlan rowPlan, columnPlan;
    SlotScratch<uint8_t> rows;  // the row pass of the rows a band reads
    SlotScratch<uint8_t*> pointers;
    SlotScratch<int32_t> prefix;
    SlotScratch<int32_t> sums;

    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 4; }
    // Row y of the source blurred along the row into out, on slot.
    void RowPass(int32_t slot, int y, uint8_t* out)
    {
        BlurRowFromPrefix<4>(rowPlan, in.Get(0)[y], out,
                             prefix.Get(slot, (static_cast<std::size_t>(width) + 1) * 4));
    }
    // Outputs [first, end) of the column pass over the row-blurred rows (element i at rows[i - lo]).
    void ColumnPass(int32_t slot, uint8_t* const* rowsIn, int lo, int first, int end, uint8_t* const* out)
    {
        BlurLanes<1, 0>(columnPlan, ColumnElements{rowsIn, 0, lo}, ColumnElements{out, 0, first}, width * 4,
                        sums.Get(slot, RowBytes()), first, end);
    }
};

BoxBlurBands::BoxBlurBands(const TQXWorld* source, int radiusH, int radiusV)
{
    state = FxNew<State>();
    if (source == nullptr || source->pixels == nullptr || source->width <= 0 || source->height <= 0) return;
    State& s = *state;
    uint8_t** rows = nullptr;
    try {
        rows = s.in.Get(static_cast<std::size_t>(source->height));
    } catch (...) {
        FxDelete(state);
        throw;
    }
    s.width = source->width;
    s.height = source->height;
    for (int y = 0; y < s.height; ++y)
        // Only read; the lane engine takes one pointer type for both sides.
        rows[y] = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(RowAt(*source, y)));
    s.rowPlan = PlanOf256(s.width, radiusH, false);
    s.columnPlan = PlanOf256(s.height, radiusV, true);
}

BoxBlurBands::~BoxBlurBands() { FxDelete(state); }

bool BoxBlurBands::Ok() const { return state->height > 0; }

// Outputs [first, end) of the column pass read rows first - full - 1 .. end + full - 1.
int32_t BoxBlurBands::Reach() const { return state->columnPlan.full + 1; }

void BoxBlurBands::Blur(int32_t slot, int32_t first, int32_t end, uint8_t* const* out)
{
    State& s = *state;
    first = std::max(first, 0);
    end = std::min(end, s.height);
    if (first >= end) return;
    const int lo = std::max(0, first - Reach()), hi = std::min(s.height, end + Reach());
    const std::size_t rowBytes = s.RowBytes();
    uint8_t* rows = s.rows.Get(slot, static_cast<std::size_t>(hi - lo) * rowBytes);
    uint8_t** pointers = s.pointers.Get(slot, static_cast<std::size_t>(hi - lo));
    for (int y = lo; y < hi; ++y) {
        pointers[y - lo] = rows + static_cast<std::size_t>(y - lo) * rowBytes;
        s.RowPass(slot, y, pointers[y - lo]);
    }
    s.ColumnPass(slot, pointers, lo, first, end, out);
}

void BoxBlurBands::BlurWhole(WorkerPool* pool, uint8_t* const* out)
{
    State& s = *state;
    if (s.height <= 0) return;
    const std::size_t rowBytes = s.RowBytes();
    uint8_t* rows = s.rows.Get(0, static_cast<std::size_t>(s.height) * rowBytes);
    uint8_t** pointers = s.pointers.Get(0, static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) pointers[y] = rows + static_cast<std::size_t>(y) * rowBytes;
    RunBandsOf(pool, s.height, 16, [&](int32_t slot, int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) s.RowPass(slot, y, pointers[y]);
    });
    RunBandsOf(pool, s.height, pool != nullptr ? 32 : s.height,
               [&](int32_t slot, int32_t first, int32_t end) {
                   s.ColumnPass(slot, pointers, 0, first, end, out + first);
               });
}

bool BoxBlurRowsThenColumns(const TQXWorld* source, TQXWorld* destination, int radiusH, int radiusV,
                            WorkerPool* pool)
{
    if (source == nullptr || destination == nullptr || source->width != destination->width ||
        source->height != destination->height)
        return false;
    PassArea area(source, destination);
    if (!area.ok()) return false;
    BoxBlurBands bands(source, radiusH, radiusV);
    // Bands of their own only while their overlap stays small and several threads share them: one
    // thread gains nothing from them over the two passes.
    if (BandSlots(pool) > 1 && bands.Reach() <= BoxBlurBands::kOnePassReach)
        RunBandsOf(pool, area.height(), BoxBlurBands::kBandRows,
                   [&](int32_t slot, int32_t first, int32_t end) {
                       bands.Blur(slot, first, end, area.out() + first);
                   });
    else
        bands.BlurWhole(pool, area.out());
    return true;
}

void BoxBlurRows(TQXWorld* destination, const TQXWorld* source, int radius, WorkerPool* pool)
{
    RowsPass<4>(destination, source, false, radius, 0, pool);
}

void BoxBlurColumns(const TQXWorld* source, TQXWorld* destination, int radius, WorkerPool* pool)
{
    ColumnsPass<4>(source, destination, false, radius, 0, -1, pool);
}

void BoxBlurColumn(const TQXWorld* source, TQXWorld* destination, int radius, int column)
{
    if (column >= 0) ColumnsPass<4>(source, destination, false, radius, 0, column);
}

void BoxBlurRowsFractional(TQXWorld* destination, const TQXWorld* source, int taps, int fraction,
                           WorkerPool* pool)
{
    RowsPass<4>(destination, source, true, taps, fraction, pool);
}

void BoxBlurColumnsFractional(const TQXWorld* source, TQXWorld* destination, int taps, int fraction,
                              WorkerPool* pool)
{
    ColumnsPass<4>(source, destination, true, taps, fraction, -1, pool);
}

void BoxBlurColumnFractional(const TQXWorld* source, TQXWorld* destination, int taps, int fraction,
                             int column)
{
    if (column >= 0) ColumnsPass<4>(source, destination, true, taps, fraction, column);
}

void AlphaBlurRows(TQXWorld* destination, const TQXWorld* source, int radius)
{
    RowsPass<1>(destination, source, false, radius, 0);
}

void AlphaBlurColumn(const TQXWorld* source, TQXWorld* destination, int radius, int column)
{
    if (column >= 0) ColumnsPass<1>(source, destination, false, radius, 0, column);
}

void AlphaBlurRowsFractional(TQXWorld* destination, const TQXWorld* source, int taps, int fraction)
{
    RowsPass<1>(destination, source, true, taps, fraction);
}

void AlphaBlurColumnFractional(const TQXWorld* source, TQXWorld* destination, int taps, int fraction,
                               int column)
{
    if (column >= 0) ColumnsPass<1>(source, destination, true, taps, fraction, column);
}

void BoxBlurWorld(TQXWorld* image, int radiusH, int radiusV, uint8_t /*interlaced: no effect*/)
{
    if (image == nullptr || image->pixels == nullptr) return;
    Rect bounds;
    image->GetBounds(bounds);
    TQXWorld temporary(bounds);
    if (temporary.pixels == nullptr) return;
    // The colours of the fresh storage are never read; clear them so no stale bytes exist.
    temporary.FillRect(bounds, ClearPixel);
    const int nH = radiusH >> 8;
    if (nH * 256 == radiusH)
        RowsPass<1>(&temporary, image, false, nH, 0);
    else
        RowsPass<1>(&temporary, image, true, nH + 1, radiusH - 256 * nH);
    const int nV = radiusV >> 8;
    if (nV * 256 == radiusV)
        ColumnsPass<1>(&temporary, image, false, nV, 0, -1);
    else
        ColumnsPass<1>(&temporary, image, true, nV + 1, radiusV - 256 * nV, -1);
}

void BoxBlurRowsReference(TQXWorld* destination, const TQXWorld* source, bool fractional, int radiusOrTaps,
                          int fraction, bool alphaOnly)
{
    if (alphaOnly)
        RowsPassReference<1>(destination, source, fractional, radiusOrTaps, fraction);
    else
        RowsPassReference<4>(destination, source, fractional, radiusOrTaps, fraction);
}

void BoxBlurColumnsReference(const TQXWorld* source, TQXWorld* destination, bool fractional, int radiusOrTaps,
                             int fraction, bool alphaOnly)
{
    if (alphaOnly)
        ColumnsPass<1>(source, destination, fractional, radiusOrTaps, fraction, -1);
    else
        ColumnsPass<4>(source, destination, fractional, radiusOrTaps, fraction, -1);
}
