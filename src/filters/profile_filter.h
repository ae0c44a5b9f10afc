#pragma once
// The profile blur (Gaussian taps quantised to levels, run as step filters, then stepped toward and
// composited over the source) and the directional blur (the profile laid along an angle as a sparse
// 2-D kernel).
#include <cstdint>

#include "composite/apply_mode.h"
#include "filters/edge_light_filter.h"

class HostServices;
class TQXWorld;
class StepKernelFilter;

class ProfileBlurFilter : public FilterBase
{
  public:
    // curve (four points, not owned) is normalised to 100 and builds no kernels.
    ProfileBlurFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, float radiusH,
                      float radiusV, int levels, bool interlaced, Rect bounds, int* curve,
                      ApplyMode compositeMode, int compositeMix, float squeeze, bool useSteps, int stepToward,
                      int premultiplied);
    virtual ~ProfileBlurFilter();

    void Apply();
    void BuildKernel(Kernel1D* k, float radius, float squeeze);

    int32_t* curve = nullptr;
    float minimumTap = 1.0f;
    uint8_t useSteps = 0;
    float peak = 100.0f;
    StepKernelFilter* rowSteps = nullptr;     // owned
    StepKernelFilter* columnSteps = nullptr;  // owned
    int32_t levels = 1;
    int32_t compositeMode = 0;  // an ApplyMode value
    int32_t compositeMix = 0;
    uint8_t hasCurve = 0;
    int32_t stepToward = 0;

  protected:
    void RunPasses();
    void Composite();
};

class DirectionalBlurFilter : public ProfileBlurFilter
{
  public:
    DirectionalBlurFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, float radius,
                          float angleDegrees, float squeeze, bool interlaced, ApplyMode compositeMode,
                          int compositeMix, bool oneSided, Rect bounds, float spacing, int stepToward,
                          int premultiplied);
    ~DirectionalBlurFilter() override;

    // RunSparse, StepWorldToward when stepToward is not 0, then the composite over the source.
    void Apply();

    int32_t directionalStepToward = 0;
};
