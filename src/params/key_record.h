#pragma once
// One value of one registry key, with how the segment that starts at it is interpolated.
#include <cstdint>
#include <cstring>

#include "image/pixel.h"
#include "params/range_registry.h"

class ValueStream;

// How a segment that starts at a record is interpolated.
enum class KeyInterpolation : int16_t {
    Linear = 0,
    NoNumber1 = 1,  // 1..3: numbers are not interpolated, colours are linear
    NoNumber2 = 2,
    NoNumber3 = 3,
    Hold = 4,
    LinearFromKey = 5,  // the kind of a record built from a key
    EaseIn = 6,         // t squared
    EaseOut = 7,        // 1 - (1 - t) squared
    Bezier = 8,         // cubic, with the tangents
};

inline constexpr float kStartOutTangent = -0.2f;
inline constexpr float kStartInTangent = 0.2f;

struct KeyRecord
{
    RangeRegistryRef registry;
    uint8_t value[4] = {0, 0, 0, 0};      // float32, or for a colour key the bytes alpha, red, green, blue
    float outTangent = kStartOutTangent;  // value to the first Bezier control point of a segment from here
    float inTangent = kStartInTangent;    // value to the second control point of a segment ending here
    int16_t kind = 0;                     // KeyInterpolation
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    int16_t key = 0;

    // Initial state: the module's registry, value 0, tangents -0.2 / +0.2, kind 0, flags 0, key 0.
    KeyRecord() = default;
    // From a key: kind 5, the row's colour for a colour row, else the row's default.
    explicit KeyRecord(int32_t fromKey);

    // The ordinary copy keeps everything, tangents included, so records can live in maps. The framework's
    // own "copy" of a record, which starts the tangents afresh, is this:
    static KeyRecord CopyResettingTangents(const KeyRecord& other);

    // Keeps registry and flags; kind 5, the key, start tangents, and the row's colour (colour rows) or
    // second default.
    void SetFromKey(int32_t newKey);

    // Fills the record from one stream record of the key (value, kind, flags and, for Bezier kinds, the
    // two control values as tangents); each read's status goes into the stream's status.
    void Read(ValueStream& stream, int32_t fromKey);

    float FloatValue() const
    {
        float f;
        std::memcpy(&f, value, sizeof f);
        return f;
    }
    void SetFloat(float f) { std::memcpy(value, &f, sizeof f); }
    ArgbPixel ColorValue() const { return ArgbPixel(value[0], value[1], value[2], value[3]); }
    void SetColor(const ArgbPixel& c)
    {
        value[0] = c.alpha;
        value[1] = c.red;
        value[2] = c.green;
        value[3] = c.blue;
    }
};
