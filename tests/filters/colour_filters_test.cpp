/*
 * Holds the invert and HSL-shift filters to pixels worked out by hand, first at the level of one
 * row and then through the masked procedures that walk whole pictures. InvertRowOp and HslShift
 * are called directly with plain arrays, while MaskedInvert and MaskedHslShift get pictures, a
 * scripted host, a mask and a mix. Two tests make an allocation fail. They share global alert and
 * allocation hooks, so they must empty the alert record first and switch both hooks off again
 * before checking results.
 */
#include "filters/colour_filters.h"

#include <gtest/gtest.h>

#include "colour_filter_test_support.h"
#include "memory_exception.h"
#include "message_box.h"

namespace {

// One pixel through one invert mode. Modes 0 to 12 form the valid range, and the table below has
// at least one row for each.
struct InvertCase
{
    int32_t mode;
    ArgbPixel in, expected;
    const char* why;
};

// Worked by hand: inverting a byte is 255 minus it; YIQ and HSL as the comments say.
const InvertCase kInvertCases[] = {
    {0, Argb(200, 10, 100, 250), Argb(200, 245, 155, 5), "Rgb keeps alpha"},
    {1, Argb(200, 10, 100, 250), Argb(55, 245, 155, 5), "Argb inverts all four"},
    {2, Argb(200, 10, 100, 250), Argb(55, 10, 100, 250), "Alpha only"},
    {3, Argb(200, 10, 100, 250), Argb(200, 245, 100, 250), "Red only"},
    {4, Argb(200, 10, 100, 250), Argb(200, 10, 155, 250), "Green only"},
    {5, Argb(200, 10, 100, 250), Argb(200, 10, 100, 5), "Blue only"},
    {6, Argb(200, 10, 100, 250), Argb(200, 245, 155, 250), "RedGreen"},
    {7, Argb(200, 10, 100, 250), Argb(200, 245, 100, 5), "RedBlue"},
    {8, Argb(200, 10, 100, 250), Argb(200, 10, 155, 5), "GreenBlue"},
    // Black: Y = I = Q = 0, Y' = 255 gives white. White: Y = 255, Q = 255 x (0.212 - 0.528 + 0.311)
    // = -1.275, so R' = -0.79, G' = 0.82, B' = -2.17: all truncate to 0.
    {9, Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), "Luminance: black to white"},
    {9, Argb(77, 255, 255, 255), Argb(77, 0, 0, 0), "Luminance: white to black, alpha kept"},
    // Grey 100: Y = 100, I = 0, but Q = 100 x (0.212 - 0.528 + 0.311) = -0.5, so R' = 155 - 0.309,
    // G' = 155 + 0.322, B' = 155 - 0.85: the constants tint a grey by up to one level.
    {9, Argb(255, 100, 100, 100), Argb(255, 154, 155, 154), "Luminance: grey 100"},
    {10, Argb(255, 0, 255, 0), Argb(255, 0, 0, 255), "Hue: green (120) to blue (240)"},
    {10, Argb(90, 255, 0, 0), Argb(90, 255, 0, 0), "Hue: red (0, then 360) stays red"},
    // Grey of lightness 100, saturation 0 -> 1: m2 = 100 x 2 = 200, m1 = 0, hue 0: (200, 0, 0).
    {11, Argb(255, 100, 100, 100), Argb(255, 200, 0, 0), "Saturation: grey to red"},
    {11, Argb(255, 255, 0, 0), Argb(255, 127, 127, 127), "Saturation: full red to grey trunc(127.5)"},
    {12, Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), "Lightness: black to white"},
    {12, Argb(255, 255, 0, 0), Argb(255, 255, 0, 0), "Lightness: 127.5 stays 127.5"},
};

}  // namespace

