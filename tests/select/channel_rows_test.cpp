/*
 * Builds masks from hand-made settings and checks what they answer for single pixels: soft weights
 * from 0 to 256 and hard answers of 0 or 1. Most tests go through SoftOf or HardOf, which wrap one
 * pixel in a 1 x 1 image, construct a mask over it and fill row 0. The others keep a mask and call
 * its level, ramp or row functions directly, which separates a wrong level from a wrong ramp.
 * Expected numbers rest on truncation, so a change of rounding in the mask code shows up here.
 */
#include <gtest/gtest.h>

#include <random>

#include "composite/hsl_color.h"
#include "select/mask_fixture.h"
#include "select/selection_math.h"

namespace {

// Passed negated as the low level, it opens the band at the bottom, so only the high level counts:
// invert 0 then selects at or below it, invert 1 above it.
constexpr float kOpen = SelectrixSettings::kOpenLevelEnd;

// The luma weights 77, 150 and 29 add up to 256, so a grey of v has luma exactly v. The casts
// wrap, so v must lie in 0..255.
ArgbPixel Grey(int v) { return ArgbPixel{255, uint8_t(v), uint8_t(v), uint8_t(v)}; }
// Green and blue stay 0, so the red byte alone carries the level. Lightness is then half of v,
// truncated: 127 for 255.
ArgbPixel RedOf(int v) { return ArgbPixel{255, uint8_t(v), 0, 0}; }

// An aggregate: the braces in the table fill the fields in declaration order, so moving a field
// means rewriting the rows.
struct SoftCase
{
    SelectrixSettings settings;
    ArgbPixel pixel;
    // On the 0..256 scale, where 256 and not 255 is the full weight.
    int32_t expected;
    // Printed with a failure through SCOPED_TRACE, so that a mismatch inside the loop can be
    // matched to its table row.
    const char* why;
};

// Weights worked by hand from the ramps: ((distance into the ramp) x 256) / softness, truncated.
const SoftCase kSoftCases[] = {
    {SelectrixSettings(K(SelectrixKind::Luma), 0, 255, {}), Grey(0), 0, "levels 0/255: luma 0"},
    {SelectrixSettings(K(SelectrixKind::Luma), 0, 255, {}), Grey(128), 128, "(128 x 256) / 255 = 128.5"},
    {SelectrixSettings(K(SelectrixKind::Luma), 0, 255, {}), Grey(255), 256, "from the white level on"},
    {SelectrixSettings(K(SelectrixKind::Red), 200, 50, {}), RedOf(50), 256,
     "inverted 50/200: at the white level"},
    {SelectrixSettings(K(SelectrixKind::Red), 200, 50, {}), RedOf(125), 128, "(75 x 256) / 150"},
    {SelectrixSettings(K(SelectrixKind::Red), 200, 50, {}), RedOf(200), 0, "at the black level"},
    {SelectrixSettings(K(SelectrixKind::Red), 200, 50, {}), RedOf(201), 0, "beyond it"},
    // softness 0: plain tests
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 0, 1), RedOf(100), 0, "Above: not at the level"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 0, 1), RedOf(101), 256, "Above: one above"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 0), RedOf(100), 256, "AtOrBelow: at the level"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 0), RedOf(101), 0, "AtOrBelow: one above"},
    {MakeSettings(SelectrixKind::Red, 10, 100, 0), RedOf(100), 256, "Within: high end included"},
    {MakeSettings(SelectrixKind::Red, 10, 100, 0), RedOf(10), 256, "Within: low end included"},
    {MakeSettings(SelectrixKind::Red, 10, 100, 0), RedOf(9), 0, "Within: below"},
    {MakeSettings(SelectrixKind::Red, 10, 100, 0, 1), RedOf(100), 0, "Outside: high end excluded"},
    {MakeSettings(SelectrixKind::Red, 10, 100, 0, 1), RedOf(101), 256, "Outside: above"},
    {MakeSettings(SelectrixKind::Red, 10, 100, 0, 1), RedOf(9), 256, "Outside: below"},
    // softness above 0
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 20, 1), RedOf(120), 256, "Above: full from highPlusSoft"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 20, 1), RedOf(110), 128, "Above: (10 x 256) / 20"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 20, 1), RedOf(100), 0, "Above: 0 at the level"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 20), RedOf(100), 0, "AtOrBelow: 0 at exactly the level"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 20), RedOf(95), 64, "AtOrBelow: (5 x 256) / 20"},
    {MakeSettings(SelectrixKind::Red, -kOpen, 100, 20), RedOf(80), 256, "AtOrBelow: highMinusSoft"},
    {MakeSettings(SelectrixKind::Red, 50, 100, 20, 1), RedOf(50), 0, "Outside: 0 at the low level"},
    {MakeSettings(SelectrixKind::Red, 50, 100, 20, 1), RedOf(100), 0, "Outside: 0 at the high level"},
    {MakeSettings(SelectrixKind::Red, 50, 100, 20, 1), RedOf(40), 128, "Outside: (10 x 256) / 20 below"},
    {MakeSettings(SelectrixKind::Red, 50, 100, 20, 1), RedOf(30), 256, "Outside: lowMinusSoft"},
    {MakeSettings(SelectrixKind::Red, 50, 100, 20, 1), RedOf(110), 128, "Outside: above"},
    {MakeSettings(SelectrixKind::Red, 100, 110, 20), RedOf(105), 64,
     "narrow Within peaks at mid: (5 x 256)/20"},
    {MakeSettings(SelectrixKind::Red, 100, 110, 20), RedOf(104), 51, "narrow Within: (4 x 256) / 20"},
    // other channels
    {MakeSettings(SelectrixKind::Green, 10, 100, 0), ArgbPixel{255, 0, 50, 0}, 256, "green byte"},
    {MakeSettings(SelectrixKind::Blue, 10, 100, 0), ArgbPixel{255, 50, 50, 5}, 0, "blue byte"},
    {MakeSettings(SelectrixKind::Alpha, 10, 100, 0), ArgbPixel{50, 0, 0, 0}, 256, "alpha byte"},
    {MakeSettings(SelectrixKind::Saturation, 80, 90, 0), ArgbPixel{255, 128, 64, 64}, 256, "saturation 85"},
    {MakeSettings(SelectrixKind::Lightness, 127, 127.5f, 0), RedOf(255), 256, "lightness of red is 127"},
    {MakeSettings(SelectrixKind::Lightness, 128, 200, 0), RedOf(255), 0, "not 127.5 -> 128"},
    // RGB Diff from red: levels 28.3..28.4 tripled are 84.9..85.2, truncated to the band 84..85
    // (untripled they would be 28..28). Distance |R - 255| + G + B / 3.
    {MakeSettings(SelectrixKind::RGBDiff, 28.3f, 28.4f, 0, 0, RedOf(255)), ArgbPixel{255, 255, 0, 255}, 256,
     "magenta: 85 is within"},
    {MakeSettings(SelectrixKind::RGBDiff, 28.3f, 28.4f, 0, 0, RedOf(255)), ArgbPixel{255, 255, 0, 252}, 256,
     "blue 252: 84 is within"},
    {MakeSettings(SelectrixKind::RGBDiff, 28.3f, 28.4f, 0, 0, RedOf(255)), ArgbPixel{255, 255, 0, 251}, 0,
     "blue 251: 83 is below"},
    {MakeSettings(SelectrixKind::RGBDiff, 28.3f, 28.4f, 0, 0, RedOf(255)), ArgbPixel{255, 254, 0, 255}, 0,
     "red 254, blue 255: 86 is above"},
};

}  // namespace

