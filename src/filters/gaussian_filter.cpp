/*
 * Builds bell-shaped kernels and blurs an image with them, rows first and then columns, with an
 * optional composite through masks. The constructor fixes everything: BuildBellKernel fills both
 * kernels, then SetUpBlurPasses, which needs their lengths, chooses between step filters and the
 * general ApplyFilter run. Apply later hands that choice to RunBlurPasses. The kernels, useSteps
 * and the two step filter pointers are the shared state, and they have to stay in agreement.
 * GaussianCompositeFilter owns a GaussianFilter on the same images and composites after it has
 * written the destination.
 */
#include "filters/gaussian_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "composite/compositor.h"
#include "filters/filter_apply.h"
#include "filters/separable_filter.h"
#include "host/messages.h"
#include "image/array_helpers.h"
#include "image/tqx_world.h"

namespace {

// Most samples taken on one side of a bell, the centre included, so a kernel has at most 2 x 2000
// - 1 = 3999 taps.
constexpr int32_t kMaxHalf = 2000;

}  // namespace

// bounds grown by dy rows and dx columns, clipped to the source.
Rect GrownBounds(const TQXWorld* source, Rect bounds, int32_t dy, int32_t dx)
{
    // A null source counts as 0 x 0, which collapses the result to an empty rectangle.
    const int32_t h = source != nullptr ? source->height : 0, w = source != nullptr ? source->width : 0;
    Rect r;
    // The sums are made in 32 bits and clamped before they are narrowed. With width 60, bounds 10
    // to 50 grown by 20 give -10 and 70, stored as 0 and 60.
    r.top = static_cast<int16_t>(std::clamp<int32_t>(bounds.top - dy, 0, h));
    r.bottom = static_cast<int16_t>(std::clamp<int32_t>(bounds.bottom + dy, 0, h));
    r.left = static_cast<int16_t>(std::clamp<int32_t>(bounds.left - dx, 0, w));
    r.right = static_cast<int16_t>(std::clamp<int32_t>(bounds.right + dx, 0, w));
    return r;
}

void SetUpBlurPasses(FilterBase& f, float radiusH, float radiusV, Rect bounds, int premultiplied,
                     uint8_t& useSteps, StepKernelFilter*& rowSteps, StepKernelFilter*& columnSteps)
{
    // The row pass also covers rows above and below bounds, because the column pass reads them.
    // Growing by the full length is more than the reach: a 5-tap kernel reaches only 2 pixels from
    // its centre.
    const Rect rowBounds = GrownBounds(f.source, bounds, f.verticalKernel.length, f.horizontalKernel.length);
    Rect columnBounds = GrownBounds(f.source, bounds, f.verticalKernel.length, 0);
    columnBounds.left = bounds.left;
    columnBounds.right = bounds.right;
    if (useSteps) {
        if (radiusH != 0.0f)
            rowSteps = FxNew<StepKernelFilter>(f.host, &f.horizontalKernel, rowBounds, premultiplied);
        if (radiusV != 0.0f)
            columnSteps = FxNew<StepKernelFilter>(f.host, &f.verticalKernel, columnBounds, premultiplied);
        // One filter that is not ready sends both passes to the general run. useSteps is the
        // caller's own variable, so the later run sees the change; filters already made stay in
        // their pointers for the owner to free.
        if ((rowSteps != nullptr && !rowSteps->ready) || (columnSteps != nullptr && !columnSteps->ready))
            useSteps = 0;
    }
    // The general run's column pass takes the vertical kernel (the two radii may differ).
    f.separateVertical = 1;
    if (!useSteps) {
        if (radiusH == 0.0f) {
            // A column-only blur: the general run takes the horizontal kernel along columns, so it
            // gets the vertical taps (an empty one would leave the destination unwritten).
            f.mode = static_cast<int32_t>(FilterMode::Columns);
            // The kernel is copied field by field, totals and centre included, so that they still
            // describe the taps. Only the general run gets this copy: in the step run the
            // horizontal kernel stays empty, which is how RunBlurPasses knows to skip the rows.
            std::copy(f.verticalKernel.taps, f.verticalKernel.taps + f.verticalKernel.length,
                      f.horizontalKernel.taps);
            f.horizontalKernel.length = f.verticalKernel.length;
            f.horizontalKernel.halfLength = f.verticalKernel.halfLength;
            f.horizontalKernel.centre = f.verticalKernel.centre;
            f.horizontalKernel.sum = f.verticalKernel.sum;
            f.horizontalKernel.absSum = f.verticalKernel.absSum;
            f.horizontalKernel.allNonNegative = f.verticalKernel.allNonNegative;
        } else if (radiusV == 0.0f) {
            f.mode = static_cast<int32_t>(FilterMode::Rows);
        }
    }
}

