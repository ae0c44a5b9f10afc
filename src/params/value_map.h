#pragma once
// The per-render map from registry key to key record, built by EffectBase::BuildValueMap from the current
// parameter values and handed to the effect's EffectBase::ReceiveValueMap.
#include <cstdint>
#include <map>

#include "image/pixel.h"
#include "params/key_record.h"

class HostServices;
class EffectBase;

inline constexpr int16_t kValueMapStartFlags = 899;  // 0x383; check boxes with a key set or clear bits

class ValueMap final
{
  public:
    explicit ValueMap(HostServices* renderServices) : services(renderServices) {}

    // The key's value as float32; a missing key first gets a record in its initial state (0.0).
    virtual float GetFloat(int32_t key);
    // The key's four value bytes as a pixel; a missing key first gets a record in its initial state.
    virtual void GetColor(ArgbPixel& out, int32_t key);

    // True when the map holds a record of the key.
    bool HasKey(int32_t key) const { return records.count(key) == 1; }
    // Non-zero kind: makes sure a record exists (built from the key when missing) and sets its kind.
    // Kind 0: removes the key's record.
    void SetKeyKind(int32_t key, int16_t kind);

    // The key's record, added in its initial state (with the key filled in) when missing.
    KeyRecord& Record(int32_t key);
    void SetFloat(int32_t key, float f) { Record(key).SetFloat(f); }
    void SetColor(int32_t key, const ArgbPixel& c) { Record(key).SetColor(c); }

    HostServices* services;
    uint8_t streamByte = 0;  // set only by the stream reader
    int16_t flags = kValueMapStartFlags;
    float floatSetting = 0.5f;  // the per-render map sets it to 0.0
    std::map<int32_t, KeyRecord> records;
};

// The body of EffectBase::BuildValueMap: when the effect has a services object, builds the render's map
// (float setting 0.0) and lets every parameter record its keys (kind 4, hold) and values (creating the
// parameter objects first when there are none); returns it. The caller stores it as the effect's value
// map (which owns and deletes it) and hands it to EffectBase::ReceiveValueMap. Returns null, building
// nothing, when the effect has no services object.
ValueMap* BuildRenderValueMap(EffectBase& effect);
