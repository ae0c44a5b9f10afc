#pragma once
// What the parameter classes read from the effect that owns them, in one place.
#include <cstdint>

#include "host_records.h"

class EffectBase;

// The in-data of the owner's current call; null without an owner.
HostInData* OwnerInData(const EffectBase* owner);
// The host's parameter list of the owner's current call; null without an owner.
HostParamDef** OwnerParamList(const EffectBase* owner);
// The owner's frame size (down-sampled during a render); 0 without an owner.
int32_t OwnerFrameWidth(const EffectBase* owner);
int32_t OwnerFrameHeight(const EffectBase* owner);
// The host application id that the last EffectBase::Setup recorded.
int32_t CurrentHostApplicationId();
