#pragma once
// Angle parameters (host type 3, degrees). The host sees the stored angle plus the offset and the class
// reports the host angle minus it: AngleParam shows "Direction" 0 to the host as 90.
#include <cstdint>

#include "params/param_base.h"

class AngleParamBase : public ParamBase
{
  public:
    // Offset 0.
    AngleParamBase(int32_t paramIndex, int32_t option, const char* paramName, int16_t rangeKey,
                   ParamBase* linkedValue = nullptr);

    // value = dephault = 16.16 of (the key's second default + offset); ui fields 0.
    int32_t AddToHost() override;
    // Host value / 65536 - offset, in degrees.
    float GetFloat() override;
    // Nothing without a key; else the key's record (kind 4) gets GetFloat().
    void StoreValue(ValueMap& map) override;

    float offset;  // degrees
};

class AngleParam : public AngleParamBase
{
  public:
    // Offset 90.
    AngleParam(int32_t paramIndex, int32_t option, const char* paramName, int16_t rangeKey,
               ParamBase* linkedValue = nullptr);

    float GetFloat() override;
};
