/*
 * Checks how a value or colour is blended between two keys, and how ReadValueMap turns a byte
 * stream into a ValueMap. StreamBuilder writes a header, then key and record pairs ended by key
 * -1; version 1 has a byte count and records without keys instead. Keys take four bytes in version
 * 6 and two in versions 2 to 5. MemoryValueStream reads the bytes back, and its position, compared
 * with the number written, shows whether the reader stayed in step.
 */
#include "params/value_map_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "params/key_interpolation.h"

namespace {

// Tangents are offsets from the key's own value and count only at an end of kind 8, so other cases
// can leave the defaults.
KeyRecord Numbered(float value, int16_t kind, float outTangent = -0.2f, float inTangent = 0.2f)
{
    KeyRecord r;
    r.SetFloat(value);
    r.kind = kind;
    r.outTangent = outTangent;
    r.inTangent = inTangent;
    return r;
}

TEST(InterpolateKeyValue, ShapesBySegmentKind)
{
    struct Case
    {
        int16_t kind;
        float expected;
        const char* why;
    };
    const Case cases[] = {
        {0, 12.5f, "linear"},
        {5, 12.5f, "linear, as built from a key"},
        {4, 10.0f, "hold"},
        {6, 10.625f, "ease in: 10 + 10 x 0.0625"},
        {7, 14.375f, "ease out: 10 + 10 x (1 - 0.5625)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        KeyRecord out = Numbered(-1.0f, 0);
        // The first key's kind picks the shape; the second is kind 0 throughout. At t = 0.25 ease
        // in uses 0.25 x 0.25 = 0.0625, and ease out uses 1 - 0.75 x 0.75 = 0.4375.
        InterpolateKeyValue(out, Numbered(10.0f, c.kind), Numbered(20.0f, 0), 0.25f);
        EXPECT_EQ(out.FloatValue(), c.expected);
    }
}

TEST(InterpolateKeyValue, KindsWithoutNumberInterpolationKeepTheOutput)
{
    for (int16_t kind : {1, 2, 3, 9}) {
        // -7 lies outside 10 to 20, so it can only be the value put there beforehand: a caller
        // that passes such a kind gets back whatever the output already held.
        KeyRecord out = Numbered(-7.0f, 0);
        InterpolateKeyValue(out, Numbered(10.0f, kind), Numbered(20.0f, 0), 0.5f);
        EXPECT_EQ(out.FloatValue(), -7.0f) << kind;
    }
}

TEST(InterpolateKeyValue, BezierUsesTheTangentsOfKindEightEnds)
{
    KeyRecord out;
    // Control points 0, 0 + 0 = 0, 1 + 0 = 1 and 1 give 3 x 1 x 0.125 + 0.125 = 0.5. The second
    // key's out tangent, 0.2, plays no part in this segment.
    InterpolateKeyValue(out, Numbered(0.0f, 8, 0.0f), Numbered(1.0f, 8, 0.2f, 0.0f), 0.5f);
    EXPECT_EQ(out.FloatValue(), 0.5f);

    // P0 = 0, P1 = 0 + 1 = 1, P2 = 1 (b not kind 8: its tangent unused), P3 = 1 at t = 0.5:
    // 0 + 3 x 1 x 0.125 + 3 x 1 x 0.125 + 0.125 = 0.875.
    InterpolateKeyValue(out, Numbered(0.0f, 8, 1.0f), Numbered(1.0f, 0, 0.2f, -5.0f), 0.5f);
    // Had the -5 been used, P2 would be -4 and the result -1.
    EXPECT_EQ(out.FloatValue(), 0.875f);
}

KeyRecord Coloured(ArgbPixel c, int16_t kind)
{
    KeyRecord r;
    r.SetColor(c);
    r.kind = kind;
    return r;
}

TEST(InterpolateKeyColor, TruncatesEachChannelStep)
{
    KeyRecord out;
    // Alpha is not blended: it stays at the first key's 200, where the midpoint would be 105. Red
    // moves by 127.5 and loses the fraction.
    InterpolateKeyColor(out, Coloured({200, 0, 100, 200}, 0), Coloured({10, 255, 0, 200}, 0), 0.5f);
    EXPECT_EQ(out.ColorValue(), ArgbPixel(200, 127, 50, 200));

    InterpolateKeyColor(out, Coloured({200, 0, 100, 200}, 4), Coloured({10, 255, 0, 200}, 0), 0.5f);
    EXPECT_EQ(out.ColorValue(), ArgbPixel(200, 0, 100, 200)) << "hold gives a's colour";

    InterpolateKeyColor(out, Coloured({255, 0, 0, 0}, 6), Coloured({255, 100, 200, 40}, 0), 0.5f);
    EXPECT_EQ(out.ColorValue(), ArgbPixel(255, 25, 50, 10)) << "ease in: t = 0.25";

    InterpolateKeyColor(out, Coloured({255, 0, 0, 0}, 2), Coloured({255, 100, 200, 40}, 0), 0.5f);
    EXPECT_EQ(out.ColorValue(), ArgbPixel(255, 50, 100, 20)) << "kinds 1..3 are linear for colours";

    // Unbounded steps would give red 765 and green 250 - 750 = -500, neither of which fits a byte.
    InterpolateKeyColor(out, Coloured({255, 0, 250, 0}, 0), Coloured({255, 255, 0, 0}, 0), 3.0f);
    EXPECT_EQ(out.ColorValue(), ArgbPixel(255, 255, 0, 0)) << "t past the end stays within a byte";
}

// Builds a stream in the order of the value-map format, little-endian unless told otherwise.
class StreamBuilder
{
  public:
    explicit StreamBuilder(bool bigEndian = false) : big_(bigEndian) {}
    StreamBuilder& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    StreamBuilder& U16(uint16_t v) { return Put(v, 2); }
    StreamBuilder& U32(uint32_t v) { return Put(v, 4); }
    StreamBuilder& F32(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return U32(w);
    }
    StreamBuilder& Header(int16_t version, uint8_t streamByte = 3, uint16_t flags = 0x0102,
                          float setting = 0.25f)
    {
        return U16(static_cast<uint16_t>(version)).U8(streamByte).U16(flags).F32(setting);
    }
    // value, kind, two flags (and the two control values for kinds 8 and above)
    StreamBuilder& Record(float value, uint16_t kind, uint8_t f1 = 0, uint8_t f2 = 0)
    {
        // Eight bytes, which the byte counts of version 1 rely on. Callers add the two control
        // values themselves for kind 8.
        return F32(value).U16(kind).U8(f1).U8(f2);
    }
    std::vector<uint8_t> bytes;

  private:
    StreamBuilder& Put(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i) {
            const int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
            bytes.push_back(static_cast<uint8_t>(v >> shift));
        }
        return *this;
    }
    bool big_;
};

TEST(ReadValueMap, ReadsTheHeaderAndKeyedRecords)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        StreamBuilder s(big);
        s.Header(6, 9, 0x0383, 0.75f);
        s.U32(5).Record(30.0f, 4, 1, 2);
        s.U32(55).U8(0xFF).U8(0xAA).U8(0xBB).U8(0xCC).U16(5).U8(0).U8(0);  // colour bytes a, r, g, b
        // The control values 8 and 5 are on the same scale as the value 7, so the stored tangents
        // are 8 - 7 = 1 and 5 - 7 = -2.
        s.U32(209).Record(7.0f, 8).F32(8.0f).F32(5.0f);
        // Were a record expected after this key, the next key would be swallowed as its value and
        // what follows misread.
        s.U32(400);                 // carries no record
        s.U32(12).Record(1.0f, 0);  // kind 0: dropped
        s.U32(static_cast<uint32_t>(-1));
        MemoryValueStream stream(s.bytes, big);
        // A number the header does not carry, so that finding it afterwards proves the reader put
        // it back.
        stream.version = 42;
        ValueMap map(nullptr);
        ReadValueMap(stream, map);
        EXPECT_EQ(stream.status, 0);
        EXPECT_EQ(stream.version, 42) << "restored";
        EXPECT_EQ(stream.Position(), s.bytes.size());
        EXPECT_EQ(map.streamByte, 9);
        EXPECT_EQ(map.flags, 0x0383);
        EXPECT_EQ(map.floatSetting, 0.75f);
        ASSERT_EQ(map.records.size(), 3u);
        const KeyRecord& r5 = map.records.at(5);
        EXPECT_EQ(r5.FloatValue(), 30.0f);
        EXPECT_EQ(r5.kind, 4);
        EXPECT_EQ(r5.firstFlag, 1);
        EXPECT_EQ(r5.secondFlag, 2);
        ArgbPixel c;
        map.GetColor(c, 55);
        EXPECT_EQ(c, ArgbPixel(0xFF, 0xAA, 0xBB, 0xCC));
        const KeyRecord& r209 = map.records.at(209);
        EXPECT_EQ(r209.kind, 8);
        EXPECT_EQ(r209.outTangent, 1.0f) << "control values are absolute";
        EXPECT_EQ(r209.inTangent, -2.0f);
        EXPECT_FALSE(map.HasKey(12));
    }
}

