#include "filters/profile_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "composite/compositor.h"
#include "filters/filter_apply.h"
#include "filters/gaussian_filter.h"
#include "filters/separable_filter.h"
#include "filters/sparse_kernel.h"
#include "host/messages.h"
#include "image/array_helpers.h"
#include "image/tqx_world.h"

namespace {

constexpr float kRadiansPerDegree = 0.0174532924f;

Rect GrownBounds(const TQXWorld* source, Rect bounds, int32_t dy, int32_t dx)
{
    const int32_t h = source != nullptr ? source->height : 0, w = source != nullptr ? source->width : 0;
    Rect r;
    r.top = static_cast<int16_t>(std::clamp<int32_t>(bounds.top - dy, 0, h));
    r.bottom = static_cast<int16_t>(std::clamp<int32_t>(bounds.bottom + dy, 0, h));
    r.left = static_cast<int16_t>(std::clamp<int32_t>(bounds.left - dx, 0, w));
    r.right = static_cast<int16_t>(std::clamp<int32_t>(bounds.right + dx, 0, w));
    return r;
}

}  // namespace

ProfileBlurFilter::ProfileBlurFilter(HostServices* hostIn, TQXWorld* sourceIn, TQXWorld* destinationIn,
                                     float radiusH, float radiusV, int levelsIn, bool interlaced, Rect bounds,
                                     int* curveIn, ApplyMode compositeModeIn, int compositeMixIn,
                                     float squeeze, bool useStepsIn, int stepTowardIn, int premultiplied)
    : FilterBase(hostIn, sourceIn, destinationIn, FilterMode::RowsThenColumns, ApplyMode::Normal, 0, 256),
      curve(curveIn),
      useSteps(useStepsIn ? 1 : 0),
      levels(levelsIn),
      compositeMode(static_cast<int32_t>(compositeModeIn)),
      compositeMix(compositeMixIn),
      hasCurve(curveIn != nullptr ? 1 : 0),
      stepToward(stepTowardIn)
{
    ready = 1;
    const float rV = interlaced ? radiusV * 0.5f : radiusV;
    if (hasCurve) {
        NormalizeArray(curve, 4, 100);
    } else {
        BuildKernel(&horizontalKernel, radiusH, squeeze);
        BuildKernel(&verticalKernel, rV, squeeze);
    }
    const Rect rowBounds = GrownBounds(source, bounds, verticalKernel.length, horizontalKernel.length);
    Rect columnBounds = GrownBounds(source, bounds, verticalKernel.length, 0);
    columnBounds.left = bounds.left;
    columnBounds.right = bounds.right;
    if (useSteps) {
        if (radiusH != 0.0f)
            rowSteps = FxNew<StepKernelFilter>(host, &horizontalKernel, rowBounds, premultiplied);
        if (rV != 0.0f)
            columnSteps = FxNew<StepKernelFilter>(host, &verticalKernel, columnBounds, premultiplied);
        if ((rowSteps != nullptr && !rowSteps->ready) || (columnSteps != nullptr && !columnSteps->ready))
            useSteps = 0;
    }
    // The general run's column pass takes the vertical kernel (the two radii may differ).
    separateVertical = 1;
    if (!useSteps) {
        if (radiusH == 0.0f) {
            // As for the Gaussian: the general run's column-only pass reads the horizontal kernel.
            mode = static_cast<int32_t>(FilterMode::Columns);
            std::copy(verticalKernel.taps, verticalKernel.taps + verticalKernel.length,
                      horizontalKernel.taps);
            horizontalKernel.length = verticalKernel.length;
            horizontalKernel.halfLength = verticalKernel.halfLength;
            horizontalKernel.centre = verticalKernel.centre;
            horizontalKernel.sum = verticalKernel.sum;
            horizontalKernel.absSum = verticalKernel.absSum;
            horizontalKernel.allNonNegative = verticalKernel.allNonNegative;
        } else if (rV == 0.0f) {
            mode = static_cast<int32_t>(FilterMode::Rows);
        }
    }
}

