/*
 * Checks the lookup-table filters at two depths: first the 256-entry tables built from gain,
 * levels and contrast settings, then whole renders that push small pictures through them. The
 * table tests compare chosen levels with results worked by hand, where the truncation after adding
 * 0.5 and the hold to 0..255 decide the value. The render tests fill the destination with a marker
 * colour, so an unwritten pixel shows up, and run several cases with mix 0 and mix 0.2 to compare
 * the hard and soft loops. The channel restore that follows filtering is covered both through the
 * renders and by a direct call, including after a host stop and an allocation failure.
 */
#include "filters/table_filters.h"

#include <gtest/gtest.h>

#include "colour_filter_test_support.h"
#include "filters/channel_planes.h"
#include "filters/mask_row_processor.h"
#include "memory_exception.h"

namespace {

struct TableEntry
{
    int level, expected;
};

// Failures are non-fatal here, so one run reports every wrong entry in the list.
void ExpectEntries(const uint8_t* table, std::initializer_list<TableEntry> entries)
{
    for (const auto& e : entries) EXPECT_EQ(table[e.level], e.expected) << "level " << e.level;
}

// ASSERT leaves this helper at the first wrong level, which avoids up to 256 messages for one bad
// table; the calling test still goes on.
void ExpectIdentity(const uint8_t* table)
{
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << "level " << i;
}

}  // namespace

TEST(GainFromAmount, EightyFiveLevelsDoubleOrHalve)
{
    EXPECT_EQ(GainFromAmount(0.0L), 1.0L);
    // 85 x 0.0117647061 = 1.0000000196: just above a doubling.
    EXPECT_NEAR(static_cast<double>(GainFromAmount(85.0L)), 2.0, 1e-7);
    // The side of 2 matters as well as the closeness: from white, level 254 needs 1 / G + 0.5 to
    // fall just under 1 and truncate to 0. A gain of exactly 2 would give 1, and the entry would
    // be 254 instead of 255.
    EXPECT_GT(GainFromAmount(85.0L), 2.0L);
    EXPECT_NEAR(static_cast<double>(GainFromAmount(-85.0L)), 0.5, 1e-7);
}

TEST(BuildGainTables, HandWorkedEntries)
{
    FilterPicture img(1, 1);
    MaskRowProcessor p(&img.world, &img.world, &img.world, 0.0f, 11, nullptr, 0);
    // Amount 0 is a gain of 1, so scaling from black and scaling from white must both leave every
    // level alone.
    for (int32_t form : {0, 1}) {
        BuildGainTables(p, 0.0f, 0.0f, 0.0f, form);
        SCOPED_TRACE(form);
        ExpectIdentity(p.lutRed);
        ExpectIdentity(p.lutGreen);
        ExpectIdentity(p.lutBlue);
    }
    // From black, gain 2.0000000271: i x G + 0.5 truncated and held to 255.
    BuildGainTables(p, 85.0f, -85.0f, 0.0f, 0);
    // 127 x G + 0.5 is just over 254.5 and gives 254, while 128 reaches 256.5 and is held to 255
    // instead of wrapping to 0.
    ExpectEntries(p.lutRed, {{0, 0}, {1, 2}, {100, 200}, {127, 254}, {128, 255}, {255, 255}});
    // Gain 0.49999999: 100 x G + 0.5 = 50.4999, 255 x G + 0.5 = 127.99999.
    ExpectEntries(p.lutGreen, {{0, 0}, {100, 50}, {200, 100}, {255, 127}});
    ExpectIdentity(p.lutBlue);
    // From white, 255 - trunc((255 - i) / G + 0.5): i = 0 gives 255 - 127 (127.99999 truncated).
    BuildGainTables(p, 85.0f, -85.0f, 0.0f, 1);
    // Level 100 is 155 below white: 155 / G + 0.5 falls just short of 78, so 77 is taken from 255
    // and leaves 178.
    ExpectEntries(p.lutRed, {{0, 128}, {1, 128}, {100, 178}, {254, 255}, {255, 255}});
    // A gain under 1 widens the distance from white: 200 is 55 away, which becomes 110 and gives
    // 145. For 100 the distance of 155 becomes about 310, past black, so the entry is held at 0.
    ExpectEntries(p.lutGreen, {{0, 0}, {100, 0}, {200, 145}, {255, 255}});
    // Other forms leave the tables as they were.
    BuildGainTables(p, 0.0f, 0.0f, 0.0f, 2);
    // Zero amounts would write identity tables if these forms did anything, so finding 128 at
    // level 0 afterwards proves that nothing was written.
    BuildGainTables(p, 0.0f, 0.0f, 0.0f, 7);
    ExpectEntries(p.lutRed, {{0, 128}, {100, 178}});
}

