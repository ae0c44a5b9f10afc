#pragma once
// Popup parameters (host type 7): one of a list of items, 1-based at the host, 0-based to the render.
#include <cstdint>

#include "params/param_base.h"

class PopupParam : public ParamBase
{
  public:
    // choicesText: the items separated by '|' (static, not owned); defaultItem is 1-based.
    PopupParam(int32_t paramIndex, int32_t option, const char* paramName, const char* choicesText,
               int16_t itemCount, int32_t defaultItem);

    int32_t AddToHost() override;
    // The host's value: the chosen item, 1-based.
    int32_t GetRawValue() override;
    void StoreValue(ValueMap& map) override;  // records nothing

    // The chosen item 0-based. A raw value outside 1..count is taken as item 1 (index 0), so no
    // consumer sees an index past its table.
    virtual uint8_t GetIndex();

    const char* choices;
    int32_t dephault;
    int16_t count;
};
