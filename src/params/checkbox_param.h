#pragma once
// Check-box parameters (host type 4). A check box with a key (a 16-bit mask) sets or clears those bits
// of the value map's flags word; -1 is no key.
#include <cstdint>

#include "params/param_base.h"

class CheckboxParam : public ParamBase
{
  public:
    // labelText is shown beside the box (static, not owned); defaultOn 0 off, 1 on.
    CheckboxParam(int32_t paramIndex, int32_t option, const char* paramName, const char* labelText,
                  uint8_t defaultOn, int16_t maskKey);

    int32_t AddToHost() override;
    // The host's value is not 0.
    bool GetBool() override;
    void StoreValue(ValueMap& map) override;

    const char* label;
    uint8_t dephault;
};
