#include "image/int_plane.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "image/cpu_features.h"
#include "image/int_convert.h"
#include "image/int_plane_avx2.h"
#include "image/running_window.h"
#include "image/tqx_world.h"
#include "memory_exception.h"
#include "workers/band_runner.h"

namespace {

// Bytes for count int32 values; a count that cannot be held raises the memory exception, as
// FxNewArray does.
std::size_t AllocationBytes(std::size_t count)
{
    if (count > static_cast<std::size_t>(-1) / sizeof(int32_t)) throw CMemoryException();
    return count * sizeof(int32_t);
}

struct ArrayFree
{
    void operator()(void* p) const noexcept { FxFree(p); }
};

// The window of one blur line: taps T = min(taps, L / 2), end weight a (0..255), g = 256 - a.
// Output j weighs the elements within T - 1 by 256 and the two at distance T by a, divided by the
// weight present in the line. The start and end outputs are divided exactly; the interior, where
// the whole window E = 256 (2T - 1) + 2a lies inside the line, uses (R x h) >> 19 with
// R = 2^19 / E, which can fall short of the exact quotient (kept: it fixes the rounding).
using BlurWindow = IntPlane::BlurWindow;

BlurWindow MakeWindow(int taps, int fraction, int length)
{
    BlurWindow w;
    w.taps = std::min(taps, length / 2);
    w.a = std::clamp(fraction, 0, 255);
    w.g = 256 - w.a;
    if (w.taps >= 1) {
        const int64_t full = 256 * (2 * static_cast<int64_t>(w.taps) - 1) + 2 * w.a;
        w.reciprocal = 524288 / full;
    }
    return w;
}

// Whether every window sum over values within +-maxAbs, and its product with the reciprocal
// (at most 2^19 maxAbs), stays inside int32: then the 32-bit passes below give the 64-bit passes'
// values. The prefix sums and the running sums on their way from one window to the next may pass
// int32; they wrap (unsigned arithmetic), and every difference or window they give is exact.
bool Fits32(const BlurWindow& w, int64_t maxAbs)
{
    if (w.taps < 1) return true;
    const int64_t full = 256 * (2 * static_cast<int64_t>(w.taps) - 1) + 2 * w.a;
    const int64_t limit = std::numeric_limits<int32_t>::max();
    return maxAbs * std::max<int64_t>(full, 524288) <= limit;
}

// prefix[hi] - prefix[lo] of wrapping prefix sums: exact whenever the true sum fits in int32.
inline int32_t PrefixSpan(const int32_t* prefix, int hi, int lo)
{
    return static_cast<int32_t>(static_cast<uint32_t>(prefix[hi]) - static_cast<uint32_t>(prefix[lo]));
}

int64_t MaxAbs(const int32_t* v, std::size_t count)
{
    int32_t hi = 0, lo = 0;
    const std::size_t done = UseAvx2() ? PlaneMaxMinAvx2(v, count, hi, lo) : 0;
    for (std::size_t i = done; i < count; ++i) {
        hi = std::max(hi, v[i]);
        lo = std::min(lo, v[i]);
    }
    return std::max<int64_t>(hi, -static_cast<int64_t>(lo));
}

// One line (stride 1) from 32-bit prefix sums, prefix[i + 1] = v[0] + .. + v[i]: the running sum
// is the weighted window sum exactly, so the interior has no carried dependency. Only when Fits32.
void BlurLineFromPrefix32(const int32_t* in, int32_t* out, int length, const BlurWindow& w, int32_t* prefix)
{
    const int T = w.taps;
    if (T < 1) {
        std::copy(in, in + length, out);
        return;
    }
    const bool avx2 = UseAvx2();
    if (avx2) {
        PlanePrefixAvx2(in, length, prefix);
    } else {
        prefix[0] = 0;
        uint32_t run = 0;  // in a register: reading back the previous store would serialise the loop
        for (int i = 0; i < length; ++i) {
            run += static_cast<uint32_t>(in[i]);
            prefix[i + 1] = static_cast<int32_t>(run);
        }
    }
    const int32_t a = w.a;
    auto exact = [&](int j) {
        const int lo = std::max(j - T + 1, 0), hi = std::min(j + T - 1, length - 1);
        int64_t s = 256 * static_cast<int64_t>(PrefixSpan(prefix, hi + 1, lo));
        int64_t weight = 256 * static_cast<int64_t>(hi - lo + 1);
        if (a != 0 && j - T >= 0) s += static_cast<int64_t>(a) * in[j - T], weight += a;
        if (a != 0 && j + T < length) s += static_cast<int64_t>(a) * in[j + T], weight += a;
        out[j] = SaturateToInt32(s / weight);
    };
    const int interiorEnd = length - T - 1;
    const int headEnd = std::min(T + 1, length);
    for (int j = 0; j < headEnd; ++j) exact(j);
    const int32_t reciprocal = static_cast<int32_t>(w.reciprocal);
    const int first = T + 1 <= interiorEnd && avx2
                          ? PlaneRowInteriorAvx2(prefix, in, out, T + 1, interiorEnd + 1, T, a, reciprocal)
                          : T + 1;
    for (int j = first; j <= interiorEnd; ++j) {
        const int32_t s = 256 * PrefixSpan(prefix, j + T, j - T + 1) + a * (in[j - T] + in[j + T]);
        out[j] = (reciprocal * s) >> 19;
    }
    for (int j = std::max(interiorEnd + 1, headEnd); j < length; ++j) exact(j);
}

// The element arithmetic of the plane's blur for RunWindow (image/running_window.h), over `lanes`
// parallel lines of one length: element i of lane k is read at in[(i - inFirst) * stride + k] and
// output j written at out[(j - outFirst) * stride + k], so either side may be a band of rows of its
// own. Acc int64_t serves any values; int32_t only when Fits32 (its sums wrap on their way from one
// window to the next, and every window they give is exact). sums holds lanes entries (a local array
// lets the interior step vectorise: stores to the plane cannot alias it).
template <class Acc, int FixedLanes>
class PlaneLines
{
  public:
    PlaneLines(const int32_t* inIn, std::ptrdiff_t inFirstIn, int32_t* outIn, std::ptrdiff_t outFirstIn,
               std::ptrdiff_t strideIn, int lanesIn, const BlurWindow& windowIn, Acc* sumsIn)
        : in(inIn),
          inFirst(inFirstIn),
          out(outIn),
          outFirst(outFirstIn),
          stride(strideIn),
          lanes(FixedLanes > 0 ? FixedLanes : lanesIn),
          window(windowIn),
          sums(sumsIn)
    {
    }
    void Clear() { std::fill(sums, sums + lanes, Acc{0}); }
    void Add(int i, int32_t w)
    {
        const int32_t* v = Line(i);
        for (int k = 0; k < lanes; ++k) sums[k] = Plus(sums[k], static_cast<Acc>(static_cast<Acc>(w) * v[k]));
    }
    void StoreExact(int j, int64_t weight)
    {
        int32_t* o = Target(j);
        for (int k = 0; k < lanes; ++k) o[k] = SaturateToInt32(static_cast<int64_t>(sums[k]) / weight);
    }
    void Copy(int first, int end)
    {
        for (int i = first; i < end; ++i) std::copy(Line(i), Line(i) + lanes, Target(i));
    }
    int Interior(int j, int stop)
    {
        const int T = window.taps;
        const Acc a = static_cast<Acc>(window.a), g = static_cast<Acc>(window.g);
        const Acc reciprocal = static_cast<Acc>(window.reciprocal);
        [[maybe_unused]] const bool avx2 = UseAvx2();
        for (; j < stop; ++j) {
            const int32_t* enterFull = Line(j + T - 1);
            const int32_t* enterEnd = Line(j + T);
            const int32_t* leaveEnd = Line(j - T - 1);
            const int32_t* leaveFull = Line(j - T);
            int32_t* o = Target(j);
            int k = 0;
            if constexpr (std::is_same_v<Acc, int32_t> && FixedLanes == 0)
                if (avx2)
                    k = PlaneColumnStepAvx2(sums, enterFull, enterEnd, leaveEnd, leaveFull, o, lanes, a,
                                            reciprocal);
            for (; k < lanes; ++k) {
                sums[k] =
                    Plus(sums[k], g * enterFull[k] + a * enterEnd[k] - a * leaveEnd[k] - g * leaveFull[k]);
                o[k] = SaturateToInt32(static_cast<int64_t>((reciprocal * sums[k]) >> 19));
            }
        }
        return stop;
    }

