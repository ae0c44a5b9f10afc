/*
 * Convolves images one row or column at a time with a 1-D kernel, dividing by the sum of just
 * those taps that land on the line. The constructor turns the taps into prefix sums and edge
 * normaliser tables. RunLines then walks the lines inside the bounds and hands them to the virtual
 * RowPass or ColumnPass, inline or through pool jobs. Both passes end in one strided line routine
 * that sums, asks PartialNormaliser for the divisor and stores. The step filter keeps this path
 * and replaces only the summing with running boxes.
 */
#include "filters/separable_filter.h"

#include <algorithm>

#include "filters/edge_light_filter.h"
#include "filters/filter_apply.h"
#include "filters/line_jobs.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/pixel_math.h"
#include "image/tqx_world.h"
#include "workers/worker_pool.h"

namespace {

// The stride is in bytes so that one line routine can walk a row (4 bytes a pixel) or a column
// (the row step). The index is not checked; callers clip it first.
inline const ArgbPixel& PixelAt(const ArgbPixel* line, int32_t strideBytes, int32_t i)
{
    return *OffsetRow(line, i * strideBytes);
}
inline ArgbPixel& PixelAt(ArgbPixel* line, int32_t strideBytes, int32_t i)
{
    return *OffsetRow(line, i * strideBytes);
}

// A colour weighted by its alpha: as it is at 255, nothing at 0, (c x a x 32897) >> 23 between.
inline int32_t PremultipliedChannel(int32_t c, int32_t a)
{
    if (a == 255) return c;
    if (a == 0) return 0;
    return static_cast<int32_t>(Div255(static_cast<uint32_t>(c * a)));
}

}  // namespace

// Both edge tables are indexed by distance from their end of the line. With taps 1 2 3 2 1 and two
// taps on either side of the centre, left entries 0, 1, 2 come from the sums 6, 8 and 9, and so do
// the right ones.
SeparableFilter::SeparableFilter(HostServices* hostIn, const Kernel1D* kernelIn, Rect boundsIn)
    : premultiplied(0), host(hostIn), kernel(kernelIn), ready(1), bounds(boundsIn)
{
    // An empty kernel leaves tapTotal at 0, which the line passes test before touching a pixel, so
    // the destination keeps its content.
    if (kernel == nullptr || kernel->length <= 0) return;
    tapTotal = std::min(kernel->length, Kernel1D::kCapacity);
    allNonNegative = kernel->allNonNegative;
    shift = allNonNegative ? 23 : 16;
    // The remainder makes up for the truncated reciprocal. For a tap sum of 3 at shift 23 they are
    // 2796202 and 510, so white gives 765 x 2796202 + 510, exactly 255 << 23; without the 510 it
    // would come out as 254.
    Normaliser(kernel->sum, shift, reciprocal, remainder255);
    // A kernel whose offset would put the centre outside its taps is held at the nearest end.
    leftCount = std::clamp(kernel->halfLength - kernel->offset - 1, 0, tapTotal - 1);
    rightCount = std::clamp(kernel->halfLength + kernel->offset - 1, 0, tapTotal - 1);
    // Kept apart from leftCount because StepKernelFilter raises leftCount by one later, while
    // ConvolveLine and PartialNormaliser still need the real centre position.
    tapsBeforeCentre = leftCount;
    prefix.assign(static_cast<std::size_t>(tapTotal) + 1, 0);
    for (int32_t t = 0; t < tapTotal; ++t) prefix[t + 1] = prefix[t] + kernel->taps[t];
    leftRemainder.assign(static_cast<std::size_t>(leftCount) + 1, 0);
    leftReciprocal.assign(static_cast<std::size_t>(leftCount) + 1, 0);
    rightRemainder.assign(static_cast<std::size_t>(rightCount) + 1, 0);
    rightReciprocal.assign(static_cast<std::size_t>(rightCount) + 1, 0);
    // Left entry i: an output i pixels from the line's start keeps taps [leftCount - i, end].
    for (int32_t i = 0; i <= leftCount; ++i)
        Normaliser(prefix[tapTotal] - prefix[leftCount - i], shift, leftReciprocal[i], leftRemainder[i]);
    // Right entry i: an output i pixels from the line's end keeps the first length + i - rightCount taps.
    for (int32_t i = 0; i <= rightCount; ++i) {
        const int32_t kept = std::clamp(tapTotal + i - rightCount, 0, tapTotal);
        Normaliser(prefix[kept], shift, rightReciprocal[i], rightRemainder[i]);
    }
}