TEST(ChannelSoftRows, HandWorkedWeights)
{
    for (const auto& c : kSoftCases) {
        SCOPED_TRACE(c.why);
        // SoftOf makes a new image and mask for the row, so no weight can be left over from the
        // row before and the table order does not matter.
        EXPECT_EQ(SoftOf(c.settings, c.pixel), c.expected);
    }
}

TEST(ChannelLevels, HandWorkedLevels)
{
    // The level functions below are handed their pixels by pointer; the image only gives the masks
    // a world to be built on.
    TestImage img(1, 1);
    // The reference colour is pure red, so the distances are counted from (255, 0, 0).
    SelectrixMask red(0, MakeSettings(SelectrixKind::RGBDiff, 0, 10, 0, 0, RedOf(255)), &img.world);
    const ArgbPixel magenta{255, 255, 0, 255}, black{255, 0, 0, 0}, cyan{255, 0, 255, 255};
    EXPECT_EQ(red.RgbDistance(&magenta), 85);  // only blue is divided by 3
    EXPECT_EQ(red.RgbDistance(&black), 255);
    // 255 for red, 255 for green and 255 / 3 = 85 for blue. Distances go well beyond 255, which is
    // why RGB Diff compares them with tripled levels.
    EXPECT_EQ(red.RgbDistance(&cyan), 595);

    // The reference hue is 0 degrees, so the hue of the other pixel is at once the angle between
    // the two.
    SelectrixMask hue(0, MakeSettings(SelectrixKind::HueDiff, 0, 10, 0, 0, RedOf(255)), &img.world);
    const ArgbPixel green{255, 0, 255, 0}, yellow{255, 255, 255, 0};
    EXPECT_EQ(hue.HueDiffLevel(&green), 169);  // 120 x 1.41666663
    // 60 x 1.41666663 is just under 85 and truncates to 84. A factor rounded up to 17 / 12 or more
    // would give 85 here and 170 for green.
    EXPECT_EQ(hue.HueDiffLevel(&yellow), 84);
    EXPECT_EQ(hue.HueDiffLevel(&cyan), 254);  // half a turn tops out at 254
    // Chroma: saturation 1 on both, so only the hue term: 180 x 0.70833331 = 127.49
    EXPECT_EQ(hue.ChromaDiffLevel(&cyan), 127);
    // HSL: (254.99 + 0 + |127.5 - 127.5|) / 3
    EXPECT_EQ(hue.HslDiffLevel(&cyan), 84);
    // Red has saturation 255 and lightness 127.5, so against a grey nearly the whole HSL level
    // comes from the saturation term.
    const ArgbPixel grey{255, 128, 128, 128};
    // grey: hue 0, saturation 0, lightness 128: (0 + 255 + 0.5) / 3 = 85.17
    EXPECT_EQ(hue.HslDiffLevel(&grey), 85);

    // Largest plus smallest channel is 192, not above 255, so the difference is divided by that
    // sum: 255 x 64 / 192 = 85.
    const ArgbPixel pinkish{255, 128, 64, 64};
    EXPECT_EQ(SaturationLevel(&pinkish), 85);
    const ArgbPixel pure{255, 255, 0, 0};
    EXPECT_EQ(SaturationLevel(&pure), 255);
    EXPECT_EQ(SaturationLevel(&grey), 0);
    // Above 255 the divisor becomes 510 - 455 = 55, equal to the difference 255 - 200, so a pale
    // colour can still be fully saturated.
    const ArgbPixel light{255, 255, 200, 200};  // s = 455 > 255: 255 x 55 / 55
    EXPECT_EQ(SaturationLevel(&light), 255);
}

