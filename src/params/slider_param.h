#pragma once
// Fixed-point sliders: KeyedSliderParam takes its range and default from a registry key; SliderParam,
// the usual form, from its constructor. Host type 2 (fixed slider).
#include <cstdint>

#include "params/param_base.h"

class KeyedSliderParam : public ParamBase
{
  public:
    // Precision starts as the default slider precision; scale 1, rescale 0, display flags 0.
    KeyedSliderParam(int32_t paramIndex, int32_t option, const char* paramName, int16_t rangeKey,
                     int32_t sliderMode, ParamBase* linkedValue, ParamBase* linkedSwitch);

    // Range from the key's registry row, default its second default (times scale for mode 3).
    int32_t AddToHost() override;
    // The host's 16.16 value; with rescale and a non-zero scale, trunc(value / 65536 / scale) x 65536.
    int32_t GetInt() override;
    // GetInt() / 65536.
    float GetFloat() override;
    // Nothing without a key; else the key's record (kind 4) gets the value, or the link value's while
    // the link switch is on (divided by the scale for mode 3, 0 when the scale is 0).
    void StoreValue(ValueMap& map) override;
    // The precision the next AddToHost gives the host.
    virtual void SetPrecision(int16_t newPrecision);

    int32_t scale;    // 1; a subclass showing a range scaled by an integer factor changes it
    uint8_t rescale;  // 0
    int32_t mode;
    int16_t precision;     // decimal places shown
    int16_t displayFlags;  // 0
};

class SliderParam : public KeyedSliderParam
{
  public:
    // No key, option word 0, mode 0, no links; numbers in the parameter's own units.
    SliderParam(int32_t paramIndex, const char* paramName, float validMin, float validMax, float sliderMin,
                float sliderMax, float defaultValue, int16_t sliderPrecision);

    int32_t AddToHost() override;
    void StoreValue(ValueMap& map) override;  // records nothing

    float validMinimum;
    float validMaximum;
    float sliderMinimum;
    float sliderMaximum;
    float dephault;
};
