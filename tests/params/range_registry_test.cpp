/*
 * Checks the registry of ranges, defaults, kinds and colours for keys 0 to 300 against figures
 * written out by hand. Most tests build their own RangeRegistry, because Lookup adds a row for a
 * key it does not find and so changes what it reads. The kind lists prove that the table is
 * complete, the row and colour cases pin single values, and the last test reaches the shared
 * module registry through RangeRegistryRef.
 */
#include "params/range_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The seven kind lists, written out independently of the registry's own tables (ranges expanded by
// hand).
const std::vector<std::vector<int>> kKindLists = {
    // 0: plain numbers
    {0,   1,   2,   10,  11,  13,  14,  20,  21,  22,  42,  43,  44,  45,  46,  52,  53,  54,  56,  57,  59,
     60,  61,  62,  63,  64,  65,  67,  69,  74,  75,  84,  90,  91,  94,  95,  96,  97,  99,  100, 101, 102,
     103, 104, 105, 111, 115, 116, 117, 118, 119, 120, 123, 125, 126, 127, 128, 129, 130, 132, 133, 134, 135,
     136, 137, 138, 139, 140, 141, 142, 143, 144, 146, 147, 148, 149, 150, 151, 156, 157, 158, 159, 160, 168,
     171, 172, 173, 174, 175, 176, 177, 178, 184, 186, 187, 188, 189, 190, 191, 192, 194, 195, 196, 198, 199,
     200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 215, 219, 220, 221, 222, 223, 224, 226, 227,
     228, 229, 230, 231, 232, 233, 234, 235, 237, 238, 240, 246, 248, 261, 262, 263, 264, 265, 266, 269, 270,
     273, 274, 275, 276, 277, 278, 279, 280, 281, 288, 292, 293, 294, 297, 298, 299, 300},
    // 1: angles
    {5, 6, 7, 15, 47, 68, 76, 77, 83, 85, 89, 109, 110, 131, 212, 216, 225, 239, 241, 285, 289},
    // 2: first coordinate of positions
    {3,   8,   39,  49,  70,  71,  72,  73,  78,  80,  81,  82,  86,  87,  88,  92,  106, 107,
     108, 112, 197, 213, 217, 242, 244, 249, 251, 253, 255, 257, 259, 271, 282, 286, 290, 295},
    // 3: second coordinate of positions
    {4,   9,   40,  50,  79,  93,  98,  113, 214, 218, 243, 245,
     250, 252, 254, 256, 258, 260, 272, 283, 287, 291, 296},
    // 4: first coordinate of corners
    {17, 18, 19, 23, 25, 27, 29, 31, 33, 35, 37, 41, 48, 51, 152, 154, 161, 163, 165, 179, 181, 268},
    // 5: second coordinate of corners
    {24, 26, 28, 30, 32, 34, 36, 38, 66, 153, 155, 162, 164, 166, 180, 182},
    // 6: colours
    {12, 16, 55, 58, 114, 121, 122, 124, 145, 167, 169, 170, 183, 185, 193, 236, 247, 267, 284},
};

TEST(RangeRegistry, HoldsEveryKeyFrom0To300Once)
{
    RangeRegistry registry;
    ASSERT_EQ(registry.Size(), 301u);
    int expected = 0;
    // Rows yields keys in ascending order, so a counter from 0 finds a gap at the first key that
    // is off.
    for (const auto& [key, row] : registry.Rows()) EXPECT_EQ(key, expected++);
}

TEST(RangeRegistry, KindListsPartitionTheKeysAndMatchTheRows)
{
    const std::size_t counts[] = {164, 21, 36, 23, 22, 16, 19};
    RangeRegistry registry;
    std::set<int> seen;
    for (std::size_t kind = 0; kind < kKindLists.size(); ++kind) {
        EXPECT_EQ(kKindLists[kind].size(), counts[kind]) << "kind " << kind;
        for (int key : kKindLists[kind]) {
            EXPECT_TRUE(seen.insert(key).second) << "key " << key << " listed twice";
            // A stray key would get an added row of kind 0 and so pass in list 0; the checks on
            // seen after the loop catch that.
            EXPECT_EQ(registry.Lookup(key).kind, kind) << "key " << key;
        }
    }
    // 301 distinct keys with smallest 0 and largest 300 leave no room for a gap.
    EXPECT_EQ(seen.size(), 301u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 300);
}

