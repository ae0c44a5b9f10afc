/*
 * Checks a record type holding one keyed value and the map that stores such records by key. The
 * record tests build one with or without a key and compare its value, tangents, kind and flags;
 * the map tests go through the setters and getters, then look into the public records container to
 * see what was stored. Reading is not neutral: asking for an absent key inserts a record, so
 * HasKey has to be tested before GetFloat or GetColor.
 */
#include "params/value_map.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyRecord, InitialStateIsZeroWithStartTangents)
{
    KeyRecord r;
    EXPECT_EQ(r.registry.registry, &ModuleRangeRegistry());
    EXPECT_EQ(r.FloatValue(), 0.0f);
    EXPECT_EQ(r.outTangent, -0.2f);
    EXPECT_EQ(r.inTangent, 0.2f);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.firstFlag, 0);
    EXPECT_EQ(r.secondFlag, 0);
    EXPECT_EQ(r.key, 0);
}

TEST(KeyRecord, FromKeyTakesTheDefaultAndSetFromKeyTheSecondDefault)
{
    // Key 110 has two different defaults: the constructor takes 0, SetFromKey takes 90, so the two
    // are not interchangeable.
    KeyRecord fromKey(110);
    EXPECT_EQ(fromKey.FloatValue(), 0.0f);
    EXPECT_EQ(fromKey.kind, 5);
    EXPECT_EQ(fromKey.key, 110);

    KeyRecord r;
    // These fields are moved off their initial values first, so a field that is reset (-3 back to
    // -0.2) can be told from one that is left alone (7 and 9).
    r.firstFlag = 7;
    r.secondFlag = 9;
    r.outTangent = -3;
    r.SetFromKey(110);
    EXPECT_EQ(r.FloatValue(), 90.0f);
    EXPECT_EQ(r.kind, 5);
    EXPECT_EQ(r.key, 110);
    EXPECT_EQ(r.outTangent, -0.2f);
    EXPECT_EQ(r.inTangent, 0.2f);
    EXPECT_EQ(r.firstFlag, 7) << "flags are kept";
    EXPECT_EQ(r.secondFlag, 9);
}

TEST(KeyRecord, ColourKeysTakeTheRowColour)
{
    KeyRecord white(55);
    EXPECT_EQ(white.value[0], 255);
    EXPECT_EQ(white.value[1], 255);
    EXPECT_EQ(white.value[2], 255);
    EXPECT_EQ(white.value[3], 255);
    EXPECT_EQ(white.kind, 5);

    KeyRecord r;
    r.SetFromKey(124);
    EXPECT_EQ(r.ColorValue(), ArgbPixel(255, 57, 115, 148));
}

TEST(KeyRecord, FrameworkCopyResetsTangentsButPlainCopyKeepsThem)
{
    KeyRecord r(209);
    r.SetFloat(12.5f);
    r.outTangent = -1.0f;
    r.inTangent = 2.0f;
    r.kind = 8;
    r.firstFlag = 1;
    r.secondFlag = 2;

    const KeyRecord reset = KeyRecord::CopyResettingTangents(r);
    EXPECT_EQ(reset.outTangent, -0.2f);
    EXPECT_EQ(reset.inTangent, 0.2f);
    EXPECT_EQ(reset.FloatValue(), 12.5f);
    EXPECT_EQ(reset.kind, 8);
    EXPECT_EQ(reset.firstFlag, 1);
    EXPECT_EQ(reset.secondFlag, 2);
    EXPECT_EQ(reset.key, 209);

    ValueMap map(nullptr);
    // emplace copy-constructs the record, so -1 and 2 survive here, unlike in
    // CopyResettingTangents.
    map.records.emplace(209, r);
    EXPECT_EQ(map.records.at(209).outTangent, -1.0f) << "records stored in a map keep their tangents";
    EXPECT_EQ(map.records.at(209).inTangent, 2.0f);
}

TEST(ValueMap, StartsEmptyWithItsFlagsAndSetting)
{
    ValueMap map(nullptr);
    EXPECT_TRUE(map.records.empty());
    EXPECT_EQ(map.flags, 899);
    EXPECT_EQ(map.floatSetting, 0.5f);
    EXPECT_EQ(map.services, nullptr);
}

TEST(ValueMap, GetFloatOfAMissingKeyAddsAnInitialRecord)
{
    ValueMap map(nullptr);
    EXPECT_FALSE(map.HasKey(42));
    EXPECT_EQ(map.GetFloat(42), 0.0f);
    ASSERT_TRUE(map.HasKey(42));
    // Kind 0 shows a default-constructed record; the ones built from keys 110 and 55 above have
    // kind 5.
    EXPECT_EQ(map.records.at(42).kind, 0);

    ArgbPixel c(1, 2, 3, 4);
    map.GetColor(c, 43);
    EXPECT_EQ(c, ArgbPixel(0, 0, 0, 0));
    EXPECT_TRUE(map.HasKey(43));
}

TEST(ValueMap, SetKeyKindInsertsTheRegistryDefaultOnce)
{
    ValueMap map(nullptr);
    map.SetKeyKind(7, 4);
    ASSERT_EQ(map.records.size(), 1u);
    EXPECT_EQ(map.records.at(7).kind, 4);
    EXPECT_EQ(map.records.at(7).FloatValue(), 0.0f);  // key 7 is an angle row with default 0
    // 33 differs from the default 0, so a second SetKeyKind that replaced the record would show.
    map.SetFloat(7, 33.0f);
    map.SetKeyKind(7, 4);
    EXPECT_EQ(map.records.size(), 1u);
    EXPECT_EQ(map.GetFloat(7), 33.0f) << "an existing record keeps its value";

    map.SetKeyKind(92, 4);
    EXPECT_EQ(map.GetFloat(92), 0.5f);
    map.SetKeyKind(55, 4);
    ArgbPixel c;
    map.GetColor(c, 55);
    EXPECT_EQ(c, ArgbPixel(255, 255, 255, 255));
}

TEST(ValueMap, SetKeyKindZeroRemovesTheRecord)
{
    ValueMap map(nullptr);
    map.SetKeyKind(5, 4);
    map.SetKeyKind(5, 0);
    EXPECT_FALSE(map.HasKey(5));
    map.SetKeyKind(6, 0);  // nothing to remove
    EXPECT_TRUE(map.records.empty());
}

TEST(ValueMap, ColourBytesReadBackAsFloatBitsWithoutAliasing)
{
    ValueMap map(nullptr);
    // Together the bytes form 0x3F800000: exponent field 127 minus bias 127 gives 2^0, with an
    // empty mantissa.
    map.SetColor(12, ArgbPixel(0x00, 0x00, 0x80, 0x3F));  // little-endian bytes of 1.0f
    EXPECT_EQ(map.GetFloat(12), 1.0f);
}

}  // namespace