  private:
    static Acc Plus(Acc s, Acc v)
    {
        using Wide = std::make_unsigned_t<Acc>;
        return static_cast<Acc>(static_cast<Wide>(s) + static_cast<Wide>(v));
    }
    const int32_t* Line(int i) const { return in + (i - inFirst) * stride; }
    int32_t* Target(int j) const { return out + (j - outFirst) * stride; }

    const int32_t* in;
    std::ptrdiff_t inFirst;
    int32_t* out;
    std::ptrdiff_t outFirst;
    std::ptrdiff_t stride;
    int lanes;
    const BlurWindow& window;
    Acc* sums;
};

// Outputs [first, end) of laneCount parallel lines (PlaneLines says where they lie).
template <class Acc, int FixedLanes = 0>
void RunningWindow(const int32_t* in, std::ptrdiff_t inFirst, int32_t* out, std::ptrdiff_t outFirst,
                   int length, std::ptrdiff_t stride, int laneCount, const BlurWindow& w, int first, int end,
                   Acc* sums)
{
    PlaneLines<Acc, FixedLanes> lines(in, inFirst, out, outFirst, stride, laneCount, w, sums);
    RunWindow(lines, length, w.taps, w.a, w.taps + 1, length - w.taps - 1, first, end);
}

// Lanes per call of the column pass: the sums of one strip stay in a local array.
constexpr int kStrip = 2048;

// Outputs [first, end) of the column pass of rows x cols values, row i of the input at
// in + (i - inFirst) x cols, output row j at out + j x cols: in 32 bits when in32 (only when
// Fits32), else by the 64-bit sums; the same values.
void ColumnsOfRows(const int32_t* in, std::ptrdiff_t inFirst, int32_t* out, int rows, int cols,
                   const BlurWindow& w, bool in32, int first, int end)
{
    for (int k0 = 0; k0 < cols; k0 += kStrip) {
        const int lanes = std::min(kStrip, cols - k0);
        if (in32) {
            int32_t sums[kStrip];
            RunningWindow<int32_t>(in + k0, inFirst, out + k0, 0, rows, cols, lanes, w, first, end, sums);
        } else {
            int64_t sums[kStrip];
            RunningWindow<int64_t>(in + k0, inFirst, out + k0, 0, rows, cols, lanes, w, first, end, sums);
        }
    }
}

// Calls apply with the rule of kind (s - t, -t - s, |s| - t, or s) in the arithmetic of T.
template <class T, class Apply>
void WithThresholdRule(ThresholdKind kind, T t, Apply apply)
{
    switch (kind) {
        case ThresholdKind::Positive:
            apply([t](T s) { return s - t; });
            break;
        case ThresholdKind::Negative:
            apply([t](T s) { return -t - s; });
            break;
        case ThresholdKind::Absolute:
            apply([t](T s) { return (s < 0 ? -s : s) - t; });
            break;
        default:
            apply([](T s) { return s; });
            break;
    }
}

// The threshold rule in 64 bits throughout: a value times the scale can pass 32 bits.
void ThresholdReference(int32_t* values, std::size_t count, int scale, int threshold, ThresholdKind kind)
{
    WithThresholdRule<int64_t>(kind, threshold, [&](auto rule) {
        for (std::size_t i = 0; i < count; ++i) {
            const int64_t r = rule((static_cast<int64_t>(scale) * values[i]) >> 12);
            values[i] = r >= 0 ? SaturateToInt32(r) : 0;
        }
    });
}

// The same rule in 32 bits, for values whose products and steps stay inside int32.
void ThresholdValues32(int32_t* values, std::size_t count, int scale, int threshold, ThresholdKind kind)
{
    const std::size_t done = UseAvx2() ? PlaneThresholdAvx2(values, count, scale, threshold, static_cast<int>(kind)) : 0;
    WithThresholdRule<int32_t>(kind, threshold, [&](auto rule) {
        for (std::size_t i = done; i < count; ++i) {
            const int32_t r = rule((scale * values[i]) >> 12);
            values[i] = r >= 0 ? r : 0;
        }
    });
}

// Either rule over count values, the 32-bit one when nothing can overflow.
void ThresholdRange(int32_t* v, std::size_t count, int scale, int threshold, ThresholdKind kind)
{
    // When no product, shift or threshold step can leave int32, the same rule in 32 bits vectorises.
    const int64_t limit = std::numeric_limits<int32_t>::max();
    const int64_t scaled = (scale < 0 ? -static_cast<int64_t>(scale) : scale) * MaxAbs(v, count);
    const int64_t t = threshold < 0 ? -static_cast<int64_t>(threshold) : threshold;
    if (scaled > limit || (scaled >> 12) + 1 + t > limit) {
        ThresholdReference(v, count, scale, threshold, kind);
        return;
    }
    ThresholdValues32(v, count, scale, threshold, kind);
}

}  // namespace