// Needs the kernels and pointers as SetUpBlurPasses left them. In the step run the rows go from
// source into a temporary image and the columns from there into the destination, so neither pass
// reads pixels it has already overwritten.
void RunBlurPasses(FilterBase& f, bool useSteps, StepKernelFilter* rowSteps, StepKernelFilter* columnSteps)
{
    TQXWorld* const source = f.source;
    TQXWorld* const destination = f.destination;
    const bool rowsEmpty = f.horizontalKernel.length == 0, columnsEmpty = f.verticalKernel.length == 0;
    if (rowsEmpty && columnsEmpty) {
        source->CopyTo(*destination);
        return;
    }
    if (!useSteps) {
        ApplyFilter(f);
        return;
    }
    Rect bounds;
    source->GetBounds(bounds);
    TQXWorld temporary(bounds);
    if (temporary.pixels == nullptr) {
        AlertOutOfMemory();
        source->CopyTo(*destination);
        return;
    }
    // Rows outside the row steps' bounds keep the source, so the column pass never reads
    // uninitialised pixels.
    source->CopyTo(temporary);
    // The length is tested as well as the pointer: on a very small image a nonzero radius can
    // still give an empty kernel, and that pass is then skipped.
    if (!rowsEmpty && rowSteps != nullptr) rowSteps->RunRows(source, &temporary);
    if (!columnsEmpty && columnSteps != nullptr)
        columnSteps->RunColumns(&temporary, destination);
    else
        temporary.CopyTo(*destination);
}

// Samples one half of the bell, reshapes it, then mirrors it into taps. Example with radius 2,
// peak 100 and minimumTap 1: the samples are 100, 88, 60, 32, 13, 4, 1, and the next one truncates
// to 0 and stops the loop, so h = 7 and, before quantising and capping, the length would be 13.
void BuildBellKernel(Kernel1D* k, float radius, float squeeze, float peak, float minimumTap,
                     const TQXWorld* source, BellQuantiser quantiser, int32_t quantity)
{
    if (k == nullptr) return;
    // All fields are set before the radius test, so an early return leaves a valid empty kernel
    // and not the previous one.
    k->offset = 0;
    k->mirrored = 1;
    k->sum = 0;
    k->absSum = 0;
    k->length = 0;
    k->halfLength = 0;
    k->centre = 0;
    k->allNonNegative = 1;
    if (!(radius != 0.0f) || !std::isfinite(radius)) return;
    // One entry past the last sample stays 0, so an interpolation at the end reads a real value.
    std::vector<int> values(kMaxHalf + 1, 0);
    int32_t h = kMaxHalf;
    const long double twoR2 = 2.0L * radius * radius;
    for (int32_t i = 0; i < kMaxHalf; ++i) {
        const long double v = peak * std::exp(-static_cast<long double>(i) * i / twoR2);
        // Limited before the cast, as converting a value beyond the int range is undefined.
        const int value = static_cast<int>(std::min<long double>(v, 2147483647.0L));
        values[i] = value;
        if (value < minimumTap) {
            h = i;
            values[i] = 0;
            break;
        }
    }
    if (squeeze != 0.0f && h > 0) {
        // Slides the bell toward one end; positions past the bell are held at its last sample.
        const std::vector<int> stored = values;
        for (int32_t i = 0; i < h; ++i) {
            // With h = 7 and squeeze 1, entry 0 reads position 6 and entry 6 reads position 0,
            // putting the peak at the outer end; squeeze 0.5 puts it at entry 3. The negated test
            // below also catches a NaN position.
            float at = std::fabs(static_cast<float>(i) - static_cast<float>(h - 1) * squeeze);
            if (!(at <= static_cast<float>(h - 1))) at = static_cast<float>(h - 1);
            values[i] = InterpolateAt(stored.data(), at);
        }
    }
    if (quantiser == BellQuantiser::Step) {
        if (quantity != 0) QuantizeArray(values.data(), h, quantity);
    } else {
        QuantizeToLevels(values.data(), h, quantity);
    }
    while (h > 0 && values[h - 1] == 0) --h;
    // Both dimensions limit either kernel: a 100 x 60 source allows min(49, 29) = 29 samples, or
    // 57 taps. Sources under 4 pixels in a dimension give 0 or less, which the next line turns
    // into an empty kernel.
    if (source != nullptr) h = std::min({h, source->width / 2 - 1, source->height / 2 - 1});
    h = std::max(h, 0);
    k->halfLength = h;
    k->length = std::max(2 * h - 1, 0);
    // Entry 0 lands on the centre h - 1 from both assignments. Values 100, 60, 13 become 13, 60,
    // 100, 60, 13.
    for (int32_t i = 0; i < h; ++i) {
        k->taps[h - 1 - i] = values[i];
        k->taps[h - 1 + i] = values[i];
    }
    // Comes last because the totals must be those of the taps that remain after quantising and
    // capping.
    FinishKernelTotals(k);
}