TEST(BuildLevelsTable, HandWorkedEntries)
{
    uint8_t t[256];
    BuildLevelsTable(t, 0.0f, 255.0f, 1.0f, 0.0f, 255.0f);
    ExpectIdentity(t);
    // With equal output levels the input level no longer matters, which the channel tests below
    // use to get a known value from any source.
    BuildLevelsTable(t, 0.0f, 255.0f, 1.0f, 90.0f, 90.0f);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], 90);
    // Gamma 2: sqrt(i / 255) x 255 + 0.5: 64 gives 128.25, 128 gives 181.17, 1 gives 16.47.
    BuildLevelsTable(t, 0.0f, 255.0f, 2.0f, 0.0f, 255.0f);
    ExpectEntries(t, {{0, 0}, {1, 16}, {64, 128}, {128, 181}, {200, 226}, {255, 255}});
    // Inputs 50..200, gamma 0.5 (squares), outputs 20..230: 125 gives 0.25 x 210 + 20.5 = 73.
    BuildLevelsTable(t, 50.0f, 200.0f, 0.5f, 20.0f, 230.0f);
    // Levels outside 50..200 take the nearer output level. Inside, 100 is a third of the way: 1/9
    // x 210 + 20.5 = 43.83, stored as 43.
    ExpectEntries(t, {{0, 20}, {50, 20}, {60, 21}, {100, 43}, {125, 73}, {150, 113}, {199, 227}, {200, 230},
                      {255, 230}});
    // Inverted outputs run downhill.
    BuildLevelsTable(t, 0.0f, 255.0f, 1.0f, 255.0f, 0.0f);
    ExpectEntries(t, {{0, 255}, {255, 0}});
}

TEST(BuildLevelsTable, OutputLevelsOutsideTheByteAreHeld)
{
    // A plain truncation would store 300 as its low byte, 44.
    uint8_t t[256];
    BuildLevelsTable(t, 0.0f, 255.0f, 1.0f, 300.0f, 300.0f);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], 255);
    BuildLevelsTable(t, 10.0f, 200.0f, 1.0f, -40.0f, 300.0f);
    // Both ends of the slope lie outside a byte here: level 10 maps to -40 and is held at 0, level
    // 200 maps to 300 and is held at 255.
    ExpectEntries(t, {{0, 0}, {10, 0}, {200, 255}, {255, 255}});
    BuildLevelsTable(t, 0.0f, 255.0f, 0.0f, 0.0f, 255.0f);  // gamma 0: every level between is black
    ExpectEntries(t, {{0, 0}, {128, 0}, {255, 255}});
}