TEST(ReadValueMap, NegativeKeysAreReadPastAndNotStored)
{
    for (int16_t version : {2, 6}) {
        SCOPED_TRACE(version);
        StreamBuilder s;
        s.Header(version);
        // In two bytes -5 is written as 0xFFFB, so the reader has to extend the sign to see a
        // negative key.
        const auto key = [&](int32_t k) -> StreamBuilder& {
            return version == 6 ? s.U32(static_cast<uint32_t>(k)) : s.U16(static_cast<uint16_t>(k));
        };
        key(-5).Record(3.0f, 4);
        // Kind 8 makes this record eight bytes longer; skipping a fixed size would leave the
        // control values to be read as keys.
        key(-300).Record(4.0f, 8).F32(1.0f).F32(2.0f);
        key(7).Record(5.0f, 4);
        key(-1);
        MemoryValueStream stream(s.bytes, false);
        ValueMap map(nullptr);
        ReadValueMap(stream, map);
        EXPECT_EQ(stream.status, 0);
        EXPECT_EQ(stream.Position(), s.bytes.size()) << "the negative keys' records are read past";
        ASSERT_EQ(map.records.size(), 1u);
        EXPECT_EQ(map.GetFloat(7), 5.0f);
    }
}

TEST(ReadValueMap, ColourKeyOfBezierKindReadsPastItsControlValues)
{
    StreamBuilder s;
    s.Header(6);
    s.U32(209).Record(7.0f, 8).F32(8.0f).F32(5.0f);
    // Key 55 is a colour key. Its bytes (0, 0, 128, 63) read as a float would be 1.0, which made
    // tangents of 4 and 8 out of the control values below.
    s.U32(55).U8(0).U8(0).U8(128).U8(63).U16(8).U8(0).U8(0).F32(5.0f).F32(9.0f);
    // If the colour's two control values were left unread, their bytes would be taken for the next
    // key instead of this 12.
    s.U32(12).Record(1.5f, 4);
    s.U32(static_cast<uint32_t>(-1));
    MemoryValueStream stream(s.bytes, false);
    ValueMap map(nullptr);
    ReadValueMap(stream, map);
    EXPECT_EQ(stream.status, 0);
    EXPECT_EQ(stream.Position(), s.bytes.size());
    const KeyRecord& colour = map.records.at(55);
    EXPECT_EQ(colour.kind, 8);
    EXPECT_EQ(colour.ColorValue(), ArgbPixel(0, 0, 128, 63));
    EXPECT_EQ(colour.outTangent, kStartOutTangent) << "a colour has no curve: tangents start afresh";
    EXPECT_EQ(colour.inTangent, kStartInTangent);
    EXPECT_EQ(map.records.at(209).outTangent, 1.0f) << "a number's tangents are unchanged";
    EXPECT_EQ(map.records.at(209).inTangent, -2.0f);
    EXPECT_EQ(map.GetFloat(12), 1.5f) << "the next record is read in step";
}

