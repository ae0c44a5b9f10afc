/*
 * Carries a colour between the registry, the host and the value map. AddToHost seeds the host
 * definition from the key's registry colour, and StoreValue later writes the host's current colour
 * to the map under that key.
 */
#include "params/color_param.h"

#include "params/value_map.h"

ColorParam::ColorParam(int32_t paramIndex, int32_t option, const char* paramName, int16_t rangeKey)
    : ParamBase(paramIndex, option, paramName, rangeKey)
{
}

int32_t ColorParam::AddToHost()
{
    const KeyRecord record(key);
    definition.param_type = static_cast<int32_t>(HostParamType::Color);
    CopyNameToDefinition();
    const ArgbPixel colour = record.ColorValue();
    definition.u.cd.dephault = ArgbPixel(255, colour.red, colour.green, colour.blue);
    // The current value starts as the default too: a host that seeds from `value` would otherwise show
    // transparent black.
    definition.u.cd.value = definition.u.cd.dephault;
    return AddDefToHost(&definition);
}

void ColorParam::GetColor(ArgbPixel& out)
{
    // With no definition to read, the result is transparent black, and StoreValue still records
    // it.
    const HostParamDef* def = CurrentDef();
    out = def ? def->u.cd.value : ArgbPixel(0, 0, 0, 0);
}

void ColorParam::StoreValue(ValueMap& map)
{
    if (key == -1) return;
    map.SetKeyKind(key, static_cast<int16_t>(KeyInterpolation::Hold));
    ArgbPixel colour;
    GetColor(colour);
    map.SetColor(key, colour);
}
