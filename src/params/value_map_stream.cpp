#include "params/value_map_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// The bytes of a raw value in stream order, whatever the machine's byte order.
template <typename T>
void StreamBytes(T raw, uint8_t (&bytes)[sizeof(T)])
{
    std::memcpy(bytes, &raw, sizeof(T));
}

int16_t ReadBytes(ValueStream& stream, void* buffer, int32_t count)
{
    stream.status = stream.Read(buffer, count);
    return stream.status;
}

uint16_t ReadRaw16(ValueStream& stream)
{
    uint16_t raw = 0;
    ReadBytes(stream, &raw, sizeof raw);
    return raw;
}

uint32_t ReadRaw32(ValueStream& stream)
{
    uint32_t raw = 0;
    ReadBytes(stream, &raw, sizeof raw);
    return raw;
}

constexpr int16_t kBezierKind = static_cast<int16_t>(KeyInterpolation::Bezier);

// Storing replaces value, tangents, kind and flags; the map's record keeps its registry reference.
void StoreRecord(ValueMap& map, int32_t key, const KeyRecord& from)
{
    KeyRecord& to = map.Record(key);
    std::memcpy(to.value, from.value, sizeof to.value);
    to.outTangent = from.outTangent;
    to.inTangent = from.inTangent;
    to.kind = from.kind;
    to.firstFlag = from.firstFlag;
    to.secondFlag = from.secondFlag;
}

void ScaleIfPresent(ValueMap& map, int32_t key, float factor)
{
    if (map.HasKey(key)) map.SetFloat(key, map.GetFloat(key) * factor);
}

}  // namespace

uint32_t ByteOrderConverter::Word(uint32_t raw) const
{
    uint8_t b[4];
    StreamBytes(raw, b);
    if (bigEndian_) return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
}

uint16_t ByteOrderConverter::Half(uint16_t raw) const
{
    uint8_t b[2];
    StreamBytes(raw, b);
    return bigEndian_ ? static_cast<uint16_t>((b[0] << 8) | b[1]) : static_cast<uint16_t>((b[1] << 8) | b[0]);
}

void ByteOrderConverter::ToColor(ArgbPixel& out, uint32_t raw)
{
    // Either byte order keeps a colour as the bytes alpha, red, green, blue: a little-endian stream
    // holds the pixel as it lies in memory, a big-endian one the word 0xAARRGGBB.
    uint8_t b[4];
    StreamBytes(raw, b);
    out = ArgbPixel(b[0], b[1], b[2], b[3]);
}

float ByteOrderConverter::ToFloat(uint32_t raw)
{
    const uint32_t w = Word(raw);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

int32_t ByteOrderConverter::ToLong(uint32_t raw) { return static_cast<int32_t>(Word(raw)); }

uint16_t ByteOrderConverter::ToUShort(uint16_t raw) { return Half(raw); }

int16_t ByteOrderConverter::ToShort(uint16_t raw) { return static_cast<int16_t>(Half(raw)); }

MemoryValueStream::MemoryValueStream(std::vector<uint8_t> bytes, bool bigEndian)
    : bytes_(std::move(bytes)), converter_(bigEndian)
{
}

int16_t MemoryValueStream::Read(void* buffer, int32_t byteCount)
{
    if (byteCount < 0) return kStreamEndOfData;
    const std::size_t count = static_cast<std::size_t>(byteCount);
    if (count > bytes_.size() - position_) {
        std::memset(buffer, 0, count);
        position_ = bytes_.size();
        return kStreamEndOfData;
    }
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return 0;
}

void KeyRecord::Read(ValueStream& stream, int32_t fromKey)
{
    StreamConverter* converter = stream.GetConverter();
    // A key the registry does not hold is read as a number without adding a row for it.
    const bool colour = registry.registry->Holds(fromKey) && registry.Row(fromKey).IsColor();
    const uint32_t rawValue = ReadRaw32(stream);
    if (colour) {
        ArgbPixel c;
        converter->ToColor(c, rawValue);
        SetColor(c);
    } else {
        SetFloat(converter->ToFloat(rawValue));
    }
    const uint16_t rawKind = converter->ToUShort(ReadRaw16(stream));
    kind = static_cast<int16_t>(rawKind);
    ReadBytes(stream, &firstFlag, 1);
    ReadBytes(stream, &secondFlag, 1);
    if (rawKind >= static_cast<uint16_t>(kBezierKind)) {
        const float first = converter->ToFloat(ReadRaw32(stream));
        const float second = converter->ToFloat(ReadRaw32(stream));
        if (colour) {
            // A colour has no curve: its four bytes are no number to take the control values
            // from. They are read past, and the tangents start afresh.
            outTangent = kStartOutTangent;
            inTangent = kStartInTangent;
        } else {
            const float v = FloatValue();
            outTangent = first - v;
            inTangent = second - v;
        }
    }
}

ValueStream& ReadValueMap(ValueStream& stream, ValueMap& map)
{
    StreamConverter* converter = stream.GetConverter();
    const int16_t streamVersion = converter->ToShort(ReadRaw16(stream));
    if (streamVersion < 1 || streamVersion > 6) {
        stream.status = kStreamBadVersion;
        return stream;
    }
    const int16_t savedVersion = stream.version;
    stream.version = streamVersion;

    ReadBytes(stream, &map.streamByte, 1);
    map.flags = static_cast<int16_t>(converter->ToUShort(ReadRaw16(stream)));
    map.floatSetting = converter->ToFloat(ReadRaw32(stream));

    KeyRecord working;
    if (streamVersion == 1) {
        const int32_t n = converter->ToShort(ReadRaw16(stream)) / 8;
        const int32_t kept = std::min(n, kRangeKeyCount);
        for (int32_t i = 0; i < n; ++i) {
            working.Read(stream, i);
            if (i < kept && working.kind != 0) StoreRecord(map, i, working);
        }
    } else {
        auto readKey = [&]() -> int32_t {
            if (streamVersion == 6) return converter->ToLong(ReadRaw32(stream));
            return converter->ToShort(ReadRaw16(stream));
        };
        int32_t key = readKey();
        // A key of 301 or more carries no record: the next key follows at once. A negative key
        // (other than the end mark) is no key of the map: its record is read past and dropped.
        while (key != -1 && stream.status == 0) {
            if (key < kRangeKeyCount) {
                working.Read(stream, key);
                if (working.kind != 0 && key >= 0) StoreRecord(map, key, working);
            }
            key = readKey();
        }
    }

    if (streamVersion < 3) {
        for (int32_t key : {85, 77}) ScaleIfPresent(map, key, -1.0f);
    }
    if (streamVersion < 4) ScaleIfPresent(map, 66, 0.5f);
    if (streamVersion < 5) ScaleIfPresent(map, 209, 0.1f);

    stream.version = savedVersion;
    return stream;
}