SeparableFilter::~SeparableFilter() = default;

void SeparableFilter::PartialNormaliser(int32_t t0, int32_t t1, int32_t& rec, int32_t& rem) const
{
    const int32_t last = tapTotal - 1;
    if (t0 == 0 && t1 == last) {
        rec = reciprocal;
        rem = remainder255;
        return;
    }
    if (t1 == last) {
        // When only the line's start clips, t0 is tapsBeforeCentre - p, so this recovers p, the
        // distance from the start.
        const int32_t i = tapsBeforeCentre - t0;
        if (i >= 0 && i < static_cast<int32_t>(leftReciprocal.size())) {
            rec = leftReciprocal[i];
            rem = leftRemainder[i];
            return;
        }
    } else if (t0 == 0) {
        // The distance from the last pixel when only the end clips. With 5 taps, rightCount 2 and
        // t1 = 3 it gives 1, the entry built from the first four taps.
        const int32_t i = t1 + 1 - tapTotal + rightCount;
        if (i >= 0 && i < static_cast<int32_t>(rightReciprocal.size())) {
            rec = rightReciprocal[i];
            rem = rightRemainder[i];
            return;
        }
    }
    // Reached when both ends clip, as for the middle pixel of a 3-pixel line under 5 taps. An
    // empty range passes 0, which Normaliser counts as 1.
    Normaliser(t1 < t0 ? 0 : prefix[t1 + 1] - prefix[t0], shift, rec, rem);
}

void SeparableFilter::Store(ArgbPixel& out, const int64_t sums[4], int32_t rec, int32_t rem) const
{
    if (allNonNegative) {
        out.alpha = ClampByte(static_cast<int32_t>((sums[0] * rec + rem) >> 23));
        out.red = ClampByte(static_cast<int32_t>((sums[1] * rec + rem) >> 23));
        out.green = ClampByte(static_cast<int32_t>((sums[2] * rec + rem) >> 23));
        out.blue = ClampByte(static_cast<int32_t>((sums[3] * rec + rem) >> 23));
        return;
    }
    // At shift 16, 0xFFFFFF is the largest value that still shifts down to 255. Testing before
    // narrowing makes the overshoot and undershoot of negative taps saturate instead of wrapping
    // round.
    auto signedByte = [&](int64_t sum) {
        const int64_t t = rem + sum * rec;
        return static_cast<uint8_t>(t < 0 ? 0 : (t > 0xFFFFFF ? 255 : t >> 16));
    };
    out.alpha = 255;
    out.red = signedByte(sums[1]);
    out.green = signedByte(sums[2]);
    out.blue = signedByte(sums[3]);
}

void SeparableFilter::StorePremultiplied(ArgbPixel& out, int64_t alphaSum, const int64_t colourSums[3],
                                         int32_t rec, int32_t rem) const
{
    // This test also keeps the three divisions below from dividing by zero.
    if (alphaSum == 0) {
        out = ClearPixel;
        return;
    }
    out.alpha = ClampByte(static_cast<int32_t>((alphaSum * rec + rem) >> 23));
    // Dividing by the alpha sum undoes the alpha weighting and cancels the tap sum, so colour
    // needs no normaliser. Under a single tap of 1, alpha 128 and red 200 contribute 100, and 100
    // x 255 / 128 gives 199 after truncation.
    out.red = ClampByte(static_cast<int32_t>(colourSums[0] * 255 / alphaSum));
    out.green = ClampByte(static_cast<int32_t>(colourSums[1] * 255 / alphaSum));
    out.blue = ClampByte(static_cast<int32_t>(colourSums[2] * 255 / alphaSum));
}

