#pragma once
// Position parameters (host type 6). Defaults go to the host in percent of the layer; the host hands
// back 16.16 pixels of the current (possibly down-sampled) frame, which GetX/GetY turn into fractions.
#include <cstdint>

#include "params/param_base.h"

class PointParam : public ParamBase
{
  public:
    // unrestricted non-zero lets the host move the point outside the layer (restrict_bounds 0).
    PointParam(int32_t paramIndex, int32_t option, const char* paramName, int16_t horizontalKey,
               int16_t verticalKey, int32_t unrestrictedBounds, ParamBase* linkedValue = nullptr,
               ParamBase* linkedSwitch = nullptr);

    int32_t AddToHost() override;
    // Nothing unless both keys are set; else both keys' records (kind 4) get GetX() and GetY().
    void StoreValue(ValueMap& map) override;

    // The host's x_value and y_value as they are (16.16 pixels). From a checked-out copy, which holds
    // fractions, x times the owner width and y times the owner height, 16.16, to nearest.
    virtual void GetPosition(int32_t& x, int32_t& y);
    // x_value / 65536 / owner width: a fraction of the frame width; 0 when the frame width is 0.
    virtual float GetX();
    // y_value / 65536 / owner height; 0 when the frame height is 0.
    virtual float GetY();

    int32_t unrestricted;
};
