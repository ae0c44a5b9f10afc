#pragma once
// Layer parameters (host type 0): a layer the user picks, and parameter 0, the layer the effect is
// applied to, which the host supplies itself.
#include <cstdint>

#include "params/param_base.h"

inline constexpr int32_t kLayerDefaultNone = 0;
inline constexpr int32_t kLayerDefaultSelf = -1;  // the layer the effect is applied to

class LayerParam : public ParamBase
{
  public:
    // Option word 1, no keys; defaultLayer kLayerDefaultNone or kLayerDefaultSelf.
    LayerParam(int32_t paramIndex, const char* paramName, int32_t defaultLayer);

    // Adds a copy of the definition with flag 0x2 cleared, 0x4 set and the layer default; the own
    // definition keeps the default flags.
    int32_t AddToHost() override;
    void StoreValue(ValueMap& map) override;  // records nothing

    int32_t defaultLayer;
};

class InputLayerParam : public ParamBase
{
  public:
    // Index 0, option word 1, name "", no keys.
    InputLayerParam();

    int32_t AddToHost() override;             // adds nothing, returns 0
    void StoreValue(ValueMap& map) override;  // records nothing
};
