/*
 * Passes an angle to the host in 16.16 fixed point with an offset added, and takes the same offset
 * off again when the value is read or stored.
 */
#include "params/angle_param.h"

#include "params/value_map.h"

AngleParamBase::AngleParamBase(int32_t paramIndex, int32_t option, const char* paramName, int16_t rangeKey,
                               ParamBase* linkedValue)
    : ParamBase(paramIndex, option, paramName, rangeKey, -1, linkedValue, nullptr), offset(0.0f)
{
}

int32_t AngleParamBase::AddToHost()
{
    definition.ui_flags = 0;
    definition.ui_width = 0;
    definition.ui_height = 0;
    definition.param_type = static_cast<int32_t>(HostParamType::Angle);
    CopyNameToDefinition();
    KeyRecord record;
    GetDefaultKey(record, key);
    // With offset 90 a default of 0 becomes 90 * 65536 = 5898240, which GetFloat turns back into
    // 0.
    const int32_t fixedDegrees = ToFixed16_16(static_cast<double>(record.FloatValue()) + offset);
    definition.u.ad.value = fixedDegrees;
    definition.u.ad.dephault = fixedDegrees;
    return AddDefToHost(&definition);
}

float AngleParamBase::GetFloat()
{
    const HostParamDef* def = CurrentDef();
    // Without a current definition the host value counts as 0, so the result is minus the offset.
    const int32_t value = def ? def->u.ad.value : 0;
    return static_cast<float>(value * (1.0 / 65536.0) - offset);
}

void AngleParamBase::StoreValue(ValueMap& map)
{
    if (key == -1) return;
    map.SetKeyKind(key, static_cast<int16_t>(KeyInterpolation::Hold));
    map.SetFloat(key, GetFloat());
}

AngleParam::AngleParam(int32_t paramIndex, int32_t option, const char* paramName, int16_t rangeKey,
                       ParamBase* linkedValue)
    : AngleParamBase(paramIndex, option, paramName, rangeKey, linkedValue)
{
    // Set after the base constructor, which leaves it at 0; AddToHost and GetFloat must see the
    // same value.
    offset = 90.0f;
}

float AngleParam::GetFloat() { return AngleParamBase::GetFloat(); }
