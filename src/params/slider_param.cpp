/*
 * Turns registry rows or constructor numbers into 16.16 fixed-point host sliders, and turns the
 * host's current value back into a float for the render's value map. AddToHost fills the inherited
 * definition and registers it. Later GetInt reads the host's current definition, GetFloat converts
 * that result, and StoreValue writes it under the key. Scaling applied on the way to the host is
 * divided out on the way back.
 */
#include "params/slider_param.h"

#include <cmath>

#include "params/value_map.h"

namespace {

constexpr int32_t kModeScaled = 3;  // default (and with rescale the range) times the scale
constexpr int16_t kHoldKind = static_cast<int16_t>(KeyInterpolation::Hold);

}  // namespace

KeyedSliderParam::KeyedSliderParam(int32_t paramIndex, int32_t option, const char* paramName,
                                   int16_t rangeKey, int32_t sliderMode, ParamBase* linkedValue,
                                   ParamBase* linkedSwitch)
    : ParamBase(paramIndex, option, paramName, rangeKey, -1, linkedValue, linkedSwitch),
      scale(1),
      rescale(0),
      mode(sliderMode),
      precision(GetDefaultSliderPrecision()),
      displayFlags(0)
{
    definition.param_type = static_cast<int32_t>(HostParamType::FixedSlider);
}

int32_t KeyedSliderParam::AddToHost()
{
    KeyRecord record;
    GetDefaultKey(record, key);
    CopyNameToDefinition();
    HostParamDef::FixedSliderPart& fs = definition.u.fs_d;
    fs.value_str[0] = 0;
    fs.value_desc[0] = 0;

    // The factor differs from 1 only in mode 3: with scale 100 a registry default of 0.5 is shown
    // as 50. The range keeps its registry numbers unless rescale is set too.
    const double factor = mode == kModeScaled ? static_cast<double>(scale) : 1.0;
    float minimum = 0.0f, maximum = 0.0f;
    record.registry.GetRange(minimum, maximum, key);
    double dephault = record.FloatValue();
    double lo = minimum, hi = maximum;
    if (mode != 0) {
        dephault *= factor;
        if (rescale) {
            lo *= factor;
            hi *= factor;
        }
    }
    fs.valid_min = fs.slider_min = ToFixed16_16(lo);
    fs.valid_max = fs.slider_max = ToFixed16_16(hi);
    fs.precision = precision;
    fs.display_flags = displayFlags;
    fs.value = fs.dephault = ToFixed16_16(dephault);
    return AddDefToHost(&definition);
}

int32_t KeyedSliderParam::GetInt()
{
    const HostParamDef* def = CurrentDef();
    if (def == nullptr) return 0;
    const int32_t value = def->u.fs_d.value;
    // The division works on the raw 16.16 number, so fractions survive: 10.0 is 655360, and with
    // scale 4 it gives 163840, which is 2.5. The scale test prevents division by zero.
    if (rescale && scale != 0) {
        // The value in the parameter's own units: the shown value divided by the scale, truncated once.
        return static_cast<int32_t>(std::trunc(static_cast<double>(value) / scale));
    }
    return value;
}

// Goes through the virtual GetInt, so a missing host definition reads as 0.0.
float KeyedSliderParam::GetFloat() { return static_cast<float>(GetInt() * (1.0 / 65536.0)); }

void KeyedSliderParam::StoreValue(ValueMap& map)
{
    if (key == -1) return;
    // Done before SetFloat so that a missing record is built from its key's registry row and held,
    // not added in the bare initial state.
    map.SetKeyKind(key, kHoldKind);
    float value;
    if (linkValue != nullptr && linkSwitch != nullptr && linkSwitch->GetBool())
        value = linkValue->GetFloat();
    else
        value = GetFloat();
    // Applies to a linked value as well as to the slider's own. Without rescale, a slider showing
    // 50 at scale 100 stores 0.5.
    if (mode == kModeScaled)
        value = scale == 0 ? 0.0f : static_cast<float>(static_cast<double>(value) / scale);
    map.SetFloat(key, value);
}

void KeyedSliderParam::SetPrecision(int16_t newPrecision) { precision = newPrecision; }

SliderParam::SliderParam(int32_t paramIndex, const char* paramName, float validMin, float validMax,
                         float sliderMin, float sliderMax, float defaultValue, int16_t sliderPrecision)
    : KeyedSliderParam(paramIndex, 0, paramName, -1, 0, nullptr, nullptr),
      validMinimum(validMin),
      validMaximum(validMax),
      sliderMinimum(sliderMin),
      sliderMaximum(sliderMax),
      dephault(defaultValue)
{
    // Set in the body because precision is a base member, which the base constructor has already
    // given the default.
    precision = sliderPrecision;
}

int32_t SliderParam::AddToHost()
{
    CopyNameToDefinition();
    HostParamDef::FixedSliderPart& fs = definition.u.fs_d;
    fs.valid_min = ToFixed16_16(validMinimum);
    fs.valid_max = ToFixed16_16(validMaximum);
    fs.slider_min = ToFixed16_16(sliderMinimum);
    fs.slider_max = ToFixed16_16(sliderMaximum);
    fs.value = fs.dephault = ToFixed16_16(dephault);
    fs.value_str[0] = 0;
    fs.value_desc[0] = 0;
    fs.precision = precision;
    fs.display_flags = displayFlags;
    return AddDefToHost(&definition);
}

void SliderParam::StoreValue(ValueMap&) {}