namespace {
// Pixels whose HueOf is the given whole degree (max red, blue 0 or green 0).
ArgbPixel HuePixel(int green, int blue) { return ArgbPixel{255, 255, uint8_t(green), uint8_t(blue)}; }
}  // namespace

// Pixel hues run from 0 to 359, so the band 330..390 covers 330..359 and 0..30. A plain comparison
// with the two levels would lose the second part.
TEST(ChannelSoftRows, HueBandAcrossTheSeam)
{
    // low 330, high 390, softness 10: levelSpan 60, midSpan 30, innerSpan 50.
    const SelectrixSettings within = MakeSettings(SelectrixKind::Hue, 330, 390, 10);
    // The same band inverted. Its ramps lie outside the band, so a pixel on a ramp of one setting
    // has weight 0 in the other.
    const SelectrixSettings outside = MakeSettings(SelectrixKind::Hue, 330, 390, 10, 1);
    struct
    {
        ArgbPixel p;
        // The whole degree the pixel must have, then its weight under either setting. Hue 335 is 5
        // degrees inside the low end: (5 x 256) / 10 = 128.
        int hue, within, outside;
    } const cases[] = {
        {HuePixel(0, 0), 0, 256, 0},
        {HuePixel(0, 107), 335, 128, 0},  // 60 x 107 / 255 = 25.2 -> -25 -> 335
        {HuePixel(107, 0), 25, 128, 0},
        {HuePixel(132, 0), 31, 0, 25},  // one beyond the band: Outside ramps (1 x 256) / 10
        {HuePixel(149, 0), 35, 0, 128},
        {HuePixel(0, 149), 325, 0, 128},
        {ArgbPixel{255, 106, 255, 0}, 95, 0, 256},
    };
    for (const auto& c : cases) {
        // Asserted first, because the weights mean nothing if the pixel does not have the intended
        // hue.
        ASSERT_EQ(HueOf(c.p), c.hue);
        EXPECT_EQ(SoftOf(within, c.p), c.within) << c.hue;
        EXPECT_EQ(SoftOf(outside, c.p), c.outside) << c.hue;
    }
}

