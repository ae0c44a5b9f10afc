#pragma once
// Colour parameters (host type 5); the default comes from the key's registry colour, always with
// alpha 255 for the host.
#include <cstdint>

#include "image/pixel.h"
#include "params/param_base.h"

class ColorParam : public ParamBase
{
  public:
    ColorParam(int32_t paramIndex, int32_t option, const char* paramName, int16_t rangeKey);

    // dephault = alpha 255 with the key's red, green and blue; value = dephault, so a host that seeds
    // the current value from `value` starts with the default colour.
    int32_t AddToHost() override;
    // Nothing without a key; else the key's record (kind 4) gets the four colour bytes.
    void StoreValue(ValueMap& map) override;

    // The host's colour value, bytes as they are (alpha included).
    virtual void GetColor(ArgbPixel& out);
};
