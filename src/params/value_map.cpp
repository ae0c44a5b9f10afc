/*
 * Keeps the records of one render's values, adding missing ones on demand, and fills such a map by
 * visiting the effect's parameters in index order. Each visit marks the parameter's keys as held,
 * then lets it store its values.
 */
#include "params/value_map.h"

#include "host/effect_base.h"
#include "params/param_base.h"

KeyRecord& ValueMap::Record(int32_t key)
{
    auto [it, added] = records.try_emplace(key);
    if (added) it->second.key = static_cast<int16_t>(key);
    return it->second;
}

float ValueMap::GetFloat(int32_t key) { return Record(key).FloatValue(); }

void ValueMap::GetColor(ArgbPixel& out, int32_t key) { out = Record(key).ColorValue(); }

void ValueMap::SetKeyKind(int32_t key, int16_t kind)
{
    if (kind == 0) {
        records.erase(key);
        return;
    }
    auto it = records.find(key);
    if (it == records.end()) it = records.emplace(key, KeyRecord(key)).first;
    it->second.kind = kind;
}

ValueMap* BuildRenderValueMap(EffectBase& effect)
{
    if (effect.services == nullptr) return nullptr;
    auto* map = new ValueMap(effect.services);
    map->floatSetting = 0.0f;
    try {
        effect.CreateParamsIfNeeded();
        const int16_t hold = static_cast<int16_t>(KeyInterpolation::Hold);
        for (int16_t i = 0; i < effect.paramCount; ++i) {
            ParamBase* p = effect.GetParam(i);
            if (p == nullptr) continue;
            // Marked before StoreValue, so the key has a record with its registry default even if
            // the parameter writes nothing.
            if (p->key != -1) map->SetKeyKind(p->key, hold);
            if (p->secondKey != -1) map->SetKeyKind(p->secondKey, hold);
            p->StoreValue(*map);
        }
    } catch (...) {
        // No one else holds the map yet, so it is freed here before the exception continues.
        delete map;
        throw;
    }
    return map;
}