// The band is half open here: 330 is chosen, while 390, which is hue 30, is not. The channel
// kinds, in contrast, include both ends.
TEST(ChannelHardRows, HueBandIncludesLowExcludesHigh)
{
    const SelectrixSettings s = MakeSettings(SelectrixKind::Hue, 330, 390, 0);
    struct
    {
        ArgbPixel p;
        // The pixels sit on both sides of either edge: 329 and 330 at the low end, 29 and 30 at
        // the high end, with 359 and 0 around the seam.
        int hue, chosen;
    } const cases[] = {
        {HuePixel(0, 128), 330, 1}, {HuePixel(0, 5), 359, 1},  {HuePixel(0, 0), 0, 1},
        {HuePixel(124, 0), 29, 1},  {HuePixel(128, 0), 30, 0}, {HuePixel(0, 132), 329, 0},
    };
    TestImage img(1, 1);
    // Kept beside HardOf so that HueInRange can be asked about a bare hue, without a pixel. Both
    // routes must agree.
    SelectrixMask m(0, s, &img.world);
    for (const auto& c : cases) {
        ASSERT_EQ(HueOf(c.p), c.hue);
        EXPECT_EQ(HardOf(s, c.p), c.chosen) << c.hue;
        // 9 is neither answer, so a call that wrote nothing would fail the comparison.
        uint8_t in = 9;
        m.HueInRange(&in, c.hue);
        EXPECT_EQ(in, c.chosen) << c.hue;
    }
    // The soft row with softness 0 chooses the high end fully; the hard row does not.
    EXPECT_EQ(SoftOf(s, HuePixel(128, 0)), 256);
    // The inverted band takes the high end that the plain one leaves out, so the two stay
    // complements at the edge as well.
    EXPECT_EQ(HardOf(MakeSettings(SelectrixKind::Hue, 330, 390, 0, 1), HuePixel(128, 0)), 1);
}

// Hard luma compares 77R + 150G + 29B with the level x 256, without dividing first. For (0, 138,
// 169) that is 20700 + 4901 = 25601, just over 25600.
TEST(ChannelHardRows, LumaIsComparedOnTheFullScale)
{
    const SelectrixSettings above = MakeSettings(SelectrixKind::Luma, -kOpen, 100, 0, 1);
    EXPECT_EQ(HardOf(above, ArgbPixel{255, 0, 138, 169}), 1);  // 25601 = 100 x 256 + 1
    EXPECT_EQ(HardOf(above, ArgbPixel{255, 0, 132, 200}), 0);  // 25600
    EXPECT_EQ(SoftOf(above, ArgbPixel{255, 0, 138, 169}), 0);  // the soft row sees level 100
    // Grey 255 gives 255 x 256 = 65280, exactly the scaled level. This pins the top of the range:
    // white is at the level and not above it.
    const SelectrixSettings atOrBelow = MakeSettings(SelectrixKind::Luma, -kOpen, 255, 0);
    const SelectrixSettings above255 = MakeSettings(SelectrixKind::Luma, -kOpen, 255, 0, 1);
    EXPECT_EQ(HardOf(atOrBelow, Grey(255)), 1);
    EXPECT_EQ(HardOf(above255, Grey(255)), 0);
}

// Runs through the 256 red levels, so both edges and their neighbours are covered. Flipping only
// invert must move a pixel from chosen to not chosen.
TEST(ChannelHardRows, VariantsAreComplements)
{
    for (int level = 0; level < 256; ++level) {
        const ArgbPixel p = RedOf(level);
        const int within = HardOf(MakeSettings(SelectrixKind::Red, 40, 200, 0), p);
        const int outside = HardOf(MakeSettings(SelectrixKind::Red, 40, 200, 0, 1), p);
        const int atOrBelow = HardOf(MakeSettings(SelectrixKind::Red, -kOpen, 200, 0), p);
        const int above = HardOf(MakeSettings(SelectrixKind::Red, -kOpen, 200, 0, 1), p);
        EXPECT_EQ(within + outside, 1) << level;
        EXPECT_EQ(atOrBelow + above, 1) << level;
        // The sums above would still hold if an edge moved in both variants; these two checks fix
        // the edges as inclusive.
        EXPECT_EQ(within, level >= 40 && level <= 200 ? 1 : 0) << level;
        EXPECT_EQ(atOrBelow, level <= 200 ? 1 : 0) << level;
    }
}