IntPlane::IntPlane(int rowCount, int colCount, bool interlacedIn, bool allRowsOpenIn, Storage storage)
    : rows(rowCount), cols(colCount), interlaced(interlacedIn ? 1 : 0), allRowsOpen(allRowsOpenIn ? 1 : 0)
{
    if (rowCount < 0 || colCount < 0) return;
    const std::size_t count = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(colCount);
    // Zero-filled, so a plane that an interrupted or failed filter left unwritten reads as no edge.
    // The allocator raises its memory exception on failure; what was obtained is freed on the way out.
    const std::size_t n = static_cast<std::size_t>(rowCount);
    const bool withSpare = storage == Storage::WithSpare;
    if (withSpare && count > static_cast<std::size_t>(-1) / 2) throw CMemoryException();
    std::unique_ptr<int32_t[], ArrayFree> v(static_cast<int32_t*>(
        storage == Storage::Zeroed ? FxAllocateZeroed(AllocationBytes(count))
                                   : FxAllocate(AllocationBytes(withSpare ? 2 * count : count))));
    std::unique_ptr<int32_t[], ArrayFree> start(FxNewArray<int32_t>(n));
    std::unique_ptr<int32_t[], ArrayFree> end(FxNewArray<int32_t>(n));
    std::unique_ptr<uint8_t[], ArrayFree> open(FxNewArray<uint8_t>(n));
    values = v.release();
    spare = withSpare ? values + count : nullptr;
    rowStart = start.release();
    rowEnd = end.release();
    rowOpen = open.release();
    ready = 1;
    if (allRowsOpen) {
        std::fill(rowOpen, rowOpen + rows, uint8_t{1});
        std::fill(rowEnd, rowEnd + rows, cols);
    }
}

