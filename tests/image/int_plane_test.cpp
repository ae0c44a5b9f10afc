#include "image/int_plane.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/tqx_world.h"

namespace {

void Fill(IntPlane& p, const std::vector<int32_t>& v)
{
    ASSERT_EQ(v.size(), static_cast<std::size_t>(p.rows) * p.cols);
    std::copy(v.begin(), v.end(), p.values);
}

std::vector<int32_t> Values(const IntPlane& p)
{
    return std::vector<int32_t>(p.values, p.values + static_cast<std::size_t>(p.rows) * p.cols);
}

}  // namespace

TEST(IntPlane, ConstructorZeroFillsAndOpensRows)
{
    IntPlane open(3, 4, false, true);
    ASSERT_TRUE(open.ready);
    EXPECT_EQ(Values(open), std::vector<int32_t>(12, 0));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(open.rowOpen[y], 1);
        EXPECT_EQ(open.rowStart[y], 0);
        EXPECT_EQ(open.rowEnd[y], 4);
    }
    EXPECT_EQ(open.scratch, nullptr);
    IntPlane closed(2, 5, true, false);
    ASSERT_TRUE(closed.ready);
    EXPECT_EQ(closed.interlaced, 1);
    EXPECT_EQ(closed.rowOpen[0], 0);
    EXPECT_EQ(closed.rowOpen[1], 0);
    EXPECT_EQ(closed.Row(1), closed.values + 5);
}

TEST(IntPlane, SparePartFollowsTheValuesInOneBlock)
{
    IntPlane p(3, 4, false, true, IntPlane::Storage::WithSpare);
    ASSERT_TRUE(p.ready);
    EXPECT_EQ(p.spare, p.values + 12);
    std::fill(p.values, p.values + 24, 5);
    p.Clear();
    EXPECT_EQ(Values(p), std::vector<int32_t>(12, 0));
    EXPECT_EQ(p.spare[0], 5) << "the spare part is the owner's";
    IntPlane plain(3, 4, false, true);
    EXPECT_EQ(plain.spare, nullptr);
}

TEST(IntPlane, ClearOutsideKeepsOnlyTheWrittenArea)
{
    // Rows [first, end) x columns [0, columns) keep their values; clamped to the plane.
    struct Case
    {
        int first, end, columns;
    } cases[] = {{1, 3, 2}, {0, 4, 3}, {2, 2, 3}, {-5, 9, 1}, {0, 4, 0}, {3, 1, 3}};
    for (const Case& c : cases) {
        IntPlane p(4, 3, false, true);
        std::vector<int32_t> v(12);
        for (int i = 0; i < 12; ++i) v[i] = i + 1;
        Fill(p, v);
        p.ClearOutside(c.first, c.end, c.columns);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x) {
                const bool kept = y >= c.first && y < c.end && x < c.columns;
                EXPECT_EQ(p.Row(y)[x], kept ? 3 * y + x + 1 : 0) << c.first << " " << c.end << " " << c.columns
                                                                 << " at " << x << "," << y;
            }
    }
}

