#pragma once
// Every effect parameter wraps one entry of the host's parameter list. It keeps its own copy of the
// host's 148-byte definition, fills it when the effect adds its parameters (PARAMS_SETUP), reads the
// current value from the host's list entry during RENDER and EVENT, and records its value in the
// per-render value map.
//
// Conventions shared by all parameter classes:
// - Values cross the host interface as 16.16 fixed point: a number added to the host is multiplied by
//   65536 and rounded to the nearest integer, ties to even (ToFixed16_16); numbers too large for 16.16
//   are clamped to the int32 range.
// - Angles show the host the stored angle plus the class's offset; points go to the host in percent of
//   the layer and come back as 16.16 pixels of the current (possibly down-sampled) frame.
// - The effect owns its parameter objects (EffectBase::SetParam sets `owner`) and deletes them through
//   the virtual destructor. All operations run on the host's calling thread.
#include <cstdint>

#include "host_records.h"
#include "params/key_record.h"

class EffectBase;
class ValueMap;

// number x 65536 to the nearest integer, ties to even; clamped to the int32 range (NaN gives 0).
int32_t ToFixed16_16(double number);

class ParamBase
{
  public:
    // Common construction: stores the arguments, clears owner and the checked-out flag, clears the whole
    // definition and copies the default parameter flags into its `flags`.
    ParamBase(int32_t paramIndex, int32_t option, const char* paramName, int16_t firstKey = -1,
              int16_t vertKey = -1, ParamBase* linkedValue = nullptr, ParamBase* linkedSwitch = nullptr);
    ParamBase(const ParamBase&) = delete;
    ParamBase& operator=(const ParamBase&) = delete;
    // Checks a checked-out definition back in.
    virtual ~ParamBase();

    // Fills the definition and adds it to the host; the host's error, 0 for success.
    virtual int32_t AddToHost() = 0;
    // The registry row's minimum and maximum, truncated toward zero (from a freshly built registry).
    virtual void GetKeyRange(int32_t& minimum, int32_t& maximum, int16_t rangeKey);
    // KeyRecord::SetFromKey on the record: the key's second default, or its colour.
    virtual void GetDefaultKey(KeyRecord& record, int16_t rangeKey);
    virtual int32_t GetInt();
    virtual float GetFloat();
    virtual bool GetBool();
    virtual int32_t GetRawValue();
    // Records the parameter's value under its keys; empty in classes that record nothing.
    virtual void StoreValue(ValueMap& map) = 0;
    virtual void ReservedHook();
    // Clears the event's out flags and returns 0 (classes without a custom control).
    virtual int32_t HandleEvent(HostEventRecord* event);
    // False, leaving the record alone (classes without a custom control).
    virtual bool FillCustomUI(HostCustomUIRecord* record);

    // The definition values are read from: the own copy while checked out, else the host's list entry at
    // this parameter's index (null when there is no owner or list).
    HostParamDef* CurrentDef();
    const HostParamDef* CurrentDef() const { return const_cast<ParamBase*>(this)->CurrentDef(); }
    // The host's add_param with the owner's effect reference, index -1 and def; the host's error as is.
    int32_t AddDefToHost(HostParamDef* def);
    // When checked out: the host's checkin_param with the own definition, then not checked out.
    void CheckIn();

    int32_t index;            // index in the host's parameter list (0 is the input layer)
    int32_t optionWord;       // given by most constructors; nothing reads it
    const char* name;         // static text, not owned
    int16_t key;              // first registry key, -1 for none
    int16_t secondKey;        // second registry key (a point's vertical coordinate), -1 for none
    HostParamDef definition;  // the own copy of the host record; byte 0 (id) is written by DoParamsSetup
    ParamBase* linkValue;     // recorded instead of the own value while linkSwitch is on (keyed sliders)
    ParamBase* linkSwitch;
    EffectBase* owner;   // set by EffectBase::SetParam
    uint8_t checkedOut;  // 1 while `definition` holds a copy checked out of the host

  protected:
    // The name into the definition's `name`, cut to 31 characters and NUL-terminated.
    void CopyNameToDefinition();
};

// The framework's two defaults that parameter constructors copy.
int32_t GetDefaultParamFlags();
// Stores flags when the host application id is 'FXTC', and 0 for any other host.
void SetDefaultParamFlags(int32_t flags);
int16_t GetDefaultSliderPrecision();
void SetDefaultSliderPrecision(int16_t precision);
