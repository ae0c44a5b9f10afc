#pragma once
// The Gaussian blur (taps of a bell quantised to a step, run as step filters or through
// ApplyFilter) and the Gaussian blur composited back through selection masks.
#include <cstdint>

#include "filters/edge_light_filter.h"

class HostServices;
class TQXWorld;
class StepKernelFilter;
class SelectrixMask;

// How a sampled bell is quantised: to multiples of a step (the Gaussian) or to levels (the profile).
enum class BellQuantiser { Step, Levels };

// The bell kernel both blur families build: peak x exp(-i^2 / (2 r^2)) for i = 0, 1, ... until a
// value falls below minimumTap, slid by squeeze, quantised, trailing zeros dropped, capped at half
// the source's width and height less one, mirrored about the centre. A radius that is 0 (or not a
// number) gives an empty kernel.
void BuildBellKernel(Kernel1D* k, float radius, float squeeze, float peak, float minimumTap,
                     const TQXWorld* source, BellQuantiser quantiser, int32_t quantity);

// bounds grown by dy rows and dx columns, clipped to the source.
Rect GrownBounds(const TQXWorld* source, Rect bounds, int32_t dy, int32_t dx);

// The pass set-up both blur families share once their kernels are built: step filters over bounds
// (grown by the kernels' reach) when useSteps is set and they can be made, else the general run
// through ApplyFilter, narrowed to rows or columns when the other radius is 0.
void SetUpBlurPasses(FilterBase& f, float radiusH, float radiusV, Rect bounds, int premultiplied,
                     uint8_t& useSteps, StepKernelFilter*& rowSteps, StepKernelFilter*& columnSteps);

// Runs the passes SetUpBlurPasses chose from f.source into f.destination (a copy when both kernels
// are empty; the out-of-memory alert and a copy when the temporary image cannot get pixels).
void RunBlurPasses(FilterBase& f, bool useSteps, StepKernelFilter* rowSteps, StepKernelFilter* columnSteps);

class GaussianFilter : public FilterBase
{
  public:
    // Radii in pixels (the bell's sigma); interlaced halves the vertical one. bounds is the area to
    // blur (the step filters read a kernel's length around it).
    GaussianFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, float radiusH, float radiusV,
                   int quantum, bool interlaced, Rect bounds, bool useSteps);
    ~GaussianFilter();

    void Apply();
    // Bell of peak 100 sampled until a tap falls below 1, slid by squeeze, quantised, capped at half
    // the source's size, mirrored about the centre. Radius 0 gives an empty kernel.
    void BuildKernel(Kernel1D* k, float radius, float squeeze);

    float minimumTap = 1.0f;
    uint8_t useSteps = 0;
    float peak = 100.0f;
    StepKernelFilter* rowSteps = nullptr;     // owned
    StepKernelFilter* columnSteps = nullptr;  // owned
    int32_t quantum = 1;
};

class GaussianCompositeFilter : public FilterBase
{
  public:
    GaussianCompositeFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, float radiusH,
                            float radiusV, bool interlaced, Rect bounds, int mix, int amount, int option,
                            SelectrixMask** masks, int maskCount);
    ~GaussianCompositeFilter();

    // The Gaussian blur, then Compositor::ApplyThroughMasks (base source, layer destination).
    void Apply();

    GaussianFilter* gaussian = nullptr;  // owned
    int32_t compositeMix = 0;
    float compositeAmount = 0.0f;
    int32_t option = 0;
    SelectrixMask** masks = nullptr;  // not owned
    int32_t maskCount = 0;
};
