/*
 * Checks the colour ramps and channel shuffles pixel by pixel against results worked out by hand.
 * The lower tests fill a processor's tables with BuildTwoColorRamp, or a 256-byte table with
 * FillTentTable, and read entries directly. The upper layer runs MaskedTwoColorRamp,
 * MaskedThreeColorGradient and MaskedChannelShuffle on tiny pictures, where a level taken from
 * each source pixel picks the entry that is written. Destinations given a marker colour show when
 * nothing was written. The last test makes chosen allocations fail, so it has to reset the shared
 * failure and alert state itself.
 */
#include "filters/gradient_map.h"

#include <gtest/gtest.h>

#include "colour_filter_test_support.h"
#include "filters/channel_planes.h"
#include "filters/mask_row_processor.h"
#include "memory_exception.h"
#include "message_box.h"

namespace {

// One ramp setting and one table index to read back. A single expected value serves all three
// channels, because both end colours are grey and so each channel gets the same arithmetic.
struct RampCase
{
    float frequency;
    int32_t wrap;
    int level, expected;  // red entry of a black-to-white ramp
    const char* why;
};

// a + (((b - a) x t) >> 8) with a = 0, b = 255: 255 t >> 8.
const RampCase kRampCases[] = {
    {1.0f, 0, 0, 0, "level 0 is colour A"},
    {1.0f, 0, 128, 127, "255 x 128 >> 8 = 127"},
    {1.0f, 0, 255, 254, "a rising channel stops one short of B"},
    {1.0f, 9, 255, 254, "frequency exactly 1 ignores wrap"},
    {2.0f, 0, 127, 253, "mirror: t = 254"},
    {2.0f, 0, 128, 254, "mirror: t = 256 folds to 511 - 256 = 255"},
    {2.0f, 0, 255, 0, "mirror: t = 510 folds to 1"},
    {2.0f, 1, 127, 253, "repeat: t = 254"},
    {2.0f, 1, 128, 0, "repeat: t = 256 starts again at A"},
    {2.0f, 7, 200, 142, "no wrap: t = 400, 398 stored as its low byte"},
    {0.5f, 0, 255, 126, "t = trunc(127.5) = 127"},
    {-1.0f, 0, 1, 0, "t = -1 as 16 bits is 65535, mirrored 511 - 511 = 0"},
    {-1.0f, 1, 1, 254, "t = 65535 repeated is 255"},
    {300.0f, 1, 255, 211, "t = 76500 keeps its low 16 bits (10964), repeated 212: 255 x 212 >> 8"},
};

}  // namespace

TEST(BuildTwoColorRamp, HandWorkedEntries)
{
    FilterPicture img(1, 1);
    // The tests read the tables alone and run no rows, so one 1x1 picture can stand for all three
    // images and the mask can be null.
    MaskRowProcessor p(&img.world, &img.world, &img.world, 0.0f, 12, nullptr, 0);
    for (const auto& c : kRampCases) {
        SCOPED_TRACE(c.why);
        // Each round refills the same processor's tables, so an entry left over from the previous
        // case would show up as a wrong value.
        BuildTwoColorRamp(p, Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), c.frequency, c.wrap);
        EXPECT_EQ(p.lutRed[c.level], c.expected);
        EXPECT_EQ(p.lutGreen[c.level], c.expected);
        EXPECT_EQ(p.lutBlue[c.level], c.expected);
    }
}

TEST(BuildTwoColorRamp, FallingChannelsReachColourBAndChannelsAreSeparate)
{
    FilterPicture img(1, 1);
    MaskRowProcessor p(&img.world, &img.world, &img.world, 0.0f, 12, nullptr, 0);
    // The shift rounds towards minus infinity. A falling channel therefore loses a full 255 and
    // lands on B, while a rising one stops short of it. Blue has a difference of 0, so it stays at
    // 100 at every level.
    BuildTwoColorRamp(p, Argb(0, 255, 0, 100), Argb(0, 0, 200, 100), 1.0f, 0);
    // Red falls: 255 + floor(-255 x 255 / 256) = 0. Green rises to 200 x 255 >> 8 = 199.
    EXPECT_EQ(p.lutRed[255], 0);
    EXPECT_EQ(p.lutGreen[255], 199);
    EXPECT_EQ(p.lutBlue[255], 100);
    // Level 1: red 255 + floor(-255 / 256) = 254, green 200 >> 8 = 0.
    EXPECT_EQ(p.lutRed[1], 254);
    EXPECT_EQ(p.lutGreen[1], 0);
}

