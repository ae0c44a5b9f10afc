/*
 * Reads the owning effect's fields afresh at each call, with null or 0 for a missing owner, so
 * parameters can be queried before they are attached.
 */
#include "params/param_owner.h"

#include "host/effect_base.h"

HostInData* OwnerInData(const EffectBase* owner) { return owner ? owner->inData : nullptr; }
HostParamDef** OwnerParamList(const EffectBase* owner) { return owner ? owner->paramList : nullptr; }
int32_t OwnerFrameWidth(const EffectBase* owner) { return owner ? owner->frameWidth : 0; }
int32_t OwnerFrameHeight(const EffectBase* owner) { return owner ? owner->frameHeight : 0; }
int32_t CurrentHostApplicationId() { return GetHostApplicationId(); }