GaussianFilter::GaussianFilter(HostServices* hostIn, TQXWorld* sourceIn, TQXWorld* destinationIn,
                               float radiusH, float radiusV, int quantumIn, bool interlaced, Rect bounds,
                               bool useStepsIn)
    : FilterBase(hostIn, sourceIn, destinationIn, FilterMode::RowsThenColumns, ApplyMode::Normal, 0, 256),
      useSteps(useStepsIn ? 1 : 0),
      quantum(quantumIn)
{
    ready = 1;
    // The halved radius is used for both the kernel and the pass set-up, so the two agree on
    // whether there is a vertical blur.
    const float rV = interlaced ? radiusV * 0.5f : radiusV;
    BuildKernel(&horizontalKernel, radiusH, 0.0f);
    BuildKernel(&verticalKernel, rV, 0.0f);
    SetUpBlurPasses(*this, radiusH, rV, bounds, 0, useSteps, rowSteps, columnSteps);
}

GaussianFilter::~GaussianFilter()
{
    // Both pointers are released whatever useSteps says, since a fallback to the general run keeps
    // the filters already made.
    FxDelete(rowSteps);
    FxDelete(columnSteps);
}

void GaussianFilter::BuildKernel(Kernel1D* k, float radius, float squeeze)
{
    BuildBellKernel(k, radius, squeeze, peak, minimumTap, source, BellQuantiser::Step, quantum);
}

void GaussianFilter::Apply()
{
    if (source == nullptr || destination == nullptr || source->pixels == nullptr ||
        destination->pixels == nullptr)
        return;
    RunBlurPasses(*this, useSteps != 0, rowSteps, columnSteps);
}

GaussianCompositeFilter::GaussianCompositeFilter(HostServices* hostIn, TQXWorld* sourceIn,
                                                 TQXWorld* destinationIn, float radiusH, float radiusV,
                                                 bool interlaced, Rect bounds, int mixIn, int amountIn,
                                                 int optionIn, SelectrixMask** masksIn, int maskCountIn)
    : FilterBase(hostIn, sourceIn, destinationIn, FilterMode::RowsThenColumns, ApplyMode::Normal, 0, 256),
      compositeMix(mixIn),
      compositeAmount(static_cast<float>(amountIn)),
      option(optionIn),
      masks(masksIn),
      maskCount(maskCountIn)
{
    ready = 1;
    // The inner filter blurs with a quantum of 100 and asks for step filters. The mix, amount and
    // option stay in this class's own fields and reach only the compositor.
    gaussian =
        FxNew<GaussianFilter>(host, source, destination, radiusH, radiusV, 100, interlaced, bounds, true);
    if (!gaussian->ready) ready = 0;
}

GaussianCompositeFilter::~GaussianCompositeFilter() { FxDelete(gaussian); }

void GaussianCompositeFilter::Apply()
{
    if (gaussian == nullptr) return;
    // The blur has to finish first: the compositor takes the destination as its layer over the
    // unblurred source.
    gaussian->Apply();
    Compositor compositor(source, destination, compositeMix, static_cast<int32_t>(compositeAmount), option,
                          masks, maskCount);
    compositor.ApplyThroughMasks();
}
