#include "params/point_param.h"

#include <cmath>

#include "params/param_owner.h"
#include "params/value_map.h"

PointParam::PointParam(int32_t paramIndex, int32_t option, const char* paramName, int16_t horizontalKey,
                       int16_t verticalKey, int32_t unrestrictedBounds, ParamBase* linkedValue,
                       ParamBase* linkedSwitch)
    : ParamBase(paramIndex, option, paramName, horizontalKey, verticalKey, linkedValue, linkedSwitch),
      unrestricted(unrestrictedBounds)
{
    definition.param_type = static_cast<int32_t>(HostParamType::Point);
}

int32_t PointParam::AddToHost()
{
    // The horizontal default is the row's default, the vertical one the row's second default; the rows
    // the effect uses have the two equal.
    KeyRecord record(key);
    CopyNameToDefinition();
    HostParamDef::PointPart& td = definition.u.td;
    td.x_value = td.x_dephault = ToFixed16_16(static_cast<double>(record.FloatValue()) * 100.0);
    GetDefaultKey(record, secondKey);
    td.y_value = td.y_dephault = ToFixed16_16(static_cast<double>(record.FloatValue()) * 100.0);
    td.restrict_bounds = unrestricted != 0 ? 0 : 1;
    return AddDefToHost(&definition);
}

void PointParam::GetPosition(int32_t& x, int32_t& y)
{
    const HostParamDef* def = CurrentDef();
    if (def == nullptr) {
        x = y = 0;
        return;
    }
    if (checkedOut) {
        // The own copy holds fractions of the frame in 16.16.
        x = ToFixed16_16(def->u.td.x_value / 65536.0 * OwnerFrameWidth(owner));
        y = ToFixed16_16(def->u.td.y_value / 65536.0 * OwnerFrameHeight(owner));
        return;
    }
    x = def->u.td.x_value;
    y = def->u.td.y_value;
}

namespace {

// value / 65536 / frame size, the fraction of the frame; a frame size down-sampled to 0 gives 0
// rather than an infinite or undefined position.
float FrameFraction(int32_t value16_16, int32_t frameSize)
{
    if (frameSize == 0) return 0.0f;
    return static_cast<float>(value16_16 / 65536.0 / frameSize);
}

}  // namespace

float PointParam::GetX()
{
    const HostParamDef* def = CurrentDef();
    if (def == nullptr) return 0.0f;
    if (checkedOut) return static_cast<float>(def->u.td.x_value / 65536.0);
    return FrameFraction(def->u.td.x_value, OwnerFrameWidth(owner));
}

float PointParam::GetY()
{
    const HostParamDef* def = CurrentDef();
    if (def == nullptr) return 0.0f;
    if (checkedOut) return static_cast<float>(def->u.td.y_value / 65536.0);
    return FrameFraction(def->u.td.y_value, OwnerFrameHeight(owner));
}

void PointParam::StoreValue(ValueMap& map)
{
    if (key == -1 || secondKey == -1) return;
    const float x = GetX();
    const float y = GetY();
    const int16_t hold = static_cast<int16_t>(KeyInterpolation::Hold);
    map.SetKeyKind(key, hold);
    map.SetFloat(key, x);
    map.SetKeyKind(secondKey, hold);
    map.SetFloat(secondKey, y);
}