ProfileBlurFilter::~ProfileBlurFilter()
{
    FxDelete(rowSteps);
    FxDelete(columnSteps);
}

void ProfileBlurFilter::BuildKernel(Kernel1D* k, float radius, float squeeze)
{
    BuildBellKernel(k, radius, squeeze, peak, minimumTap, source, BellQuantiser::Levels, levels);
}

void ProfileBlurFilter::RunPasses()
{
    const bool rowsEmpty = horizontalKernel.length == 0, columnsEmpty = verticalKernel.length == 0;
    if (rowsEmpty && columnsEmpty) {
        source->CopyTo(*destination);
        return;
    }
    if (!useSteps) {
        ApplyFilter(*this);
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
    source->CopyTo(temporary);
    if (!rowsEmpty && rowSteps != nullptr) rowSteps->RunRows(source, &temporary);
    if (!columnsEmpty && columnSteps != nullptr)
        columnSteps->RunColumns(&temporary, destination);
    else
        temporary.CopyTo(*destination);
}

void ProfileBlurFilter::Composite()
{
    if (stepToward != 0) StepWorldToward(source, destination, stepToward);
    Compositor compositor(source, destination, compositeMode, compositeMix, 256);
    compositor.Apply();
}

void ProfileBlurFilter::Apply()
{
    if (source == nullptr || destination == nullptr || source->pixels == nullptr ||
        destination->pixels == nullptr)
        return;
    RunPasses();
    Composite();
}

DirectionalBlurFilter::DirectionalBlurFilter(HostServices* hostIn, TQXWorld* sourceIn,
                                             TQXWorld* destinationIn, float radius, float angleDegrees,
                                             float squeeze, bool interlaced, ApplyMode compositeModeIn,
                                             int compositeMixIn, bool oneSided, Rect bounds, float spacing,
                                             int stepTowardIn, int premultiplied)
    : ProfileBlurFilter(hostIn, sourceIn, destinationIn, radius, radius, 1, interlaced, bounds, nullptr,
                        compositeModeIn, compositeMixIn, squeeze, false, 0, 0),
      directionalStepToward(stepTowardIn)
{
    mode = static_cast<int32_t>(FilterMode::Rotated);
    passCount = 1;
    separateVertical = 0;
    angle = angleDegrees * kRadiansPerDegree;
    Kernel1D& k = horizontalKernel;
    if (k.length < 2) {
        ready = 0;
        return;
    }
    // A comb of taps whose spacing varies smoothly: every n-th tap crossfaded with every (n + 1)-th.
    float sp = std::min(spacing, static_cast<float>(k.length - 1));
    if (!oneSided) sp = std::min(sp, static_cast<float>(k.halfLength - 1));
    if (sp > 1.0f) {
        const int n = static_cast<int>(sp);
        const float f = sp - static_cast<float>(n);
        std::vector<int> copy(k.taps, k.taps + k.length);
        if (oneSided) {
            KeepEveryNth(k.taps, k.length, n);
            KeepEveryNth(copy.data(), k.length, n + 1);
        } else {
            KeepEveryNthFrom(k.taps, k.length, n, k.centre);
            KeepEveryNthFrom(copy.data(), k.length, n + 1, k.centre);
        }
        CrossfadeArrays(k.taps, copy.data(), k.taps, k.length, f);
    }
    kernel = new RotatedConvolutionKernel(host, &k, angle, interlaced, destination, oneSided, true, bounds,
                                          premultiplied);
    if (!kernel->ready) ready = 0;
}

DirectionalBlurFilter::~DirectionalBlurFilter() = default;

void DirectionalBlurFilter::Apply()
{
    if (source == nullptr || destination == nullptr || source->pixels == nullptr ||
        destination->pixels == nullptr)
        return;
    // Without a kernel (fewer than two taps) the blur is nothing: the source shows through.
    if (kernel == nullptr || !ready)
        source->CopyTo(*destination);
    else
        RunSparse(*kernel, source, destination);
    if (directionalStepToward != 0) StepWorldToward(source, destination, directionalStepToward);
    Compositor compositor(source, destination, compositeMode, compositeMix, 256);
    compositor.Apply();
}