TEST(IntPlane, ApplyThresholdKinds)
{
    struct Case
    {
        int value, threshold;
        ThresholdKind kind;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {-640, 0, ThresholdKind::Negative, 10, "s = -10, -0 - s"},
        {-640, 5, ThresholdKind::Negative, 5, "-5 - (-10)"},
        {640, 0, ThresholdKind::Negative, 0, "positive responses give 0"},
        {0, 0, ThresholdKind::Negative, 0, "zero stays 0"},
        {-641, 0, ThresholdKind::Negative, 11, "the shift floors: -41024 >> 12 = -11"},
        {640, 3, ThresholdKind::Positive, 7, "s - t"},
        {-640, 3, ThresholdKind::Positive, 0, "negative result clamps to 0"},
        {-640, 3, ThresholdKind::Absolute, 7, "|s| - t"},
        {640, 30, ThresholdKind::Absolute, 0, "below the threshold"},
        {640, 99, static_cast<ThresholdKind>(7), 10, "other kinds pass s through"},
        {-640, 99, static_cast<ThresholdKind>(7), 0, "... and still clamp at 0"},
        {2000000000, 0, ThresholdKind::Positive, 31250000, "64-bit product: no overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        IntPlane p(1, 1, false, true);
        p.values[0] = c.value;
        p.ApplyThreshold(64, c.threshold, c.kind);
        EXPECT_EQ(p.values[0], c.expected);
    }
}

TEST(IntPlane, BoxBlurZeroRadiusLeavesThePlane)
{
    IntPlane p(3, 4, false, true);
    const std::vector<int32_t> v = {1, 2, 3, 4, 500, 6, 7, 8, 9, 4095, 11, 0};
    Fill(p, v);
    p.BoxBlur(0.0f);
    EXPECT_EQ(Values(p), v);
    p.BoxBlur(-3.0f);
    EXPECT_EQ(Values(p), v);
}

TEST(IntPlane, HalfPixelRadiusWeighsNeighboursHalf)
{
    // r = 0.5: taps 1, end weight 128; interior divisor 512, ends 384.
    IntPlane p(1, 5, false, true);
    Fill(p, {300, 0, 512, 0, 0});
    p.BoxBlur(0.5f);
    // 256*300/384 = 200; (128*300 + 128*512)/512 = 203; (256*512)/512 = 256; 128*512/512 = 128; 0.
    EXPECT_EQ(Values(p), (std::vector<int32_t>{200, 203, 256, 128, 0}));
}

TEST(IntPlane, EvenLineWithHalfLengthTapsDividesByTheWeightPresent)
{
    // L = 8, taps 4 (cut to L / 2), end weight 100 (r = 3 + 100/256): the divisors near the end are
    // 1892, 1636, 1380, 1124; element 8 does not exist and is never read.
    const std::vector<int32_t> expected = {0, 0, 0, 52, 135, 156, 185, 227};
    IntPlane row(1, 8, false, true);
    Fill(row, {0, 0, 0, 0, 0, 0, 0, 1000});
    row.BoxBlur(3.390625f);
    EXPECT_EQ(Values(row), expected);
    // The column pass treats the last row like the row pass treats the last column.
    IntPlane column(8, 1, false, true);
    Fill(column, {0, 0, 0, 0, 0, 0, 0, 1000});
    column.BoxBlur(3.390625f);
    EXPECT_EQ(Values(column), expected);
}

TEST(IntPlane, InteriorUsesTheReciprocalEvenWhereItFallsShort)
{
    // r = 1: taps 2, end weight 0, E = 768, R = 682: a flat 100 comes out 99 inside, 100 at the ends.
    IntPlane p(1, 10, false, true);
    Fill(p, std::vector<int32_t>(10, 100));
    p.BoxBlur(1.0f);
    EXPECT_EQ(Values(p), (std::vector<int32_t>{100, 100, 100, 99, 99, 99, 99, 99, 100, 100}));
}

TEST(IntPlane, InterlacedBlursColumnsWithHalfTheRadius)
{
    // 9 x 9, one value 2560 in the centre, r = 3: rows with radius 3 (taps 4, cut to 4, all ends
    // divided exactly), then columns with radius 1.5 (taps 2, end weight 128, E = 1024).
    IntPlane p(9, 9, true, true);
    p.values[4 * 9 + 4] = 2560;
    p.BoxBlur(3.0f);
    std::vector<int32_t> row4(p.Row(4), p.Row(4) + 9), column4;
    for (int y = 0; y < 9; ++y) column4.push_back(p.Row(y)[4]);
    // Row pass of row 4: 655360 / (256 x positions present) = 512, 426, 365, ...; the column pass
    // keeps a quarter of it in row 4 (interior: (512 x 256 v) >> 19).
    EXPECT_EQ(row4, (std::vector<int32_t>{0, 128, 106, 91, 91, 91, 106, 128, 0}));
    // Column 4 from 365: rows 3..5 interior 91, rows 2 and 6 see it at distance 2 with weight 128.
    EXPECT_EQ(column4, (std::vector<int32_t>{0, 0, 45, 91, 91, 91, 45, 0, 0}));
}

TEST(IntPlane, RadiusBeyondTheLineIsCutToHalfIt)
{
    IntPlane p(1, 5, false, true);
    Fill(p, {50, 100, 150, 200, 250});
    // Taps cut to 2 with end weight 0: windows of 3 (not the whole line), every output an end output.
    p.BoxBlur(1000.0f);
    EXPECT_EQ(Values(p), (std::vector<int32_t>{75, 100, 150, 200, 225}));
}

TEST(IntPlane, SinglePixelLinesAreCopied)
{
    for (float r : {1.0f, 0.5f, 3.5f}) {
        IntPlane one(1, 1, false, true);
        one.values[0] = 77;
        one.BoxBlur(r);
        EXPECT_EQ(one.values[0], 77) << r;
    }
    // One column: the row pass copies, the column pass still blurs (128 x 300 / 384, 256 x 300 / 512).
    IntPlane tall(3, 1, false, true);
    Fill(tall, {0, 300, 0});
    tall.BoxBlur(0.5f);
    EXPECT_EQ(Values(tall), (std::vector<int32_t>{100, 150, 100}));
}

TEST(IntPlane, ColumnPassEqualsPerColumnPass)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        const int rows = 1 + static_cast<int>(rng() % 23), cols = 1 + static_cast<int>(rng() % 19);
        const float r = static_cast<float>(rng() % 4000) / 256.0f;
        IntPlane fast(rows, cols, trial % 2 == 1, true), plain(rows, cols, trial % 2 == 1, true);
        for (int i = 0; i < rows * cols; ++i)
            fast.values[i] = plain.values[i] = static_cast<int32_t>(rng() % 2000);
        fast.BoxBlur(r);
        // The plain blur: the row pass, then each column on its own.
        plain.scratch = FxNewArray<int32_t>(static_cast<std::size_t>(rows) * cols);
        const int n = static_cast<int>(r);
        plain.BlurRows(n + 1, static_cast<int>((r - n) * 256.0));
        const double rv = plain.interlaced ? 0.5 * r : r;
        const int m = static_cast<int>(rv);
        for (int c = 0; c < cols; ++c) plain.BlurColumn(m + 1, static_cast<int>((rv - m) * 256.0), c);
        FxDeleteArray(plain.scratch);
        plain.scratch = nullptr;
        ASSERT_EQ(Values(fast), Values(plain)) << rows << "x" << cols << " r " << r;
    }
}