struct RowCase
{
    int key;
    // Filled by position, so two swapped numbers in a case compile without complaint; for key 66
    // they read minimum 0, maximum 0.5, default 0 and second default 0.15.
    float minimum, maximum, dephault, secondDefault;
    int kind;
};
// Rows whose two defaults differ, such as 209 with 0 and 100, tell the two fields apart;
// GetDefaultKey takes the second.
constexpr RowCase kRowCases[] = {
    {0, 0, 600, 100, 100, 0},
    {95, 0, 300, 100, 100, 0},
    {99, 0, 600, 100, 100, 0},
    {5, -35999, 35999, 0, 0, 1},
    {23, 0, 1, 0, 0, 4},
    {24, 0, 1, 0, 0, 5},
    {25, 0, 1, 1, 1, 4},
    {26, 0, 1, 1, 1, 5},
    {92, -100, 100, 0.5f, 0.5f, 2},
    {93, -100, 100, 0.5f, 0.5f, 3},
    {66, 0, 0.5f, 0, 0.15f, 5},
    {77, -35999, 35999, 0, 0, 1},
    {85, -35999, 35999, 0, 0, 1},
    {209, 0, 3000, 0, 100, 0},
    {110, -35999, 35999, 0, 90, 1},
    {184, 0, 255, 255, 127, 0},
    {246, -100, 100, 0, 100, 0},
    {86, -0.25f, 0.25f, 0, 0.039f, 2},
    {18, 0, 10, 1, 1, 4},
};

TEST(RangeRegistry, RowsWithTheirOwnNumbersHaveThem)
{
    RangeRegistry registry;
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.key);
        const RangeRecord& row = registry.Lookup(c.key);
        // Exact comparison works because the cases are floats: a double 0.039 would not equal a
        // stored 0.039f.
        EXPECT_EQ(row.minimum, c.minimum);
        EXPECT_EQ(row.maximum, c.maximum);
        EXPECT_EQ(row.dephault, c.dephault);
        EXPECT_EQ(row.secondDefault, c.secondDefault);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.colour, ArgbPixel(255, 0, 0, 0)) << "rows that are not colours hold opaque black";
    }
}

TEST(RangeRegistry, ColourRowsHoldTheirColoursAndNoRange)
{
    struct ColourCase
    {
        int key;
        ArgbPixel colour;
    };
    // Channels run a, r, g, b. Key 58 has alpha 0 but non-zero colour channels, which the table
    // must keep although the pixel is transparent.
    const ColourCase cases[] = {
        {12, {0, 0, 0, 0}},          {114, {0, 0, 0, 0}},       {55, {255, 255, 255, 255}},
        {284, {255, 255, 255, 255}}, {58, {0, 60, 80, 160}},    {124, {255, 57, 115, 148}},
        {169, {255, 27, 57, 78}},    {170, {255, 165, 82, 16}}, {247, {255, 165, 165, 165}}};
    RangeRegistry registry;
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.key);
        const RangeRecord& row = registry.Lookup(c.key);
        EXPECT_EQ(row.colour, c.colour);
        EXPECT_TRUE(row.IsColor());
        EXPECT_EQ(row.minimum, 0.0f);
        EXPECT_EQ(row.maximum, 0.0f);
    }
}

TEST(RangeRegistry, UnlistedRowsStayWithinTheirKind)
{
    RangeRegistry registry;
    for (const auto& [key, row] : registry.Rows()) {
        SCOPED_TRACE(key);
        if (row.IsColor()) continue;
        EXPECT_LE(row.minimum, row.maximum);
        if (row.kind == 1) {
            // Angles share one range. It is wider than 16.16 fixed point can hold, so ToFixed16_16
            // clamps both ends.
            EXPECT_EQ(row.minimum, -35999.0f);
            EXPECT_EQ(row.maximum, 35999.0f);
        }
    }
}

TEST(RangeRegistry, LookupOutsideTheTableAddsAZeroRow)
{
    RangeRegistry registry;
    // 301 is the first key past the table. The row it gets is of kind 0, so it passes for a plain
    // number with an empty range instead of reporting an error.
    const RangeRecord& row = registry.Lookup(301);
    EXPECT_EQ(registry.Size(), 302u);
    EXPECT_EQ(row.minimum, 0.0f);
    EXPECT_EQ(row.maximum, 0.0f);
    EXPECT_EQ(row.dephault, 0.0f);
    EXPECT_EQ(row.secondDefault, 0.0f);
    EXPECT_EQ(row.kind, 0);
    EXPECT_EQ(row.colour, ArgbPixel(255, 0, 0, 0));
    // Negative keys are not refused either: -1 takes the size from 302 to 303.
    registry.Lookup(-1);
    EXPECT_EQ(registry.Size(), 303u);
    registry.Lookup(301);
    EXPECT_EQ(registry.Size(), 303u) << "a key is added once";
}

TEST(RangeRegistry, ModuleRegistryIsBuiltBeforeUse)
{
    // At least 301 and not exactly, since a lookup of an unknown key elsewhere in the process adds
    // to this shared registry.
    EXPECT_GE(ModuleRangeRegistry().Size(), 301u);
    float minimum = 1, maximum = 1;
    RangeRegistryRef ref;
    EXPECT_EQ(ref.registry, &ModuleRangeRegistry());
    ref.GetRange(minimum, maximum, 5);
    EXPECT_EQ(minimum, -35999.0f);
    EXPECT_EQ(maximum, 35999.0f);
}

}  // namespace