TEST(MaskedTwoColorRamp, LevelSourcePicksTheEntry)
{
    struct Case
    {
        int32_t colouriseSource;
        int expected;
        const char* why;
    };
    // Pixel (77, 100, 40, 220): luma (7700 + 6000 + 6380) >> 8 = 78; the ramp is 255 t >> 8.
    const Case cases[] = {
        {0, (255 * 78) >> 8, "luma 78"},         {1, (255 * 100) >> 8, "red"},
        {2, (255 * 40) >> 8, "green"},           {3, (255 * 220) >> 8, "blue"},
        {4, (255 * 177) >> 8, "255 - luma"},     {5, (255 * 155) >> 8, "255 - red"},
        {6, (255 * 215) >> 8, "255 - green"},    {7, (255 * 35) >> 8, "255 - blue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Mix 0.2 is not zero, but its weight truncates to nothing (0.2 x 2.56 = 0.512, so 0).
        // Both runs must therefore give the same full-strength result, without one level lost to
        // blending.
        for (float mix : {0.0f, 0.2f}) {
            FilterPicture src(1, 1, Argb(77, 100, 40, 220)), dst(1, 1);
            ScriptedHost host;
            MaskedTwoColorRamp(&host, &src.world, &dst.world, &src.world, ChooseAll(), mix, Argb(255, 0, 0, 0),
                               Argb(255, 255, 255, 255), 1.0f, 0, c.colouriseSource, 0, 0);
            const uint8_t v = static_cast<uint8_t>(c.expected);
            // Alpha stays the source's 77 although both ramp colours have alpha 255: the map
            // replaces colour and leaves coverage alone.
            EXPECT_EQ(dst.At(0, 0), Argb(77, v, v, v)) << "mix " << mix;
        }
    }
}

// The luma weights 77, 150 and 29 add up to 256, so a grey keeps its own value: 256 x 100 >> 8 =
// 100, and the inverse is 155.
TEST(MaskedTwoColorRamp, GreyHundredThroughInverseLumaLooksUpEntry155)
{
    // Entry 155 of a ramp from (0, 0, 0) to (0, 0, 255) in blue: 255 x 155 >> 8 = 154.
    FilterPicture src(1, 1, Argb(255, 100, 100, 100)), dst(1, 1);
    ScriptedHost host;
    MaskedTwoColorRamp(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, Argb(255, 0, 0, 0),
                       Argb(255, 0, 0, 255), 1.0f, 0, 4, 0, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(255, 0, 0, 154));
}

TEST(MaskedTwoColorRamp, ChannelChoiceRedKeepsTheSourcesGreenAndBlueAlphaGivesTheFullMap)
{
    FilterPicture src(1, 1, Argb(255, 100, 40, 220)), red(1, 1), alpha(1, 1);
    ScriptedHost host;
    const ArgbPixel a = Argb(255, 0, 0, 0), b = Argb(255, 255, 255, 255);
    // Level source 1 reads red 100, so the ramp gives 255 x 100 >> 8 = 99. The next argument is
    // the channel choice: 1 lets the mapped red through, while 8 in the second call writes all
    // three mapped colours.
    MaskedTwoColorRamp(&host, &src.world, &red.world, &src.world, ChooseAll(), 0.0f, a, b, 1.0f, 0, 1, 1, 0);
    MaskedTwoColorRamp(&host, &src.world, &alpha.world, &src.world, ChooseAll(), 0.0f, a, b, 1.0f, 0, 1, 8, 0);
    EXPECT_EQ(red.At(0, 0), Argb(255, 99, 40, 220));
    EXPECT_EQ(alpha.At(0, 0), Argb(255, 99, 99, 99));
}

TEST(MaskedTwoColorRamp, UnknownLevelSourceLeavesTheDestination)
{
    // The values sit just below the handled range 0 to 7, just above it, and far above it. The
    // non-zero mix shows that the source is not blended into the destination either.
    for (int32_t from : {-1, 8, 40}) {
        for (float mix : {0.0f, 20.0f}) {
            FilterPicture src(2, 2, Argb(255, 100, 40, 220)), dst(2, 2, Argb(1, 2, 3, 4));
            ScriptedHost host;
            MaskedTwoColorRamp(&host, &src.world, &dst.world, &src.world, ChooseAll(), mix, ArgbPixel(), ArgbPixel(), 1.0f, 0,
                               from, 0, 0);
            for (const auto& p : dst.pixels) EXPECT_EQ(p, Argb(1, 2, 3, 4));
        }
    }
}

TEST(MaskedThreeColorGradient, MapsThroughTheThreeColours)
{
    // Low black, middle pure red at 128, high white: level 64 is red 255 x 64 / 128 = 127.5 -> 127,
    // level 192 is (255, 127, 127).
    FilterPicture src(2, 1), dst(2, 1);
    src.At(0, 0) = Argb(30, 64, 64, 64);
    // Red alone holds the level here. Had luma been used, 77 x 192 >> 8 = 57 would land in the
    // black-to-red half and give a different colour.
    src.At(1, 0) = Argb(40, 192, 0, 0);
    ScriptedHost host;
    MaskedThreeColorGradient(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, Argb(255, 0, 0, 0),
                             Argb(255, 255, 0, 0), Argb(255, 255, 255, 255), 128.0f, 1.0f, 0, 1, 0, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(30, 127, 0, 0));
    EXPECT_EQ(dst.At(1, 0), Argb(40, 255, 127, 127));
}

// The two halves meet at entries 127 and 128, both 254, so the table peaks below 255. Entry 255
// returns to 0, which is why white comes out black through it.
TEST(FillTentTable, RisesByTwoThenMirrors)
{
    uint8_t lut[256];
    FillTentTable(lut);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(lut[i], 2 * i);
        ASSERT_EQ(lut[255 - i], 2 * i);
    }
}