TEST(IntPlane, WriteGreyScalesClampsAndHonoursStorageOrder)
{
    IntPlane p(2, 3, false, true);
    Fill(p, {3, 653, 652, -5, 0, 256});
    for (bool bottomUp : {false, true}) {
        std::vector<ArgbPixel> storage(6, ArgbPixel(0, 9, 9, 9));
        TQXWorld world;
        world.Wrap(3, static_cast<int16_t>(bottomUp ? -2 : 2), 12, reinterpret_cast<uint8_t*>(storage.data()),
                   0);
        ASSERT_NE(world.pixels, nullptr);
        p.WriteGrey(&world, 100);
        auto grey = [](int g) {
            return ArgbPixel(255, static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g));
        };
        EXPECT_EQ(RowAt(world, 0)[0], grey(1)) << bottomUp;    // 300 >> 8
        EXPECT_EQ(RowAt(world, 0)[1], grey(255)) << bottomUp;  // 65300 >> 8 = 255
        EXPECT_EQ(RowAt(world, 0)[2], grey(254)) << bottomUp;  // 65200 >> 8
        EXPECT_EQ(RowAt(world, 1)[0], grey(0)) << bottomUp;    // negative clamps
        EXPECT_EQ(RowAt(world, 1)[2], grey(100)) << bottomUp;
    }
}

TEST(IntPlane, WriteGreyIsClippedToASmallerImage)
{
    IntPlane p(4, 5, false, true);
    std::fill(p.values, p.values + 20, 512);
    std::vector<ArgbPixel> storage(2 * 3, ArgbPixel(0, 1, 2, 3));
    TQXWorld world;
    world.Wrap(2, 3, 8, reinterpret_cast<uint8_t*>(storage.data()), 0);
    p.WriteGrey(&world, 128);
    for (const auto& px : storage) EXPECT_EQ(px, ArgbPixel(255, 255, 255, 255));
}