TEST(BuildContrastTable, HandWorkedEntries)
{
    uint8_t t[256];
    BuildContrastTable(t, 0.0f, 0.0f);
    ExpectIdentity(t);
    BuildContrastTable(t, 0.0f, 100.0f);
    // Full contrast is a threshold: 127 goes to black and 128 to white.
    ExpectEntries(t, {{0, 0}, {127, 0}, {128, 255}, {255, 255}});
    // Contrast 50: k = 100 / 50 = 2 around 128.
    BuildContrastTable(t, 0.0f, 50.0f);
    // Level 100 is 28 below the centre, so it moves to 128 - 56 = 72; 64 lands exactly on 0, and
    // 200 would reach 272 and is held.
    ExpectEntries(t, {{0, 0}, {64, 0}, {100, 72}, {127, 126}, {128, 128}, {200, 255}});
    // Contrast -50: k = 50 x 0.01 (single precision) = 0.49999999.
    BuildContrastTable(t, 0.0f, -50.0f);
    // The factor just under a half shows at 255: 127 x k + 128.5 is a hair below 192 and truncates
    // to 191.
    ExpectEntries(t, {{0, 64}, {1, 65}, {100, 114}, {255, 191}});
    // Brightness -50: f = 51 / 151.
    BuildContrastTable(t, -50.0f, 0.0f);
    ExpectEntries(t, {{0, 0}, {1, 0}, {100, 34}, {255, 86}});
    // Brightness 50: f = 151 / 51, so 40 gives 118.93.
    BuildContrastTable(t, 50.0f, 0.0f);
    ExpectEntries(t, {{0, 0}, {40, 118}, {100, 255}});
}

TEST(MaskedChannelGain, OffsetsAreTruncatedAndClamped)
{
    // Red 300.7 is an offset of 300: every red becomes 255. Green -20.9 is -20.
    FilterPicture src(3, 1), hard(3, 1), soft(3, 1);
    src.At(0, 0) = Argb(10, 0, 10, 100);
    src.At(1, 0) = Argb(200, 100, 100, 250);
    src.At(2, 0) = Argb(255, 255, 255, 0);
    ScriptedHost host;
    // Form 2 adds offsets instead of using a gain. The two calls differ only in mix, 0 for the
    // hard loop and 0.2 for the soft one, and must give equal pictures when every pixel is chosen.
    MaskedChannelGain(&host, &src.world, &hard.world, &src.world, ChooseAll(), 0.0f, 300.7f, -20.9f, 5.0f, 2, 0);
    MaskedChannelGain(&host, &src.world, &soft.world, &src.world, ChooseAll(), 0.2f, 300.7f, -20.9f, 5.0f, 2, 0);
    EXPECT_EQ(hard.At(0, 0), Argb(10, 255, 0, 105));
    EXPECT_EQ(hard.At(1, 0), Argb(200, 255, 80, 255));
    EXPECT_EQ(hard.At(2, 0), Argb(255, 255, 235, 5));
    EXPECT_EQ(hard.Rows(), soft.Rows());
}

TEST(MaskedChannelGain, HugeOffsetsAndUnknownFormsAreSafe)
{
    FilterPicture src(2, 1, Argb(9, 100, 100, 100)), dst(2, 1, Argb(1, 2, 3, 4));
    ScriptedHost host;
    // 3e30 does not fit an int32_t, and C++ leaves such a float conversion undefined, so the
    // expected 255 and 0 depend on the offset being limited before it is converted.
    MaskedChannelGain(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, 3e30f, -3e30f, 0.0f, 2, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(9, 255, 0, 100));
    FilterPicture other(2, 1, Argb(1, 2, 3, 4));
    MaskedChannelGain(&host, &src.world, &other.world, &src.world, ChooseAll(), 0.0f, 10.0f, 10.0f, 10.0f, 3, 0);
    // An unknown form leaves the destination as it was; not even the source is copied over.
    EXPECT_EQ(other.At(1, 0), Argb(1, 2, 3, 4));
}

TEST(MaskedChannelGain, ScaleFromBlackMapsEachChannelThroughItsTable)
{
    FilterPicture src(1, 1, Argb(40, 100, 100, 100)), dst(1, 1);
    ScriptedHost host;
    MaskedChannelGain(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, 85.0f, -85.0f, 0.0f, 0, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(40, 200, 50, 100));
}

