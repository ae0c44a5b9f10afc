#include "params/checkbox_param.h"

#include "params/value_map.h"

CheckboxParam::CheckboxParam(int32_t paramIndex, int32_t option, const char* paramName, const char* labelText,
                             uint8_t defaultOn, int16_t maskKey)
    : ParamBase(paramIndex, option, paramName, maskKey), label(labelText), dephault(defaultOn)
{
    definition.param_type = static_cast<int32_t>(HostParamType::Checkbox);
}

int32_t CheckboxParam::AddToHost()
{
    CopyNameToDefinition();
    HostParamDef::CheckboxPart& bd = definition.u.bd;
    bd.value = static_cast<int8_t>(dephault);  // widened with its sign, as the host's byte is
    bd.dephault = dephault;
    bd.nameptr = label;
    return AddDefToHost(&definition);
}

bool CheckboxParam::GetBool()
{
    const HostParamDef* def = CurrentDef();
    return def != nullptr && def->u.bd.value != 0;
}

void CheckboxParam::StoreValue(ValueMap& map)
{
    if (key == -1) return;
    // The key is a 16-bit mask on the map's flags word; a check box makes no record.
    const uint16_t mask = static_cast<uint16_t>(key);
    uint16_t bits = static_cast<uint16_t>(map.flags);
    bits = GetBool() ? static_cast<uint16_t>(bits | mask) : static_cast<uint16_t>(bits & ~mask);
    map.flags = static_cast<int16_t>(bits);
}
