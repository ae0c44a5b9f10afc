#pragma once
// Reading a value map from a stream of saved key records (stream versions 1 to 6, old versions
// converted), and the stream interface the reader works against.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/pixel.h"
#include "params/value_map.h"

// Turns raw stream bits into values; it knows the stream's byte order. Raw bits are the stream's bytes
// in stream order, as copied into the integer.
class StreamConverter
{
  public:
    virtual ~StreamConverter() = default;
    // A colour: the four stream bytes in the order alpha, red, green, blue, in either byte order.
    virtual void ToColor(ArgbPixel& out, uint32_t raw) = 0;
    virtual float ToFloat(uint32_t raw) = 0;
    virtual int32_t ToLong(uint32_t raw) = 0;
    virtual uint16_t ToUShort(uint16_t raw) = 0;
    virtual int16_t ToShort(uint16_t raw) = 0;
};

// The converter of a little-endian (bigEndian false) or big-endian stream.
class ByteOrderConverter : public StreamConverter
{
  public:
    explicit ByteOrderConverter(bool bigEndianStream) : bigEndian_(bigEndianStream) {}
    void ToColor(ArgbPixel& out, uint32_t raw) override;
    float ToFloat(uint32_t raw) override;
    int32_t ToLong(uint32_t raw) override;
    uint16_t ToUShort(uint16_t raw) override;
    int16_t ToShort(uint16_t raw) override;

  private:
    uint32_t Word(uint32_t raw) const;
    uint16_t Half(uint16_t raw) const;
    bool bigEndian_;
};

class ValueStream
{
  public:
    virtual ~ValueStream() = default;
    // Reads byteCount bytes; 0 for success. A failed read fills the buffer with zeros.
    virtual int16_t Read(void* buffer, int32_t byteCount) = 0;
    virtual StreamConverter* GetConverter() = 0;

    int16_t status = 0;   // the status of the last read
    int16_t version = 0;  // the version of the data being read
};

// A stream over bytes held in memory; reading past the end fails with kStreamEndOfData.
class MemoryValueStream : public ValueStream
{
  public:
    MemoryValueStream(std::vector<uint8_t> bytes, bool bigEndian);
    int16_t Read(void* buffer, int32_t byteCount) override;
    StreamConverter* GetConverter() override { return &converter_; }
    std::size_t Position() const { return position_; }

  private:
    std::vector<uint8_t> bytes_;
    std::size_t position_ = 0;
    ByteOrderConverter converter_;
};

inline constexpr int16_t kStreamEndOfData = -39;
inline constexpr int16_t kStreamBadVersion = 5;  // status of a version outside 1..6

// Reads a value map (version, stream byte, flags, float setting, records) and returns the stream.
// Records of kind 0 and records of negative keys are dropped; version 1 keeps its first 301
// records. A colour record of a Bezier kind keeps the start tangents. Old versions are converted:
// below 3 keys 85 and 77 are negated, below 4 key 66 is halved, below 5 key 209 is divided by 10.
// Reading stops at the first failed read of a key, so a short stream cannot loop.
ValueStream& ReadValueMap(ValueStream& stream, ValueMap& map);
