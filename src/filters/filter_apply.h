#pragma once
// Running a FilterBase: its passes into temporary images and the composite of the result onto the
// destination (ApplyFilter), the 1-D kernel built from the filter's sampled profile
// (BuildFilterKernel), the general filter that builds its kernels from a profile for any FilterMode
// (ProfileKernelFilter) and the tent reconstruction of a Kernel1D between its taps (KernelValueAt).
#include <cstdint>

#include "composite/apply_mode.h"
#include "filters/edge_light_filter.h"

class HostServices;
class TQXWorld;

// Runs filter.passCount repetitions of the filter's mode from its source into its destination.
// compositeOption 0 composites (Compositor::Apply with the filter's applyMode, mix and amount) after
// every pass against that pass's input, 1 once per repetition against the repetition's input, 2 once
// at the end against the unfiltered source; any other value never. When a temporary image cannot
// get pixels: the out-of-memory alert and a plain copy of the source in the destination. Rotated and
// Kernel3x3 run the filter's kernel through RunSparse; other modes do nothing.
void ApplyFilter(FilterBase& filter);

// Totals of the taps into k->sum and k->absSum (capped at INT32_MAX); a kernel whose sum is negative
// is turned over. Sets allNonNegative and the centre; returns the uncapped sum of absolute taps.
int64_t FinishKernelTotals(Kernel1D* k);

// The normalising pair of a kernel sum s: rec = (1 << shift) / s and rem = ((1 << shift) - rec x s)
// x 255, with a sum of 0 counting as 1.
inline void Normaliser(int64_t s, int32_t shift, int32_t& rec, int32_t& rem)
{
    if (s == 0) s = 1;
    const int64_t one = int64_t{1} << shift;
    const int64_t r = one / s;
    rec = static_cast<int32_t>(r);
    rem = static_cast<int32_t>((one - r * s) * 255);
}

// Fills k from filter.profile / profileLength (at most 2000 samples per half), scale samples per
// profile step, offset scale x offsetScale; symmetric filters mirror the taps about the centre. All
// taps 0 clears filter.ready.
void BuildFilterKernel(FilterBase& filter, Kernel1D* k, float scale, float offsetScale);

// The taps read as a tent: 0 at x <= -1 and x > length, linear between taps, truncated.
int KernelValueAt(const Kernel1D& kernel, float x);

// The general filter: kernels from a sampled profile for any FilterMode (the profile is not owned
// and must outlive the filter). Run it with ApplyFilter.
class ProfileKernelFilter : public FilterBase
{
  public:
    ProfileKernelFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, int profileLength,
                        int* profile, float widthFactor, float offsetScale, int passCount, FilterMode mode,
                        int referenceWidth, ApplyMode applyMode, bool nearest, bool scaleByWidth,
                        bool symmetric, float angleDegrees, int compositeOption, int mix, bool interlaced,
                        int amount);
};
