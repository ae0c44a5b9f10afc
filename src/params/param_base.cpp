/*
 * Holds what the parameter classes share: conversion to 16.16, the defaults copied at
 * construction, and the calls to the host. Host access goes through the owner, so an unattached
 * parameter has no list entry to read and cannot be added. Values come from the host's list, or
 * from the own definition between a checkout and CheckIn.
 */
#include "params/param_base.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "image/int_convert.h"
#include "params/param_owner.h"
#include "params/range_registry.h"

namespace {

constexpr int32_t kFlagsAtLoad = 0x20;
constexpr int16_t kSliderPrecisionAtLoad = 1;

int32_t gDefaultParamFlags = kFlagsAtLoad;
int16_t gDefaultSliderPrecision = kSliderPrecisionAtLoad;

// Returned by AddDefToHost when there is no host to add to (no owner or no add_param callback).
constexpr int32_t kNoHostError = -1;

// Nearest integer, ties to even, clamped to the int32 range; NaN gives 0.
int32_t RoundHalfEvenToInt32(double x)
{
    // NaN and both limits are dealt with first, because casting a double outside the int32 range
    // is undefined.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    double r = std::floor(x);
    const double diff = x - r;
    // On a tie only an odd floor moves up: 2.5 stays at 2, 3.5 goes to 4, and -2.5 floors to -3
    // and goes to -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return static_cast<int32_t>(r);
}

}  // namespace

int32_t ToFixed16_16(double number) { return RoundHalfEvenToInt32(number * 65536.0); }

ParamBase::ParamBase(int32_t paramIndex, int32_t option, const char* paramName, int16_t firstKey,
                     int16_t vertKey, ParamBase* linkedValue, ParamBase* linkedSwitch)
    : index(paramIndex),
      optionWord(option),
      name(paramName),
      key(firstKey),
      secondKey(vertKey),
      definition{},
      linkValue(linkedValue),
      linkSwitch(linkedSwitch),
      owner(nullptr),
      checkedOut(0)
{
    std::memset(static_cast<void*>(&definition), 0, sizeof definition);
    // Set after the clear, which would wipe it. The flags are copied here, so a later
    // SetDefaultParamFlags does not reach parameters that already exist.
    definition.flags = gDefaultParamFlags;
}

// A check-in reads the owner's in-data, so the owner must still be alive when a checked-out
// parameter is destroyed.
ParamBase::~ParamBase() { CheckIn(); }

void ParamBase::GetKeyRange(int32_t& minimum, int32_t& maximum, int16_t rangeKey)
{
    RangeRegistry registry;  // a complete registry of its own; nothing calls this during a render
    const RangeRecord& row = registry.Lookup(rangeKey);
    // row points into the local registry, so the numbers are copied out before that registry is
    // destroyed.
    minimum = TruncToInt32(row.minimum);
    maximum = TruncToInt32(row.maximum);
}

void ParamBase::GetDefaultKey(KeyRecord& record, int16_t rangeKey) { record.SetFromKey(rangeKey); }

int32_t ParamBase::GetInt() { return 0; }
float ParamBase::GetFloat() { return 0.0f; }
bool ParamBase::GetBool() { return false; }
int32_t ParamBase::GetRawValue() { return 0; }
void ParamBase::ReservedHook() {}

int32_t ParamBase::HandleEvent(HostEventRecord* event)
{
    if (event) event->evt_out_flags = 0;
    return 0;
}

bool ParamBase::FillCustomUI(HostCustomUIRecord*) { return false; }

HostParamDef* ParamBase::CurrentDef()
{
    if (checkedOut) return &definition;
    HostParamDef** list = OwnerParamList(owner);
    // The list comes without a length, so index must lie within the host's parameter count.
    if (list == nullptr || index < 0) return nullptr;
    return list[index];
}

int32_t ParamBase::AddDefToHost(HostParamDef* def)
{
    HostInData* in = OwnerInData(owner);
    if (in == nullptr || in->add_param == nullptr) return kNoHostError;
    return in->add_param(in->effect_ref, -1, def);
}

void ParamBase::CheckIn()
{
    if (!checkedOut) return;
    HostInData* in = OwnerInData(owner);
    if (in != nullptr && in->checkin_param != nullptr) in->checkin_param(in->effect_ref, &definition);
    // Cleared even when there is no callback to call, so a second CheckIn does nothing and
    // CurrentDef goes back to the host's list.
    checkedOut = 0;
}

void ParamBase::CopyNameToDefinition()
{
    // Names are static texts below 32 characters; the copy is bounded all the same.
    std::memset(definition.name, 0, sizeof definition.name);
    // strncpy writes no terminator when it stops at its limit, so the last byte is left to the
    // zero fill above.
    if (name != nullptr) std::strncpy(definition.name, name, sizeof definition.name - 1);
}

int32_t GetDefaultParamFlags() { return gDefaultParamFlags; }

void SetDefaultParamFlags(int32_t flags)
{
    // The host id is read at this moment, so EffectBase::Setup must have recorded it before this
    // call.
    gDefaultParamFlags = CurrentHostApplicationId() == kHostApplFxtc ? flags : 0;
}

int16_t GetDefaultSliderPrecision() { return gDefaultSliderPrecision; }

void SetDefaultSliderPrecision(int16_t precision) { gDefaultSliderPrecision = precision; }