void SeparableFilter::ConvolveLine(const ArgbPixel* in, int32_t inStride, ArgbPixel* out, int32_t outStride,
                                   int32_t n) const
{
    const int32_t* c = kernel->taps;
    const int32_t lc = tapsBeforeCentre;
    // Negative taps rule out alpha weighting: StorePremultiplied shifts by 23, while the
    // normalisers of such kernels are built for shift 16.
    const bool weighAlpha = premultiplied != 0 && allNonNegative;
    for (int32_t p = 0; p < n; ++p) {
        // Taps t whose position p - lc + t lies inside the line.
        const int32_t t0 = std::max(0, lc - p);
        // With 5 taps, lc = 2 and n = 10, output 0 uses taps 2..4 on pixels 0..2 and output 9 uses
        // taps 0..2 on pixels 7..9. Taps off the line are skipped, not fed a repeated edge pixel,
        // hence the partial normaliser below.
        const int32_t t1 = std::min(tapTotal - 1, n - 1 - p + lc);
        int64_t sums[4] = {0, 0, 0, 0};
        const int32_t at = p - lc;
        if (weighAlpha) {
            for (int32_t t = t0; t <= t1; ++t) {
                const ArgbPixel& q = PixelAt(in, inStride, at + t);
                const int64_t w = c[t];
                sums[0] += w * q.alpha;
                sums[1] += w * PremultipliedChannel(q.red, q.alpha);
                sums[2] += w * PremultipliedChannel(q.green, q.alpha);
                sums[3] += w * PremultipliedChannel(q.blue, q.alpha);
            }
        } else {
            for (int32_t t = t0; t <= t1; ++t) {
                const ArgbPixel& q = PixelAt(in, inStride, at + t);
                const int64_t w = c[t];
                sums[0] += w * q.alpha;
                sums[1] += w * q.red;
                sums[2] += w * q.green;
                sums[3] += w * q.blue;
            }
        }
        int32_t rec, rem;
        PartialNormaliser(t0, t1, rec, rem);
        if (weighAlpha)
            StorePremultiplied(PixelAt(out, outStride, p), sums[0], sums + 1, rec, rem);
        else
            Store(PixelAt(out, outStride, p), sums, rec, rem);
    }
}

void SeparableFilter::RowPass(TQXWorld* source, TQXWorld* destination, int row)
{
    const int y = static_cast<int16_t>(row);
    if (tapTotal == 0 || source->pixels == nullptr || destination->pixels == nullptr) return;
    if (y < 0 || y >= std::min<int>(source->height, destination->height)) return;
    const int32_t n = std::min<int32_t>(source->width, destination->width);
    ConvolveLine(RowAt(*source, y), 4, RowAt(*destination, y), 4, n);
}

void SeparableFilter::ColumnPass(TQXWorld* source, TQXWorld* destination, int column)
{
    const int x = static_cast<int16_t>(column);
    if (tapTotal == 0 || source->pixels == nullptr || destination->pixels == nullptr) return;
    if (x < 0 || x >= std::min<int>(source->width, destination->width)) return;
    const int32_t n = std::min<int32_t>(source->height, destination->height);
    if (n <= 0) return;
    // A column is the same walk with the row step as stride. The two images may differ in row
    // step, so each passes its own.
    ConvolveLine(RowAt(*source, 0) + x, RowStep(*source), RowAt(*destination, 0) + x, RowStep(*destination),
                 n);
}

void SeparableFilter::RunRows(TQXWorld* source, TQXWorld* destination)
{
    RunLines(source, destination, false);
}

void SeparableFilter::RunColumns(TQXWorld* source, TQXWorld* destination)
{
    RunLines(source, destination, true);
}