TEST(ReadValueMap, VersionOneHoldsRecordsForKeysFromZero)
{
    StreamBuilder s;
    // 24 is the length in bytes of three eight-byte records. No end key follows them.
    s.Header(1).U16(24);
    // A record's place is its key, so the dropped kind 0 record still uses up key 1 and the third
    // lands at key 2.
    s.Record(1.0f, 4).Record(2.0f, 0).Record(3.0f, 6);
    MemoryValueStream stream(s.bytes, false);
    ValueMap map(nullptr);
    ReadValueMap(stream, map);
    EXPECT_EQ(stream.status, 0);
    EXPECT_EQ(stream.Position(), s.bytes.size());
    ASSERT_EQ(map.records.size(), 2u);
    EXPECT_EQ(map.GetFloat(0), 1.0f);
    EXPECT_EQ(map.GetFloat(2), 3.0f);
    EXPECT_EQ(map.records.at(2).kind, 6);
}

TEST(ReadValueMap, VersionOneKeepsTheFirst301Records)
{
    StreamBuilder s;
    s.Header(1).U16(303 * 8);
    for (int i = 0; i < 303; ++i) s.Record(static_cast<float>(i), 4);
    MemoryValueStream stream(s.bytes, false);
    ValueMap map(nullptr);
    const std::size_t registryRows = ModuleRangeRegistry().Size();
    ReadValueMap(stream, map);
    EXPECT_EQ(stream.Position(), s.bytes.size()) << "the rest is read and dropped";
    EXPECT_EQ(map.records.size(), 301u);
    EXPECT_EQ(map.GetFloat(300), 300.0f);
    EXPECT_FALSE(map.HasKey(301));
    EXPECT_EQ(ModuleRangeRegistry().Size(), registryRows) << "skipped keys add no registry rows";
}

