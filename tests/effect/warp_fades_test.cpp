// Edge fades and the pull of the warp map toward the identity.
#include <gtest/gtest.h>

#include <vector>

#include "effect/warp_fades.h"
#include "effect/warp_map.h"
#include "image/int_plane.h"

// Up to the knee the curve is a straight line, and beyond it a parabola that reaches 1 at L. At
// knee 8 both pieces give 8/9 (8 x 1/9 and 1 - 4/36) with the same slope 1/9, so they join without
// a step or a kink.
TEST(EaseCurve, FieldsOfSoftnessPointTwoOverAHundred)
{
    // L = 0.2 x 100 x 0.5 = 10, knee 8, q = 2: slope 2 / 18 = 1/9, curvature 1 / (4 + 32) = 1/36.
    const EaseCurve curve(10.0f, 0.8f);
    EXPECT_FLOAT_EQ(curve.knee, 8.0f);
    EXPECT_FLOAT_EQ(curve.slope, 1.0f / 9.0f);
    EXPECT_FLOAT_EQ(curve.curvature, 1.0f / 36.0f);
    EXPECT_FLOAT_EQ(EaseCurve(10.0f, -3.0f).knee, 0.1f) << "fraction clamped to 0.01";
    EXPECT_FLOAT_EQ(EaseCurve(10.0f, 5.0f).knee, 9.9f) << "fraction clamped to 0.99";
}

TEST(FillEdgeTable, BothEndsOverAHundred)
{
    // A length of 100 takes 101 entries because positions 0 and 100 are both written. The fill of
    // -1 makes a skipped entry fail its check.
    std::vector<int32_t> t(101, -1);
    FillEdgeTable(t.data(), 100, kEdgeBothEnds, 0.2f);
    // C(i) = trunc(65536 x i / 9) below the knee; C(8) = trunc(65536 x (1 - 4/36)), C(9) = 65536 x 35/36.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 7281);
    EXPECT_EQ(t[2], 14563);
    EXPECT_EQ(t[8], 58254);
    EXPECT_EQ(t[9], 63715);
    for (int i = 10; i <= 89; ++i)
        EXPECT_EQ(t[i], 65535) << i;
    // Entry 90 counts from the far end, C(100 - 90), the first point where the curve is 1. The cap
    // matters where a column and a row entry are multiplied: 65535 x 65535 still fits 32 unsigned
    // bits, 65536 x 65536 does not.
    EXPECT_EQ(t[90], 65535) << "C(10) = 65536 is capped";
    EXPECT_EQ(t[91], 63715);
    EXPECT_EQ(t[100], 0);
}

TEST(FillEdgeTable, KindsAndTinySoftness)
{
    std::vector<int32_t> t(102, -1);
    FillEdgeTable(t.data(), 101, kEdgeMiddleNotch, 0.2f);  // h = 50, L = 10.1
    EXPECT_EQ(t[50], 0);
    EXPECT_EQ(t[0], 65535);
    EXPECT_EQ(t[101], 65535);
    // With h = 101 / 2 = 50 there are 50 entries before the notch and 51 after it, so the symmetry
    // is by distance from h, not end to end.
    EXPECT_EQ(t[49], t[51]) << "the notch is symmetric about h";

    std::vector<int32_t> s(11, -1);
    FillEdgeTable(s.data(), 10, kEdgeStart, 0.01f);  // L = 0.05 < 1: R = 1 entry
    EXPECT_EQ(s[0], 0);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(s[i], 65535) << i;

    FillEdgeTable(s.data(), 10, kEdgeEnd, 0.01f);  // R = 1: entries 9 and 10 read C(1) and C(0)
    EXPECT_EQ(s[10], 0);
    EXPECT_EQ(s[9], 65535) << "t = 1 lies past L = 0.05: the curve has reached 1";

    // The fill before this one left s[10] at 0, so the check also shows that full-weight entries
    // are really written.
    FillEdgeTable(s.data(), 10, kEdgeBothEnds, 0.0f);  // softness 0: no soft part at all
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(s[i], 65535) << i;

    std::vector<int32_t> untouched(11, -7);
    FillEdgeTable(untouched.data(), 10, 5, 0.5f);
    EXPECT_EQ(untouched[3], -7) << "unknown kinds write nothing";
}