IntPlane::~IntPlane()
{
    FxDeleteArray(values);
    FxDeleteArray(rowOpen);
    FxDeleteArray(rowStart);
    FxDeleteArray(rowEnd);
    FxDeleteArray(scratch);
}

void IntPlane::ApplyThreshold(int scale, int threshold, ThresholdKind kind, WorkerPool* pool)
{
    if (!ready || rows <= 0 || cols <= 0) return;
    if (pool == nullptr) {
        ThresholdRange(values, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), scale, threshold,
                        kind);
        return;
    }
    // Each band takes the 32-bit or the 64-bit rule for its own rows; both give the same values.
    struct Bands : BandWork
    {
        const IntPlane* plane;
        int scale, threshold;
        ThresholdKind kind;
        void RunItems(int32_t, int32_t first, int32_t end) override
        {
            ThresholdRange(plane->values + static_cast<std::ptrdiff_t>(first) * plane->cols,
                                   static_cast<std::size_t>(end - first) * static_cast<std::size_t>(plane->cols),
                                   scale, threshold, kind);
        }
    } bands;
    bands.plane = this;
    bands.scale = scale;
    bands.threshold = threshold;
    bands.kind = kind;
    RunBands(pool, rows, 32, bands);
}

void IntPlane::ApplyThresholdReference(int scale, int threshold, ThresholdKind kind)
{
    if (!ready) return;
    ThresholdReference(values, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), scale, threshold,
                       kind);
}

IntPlane::BlurWindow IntPlane::MakeBlurWindow(int taps, int fraction, int length)
{
    return MakeWindow(taps, fraction, length);
}

bool IntPlane::BlurFits32(const BlurWindow& window, int64_t maxAbs) { return Fits32(window, maxAbs); }

void IntPlane::BlurRows(int taps, int fraction)
{
    if (!ready || scratch == nullptr || rows <= 0 || cols <= 0) return;
    const BlurWindow w = MakeWindow(taps, fraction, cols);
    int64_t sum = 0;
    for (int y = 0; y < rows; ++y) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * cols;
        RunningWindow<int64_t, 1>(values + at, 0, scratch + at, 0, cols, 1, 1, w, 0, cols, &sum);
    }
}