TEST(InvertRowOp, HandWorkedPixels)
{
    for (const auto& c : kInvertCases) {
        SCOPED_TRACE(c.why);
        // Starts at a value that no row of the table expects, so a mode that writes nothing, or
        // misses a channel, is noticed.
        ArgbPixel out = Argb(1, 2, 3, 4);
        InvertRowOp{1, c.mode}.Apply(&c.in, &out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(InvertRowOp, ModeOutsideTheTableWritesNothing)
{
    // 12 is the last valid mode, so -1 and 13 test the two edges of the range and 99 a value far
    // outside.
    for (int32_t mode : {-1, 13, 99}) {
        const ArgbPixel in[2] = {Argb(1, 2, 3, 4), Argb(5, 6, 7, 8)};
        ArgbPixel out[2] = {Argb(9, 9, 9, 9), Argb(9, 9, 9, 9)};
        InvertRowOp{2, mode}.Apply(in, out);
        EXPECT_EQ(out[0], Argb(9, 9, 9, 9));
        EXPECT_EQ(out[1], Argb(9, 9, 9, 9));
    }
}

TEST(MaskedInvert, RgbTwiceGivesTheSourceBackAndNeverTouchesAlpha)
{
    FilterPicture src(5, 4), once(5, 4), twice(5, 4);
    FillPattern(src);
    ScriptedHost host;
    // These modes leave alpha alone and undo themselves exactly, since 255 - (255 - x) = x. Modes
    // 1 and 2 are left out because they invert alpha. Modes 9 to 12 go through floating-point
    // colour models: mode 9 turns grey 100 into (154, 155, 154), so a second pass need not return
    // the source.
    for (int32_t mode : {0, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(mode);
        MaskedInvert(&host, &src.world, &once.world, &src.world, ChooseAll(), 0.0f, mode, 0);
        MaskedInvert(&host, &once.world, &twice.world, &once.world, ChooseAll(), 0.0f, mode, 0);
        EXPECT_EQ(twice.Rows(), src.Rows());
        for (std::size_t i = 0; i < src.pixels.size(); ++i) ASSERT_EQ(once.pixels[i].alpha, src.pixels[i].alpha);
    }
}

TEST(MaskedInvert, MixBelowOneWeightStaysOnTheHardPath)
{
    // 0.39 x 2.56 = 0.998: weight 0, no scaling; a hard mask then inverts the chosen pixels fully.
    FilterPicture src(4, 2), dst(4, 2);
    FillPattern(src);
    ScriptedHost host;
    // A mix of 0.40 would already count: 0.40 x 2.56 = 1.024 truncates to 1 and lowers the weight
    // to 255.
    MaskedInvert(&host, &src.world, &dst.world, &src.world, RedWithin(0.0f), 0.39f, 0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const ArgbPixel s = src.At(x, y);
            EXPECT_EQ(dst.At(x, y), RedChosen(s) ? Argb(s.alpha, 255 - s.red, 255 - s.green, 255 - s.blue) : s);
        }
}

TEST(MaskedInvert, MaskMeasuresTheMaskImage)
{
    // The source is one colour; the mask image decides which pixels change.
    FilterPicture src(3, 1, Argb(255, 10, 20, 30)), maskImage(3, 1), dst(3, 1);
    maskImage.At(0, 0) = Argb(255, kChosenRed, 0, 0);
    maskImage.At(1, 0) = Argb(255, kOtherReds[0], 0, 0);
    maskImage.At(2, 0) = Argb(255, kChosenRed, 0, 0);
    ScriptedHost host;
    // The source's own red of 10 lies outside 100..200, so a mask that measured the source would
    // choose no pixel at all. Mode 3 turns red 10 into 245 at the two positions where the mask
    // image has red 150.
    MaskedInvert(&host, &src.world, &dst.world, &maskImage.world, RedWithin(0.0f), 0.0f, 3, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(255, 245, 20, 30));
    EXPECT_EQ(dst.At(1, 0), Argb(255, 10, 20, 30));
    EXPECT_EQ(dst.At(2, 0), Argb(255, 245, 20, 30));
}

TEST(MaskedInvert, UnknownModeLeavesTheDestination)
{
    FilterPicture src(2, 2), dst(2, 2, Argb(1, 2, 3, 4));
    FillPattern(src);
    ScriptedHost host;
    // The mix of 30 matters: neither the invert nor the step that blends the source back may write
    // when the mode is unknown.
    MaskedInvert(&host, &src.world, &dst.world, &src.world, ChooseAll(), 30.0f, 13, 0);
    for (const auto& p : dst.pixels) EXPECT_EQ(p, Argb(1, 2, 3, 4));
}

TEST(MaskedInvert, RowBufferThatCannotBeHadShowsTheAlertAndWritesNothing)
{
    FilterPicture src(3, 2), dst(3, 2, Argb(1, 2, 3, 4));
    FillPattern(src);
    ScriptedHost host;
    FxRecordAlerts(true);
    // Throws away alerts left by earlier code, so that those read after the call belong to it.
    FxTakeRecordedAlerts();
    // Counts allocations from here, so the pictures must exist already. The mask's rows are the
    // first and second, the row buffer the third; a new allocation in between would need a new
    // number.
    FxAllocFailNth(3);  // the mask takes its hard and soft rows first
    // Baseline for the leak check: the two mask rows that were obtained must be released again on
    // the failing path.
    const int live = FxAllocLiveBlocks();
    MaskedInvert(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, 0, 0);
    // Ends the simulated failure before the test goes on to code that may allocate for itself.
    FxAllocResetFailures();
    const auto alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    bool boxShown = false;
    // Looks for the message among all recorded alerts, so further alerts do not fail the test.
    for (const auto& a : alerts) boxShown |= a.kind == AlertRecord::Kind::Box && a.text == "Memory Allocation Failure!";
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(FxAllocLiveBlocks(), live);
    for (const auto& p : dst.pixels) EXPECT_EQ(p, Argb(1, 2, 3, 4));
}

struct ShiftCase
{
    float hue, saturation, lightness;  // the procedure's shifts: degrees, percent, percent
    ArgbPixel in, expected;
    const char* why;
};

// Pure red has lightness 255 / 2 = 127.5, so without saturation each colour byte truncates to 127.
// Hue -120 has to land on blue, the same place as 240. The grey stays grey at saturation +50,
// unlike in invert mode 11, where a grey turns red.
const ShiftCase kShiftCases[] = {
    {0.0f, 50.0f, 0.0f, Argb(255, 100, 100, 100), Argb(255, 100, 100, 100), "a grey stays grey"},
    {0.0f, 0.0f, 100.0f, Argb(77, 10, 200, 30), Argb(77, 255, 255, 255), "lightness +100 gives white"},
    {0.0f, 0.0f, -100.0f, Argb(77, 10, 200, 30), Argb(77, 0, 0, 0), "lightness -100 gives black"},
    {120.0f, 0.0f, 0.0f, Argb(255, 255, 0, 0), Argb(255, 0, 255, 0), "hue +120: red to green"},
    {-120.0f, 0.0f, 0.0f, Argb(255, 255, 0, 0), Argb(255, 0, 0, 255), "hue -120, not wrapped: red to blue"},
    {0.0f, -100.0f, 0.0f, Argb(255, 255, 0, 0), Argb(255, 127, 127, 127), "saturation -100: grey 127.5"},
    {0.0f, 0.0f, 0.0f, Argb(255, 0, 0, 255), Argb(255, 0, 0, 255), "no shift on a pure colour"},
};

TEST(MaskedHslShift, HandWorkedPixels)
{
    for (const auto& c : kShiftCases) {
        SCOPED_TRACE(c.why);
        FilterPicture src(1, 1, c.in), dst(1, 1);
        ScriptedHost host;
        MaskedHslShift(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, c.hue, c.saturation,
                       c.lightness, 0);
        EXPECT_EQ(dst.At(0, 0), c.expected);
    }
}

TEST(MaskedHslShift, ShiftsThatAreNotNumbersShiftNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    FilterPicture src(1, 1, Argb(255, 0, 0, 255)), dst(1, 1);
    ScriptedHost host;
    // Each shift must count as 0. Were -inf taken as a very large negative lightness, the blue
    // would come out black.
    MaskedHslShift(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f, nan, inf, -inf, 0);
    EXPECT_EQ(dst.At(0, 0), Argb(255, 0, 0, 255));
}

TEST(HslShift, ConstructionFillsOpaqueBlackAndApplyRowWritesCountPixels)
{
    // The lightness shift here is on the 0..255 scale, not in percent: 255 turns any colour white,
    // as +100 does in MaskedHslShift. The last argument is the number of pixels per row.
    HslShift shift(0.0f, 0.0f, 255.0f, 2);
    ASSERT_TRUE(shift.ok);
    EXPECT_EQ(shift.buffer[0], Argb(255, 0, 0, 0));
    EXPECT_EQ(shift.buffer[1], Argb(255, 0, 0, 0));
    const ArgbPixel in[3] = {Argb(1, 2, 3, 4), Argb(5, 6, 7, 8), Argb(9, 10, 11, 12)};
    ArgbPixel out[3] = {};
    // Sentinel past the count of 2. ApplyRow is given three pixels and must stop after the second;
    // the first two keep their own alpha, 1 and 5.
    out[2] = Argb(0, 0, 0, 0);
    shift.ApplyRow(in, out);
    EXPECT_EQ(out[0], Argb(1, 255, 255, 255));
    EXPECT_EQ(out[1], Argb(5, 255, 255, 255));
    EXPECT_EQ(out[2], Argb(0, 0, 0, 0));
}

TEST(HslShift, BufferThatCannotBeHadShowsTheAlert)
{
    FxRecordAlerts(true);
    FxTakeRecordedAlerts();
    // The pixel buffer is the first allocation the constructor makes. When it fails, the
    // constructor still returns, with ok false and buffer null, so a caller has to test ok before
    // using the object.
    FxAllocFailNth(1);
    HslShift shift(0.0f, 0.0f, 0.0f, 4);
    FxAllocResetFailures();
    const auto alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    EXPECT_FALSE(shift.ok);
    EXPECT_EQ(shift.buffer, nullptr);
    EXPECT_FALSE(alerts.empty());
}