void SeparableFilter::RunLines(TQXWorld* source, TQXWorld* destination, bool columns)
{
    if (!ready || source == nullptr || destination == nullptr) return;
    WorkerPool* pool = host != nullptr ? host->ownPool : nullptr;
    const int32_t lineCount = columns ? source->width : source->height;
    LineJob* jobs = nullptr;
    if (pool != nullptr && lineCount > 0) {
        try {
            jobs = new LineJob[static_cast<std::size_t>(lineCount)];
        } catch (const CMemoryException&) {
            AlertOutOfMemory();
            // Later passes of this filter then return at the ready test, without a second alert.
            ready = 0;
            return;
        }
    }
    // The bounds choose which lines run, not how far a line extends: a row pass with bounds.left
    // 10 still filters from pixel 0.
    const int32_t first = std::max<int32_t>(0, columns ? bounds.left : bounds.top);
    const int32_t end = std::min<int32_t>(lineCount, columns ? bounds.right : bounds.bottom);
    int32_t posted = 0;
    for (int32_t line = first; line < end; ++line) {
        if (line % 64 == 0 && host != nullptr && host->Progress(0, 0) != 0) break;
        if (jobs != nullptr) {
            // The slot advances only after a successful post. A job that ran here instead is
            // finished, so the next line can reuse its slot.
            LineJob& job = jobs[posted];
            job.filter = this;
            job.line = line;
            job.columns = columns ? 1 : 0;
            job.source = *source;
            job.destination = *destination;
            // A message that could not be queued gets no reply: its line runs here instead.
            if (pool->PostJob(&job) == 0)
                ++posted;
            else
                job.Execute();
            continue;
        }
        if (columns)
            ColumnPass(source, destination, line);
        else
            RowPass(source, destination, line);
        if (line % 64 == 0 && host != nullptr && host->Progress(0, 0) != 0) break;
    }
    if (jobs != nullptr) {
        // An early stop comes through here too: queued jobs live in this array, so it must not be
        // freed before their replies are in.
        pool->WaitReplies(posted);
        delete[] jobs;
    }
}

// Splits the taps into nested boxes. Taps 1 1 3 1 1 give (delta, start, end) = (1, 0, 4), (2, 2,
// 2) and (-2, 3, 1). The last is empty and ignored by the line routines; 1 x box(0..4) + 2 x
// box(2..2) rebuilds the taps.
StepKernelFilter::StepKernelFilter(HostServices* hostIn, const Kernel1D* kernelIn, Rect boundsIn,
                                   int premultipliedIn)
    : SeparableFilter(hostIn, kernelIn, boundsIn)
{
    premultiplied = premultipliedIn;
    try {
        stepDelta = FxNewArray<int32_t>(kStepCapacity);
        stepStart = FxNewArray<int32_t>(kStepCapacity);
        stepEnd = FxNewArray<int32_t>(kStepCapacity);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the arrays are released
        // here before the exception goes on.
        FxDeleteArray(stepDelta);
        FxDeleteArray(stepStart);
        FxDeleteArray(stepEnd);
        stepDelta = stepStart = stepEnd = nullptr;
        throw;
    }
    int32_t previous = 0;
    for (int32_t i = 0; i < tapTotal; ++i) {
        const int32_t tap = kernel->taps[i];
        if (tap == previous) continue;
        // Steps past the capacity are only counted: more than 50 never run as steps.
        if (stepCount < kStepCapacity) {
            stepDelta[stepCount] = tap - previous;
            stepStart[stepCount] = i;
            stepEnd[stepCount] = tapTotal - 1 - i;
        }
        // Falling steps count too. A symmetric kernel with 25 rises, the first tap included, has
        // 49 steps; one with 26 has 51 and is convolved directly.
        ++stepCount;
        previous = tap;
    }
    if (tapTotal > 0) {
        // The whole-kernel normaliser at index leftCount, and one more left entry.
        leftReciprocal.resize(static_cast<std::size_t>(leftCount) + 2);
        leftRemainder.resize(static_cast<std::size_t>(leftCount) + 2);
        leftReciprocal[leftCount] = reciprocal;
        leftRemainder[leftCount] = remainder255;
        ++leftCount;
        leftReciprocal[leftCount] = reciprocal;
        leftRemainder[leftCount] = remainder255;
    }
}

StepKernelFilter::~StepKernelFilter()
{
    FxDeleteArray(stepDelta);
    FxDeleteArray(stepStart);
    FxDeleteArray(stepEnd);
}