TEST(ChannelExtractor, WritesCountBytesByTheSourceTable)
{
    ChannelPlanes planes;
    // The count is one less than the row's length, so the third byte of each plane acts as a
    // guard: it must still hold 77 after the call.
    planes.count = 2;
    FillTentTable(planes.lut);
    const ArgbPixel row[3] = {Argb(255, 255, 255, 255), Argb(10, 255, 0, 0), Argb(1, 1, 1, 1)};
    struct Case
    {
        int32_t source;
        int first, second;
    };
    // The second column is worked on Argb(10, 255, 0, 0). Sources 0 to 4 read luma (77 x 255 >> 8
    // = 76), red, green, blue and alpha; 5 and 6 give the constants 255 and 0; 7 to 10 invert luma
    // and the colours (255 - 76 = 179); from 11 on the value goes through the tent table (luma 76
    // gives 152).
    const Case cases[] = {
        {0, 255, 76},  {1, 255, 255}, {2, 255, 0}, {3, 255, 0},   {4, 255, 10},  {5, 255, 255},
        {6, 0, 0},     {7, 0, 179},   {8, 0, 0},   {9, 0, 255},   {10, 0, 255},  {11, 0, 152},
        {12, 0, 0},    {13, 0, 0},    {14, 0, 0},
    };
    for (const auto& c : cases) {
        uint8_t plane[3] = {77, 77, 77};
        ChannelExtractor(planes, plane, row, c.source);
        EXPECT_EQ(plane[0], c.first) << "source " << c.source;
        EXPECT_EQ(plane[1], c.second) << "source " << c.source;
        EXPECT_EQ(plane[2], 77) << "source " << c.source;
    }
    uint8_t plane[2] = {77, 77};
    // One past the last handled source, the plane must keep its old bytes, not be filled with
    // zeros.
    ChannelExtractor(planes, plane, row, 15);
    EXPECT_EQ(plane[0], 77);
}

