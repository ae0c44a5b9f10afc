#include "params/layer_param.h"

namespace {

constexpr int32_t kLayerFlagClear = 0x2;
constexpr int32_t kLayerFlagSet = 0x4;

}  // namespace

LayerParam::LayerParam(int32_t paramIndex, const char* paramName, int32_t defaultLayerArg)
    : ParamBase(paramIndex, 1, paramName), defaultLayer(defaultLayerArg)
{
    definition.param_type = static_cast<int32_t>(HostParamType::Layer);
}

int32_t LayerParam::AddToHost()
{
    CopyNameToDefinition();
    // The host gets a copy with the layer flags and default; the own definition keeps the default flags.
    HostParamDef added = definition;
    added.flags = (added.flags & ~kLayerFlagClear) | kLayerFlagSet;
    added.u.layer.dephault = defaultLayer;
    return AddDefToHost(&added);
}

void LayerParam::StoreValue(ValueMap&) {}

InputLayerParam::InputLayerParam() : ParamBase(0, 1, "")
{
    definition.param_type = static_cast<int32_t>(HostParamType::Layer);
}

int32_t InputLayerParam::AddToHost()
{
    return 0;  // the host supplies parameter 0 itself
}

void InputLayerParam::StoreValue(ValueMap&) {}
