/*
 * Blurs an image with kernels built from a radius, then composites the result with the source.
 * ProfileBlurFilter prepares its kernels and passes in the constructor, and Apply runs the passes
 * before compositing. DirectionalBlurFilter lets that constructor build the horizontal kernel,
 * thins its taps if spacing asks for it, and turns it into one rotated kernel that its own Apply
 * runs in a single sparse pass.
 */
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

}  // namespace

// The base receives Normal, 0 and 256 instead of the caller's composite mode and mix; those are
// stored separately and used by Composite once the blur is done.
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
    // Interlaced images get half the vertical radius, so 10 becomes 5; both the vertical kernel
    // and the pass setup use the halved value.
    const float rV = interlaced ? radiusV * 0.5f : radiusV;
    // With a curve neither kernel is built here. NormalizeArray is handed the caller's own array
    // of four, not a copy.
    if (hasCurve) {
        NormalizeArray(curve, 4, 100);
    } else {
        BuildKernel(&horizontalKernel, radiusH, squeeze);
        BuildKernel(&verticalKernel, rV, squeeze);
    }
    SetUpBlurPasses(*this, radiusH, rV, bounds, premultiplied, useSteps, rowSteps, columnSteps);
}

ProfileBlurFilter::~ProfileBlurFilter()
{
    // The filter owns both step objects that were passed to SetUpBlurPasses.
    FxDelete(rowSteps);
    FxDelete(columnSteps);
}

void ProfileBlurFilter::BuildKernel(Kernel1D* k, float radius, float squeeze)
{
    BuildBellKernel(k, radius, squeeze, peak, minimumTap, source, BellQuantiser::Levels, levels);
}

void ProfileBlurFilter::RunPasses()
{
    RunBlurPasses(*this, useSteps != 0, rowSteps, columnSteps);
}

void ProfileBlurFilter::Composite()
{
    // Must come before the compositor, which works on the stepped destination; 0 skips the step.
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

// Passes the base a null curve, so the kernels are built from radius, and a step of 0, because the
// step is kept in directionalStepToward for this class's own Apply.
DirectionalBlurFilter::DirectionalBlurFilter(HostServices* hostIn, TQXWorld* sourceIn,
                                             TQXWorld* destinationIn, float radius, float angleDegrees,
                                             float squeeze, bool interlaced, ApplyMode compositeModeIn,
                                             int compositeMixIn, bool oneSided, Rect bounds, float spacing,
                                             int stepTowardIn, int premultiplied)
    : ProfileBlurFilter(hostIn, sourceIn, destinationIn, radius, radius, 1, interlaced, bounds, nullptr,
                        compositeModeIn, compositeMixIn, squeeze, false, 0, 0),
      directionalStepToward(stepTowardIn)
{
    // Replaces the rows-then-columns setup the base constructor has just made with one rotated
    // pass.
    mode = static_cast<int32_t>(FilterMode::Rotated);
    passCount = 1;
    separateVertical = 0;
    angle = angleDegrees * kRadiansPerDegree;
    Kernel1D& k = horizontalKernel;
    // Clearing ready here makes Apply copy the source instead of blurring.
    if (k.length < 2) {
        ready = 0;
        return;
    }
    // A comb of taps whose spacing varies smoothly: every n-th tap crossfaded with every (n + 1)-th.
    float sp = std::min(spacing, static_cast<float>(k.length - 1));
    // A two-sided kernel is thinned from its centre, so the spacing is limited by its half length
    // rather than the whole length.
    if (!oneSided) sp = std::min(sp, static_cast<float>(k.halfLength - 1));
    if (sp > 1.0f) {
        // Splits the spacing into a whole step and a fraction: 2.25 gives n = 2 and f = 0.25,
        // joining the combs of every 2nd and every 3rd tap. A spacing of 1 or less leaves the taps
        // alone.
        const int n = static_cast<int>(sp);
        const float f = sp - static_cast<float>(n);
        // Thinning changes the taps in place, so the second comb needs its own copy, taken before
        // the first is thinned.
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
    // Built only after the thinning, so that the rotated kernel takes up the final taps.
    kernel = new RotatedConvolutionKernel(host, &k, angle, interlaced, destination, oneSided, true, bounds,
                                          premultiplied);
    if (!kernel->ready) ready = 0;
}

DirectionalBlurFilter::~DirectionalBlurFilter() = default;

// Replaces the base Apply and runs neither RunPasses nor Composite. Stepping and compositing still
// follow when the source was merely copied.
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
