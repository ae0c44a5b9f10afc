#pragma once
// The module-wide table of animatable value keys (0..300): each key's range, defaults, colour and kind.
// Parameter classes take their host defaults from it; key records take their starting values from it.
#include <cstdint>
#include <map>

#include "image/pixel.h"

// What a registry row describes. Only Color changes behaviour (its value is the row's colour); the others
// are labels.
enum class RangeKind : uint8_t {
    Number = 0,
    Angle = 1,      // degrees, rows -35999..35999
    PositionX = 2,  // first coordinate of most position pairs
    PositionY = 3,  // second coordinate of most position pairs
    CornerX = 4,    // first coordinate of corner pairs, fractions 0..1
    CornerY = 5,    // second coordinate of corner pairs
    Color = 6,
};

inline constexpr int32_t kRangeKeyCount = 301;  // keys 0..300

struct RangeRecord
{
    float dephault = 0.0f;           // what a KeyRecord built from the key starts with
    float secondDefault = 0.0f;      // what ParamBase::GetDefaultKey gives
    ArgbPixel colour{255, 0, 0, 0};  // opaque black in rows that are not colours
    float minimum = 0.0f;
    float maximum = 0.0f;
    uint8_t kind = 0;  // RangeKind

    RangeRecord() = default;
    RangeRecord(float min, float max, float def, RangeKind k)
        : dephault(def), secondDefault(def), minimum(min), maximum(max), kind(static_cast<uint8_t>(k))
    {
    }
    RangeRecord(float min, float max, float def, RangeKind k, float second)
        : dephault(def), secondDefault(second), minimum(min), maximum(max), kind(static_cast<uint8_t>(k))
    {
    }
    RangeRecord(ArgbPixel c, RangeKind k) : colour(c), kind(static_cast<uint8_t>(k)) {}

    bool IsColor() const { return kind == static_cast<uint8_t>(RangeKind::Color); }
};

// Ordered map from key to row. A complete registry holds keys 0..300 exactly once.
class RangeRegistry
{
  public:
    RangeRegistry();  // builds all 301 rows

    // The row of a key. A key the registry does not hold gets a row added: all zeros, colour opaque black.
    const RangeRecord& Lookup(int32_t key);
    bool Holds(int32_t key) const { return rows_.count(key) == 1; }
    std::size_t Size() const { return rows_.size(); }
    const std::map<int32_t, RangeRecord>& Rows() const { return rows_; }

  private:
    std::map<int32_t, RangeRecord> rows_;
};

// The module's one registry, built by a static initialiser at load (and on first use, whichever comes
// first). Read on the host's calling thread only.
RangeRegistry& ModuleRangeRegistry();

// A handle on a registry (the module's unless told otherwise).
struct RangeRegistryRef
{
    RangeRegistry* registry = &ModuleRangeRegistry();

    const RangeRecord& Row(int32_t key) const { return registry->Lookup(key); }
    // The row's minimum and maximum.
    void GetRange(float& minimum, float& maximum, int32_t key) const;
};