// Hides the non-virtual base method, whose loop still reaches the step code through the virtual
// RowPass. The result depends on the step count alone, so it does not tell whether Progress
// stopped the pass.
int StepKernelFilter::RunRows(TQXWorld* source, TQXWorld* destination)
{
    SeparableFilter::RunRows(source, destination);
    return stepCount <= kMaxSteps ? 1 : 0;
}

int StepKernelFilter::RunColumns(TQXWorld* source, TQXWorld* destination)
{
    SeparableFilter::RunColumns(source, destination);
    return stepCount <= kMaxSteps ? 1 : 0;
}

void StepKernelFilter::RowPass(TQXWorld* source, TQXWorld* destination, int row)
{
    // The step routines hold their boxes in arrays of kMaxSteps entries, so a kernel with more
    // steps must not reach them. Kernels with a negative tap are convolved directly as well.
    if (stepCount > kMaxSteps || !allNonNegative) {
        SeparableFilter::RowPass(source, destination, row);
        return;
    }
    const int y = static_cast<int16_t>(row);
    if (tapTotal == 0 || source->pixels == nullptr || destination->pixels == nullptr) return;
    if (y < 0 || y >= std::min<int>(source->height, destination->height)) return;
    const int32_t n = std::min<int32_t>(source->width, destination->width);
    if (premultiplied)
        PremultipliedLine(RowAt(*source, y), 4, RowAt(*destination, y), 4, n);
    else
        StepLine(RowAt(*source, y), 4, RowAt(*destination, y), 4, n);
}

void StepKernelFilter::ColumnPass(TQXWorld* source, TQXWorld* destination, int column)
{
    if (stepCount > kMaxSteps || !allNonNegative) {
        SeparableFilter::ColumnPass(source, destination, column);
        return;
    }
    const int x = static_cast<int16_t>(column);
    if (tapTotal == 0 || source->pixels == nullptr || destination->pixels == nullptr) return;
    if (x < 0 || x >= std::min<int>(source->width, destination->width)) return;
    const int32_t n = std::min<int32_t>(source->height, destination->height);
    if (n <= 0) return;
    const ArgbPixel* in = RowAt(*source, 0) + x;
    ArgbPixel* out = RowAt(*destination, 0) + x;
    if (premultiplied)
        PremultipliedLine(in, RowStep(*source), out, RowStep(*destination), n);
    else
        StepLine(in, RowStep(*source), out, RowStep(*destination), n);
}