TEST(ReadValueMap, ConvertsOldVersions)
{
    struct Case
    {
        int16_t version;
        int32_t key;
        float stored, expected;
        const char* why;
    };
    // Keys 85, 66 and 209 are each tried at the version just below their limit and at the limit
    // itself. Halving is exact in binary, so 0.3f halves to precisely 0.15f.
    const Case cases[] = {
        {2, 85, 30.0f, -30.0f, "below 3: negated"},  {2, 77, 12.0f, -12.0f, "below 3: negated"},
        {3, 85, 30.0f, 30.0f, "from 3 on: kept"},    {3, 66, 0.3f, 0.15f, "below 4: halved"},
        {4, 66, 0.3f, 0.3f, "from 4 on: kept"},      {4, 209, 500.0f, 50.0f, "below 5: a tenth"},
        {5, 209, 500.0f, 500.0f, "from 5 on: kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StreamBuilder s;
        s.Header(c.version).U16(static_cast<uint16_t>(c.key)).Record(c.stored, 4).U16(0xFFFF);
        MemoryValueStream stream(s.bytes, false);
        ValueMap map(nullptr);
        ReadValueMap(stream, map);
        EXPECT_EQ(map.GetFloat(c.key), c.expected);
        EXPECT_EQ(map.records.size(), 1u) << "conversions add no records";
    }
}

TEST(ReadValueMap, RefusesVersionsOutsideOneToSix)
{
    for (int16_t version : {0, 7, -1}) {
        StreamBuilder s;
        // A well-formed record follows the bad version, so a reader that went on would store key 5
        // and be found out.
        s.Header(version).U16(5).Record(1.0f, 4).U16(0xFFFF);
        MemoryValueStream stream(s.bytes, false);
        stream.version = 3;
        ValueMap map(nullptr);
        ReadValueMap(stream, map);
        EXPECT_EQ(stream.status, 5) << version;
        EXPECT_EQ(stream.version, 3);
        EXPECT_EQ(stream.Position(), 2u) << "nothing read beyond the version";
        EXPECT_TRUE(map.records.empty());
        EXPECT_EQ(map.flags, 899);
    }
}

TEST(ReadValueMap, AStreamWithoutItsEndKeyStopsWithTheReadError)
{
    StreamBuilder s;
    s.Header(2).U16(5).Record(1.0f, 4);  // no -1
    MemoryValueStream stream(s.bytes, false);
    ValueMap map(nullptr);
    ReadValueMap(stream, map);
    EXPECT_EQ(stream.status, kStreamEndOfData);
    // Records read before the data ran out stay in the map, so a caller has to check the status to
    // know that it may be incomplete.
    EXPECT_EQ(map.GetFloat(5), 1.0f);
}

}  // namespace
