/*
 * Checks the wave tables that MakeWaveTable fills: one 16.16 sample per degree, where 65536 is
 * 1.0, plus entries 360 and 361 that repeat the first two. A table is built once, and later calls
 * leave it as it is unless the last argument asks for a rebuild. The tests therefore start from
 * fresh tables, apart from the shared SineWaveTable.
 */
#include "select/wave_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct WaveCase
{
    int shape;
    int index;
    // Samples are truncated toward zero, not rounded: 1143.8 becomes 1143 and its negative becomes
    // -1143.
    int32_t expected;
    const char* why;
};

// Worked from the shape formulas with the single-precision constants.
constexpr WaveCase kWaveCases[] = {
    {0, 0, 0, "sine at 0"},
    {0, 1, 1143, "sin(1 deg) = 0.017452 -> 1143.8"},
    {0, 30, 32768, "sin 30 = 0.5"},
    {0, 45, 46340, "sin 45 = 0.70711 -> 46340.95"},
    {0, 90, 65536, "sin 90 = 1"},
    {0, 180, 0, "sine crosses zero at the half turn"},
    {0, 181, -1143, "truncation toward zero"},
    {0, 270, -65536, "sin 270 = -1"},
    {0, 359, -1143, "one degree short of the turn"},
    {0, 360, 0, "entry 360 repeats entry 0"},
    {0, 361, 1143, "entry 361 repeats entry 1"},
    {1, 0, -65536, "triangle starts at -1"},
    {1, 90, 0, "triangle crosses zero at 90"},
    {1, 180, 65536, "triangle peaks at 180"},
    {2, 180, 65536, "square is +1 up to 180"},
    {2, 181, -65536, "square is -1 after"},
    {3, 0, -65536, "sawtooth starts at -1"},
    {3, 180, 0, "sawtooth zero at 180"},
    {3, 181, 364, "1/180 = 0.0055556 -> 364.1"},
    {4, 90, 65536, "half circle top"},
    {4, 270, -65536, "half circle bottom"},
    {5, 0, -65536, "arch starts at -1"},
    {5, 180, 65536, "arch top"},
    {15, 90, 32767, "sin of the doubled angle lies a little below zero"},
    {15, 270, -32768, "truncation toward zero"},
    {22, 90, -32768, "ramp to the half turn: (90-180)/180"},
    {22, 180, 0, "ramp ends at the half turn"},
    {22, 300, 0, "flat after"},
    {25, 90, 65536, "unknown shapes are the sine"},
    {-1, 90, 65536, "negative shapes are the sine"},
};

}  // namespace

TEST(MakeWaveTable, HandWorkedSamples)
{
    for (const auto& c : kWaveCases) {
        SCOPED_TRACE(c.why);
        // Declared inside the loop, because a table that is already built would keep the shape of
        // the previous case.
        WaveTable table;
        MakeWaveTable(&table, c.shape, 0);
        EXPECT_TRUE(table.built);
        EXPECT_EQ(table.value[c.index], c.expected) << "shape " << c.shape << " index " << c.index;
    }
}

TEST(MakeWaveTable, EveryShapeStaysWithinOneAndWraps)
{
    // Shape numbers outside 0 to 24 fall back to the sine, as the 25 and -1 cases above show.
    for (int shape = 0; shape <= 24; ++shape) {
        WaveTable table;
        MakeWaveTable(&table, shape, 0);
        for (int i = 0; i < 362; ++i) {
            EXPECT_LE(std::abs(table.value[i]), 65536) << "shape " << shape << " index " << i;
        }
        EXPECT_EQ(table.value[360], table.value[0]) << shape;
        EXPECT_EQ(table.value[361], table.value[1]) << shape;
    }
}

TEST(MakeWaveTable, BuiltTableKeepsItsShapeUnlessRebuilt)
{
    WaveTable table;
    MakeWaveTable(&table, 2, 0);  // square
    MakeWaveTable(&table, 0, 0);  // ignored: already built
    // Entry 181 tells the two shapes apart: the square is at -1 there, the sine just below 0.
    EXPECT_EQ(table.value[181], -65536);
    MakeWaveTable(&table, 0, 1);  // rebuilt as the sine
    EXPECT_EQ(table.value[181], -1143);
}

TEST(SineWaveTable, IsTheSineOnceBuilt)
{
    // This call does nothing if the shared table is already built, so the checks also rely on no
    // earlier code having filled it with another shape.
    MakeWaveTable(&SineWaveTable, 0, 0);
    EXPECT_TRUE(SineWaveTable.built);
    EXPECT_EQ(SineWaveTable.value[90], 65536);
    EXPECT_EQ(SineWaveTable.value[30], 32768);
}
