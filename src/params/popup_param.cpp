#include "params/popup_param.h"

PopupParam::PopupParam(int32_t paramIndex, int32_t option, const char* paramName, const char* choicesText,
                       int16_t itemCount, int32_t defaultItem)
    : ParamBase(paramIndex, option, paramName), choices(choicesText), dephault(defaultItem), count(itemCount)
{
    definition.param_type = static_cast<int32_t>(HostParamType::Popup);
}

int32_t PopupParam::AddToHost()
{
    CopyNameToDefinition();
    HostParamDef::PopupPart& pd = definition.u.pd;
    pd.value = dephault;
    pd.num_choices = count;
    pd.dephault = static_cast<int16_t>(dephault);
    pd.namesptr = choices;
    return AddDefToHost(&definition);
}

int32_t PopupParam::GetRawValue()
{
    const HostParamDef* def = CurrentDef();
    return def ? def->u.pd.value : 0;
}

uint8_t PopupParam::GetIndex()
{
    // Kept to the list: the render indexes tables by the item, so a raw value the list does not hold
    // (0, negative, past the count) reads as the first item.
    const int32_t raw = GetRawValue();
    if (raw < 1 || raw > count) return 0;
    return static_cast<uint8_t>(raw - 1);
}

void PopupParam::StoreValue(ValueMap&) {}