namespace {

// One channel choice with the pixel it must produce; the text labels a failure.
struct ChannelCase
{
    int32_t channels;
    ArgbPixel expected;
    const char* why;
};

// Levels with both outputs 90 turn every table entry into 90; the source pixel is (200, 10, 100, 250).
const ChannelCase kChannelCases[] = {
    {0, Argb(200, 90, 90, 90), "All"},
    {1, Argb(200, 90, 100, 250), "Red only"},
    {2, Argb(200, 10, 90, 250), "Green only"},
    {3, Argb(200, 10, 100, 90), "Blue only"},
    {4, Argb(200, 90, 90, 250), "RedGreen"},
    {5, Argb(200, 90, 100, 90), "RedBlue"},
    {6, Argb(200, 10, 90, 90), "GreenBlue"},
    {7, Argb(200, 80, 10, 160), "Difference: |source - filtered|, alpha kept"},
    {8, Argb(90, 10, 100, 250), "Alpha: alpha through the table, colours the source's"},
    {9, Argb(200, 90, 90, 90), "a value outside the table acts as All"},
};

}  // namespace

TEST(MaskedLevels, ChannelChoice)
{
    for (const auto& c : kChannelCases) {
        SCOPED_TRACE(c.why);
        for (float mix : {0.0f, 0.2f}) {  // the hard loops and the soft loop
            FilterPicture src(2, 1, Argb(200, 10, 100, 250)), dst(2, 1, Argb(1, 2, 3, 4));
            ScriptedHost host;
            MaskedLevels(&host, &src.world, &dst.world, &src.world, ChooseAll(), mix, 0.0f, 255.0f, 1.0f, 90.0f,
                         90.0f, c.channels, 0);
            EXPECT_EQ(dst.At(0, 0), c.expected) << "mix " << mix;
            EXPECT_EQ(dst.At(1, 0), c.expected) << "mix " << mix;
        }
    }
}

// Outside the mask the result must be the source itself. Taking the difference there too would
// give |source - source| = 0 and turn those pixels black.
TEST(MaskedContrast, DifferenceActsOnlyWhereTheMaskChooses)
{
    FilterPicture src(3, 1), dst(3, 1, Argb(1, 2, 3, 4));
    src.At(0, 0) = Argb(255, kChosenRed, 100, 30);
    src.At(1, 0) = Argb(255, kOtherReds[0], 100, 30);
    src.At(2, 0) = Argb(255, kOtherReds[1], 100, 30);
    ScriptedHost host;
    // Threshold at 128: 150 -> 255, 100 -> 0, 30 -> 0; difference 105, 100, 30 in the chosen pixel.
    MaskedContrast(&host, &src.world, &dst.world, &src.world, RedWithin(0.0f), 0.0f, 0.0f, 100.0f, 7, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(255, 105, 100, 30));
    EXPECT_EQ(dst.At(1, 0), src.At(1, 0));
    EXPECT_EQ(dst.At(2, 0), src.At(2, 0));
    FilterPicture none(3, 1, Argb(1, 2, 3, 4));
    MaskedContrast(&host, &src.world, &none.world, &src.world, ChooseNothing(), 0.0f, 0.0f, 100.0f, 7, 0);
    EXPECT_EQ(none.Rows(), src.Rows());
}

TEST(MaskedContrast, StopAtRow64StillRestoresEveryRow)
{
    FilterPicture src(2, 70, Argb(200, 10, 100, 250)), dst(2, 70, Argb(1, 2, 3, 4));
    ScriptedHost host;
    // The host's second answer stops the render at row 64, so rows 0 to 63 are filtered and the
    // last six are not.
    host.stopAtCall = 2;
    MaskedContrast(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, 0.0f, 100.0f, 1, 0);
    for (int y = 0; y < 70; ++y) {
        // Filtered rows: red 10 under the threshold gives 0. Rows from 64 keep their alpha and red.
        const ArgbPixel expected = y < 64 ? Argb(200, 0, 100, 250) : Argb(1, 2, 100, 250);
        ASSERT_EQ(dst.At(0, y), expected) << y;
        ASSERT_EQ(dst.At(1, y), expected) << y;
    }
}