TEST(ChannelRows, HardRowIsTheSoftRowWithoutSoftnessOverSixteenBitShift)
{
    // Apart from Luma and the hue band's high end, a hard row equals the softness-0 soft row / 256.
    const SelectrixKind kinds[] = {
        SelectrixKind::Red,        SelectrixKind::Green,     SelectrixKind::Blue,    SelectrixKind::Alpha,
        SelectrixKind::Saturation, SelectrixKind::Lightness, SelectrixKind::RGBDiff, SelectrixKind::HSLDiff,
        SelectrixKind::ChromaDiff, SelectrixKind::HueDiff};
    // A fixed seed keeps the picture the same from run to run. Braced initialisers are evaluated
    // left to right, so the bytes also land in the same channels.
    std::mt19937 rng(7);
    const int w = 64;
    TestImage img(w, 1);
    for (int x = 0; x < w; ++x)
        img.At(x, 0) = ArgbPixel{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    for (SelectrixKind kind : kinds) {
        for (uint8_t inv : {0, 1}) {
            // Combined with invert, the open low end gives AtOrBelow and Above, and the two finite
            // ones give Within and Outside.
            for (float low : {-kOpen, 20.0f, 90.0f}) {
                SelectrixMask m(0, MakeSettings(kind, low, 150, 0, inv, ArgbPixel{255, 30, 200, 90}),
                                &img.world);
                // Building the mask can replace the kind, as with an empty band that becomes
                // Nothing. Such a mask would no longer test the channel, so it is passed over.
                if (m.kind != K(kind)) continue;
                m.FillHardRow(0);
                // Hard and soft answers have their own buffers, so both rows of one mask can be
                // filled and then compared.
                m.FillWeightRow(0);
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(m.hardRow[x] * 256, m.softRow[x])
                        << int(K(kind)) << " inv " << int(inv) << " x " << x;
            }
        }
    }
}

TEST(ChannelRows, NothingClearsAndNoneLeavesRowsAlone)
{
    TestImage img(3, 1, false, Grey(100));
    // Low and high are equal and softness is 0. The constructor turns this empty band into
    // Nothing, whatever channel was asked for.
    SelectrixMask nothing(0, MakeSettings(SelectrixKind::Red, 50, 50, 0), &img.world);
    ASSERT_EQ(nothing.kind, K(SelectrixKind::Nothing));
    // Stale values planted on purpose: without them, buffers that happened to hold 0 would look
    // cleared.
    nothing.softRow[1] = 77;
    nothing.hardRow[1] = 1;
    nothing.ComputeSoftRow(RowAt(img.world, 0));
    nothing.ComputeHardRow(RowAt(img.world, 0));
    EXPECT_EQ(nothing.softRow[1], 0);
    EXPECT_EQ(nothing.hardRow[1], 0);

    // Default settings give None. Its Compute calls write nothing, so code that needs valid rows
    // has to use the Fill calls instead.
    SelectrixMask none(0, SelectrixSettings(), &img.world);
    ASSERT_EQ(none.kind, K(SelectrixKind::None));
    none.softRow[1] = 77;
    none.hardRow[1] = 5;
    none.ComputeSoftRow(RowAt(img.world, 0));
    none.ComputeHardRow(RowAt(img.world, 0));
    EXPECT_EQ(none.softRow[1], 77);
    EXPECT_EQ(none.hardRow[1], 5);
    none.FillHardRow(0);  // all chosen
    EXPECT_EQ(none.hardRow[1], 1);
    none.ClearHardRow();
    EXPECT_EQ(none.hardRow[2], 0);
    none.ChooseAllHardRow();
    EXPECT_EQ(none.hardRow[2], 1);
}

TEST(ChannelRows, SoftRampFunctionsMatchTheRows)
{
    TestImage img(1, 1);
    // The mask is a Within band, yet all four ramp functions can be called on it: each takes its
    // own edges from the levels 50 and 100 and the softness 20. Every level passed lies 10 into
    // its ramp, hence 128 throughout.
    SelectrixMask m(0, MakeSettings(SelectrixKind::Red, 50, 100, 20), &img.world);
    int32_t w = -1;
    m.SoftWithin(&w, 60);
    EXPECT_EQ(w, 128);
    m.SoftOutside(&w, 40);
    EXPECT_EQ(w, 128);
    m.SoftAbove(&w, 110);
    EXPECT_EQ(w, 128);
    m.SoftAtOrBelow(&w, 90);
    EXPECT_EQ(w, 128);
}

TEST(ChannelSoftRows, HugeHueLevelsWrapWithoutLooping)
{
    // 3600000 is a whole number of turns: the band is the 330..390 band of the seam test.
    const SelectrixSettings far = MakeSettings(SelectrixKind::Hue, 3600330, 3600390, 10);
    EXPECT_EQ(SoftOf(far, HuePixel(0, 0)), 256);
    EXPECT_EQ(SoftOf(far, HuePixel(0, 107)), 128);
    EXPECT_EQ(SoftOf(far, HuePixel(132, 0)), 0);
    // -3599670 is 330 minus 10000 turns, so negative levels must come back to the same band. Hue
    // 25 is 5 degrees inside its high end.
    const SelectrixSettings below = MakeSettings(SelectrixKind::Hue, -3599670, -3599610, 10);
    EXPECT_EQ(SoftOf(below, HuePixel(107, 0)), 128);
}

TEST(ChannelSoftRows, EveryKindThroughTheLevelsForm)
{
    // The level of each pixel is worked by hand; levels 0/255 then weigh it (v x 256) / 255, and the
    // swapped levels 255/0 (AtOrBelow 255, softness 255) weigh it ((255 - v) x 256) / 255.
    const ArgbPixel red{255, 255, 0, 0};
    struct
    {
        SelectrixKind kind;
        ArgbPixel pixel;
        int level;
    } const cases[] = {
        {SelectrixKind::Luma, ArgbPixel{255, 100, 100, 100}, 100},
        {SelectrixKind::Red, ArgbPixel{255, 77, 1, 2}, 77},
        {SelectrixKind::Green, ArgbPixel{255, 1, 66, 2}, 66},
        {SelectrixKind::Blue, ArgbPixel{255, 1, 2, 55}, 55},
        {SelectrixKind::Alpha, ArgbPixel{44, 1, 2, 3}, 44},
        {SelectrixKind::Saturation, ArgbPixel{255, 128, 64, 64}, 85},
        {SelectrixKind::Lightness, ArgbPixel{255, 255, 0, 0}, 127},
        {SelectrixKind::RGBDiff, ArgbPixel{255, 255, 0, 255}, 85},
        {SelectrixKind::HueDiff, ArgbPixel{255, 0, 255, 0}, 169},
        {SelectrixKind::ChromaDiff, ArgbPixel{255, 0, 255, 255}, 127},
        {SelectrixKind::HSLDiff, ArgbPixel{255, 0, 255, 255}, 84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(K(c.kind));
        // RGB Diff triples its levels (not its softness): the swapped form then ends at 765.
        const bool tripled = c.kind == SelectrixKind::RGBDiff;
        const float unit = tripled ? 3.0f : 1.0f;
        // Luma 100 gives 25600 / 255 = 100. For RGB Diff the ramp still starts at 0 and is 255
        // long, so the same formula holds although its levels are tripled.
        EXPECT_EQ(SoftOf(SelectrixSettings(K(c.kind), 0, 255, red), c.pixel), c.level * 256 / 255);
        // The tripled band ends at 765 and the softness stays 255, so distance 85 lies 680 below
        // the end, past the whole ramp, and gets 256.
        EXPECT_EQ(SoftOf(SelectrixSettings(K(c.kind), 255, 0, red), c.pixel),
                  tripled ? 256 : (255 - c.level) * 256 / 255);
        // Equal levels: the hard test "level at or above the black level".
        EXPECT_EQ(HardOf(SelectrixSettings(K(c.kind), c.level / unit, c.level / unit, red), c.pixel), 1);
        // One level higher must reject the pixel, so the two checks together pin the level
        // exactly. Dividing by unit cancels the tripling: 86 / 3 comes back as 86.
        EXPECT_EQ(
            HardOf(SelectrixSettings(K(c.kind), (c.level + 1) / unit, (c.level + 1) / unit, red), c.pixel),
            0);
    }
}