TEST(MaskedChannelShuffle, HandWorkedSources)
{
    struct Case
    {
        int32_t r, g, b, a;
        ArgbPixel in, expected;
        const char* why;
    };
    // The four numbers choose the source for output red, green, blue and alpha in that order,
    // while Argb lists alpha first. In the last case red is the constant 0, green the constant
    // 255, blue 255 - red = 0 and alpha 255 - luma = 0.
    const Case cases[] = {
        {2, 1, 3, 4, Argb(90, 10, 200, 30), Argb(90, 200, 10, 30), "swap red and green"},
        {1, 2, 3, 4, Argb(90, 10, 200, 30), Argb(90, 10, 200, 30), "the identity"},
        {0, 0, 0, 5, Argb(90, 255, 0, 0), Argb(255, 76, 76, 76), "opaque grey of the luma"},
        {11, 11, 11, 4, Argb(90, 128, 128, 128), Argb(90, 254, 254, 254), "tent of grey 128"},
        {11, 11, 11, 4, Argb(90, 255, 255, 255), Argb(90, 0, 0, 0), "tent of white"},
        {6, 5, 8, 7, Argb(90, 255, 255, 255), Argb(0, 0, 255, 0), "constants and inverses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (float mix : {0.0f, 0.2f}) {
            FilterPicture src(2, 1, c.in), dst(2, 1);
            ScriptedHost host;
            MaskedChannelShuffle(&host, &src.world, &dst.world, ChooseAll(), mix, c.r, c.g, c.b, c.a, 0);
            EXPECT_EQ(dst.At(0, 0), c.expected) << "mix " << mix;
            EXPECT_EQ(dst.At(1, 0), c.expected) << "mix " << mix;
        }
    }
}

TEST(MaskedChannelShuffle, UnknownSourceLeavesTheDestination)
{
    FilterPicture src(2, 1, Argb(90, 10, 200, 30)), dst(2, 1, Argb(1, 2, 3, 4));
    ScriptedHost host;
    // Three of the four sources are valid here. The one unknown source still blocks the whole
    // pixel, so a half-shuffled colour cannot appear.
    MaskedChannelShuffle(&host, &src.world, &dst.world, ChooseAll(), 0.0f, 1, 2, 15, 4, 0);
    MaskedChannelShuffle(&host, &src.world, &dst.world, ChooseAll(), 0.0f, -1, 2, 3, 4, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(1, 2, 3, 4));
}

TEST(MaskedChannelShuffle, PlaneThatCannotBeHadShowsTheAlertAndRunsNoRows)
{
    // Allocations 4 to 7 are the four channel planes. Failing each in turn checks that the planes
    // obtained before it are released as well.
    for (int failing = 4; failing <= 7; ++failing) {  // the mask's two rows and the row buffer come first
        SCOPED_TRACE(failing);
        FilterPicture src(3, 2, Argb(90, 10, 200, 30)), dst(3, 2, Argb(1, 2, 3, 4));
        ScriptedHost host;
        const int live = FxAllocLiveBlocks();
        FxRecordAlerts(true);
        // Drains alerts recorded earlier, so the check below sees those of this call alone.
        FxTakeRecordedAlerts();
        FxAllocFailNth(failing);
        MaskedChannelShuffle(&host, &src.world, &dst.world, ChooseAll(), 0.0f, 2, 1, 3, 4, 0);
        // The injected failure has to be lifted before anything else allocates, including the
        // alert list fetched next.
        FxAllocResetFailures();
        const auto alerts = FxTakeRecordedAlerts();
        FxRecordAlerts(false);
        EXPECT_FALSE(alerts.empty());
        // Zero questions to the host means the call gave up before its first row, which fits the
        // untouched destination.
        EXPECT_EQ(host.progressCalls, 0);
        EXPECT_EQ(FxAllocLiveBlocks(), live);
        for (const auto& p : dst.pixels) EXPECT_EQ(p, Argb(1, 2, 3, 4));
    }
}