void IntPlane::BlurColumn(int taps, int fraction, int column)
{
    if (!ready || scratch == nullptr || rows <= 0 || column < 0 || column >= cols) return;
    const BlurWindow w = MakeWindow(taps, fraction, rows);
    int64_t sum = 0;
    RunningWindow<int64_t, 1>(scratch + column, 0, values + column, 0, rows, cols, 1, w, 0, rows, &sum);
}

void IntPlane::BoxBlur(float radius, WorkerPool* pool, int32_t* lentScratch)
{
    BoxBlurPasses(radius, false, pool, lentScratch);
}

void IntPlane::BoxBlurReference(float radius)
{
    BoxBlurPasses(radius, true, nullptr);
}

namespace {

// The largest |value| of the plane; with a pool each slot scans its own bands of rows.
int64_t PlaneMaxAbs(const IntPlane& plane, WorkerPool* pool)
{
    int64_t slotMax[kMaxBandSlots] = {};
    RunBandsOf(pool, plane.rows, 64, [&](int32_t slot, int32_t first, int32_t end) {
        const int64_t m = MaxAbs(plane.Row(first), static_cast<std::size_t>(end - first) * plane.cols);
        slotMax[slot] = std::max(slotMax[slot], m);
    });
    return *std::max_element(std::begin(slotMax), std::end(slotMax));
}

// The windows of a blur of the given radius in pixels: rows, then columns (half the radius in a
// field of an interlaced frame).
struct BlurPlan
{
    BlurWindow row;
    BlurWindow column;
};

BlurPlan PlanBlur(float radius, bool interlaced, int rows, int cols)
{
    // A negative or non-finite radius blurs nothing; a huge one is cut to the plane anyway.
    double r = radius > 0.0f ? static_cast<double>(radius) : 0.0;
    r = std::min(r, 1.0e6);
    const double rv = interlaced ? 0.5 * r : r;
    const int n = static_cast<int>(r);
    const int m = static_cast<int>(rv);
    return {MakeWindow(n + 1, static_cast<int>((r - n) * 256.0), cols),
            MakeWindow(m + 1, static_cast<int>((rv - m) * 256.0), rows)};
}

// One line of the row pass: in 32 bits when in32 (only when Fits32; the same values), else by the
// 64-bit running sum; the 32-bit prefix sums live in the slot's scratch.
void BlurRowPass(const int32_t* line, int32_t* out, int cols, const BlurWindow& w, bool in32,
                 SlotScratch<int32_t>& prefixes, int32_t slot)
{
    if (in32) {
        BlurLineFromPrefix32(line, out, cols, w, prefixes.Get(slot, static_cast<std::size_t>(cols) + 1));
        return;
    }
    int64_t sum = 0;
    RunningWindow<int64_t, 1>(line, 0, out, 0, cols, 1, 1, w, 0, cols, &sum);
}

// The column pass of rows x cols values in bands of output rows (on the pool when given): each
// band writes whole rows of its own, and the window sums it starts from cost a few rows. The
// 64-bit sums give the arithmetic of BlurColumn per column (IntPlane.ColumnPassEqualsPerColumnPass).
void BlurColumnPass(const int32_t* in, int32_t* out, int rows, int cols, const BlurWindow& w, bool in32,
                    WorkerPool* pool)
{
    RunBandsOf(pool, rows, pool != nullptr ? 64 : rows, [&](int32_t, int32_t first, int32_t end) {
        ColumnsOfRows(in, 0, out, rows, cols, w, in32, first, end);
    });
}

}  // namespace

void IntPlane::BoxBlurPasses(float radius, bool reference, WorkerPool* pool, int32_t* lentScratch)
{
    if (!ready || rows <= 0 || cols <= 0) return;
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    // Every element is written by the row pass before the column pass reads it: no clearing.
    scratch = lentScratch != nullptr ? lentScratch : static_cast<int32_t*>(FxAllocate(AllocationBytes(count)));
    // Whatever leaves the passes, a lent block is handed back, never freed as the plane's own.
    struct ScratchRelease
    {
        IntPlane& plane;
        bool lent;
        ~ScratchRelease()
        {
            if (lent)
                plane.scratch = nullptr;
            else
                FxDeleteArrayAndClear(plane.scratch);
        }
    } release{*this, lentScratch != nullptr};
    const BlurPlan plan = PlanBlur(radius, interlaced != 0, rows, cols);
    // The blurred rows stay within the values' range, so one bound serves both passes; the
    // reference takes the 64-bit sums throughout.
    const int64_t maxAbs = reference ? 0 : PlaneMaxAbs(*this, pool);
    const bool rows32 = !reference && Fits32(plan.row, maxAbs);
    const bool columns32 = !reference && Fits32(plan.column, maxAbs);
    SlotScratch<int32_t> prefixes;
    RunBandsOf(pool, rows, 16, [&](int32_t slot, int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y)
            BlurRowPass(Row(y), scratch + (Row(y) - values), cols, plan.row, rows32, prefixes, slot);
    });
    BlurColumnPass(scratch, values, rows, cols, plan.column, columns32, pool);
}