TEST(BuildEdgeTables, ModesPairColumnAndRowKinds)
{
    struct Case { int32_t mode; bool columnSoft, rowSoft; };
    // A false here says only that entry 0 is not 0; a middle notch, for one, also starts at 65535.
    // Modes outside the known range still succeed.
    const Case cases[] = {{0, false, false}, {1, true, true},  {3, false, false}, {4, true, false},
                          {5, false, true},  {8, false, false}, {9, true, false}, {10, false, true},
                          {-1, false, false}, {11, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(BuildEdgeTables(c.mode, 20, 30, 0.5f));
        EXPECT_EQ(EdgeTableRows, 21);
        EXPECT_EQ(EdgeTableColumns, 31);
        EXPECT_EQ(EdgeColumnTable[0] == 0, c.columnSoft);
        EXPECT_EQ(EdgeRowTable[0] == 0, c.rowSoft);
    }
    ReleaseEdgeTables();
}

TEST(WarpMapEdgeFade, FlatTablesKeep4095Of4096)
{
    // ApplyEdgeFade takes no tables as arguments and works from the shared ones built here, so
    // their 3 entries each way have to match the 3 x 3 map.
    ASSERT_TRUE(BuildEdgeTables(0, 2, 2, 0.5f));
    WarpMap map(3, 3);
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t x = 0; x < 3; ++x)
            map.Row(i)[x] = WarpNode{256 * i + 65536, 256 * x - 65536};
        map.first[i] = 0;
        map.last[i] = 2;
        map.built[i] = 1;
    }
    map.built[2] = 0;
    map.ApplyEdgeFade();
    // w = (65535 x 65535) >> 20 = 4095; ((65536 >> 4) x 4095) >> 8 = 65520; -65536 gives -65520.
    EXPECT_EQ(map.Row(1)[2].v, 256 + 65520);
    EXPECT_EQ(map.Row(1)[2].h, 512 - 65520);
    EXPECT_EQ(map.Row(2)[0].v, 512 + 65536) << "unbuilt rows are not faded";

    WarpMap outside(3, 3);
    outside.built[0] = outside.built[1] = 1;
    outside.first[0] = 0;
    outside.last[0] = 3;  // leaves the map: the fade ends here
    outside.first[1] = 0;
    outside.last[1] = 2;
    // Row 1 is valid by itself and keeps its 1000 because the fade stops at row 0 instead of
    // skipping it.
    outside.Row(1)[0] = WarpNode{1000, 1000};
    outside.ApplyEdgeFade();
    EXPECT_EQ(outside.Row(1)[0].v, 1000);
    ReleaseEdgeTables();
}

TEST(WarpMapPull, WeightsMoveNodesTowardIdentity)
{
    IntPlane grid(2, 4, false, true);
    WarpMap map(2, 5);
    map.built[1] = 1;
    map.first[1] = 0;
    map.last[1] = 4;
    const int32_t v0 = 256;
    // (g, displacement, expected displacement): integer forms below 0x400 and 0x4000, float beyond.
    struct Case { int32_t g, d, expected; };
    // The share kept is (4096 - g) / 4096. For 5000 at g = 2048 the middle form gives ((5000 >> 4)
    // x 2048) >> 8 = 312 x 8 = 2496, not 2500, since the first shift drops the low bits.
    const Case cases[] = {{4096, 5000, 0}, {2048, 1000, 500}, {2048, 5000, 2496}, {2048, -20000, -10000}};
    for (int x = 0; x < 4; ++x) {
        grid.Row(1)[x] = cases[x].g;
        map.Row(1)[x] = WarpNode{v0 + cases[x].d, 256 * x + cases[x].d};
    }
    map.Row(1)[4] = WarpNode{7, 7};  // beyond the grid's columns: left alone
    map.PullRow(1, &grid);
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(map.Row(1)[x].v - v0, cases[x].expected);
        EXPECT_EQ(map.Row(1)[x].h - 256 * x, cases[x].expected);
    }
    EXPECT_EQ(map.Row(1)[4].v, 7);

    grid.rowOpen[1] = 0;  // closed rows are not pulled
    // The grid still holds 2048 here, so an open row would bring 800 down to 400.
    map.Row(1)[1] = WarpNode{v0 + 800, 256 + 800};
    map.PullRow(1, &grid);
    EXPECT_EQ(map.Row(1)[1].v, v0 + 800);
}