TEST(RestoreFilterChannels, CopiesCountPixelsOfEveryRowAndHonoursStorageOrder)
{
    // The source is stored in the other channel order from the output, so copying bytes by
    // position would put the wrong channel back.
    FilterPicture src(3, 2, Argb(10, 20, 30, 40), true), out(3, 2, Argb(1, 2, 3, 4));
    ChannelPlanes planes;
    planes.source = &src.world;
    planes.output = &out.world;
    planes.filterChannels = 4;  // RedGreen: blue back
    // One less than the width: the third pixel of each row must keep its marker colour.
    planes.count = 2;
    RestoreFilterChannels(planes, nullptr);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(out.At(0, y), Argb(1, 2, 3, 40));
        EXPECT_EQ(out.At(1, y), Argb(1, 2, 3, 40));
        EXPECT_EQ(out.At(2, y), Argb(1, 2, 3, 4));
    }
    planes.filterChannels = 7;  // Difference without a mask: every pixel
    RestoreFilterChannels(planes, nullptr);
    // This builds on the first call, which left blue at 40: |20 - 2| = 18, |30 - 3| = 27 and |40 -
    // 40| = 0, with the output's own alpha of 1.
    EXPECT_EQ(out.At(0, 1), Argb(1, 18, 27, 0));
    EXPECT_EQ(out.At(2, 1), Argb(1, 2, 3, 4));
}

TEST(MaskedChannelGain, OffsetHardPathMeasuresTheMaskImageLikeTheSoftPath)
{
    // The source's red is 10 throughout, so the choice between the two pixels can come only from
    // the separate mask image.
    FilterPicture src(2, 1, Argb(255, 10, 20, 30)), maskImage(2, 1), hard(2, 1), soft(2, 1);
    maskImage.At(0, 0) = Argb(255, kChosenRed, 0, 0);
    maskImage.At(1, 0) = Argb(255, kOtherReds[1], 0, 0);
    ScriptedHost host;
    MaskedChannelGain(&host, &src.world, &hard.world, &maskImage.world, RedWithin(0.0f), 0.0f, 5.0f, 5.0f, 5.0f, 2,
                      0);
    MaskedChannelGain(&host, &src.world, &soft.world, &maskImage.world, RedWithin(0.0f), 0.2f, 5.0f, 5.0f, 5.0f, 2,
                      0);
    EXPECT_EQ(hard.At(0, 0), Argb(255, 15, 25, 35));
    EXPECT_EQ(hard.At(1, 0), Argb(255, 10, 20, 30));
    EXPECT_EQ(hard.Rows(), soft.Rows());
}

TEST(MaskedLevels, AllocatorExceptionPassesThroughAndEverythingIsReleased)
{
    FilterPicture src(3, 2, Argb(90, 10, 200, 30)), dst(3, 2, Argb(1, 2, 3, 4));
    ScriptedHost host;
    // Counted once the pictures and the host exist, so the comparison at the end covers just what
    // the filter call allocates.
    const int live = FxAllocLiveBlocks();
    FxAllocFailNth(3);  // after the mask's two rows: the processor's row buffer
    EXPECT_THROW(MaskedLevels(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, 0.0f, 255.0f, 1.0f,
                              90.0f, 90.0f, 1, 0),
                 CMemoryException);
    // Switched off before the checks, so that a pending failure cannot reach later allocations or
    // tests.
    FxAllocResetFailures();
    EXPECT_EQ(FxAllocLiveBlocks(), live);
    // The exception must also bypass the channel restore: with Red only, a restore would have
    // brought in the source's green 200 and blue 30.
    for (const auto& p : dst.pixels) EXPECT_EQ(p, Argb(1, 2, 3, 4));
}