IntPlane::ThresholdThenBlur::ThresholdThenBlur(IntPlane& planeIn, int scaleIn, int thresholdIn,
                                               ThresholdKind kindIn, float radius)
    : plane(planeIn), scale(scaleIn), threshold(thresholdIn), kind(kindIn), blurs(radius > 0.0f)
{
    if (!plane.ready || plane.rows <= 0 || plane.cols <= 0) return;
    const BlurPlan plan = PlanBlur(radius, plane.interlaced != 0, plane.rows, plane.cols);
    rowWindow = plan.row;
    columnWindow = plan.column;
}

int64_t IntPlane::ThresholdThenBlur::Line(int32_t slot, int32_t* line, int32_t* out)
{
    if (!plane.ready || plane.cols <= 0) return 0;
    const std::size_t n = static_cast<std::size_t>(plane.cols);
    ThresholdRange(line, n, scale, threshold, kind);
    const int64_t m = MaxAbs(line, n);
    if (!blurs) {
        if (line != out) std::copy(line, line + n, out);
        return m;
    }
    BlurRowPass(line, out, plane.cols, rowWindow, Fits32(rowWindow, m), prefixes, slot);
    return m;
}

void IntPlane::ThresholdThenBlur::ColumnsOfBand(const int32_t* lines, int32_t lo, int32_t first, int32_t end,
                                                int64_t maxAbs)
{
    if (!plane.ready || plane.rows <= 0 || plane.cols <= 0) return;
    first = std::max(first, 0);
    end = std::min(end, plane.rows);
    if (!blurs) {
        for (int32_t y = first; y < end; ++y) {
            const int32_t* from = lines + static_cast<std::ptrdiff_t>(y - lo) * plane.cols;
            std::copy(from, from + plane.cols, plane.Row(y));
        }
        return;
    }
    ColumnsOfRows(lines, lo, plane.values, plane.rows, plane.cols, columnWindow, Fits32(columnWindow, maxAbs),
                  first, end);
}

void IntPlane::Clear(WorkerPool* pool)
{
    if (!ready || rows <= 0 || cols <= 0) return;
    struct Bands : BandWork
    {
        IntPlane* plane = nullptr;
        void RunItems(int32_t, int32_t first, int32_t end) override
        {
            std::fill(plane->Row(first), plane->Row(end), 0);
        }
    } bands;
    bands.plane = this;
    RunBands(pool, rows, 64, bands);
}

void IntPlane::ClearOutside(int firstRow, int endRow, int columns)
{
    if (!ready || rows <= 0 || cols <= 0) return;
    const int first = std::clamp(firstRow, 0, rows);
    const int end = std::clamp(endRow, first, rows);
    const int written = std::clamp(columns, 0, cols);
    std::fill(values, Row(first), 0);
    for (int y = first; y < end && written < cols; ++y) std::fill(Row(y) + written, Row(y) + cols, 0);
    std::fill(Row(end), values + static_cast<std::ptrdiff_t>(rows) * cols, 0);
}

void IntPlane::WriteGrey(TQXWorld* out, int gain)
{
    if (!ready || out == nullptr || out->pixels == nullptr) return;
    // Clipped to the image: the plane may be larger than the image it is shown in.
    const int h = std::min<int>(rows, out->height);
    const int w = std::min<int>(cols, out->width);
    for (int y = 0; y < h; ++y) {
        ArgbPixel* row = RowAt(*out, y);
        const int32_t* v = Row(y);
        for (int x = 0; x < w; ++x) {
            const int64_t d = (static_cast<int64_t>(gain) * v[x]) >> 8;
            const uint8_t grey = static_cast<uint8_t>(d > 255 ? 255 : (d < 0 ? 0 : d));
            row[x] = ArgbPixel(255, grey, grey, grey);
        }
    }
}