// The box of step s for output p covers p - centre + start .. p - centre + end. Moving from p to
// p + 1 adds the value entering at the top and drops the one leaving at the bottom, each only when
// its position lies inside the line; steps with end before start have empty boxes and are left out.
void StepKernelFilter::StepLine(const ArgbPixel* in, int32_t inStride, ArgbPixel* out, int32_t outStride,
                                int32_t n) const
{
    const int32_t centre = kernel->centre;
    int32_t lo[kMaxSteps], hi[kMaxSteps];
    int64_t delta[kMaxSteps], box[kMaxSteps][4];
    int32_t boxes = 0;
    for (int32_t s = 0; s < std::min(stepCount, kMaxSteps); ++s) {
        if (stepEnd[s] < stepStart[s]) continue;
        lo[boxes] = stepStart[s] - centre;
        hi[boxes] = stepEnd[s] - centre;
        delta[boxes] = stepDelta[s];
        for (int64_t& v : box[boxes]) v = 0;
        // The box of output 0.
        for (int32_t q = std::max(0, lo[boxes]); q <= std::min(n - 1, hi[boxes]); ++q) {
            const ArgbPixel& v = PixelAt(in, inStride, q);
            box[boxes][0] += v.alpha;
            box[boxes][1] += v.red;
            box[boxes][2] += v.green;
            box[boxes][3] += v.blue;
        }
        ++boxes;
    }
    for (int32_t p = 0; p < n; ++p) {
        if (p > 0) {
            for (int32_t b = 0; b < boxes; ++b) {
                // Take taps 1 1 3 1 1, centre 2 and values 10 20 30 40 50. Output 0 has boxes 60
                // and 10: 60 + 2 x 10 = 80, over a tap sum of 5, gives 16. For output 1 the wide
                // box gains 40 and drops nothing, as position -2 is off the line, and the narrow
                // one swaps 10 for 20: 140 over 6 gives 23.
                const int32_t enter = p + hi[b], leave = p - 1 + lo[b];
                if (enter >= 0 && enter < n) {
                    const ArgbPixel& v = PixelAt(in, inStride, enter);
                    box[b][0] += v.alpha;
                    box[b][1] += v.red;
                    box[b][2] += v.green;
                    box[b][3] += v.blue;
                }
                if (leave >= 0 && leave < n) {
                    const ArgbPixel& v = PixelAt(in, inStride, leave);
                    box[b][0] -= v.alpha;
                    box[b][1] -= v.red;
                    box[b][2] -= v.green;
                    box[b][3] -= v.blue;
                }
            }
        }
        int64_t sums[4] = {0, 0, 0, 0};
        for (int32_t b = 0; b < boxes; ++b)
            for (int k = 0; k < 4; ++k) sums[k] += delta[b] * box[b][k];
        int32_t rec, rem;
        // The boxes hold only pixels on the line, so the divisor must be clipped to the same taps.
        PartialNormaliser(std::max(0, centre - p), std::min(tapTotal - 1, n - 1 - p + centre), rec, rem);
        Store(PixelAt(out, outStride, p), sums, rec, rem);
    }
}

// Slides its boxes as StepLine does, but colour enters multiplied by alpha, so transparent pixels
// do not bleed their colour into neighbours.
void StepKernelFilter::PremultipliedLine(const ArgbPixel* in, int32_t inStride, ArgbPixel* out,
                                         int32_t outStride, int32_t n) const
{
    const int32_t centre = kernel->centre;
    int32_t lo[kMaxSteps], hi[kMaxSteps];
    int64_t delta[kMaxSteps], box[kMaxSteps][4];
    int32_t boxes = 0;
    // Entering and leaving pixels go through the same rounding, so exactly what was added is later
    // subtracted and the sums do not drift along the line.
    auto add = [&](int64_t* into, int32_t q, int64_t sign) {
        const ArgbPixel& v = PixelAt(in, inStride, q);
        into[0] += sign * v.alpha;
        into[1] += sign * PremultipliedChannel(v.red, v.alpha);
        into[2] += sign * PremultipliedChannel(v.green, v.alpha);
        into[3] += sign * PremultipliedChannel(v.blue, v.alpha);
    };
    for (int32_t s = 0; s < std::min(stepCount, kMaxSteps); ++s) {
        if (stepEnd[s] < stepStart[s]) continue;
        lo[boxes] = stepStart[s] - centre;
        hi[boxes] = stepEnd[s] - centre;
        delta[boxes] = stepDelta[s];
        for (int64_t& v : box[boxes]) v = 0;
        for (int32_t q = std::max(0, lo[boxes]); q <= std::min(n - 1, hi[boxes]); ++q) add(box[boxes], q, 1);
        ++boxes;
    }
    for (int32_t p = 0; p < n; ++p) {
        if (p > 0) {
            for (int32_t b = 0; b < boxes; ++b) {
                const int32_t enter = p + hi[b], leave = p - 1 + lo[b];
                if (enter >= 0 && enter < n) add(box[b], enter, 1);
                if (leave >= 0 && leave < n) add(box[b], leave, -1);
            }
        }
        int64_t sums[4] = {0, 0, 0, 0};
        for (int32_t b = 0; b < boxes; ++b)
            for (int k = 0; k < 4; ++k) sums[k] += delta[b] * box[b][k];
        int32_t rec, rem;
        PartialNormaliser(std::max(0, centre - p), std::min(tapTotal - 1, n - 1 - p + centre), rec, rem);
        StorePremultiplied(PixelAt(out, outStride, p), sums[0], sums + 1, rec, rem);
    }
}
