/*
 * Checks the conversion of pixels to floating-point hue, saturation and lightness and back, along
 * with the whole-number hue and saturation helpers and the mode clamp. FromPixel leaves hue
 * between -60 and 300 degrees and lightness on a 0 to 255 scale; ToPixel accepts a hue of any
 * size, wraps it and truncates each channel to a byte. Worked values come first, then sweeps
 * against separately written models. A checksum over raw results at the end demands identical bits
 * from every build.
 */
#include "composite/hsl_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Alpha comes last here and defaults to opaque, unlike the ArgbPixel constructor, which takes it
// first.
ArgbPixel Rgb(int r, int g, int b, int a = 255)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

struct FromPixelCase
{
    int r, g, b;
    float hue, saturation, lightness;
    const char* why;
};
// For 255, 200, 100: d = 155 and max + min = 355, so lightness is 177.5, saturation 155 / (510 -
// 355) = 1 and hue 60 x 100 / 155 = 38.71. For 2, 3, 0 green is the maximum: 60 x (-2 / 3 + 2) =
// 80.
constexpr FromPixelCase kFromPixelCases[] = {
    {100, 100, 100, 0.0f, 0.0f, 100.0f, "grey: hue 0, saturation 0"},
    {255, 0, 0, 0.0f, 1.0f, 127.5f, "pure red"},
    {0, 0, 255, 240.0f, 1.0f, 127.5f, "pure blue"},
    {255, 0, 255, -60.0f, 1.0f, 127.5f, "magenta: red is the maximum first, hue not wrapped"},
    {0, 128, 0, 120.0f, 1.0f, 64.0f, "dark green: d / (max + min)"},
    {255, 200, 100, 38.709677f, 1.0f, 177.5f, "above 127.5: d / (510 - max - min)"},
    {2, 3, 0, 80.0f, 1.0f, 1.5f, "q stored as a float before x 60 gives exactly 80"},
    {255, 255, 0, 60.0f, 1.0f, 127.5f, "tie red/green takes the red formula"},
};

}  // namespace

TEST(HslColor, FromPixelHandWorkedValues)
{
    for (const auto& c : kFromPixelCases) {
        SCOPED_TRACE(c.why);
        HslColor hsl;
        hsl.FromPixel(Rgb(c.r, c.g, c.b, 77));
        EXPECT_FLOAT_EQ(hsl.hue, c.hue);
        EXPECT_FLOAT_EQ(hsl.saturation, c.saturation);
        // Half of a whole number up to 510 is exact in a float, so lightness is compared exactly
        // while hue and saturation get a few units of rounding.
        EXPECT_EQ(hsl.lightness, c.lightness);
        EXPECT_EQ(hsl.alpha, 77);
    }
}

TEST(HslColor, FromPixelMatchesTextbookHslForEveryColour)
{
    // Textbook RGB -> HSL in double, hue left in -60..300 as the conversion keeps it.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                HslColor hsl;
                hsl.FromPixel(Rgb(r, g, b));
                const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
                ASSERT_EQ(hsl.lightness, 0.5f * static_cast<float>(mx + mn));
                // Greys have d = 0, which would divide by zero in the formulas below.
                if (mx == mn) {
                    ASSERT_EQ(hsl.hue, 0.0f);
                    ASSERT_EQ(hsl.saturation, 0.0f);
                    continue;
                }
                const double d = mx - mn, l = (mx + mn) / 510.0;
                // The two formulas meet at max + min = 255, where both divide by 255.
                const double s = l <= 0.5 ? d / (mx + mn) : d / (510.0 - mx - mn);
                // Ties are settled in the order red, green, blue. Magenta (255, 0, 255) takes the
                // red formula and gives -1, so -60 degrees and not 300.
                double h = r == mx ? (g - b) / d : (g == mx ? (b - r) / d + 2 : (r - g) / d + 4);
                h *= 60.0;
                ASSERT_NEAR(hsl.saturation, s, 1e-6) << r << "," << g << "," << b;
                // Floats near 300 lie about 0.00003 apart, so hue needs a wider tolerance than
                // saturation.
                ASSERT_NEAR(hsl.hue, h, 1e-4) << r << "," << g << "," << b;
            }
}

TEST(HslColor, ToPixelHandWorkedValues)
{
    struct Case
    {
        HslColor hsl;
        ArgbPixel expected;
        const char* why;
    };
    // Above 127.5, m2 = l + 255 s - l s and m1 = 2 l - m2: lightness 191.5 at saturation 1 gives
    // 255 and 128. The multiplier k is a float slightly above 1/60, so 100 x 60 k does not fall
    // short of 100 and the last blue is 150, not 149.
    const Case cases[] = {
        {{0.0f, 0.0f, 127.5f, 9}, Rgb(127, 127, 127, 9), "saturation 0: grey at the truncated lightness"},
        {{123.0f, -0.0f, 40.9f, 255}, Rgb(40, 40, 40), "negative zero saturation is grey too"},
        {{-60.0f, 1.0f, 127.5f, 255}, Rgb(255, 0, 255), "magenta's hue -60 back to magenta"},
        {{240.0f, 1.0f, 191.5f, 200}, Rgb(128, 128, 255, 200), "m2 = 255, m1 = 128: blue"},
        {{0.0f, 1.0f, 60.0f, 1}, Rgb(120, 0, 0, 1), "below 127.5: m2 = l (1 + s)"},
        {{720.0f + 240.0f, 1.0f, 191.5f, 200}, Rgb(128, 128, 255, 200), "hue wrapped from 960"},
        {{-1000.0f * 360.0f + 240.0f, 1.0f, 191.5f, 200},
         Rgb(128, 128, 255, 200),
         "large negative hue wraps"},
        {{300.0f, 0.5f, 100.0f, 255},
         Rgb(150, 50, 150),
         "m2 = 150, m1 = 50; blue at 180 deg: 50 + 100 x 60 k truncates to 150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The output starts with four odd values, so a byte that ToPixel failed to write would
        // show.
        ArgbPixel out(1, 2, 3, 4);
        c.hsl.ToPixel(out);
        EXPECT_EQ(out, c.expected) << int(out.alpha) << " " << int(out.red) << " " << int(out.green) << " "
                                   << int(out.blue);
    }
}

TEST(HslColor, ToPixelNeverHangsOnHugeOrNonFiniteHues)
{
    // Taking 360 from 1e30 or from infinity leaves it unchanged, so a wrap that loops until the
    // hue is in range would never end.
    const float hues[] = {1.0e30f, -1.0e30f, INFINITY, -INFINITY, NAN};
    for (float h : hues) {
        ArgbPixel out;
        HslColor{h, 1.0f, 100.0f, 255}.ToPixel(out);
        // Only alpha is pinned, since a non-finite hue has no meaningful colour.
        EXPECT_EQ(out.alpha, 255);
    }
}

namespace {

// An independent model of the conversion: every angle wrapped by fmodl into [0, 360), then the
// four zones.
ArgbPixel ReferenceToPixel(const HslColor& c)
{
    ArgbPixel out;
    out.alpha = static_cast<uint8_t>(c.alpha & 0xff);
    const long double l = c.lightness, s = c.saturation;
    // Both branches give 127.5 (1 + s) at lightness 127.5, so there is no jump where they meet.
    const long double m2 = l < 127.5L ? l * (1.0L + s) : l + 255.0L * s - l * s;
    const long double m1 = 2.0L * l - m2;
    auto channel = [&](long double h) {
        h = std::fmod(h, 360.0L);
        // fmod keeps the sign of its argument, so -60 stays -60 and needs one turn added.
        if (h < 0.0L) h += 360.0L;
        // A tiny negative angle plus 360 can round to exactly 360, which belongs at 0.
        if (h >= 360.0L) h -= 360.0L;
        long double v = m1;
        // The factor is the float constant widened, not an exact 1/60: truncation to a byte can
        // turn on that last digit.
        if (h < 60.0L) v = m1 + ((m2 - m1) * h) * static_cast<long double>(0.0166666675f);
        else if (h < 180.0L) v = m2;
        else if (h < 240.0L) v = m1 + ((m2 - m1) * (240.0L - h)) * static_cast<long double>(0.0166666675f);
        // Going through a 64-bit integer keeps the low byte of a value outside 0 to 255, where a
        // direct cast to a byte would be undefined.
        return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xff);
    };
    const long double h = c.hue;
    // The channels read one curve a third of a turn apart. At hue 0 red reads 120, on the plateau
    // m2, while green at 0 and blue at 240 both read m1, which is pure red.
    out.red = channel(h + 120.0L);
    out.green = channel(h);
    out.blue = channel(h - 120.0L);
    return out;
}

}  // namespace

TEST(HslColor, ToPixelEqualsTheFmodWrapForEveryHueNearTheCircle)
{
    // Hues one turn either side take the direct add or subtract; they must give fmodl's bytes.
    for (float hue = -1500.0f; hue <= 1500.0f; hue += 0.37f) {
        // One lightness below, one at and one above 127.5, where the formula for m2 changes.
        for (const float lightness : {40.0f, 127.5f, 200.0f}) {
            HslColor c;
            c.hue = hue;
            c.saturation = 0.75f;
            c.lightness = lightness;
            c.alpha = 255;
            ArgbPixel fast;
            c.ToPixel(fast);
            ASSERT_EQ(fast, ReferenceToPixel(c)) << "hue " << hue << " lightness " << lightness;
        }
    }
    // Values at and just beside whole turns, where a wrap with the wrong comparison would pick the
    // neighbouring zone.
    for (const float hue : {-360.0f, -1e-30f, 0.0f, 359.99998f, 360.0f, 719.9999f, 720.0f, -720.0f}) {
        HslColor c;
        c.hue = hue;
        c.saturation = 1.0f;
        c.lightness = 127.0f;
        c.alpha = 255;
        ArgbPixel fast;
        c.ToPixel(fast);
        EXPECT_EQ(fast, ReferenceToPixel(c)) << "hue " << hue;
    }
}

TEST(HslColor, RoundTripStaysWithinOneLevel)
{
    int worst = 0;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 3) {
                HslColor hsl;
                hsl.FromPixel(Rgb(r, g, b, 10));
                ArgbPixel back;
                hsl.ToPixel(back);
                ASSERT_EQ(back.alpha, 10);
                // ToPixel truncates, so a channel that comes back a hair under its whole number
                // loses one level; the worst loss over all channels is kept and judged once at the
                // end.
                worst = std::max(
                    {worst, std::abs(back.red - r), std::abs(back.green - g), std::abs(back.blue - b)});
            }
    EXPECT_LE(worst, 1);
}

TEST(HueOf, HandWorkedValues)
{
    struct Case
    {
        int r, g, b, hue;
        const char* why;
    };
    // The hue is truncated toward zero first and only then, if negative, raised by 360. So -0.24
    // becomes 0 and stays there, while -2.35 becomes -2 and then 358.
    const Case cases[] = {
        {2, 3, 0, 79, "60 q in long double is 79.99..., truncated (FromPixel gives 80.0)"},
        {255, 0, 255, 300, "magenta's -60 plus 360"},
        {90, 90, 90, 0, "grey"},
        {255, 0, 1, 0, "a hue between -1 and 0 truncates to 0 and stays 0"},
        {255, 0, 10, 358, "-2.35 truncates to -2, plus 360"},
        {0, 0, 255, 240, "blue"},
        {0, 255, 0, 120, "green"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(HueOf(Rgb(c.r, c.g, c.b)), c.hue);
    }
}

TEST(HueOf, AgreesWithTruncatedExactHueExceptAtWholeDegrees)
{
    // Exact rational hue 60 (n / d + k): HueOf equals its truncation, or one less where the exact
    // value is a whole number that the long double rounding lands just below.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 2) {
                const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
                if (mx == mn) continue;
                const int d = mx - mn;
                // The sector offset is folded into the numerator to keep everything in integers.
                // For 2, 3, 0: -2 + 2 x 3 = 4, and 240 / 3 = 80 exactly, so HueOf may return 80 or
                // 79.
                const int num = r == mx ? g - b : (g == mx ? b - r + 2 * d : r - g + 4 * d);
                const int sixty = 60 * num;  // hue = sixty / d exactly
                int t = sixty / d;           // truncation toward zero
                const int h = HueOf(Rgb(r, g, b));
                // Integer division truncates toward zero just as HueOf does, so the turn is added
                // on the same condition.
                const int expected = t < 0 ? t + 360 : t;
                if (sixty % d == 0)
                    ASSERT_TRUE(h == expected || h == (t - 1 < 0 ? t - 1 + 360 : t - 1))
                        << r << "," << g << "," << b;
                else
                    ASSERT_EQ(h, expected) << r << "," << g << "," << b;
            }
}

TEST(SaturationOf, IsOneOnlyForFullySaturatedColours)
{
    EXPECT_EQ(SaturationOf(Rgb(255, 0, 0)), 1);
    EXPECT_EQ(SaturationOf(Rgb(0, 128, 0)), 1);
    EXPECT_EQ(SaturationOf(Rgb(255, 255, 0)), 1);
    EXPECT_EQ(SaturationOf(Rgb(255, 200, 100)), 1);
    // Here max + min = 255 and d = 253; 253 / 255 is below 1 and truncates to 0.
    EXPECT_EQ(SaturationOf(Rgb(254, 1, 1)), 0);
    EXPECT_EQ(SaturationOf(Rgb(0, 0, 0)), 0);
    EXPECT_EQ(SaturationOf(Rgb(255, 255, 255)), 0);
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
                // With a sum up to 255, d / (max + min) is 1 only when min is 0; above that, d /
                // (510 - max - min) is 1 only when max is 255. Greys, black and white included,
                // have saturation 0.
                const bool full = mx != mn && ((mx + mn <= 255 && mn == 0) || (mx + mn > 255 && mx == 255));
                ASSERT_EQ(SaturationOf(Rgb(r, g, b)), full ? 1 : 0) << r << "," << g << "," << b;
            }
}

TEST(ClampApplyMode, KeepsPopupModesAndMapsTheRestToNormal)
{
    EXPECT_EQ(ClampApplyMode(0), 0);
    EXPECT_EQ(ClampApplyMode(20), 20);
    EXPECT_EQ(ClampApplyMode(22), 22);
    // 22 is the last mode kept; anything above it becomes 0.
    EXPECT_EQ(ClampApplyMode(23), 0);
    EXPECT_EQ(ClampApplyMode(255), 0);
    EXPECT_EQ(ClampApplyMode(-5), -5);  // signed comparison: negatives come back unchanged
}

namespace {

uint32_t Crc32(uint32_t crc, const void* data, std::size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // Inverting on entry and again on return lets calls be chained: passing the previous result
    // continues the checksum as if the data were one block.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

// The 64-bit and the 32-bit (x87) builds must convert identically: every float this sweep stores and
// every byte it writes is folded into one checksum, pinned after the conversions were checked above.
TEST(HslColor, SameResultsOnEveryBuild)
{
    uint32_t crc = 0;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                HslColor hsl;
                hsl.FromPixel(Rgb(r, g, b));
                // The object's bytes are hashed as they lie in memory, so reordering its fields or
                // adding one changes the checksum even if the conversions still agree.
                crc = Crc32(crc, &hsl, sizeof hsl);
                const int hue = HueOf(Rgb(r, g, b));
                crc = Crc32(crc, &hue, sizeof hue);
                // Shifting the hue and lowering the saturation gives ToPixel fractional inputs
                // that a plain round trip would not.
                hsl.hue += 37.3f;
                hsl.saturation *= 0.77f;
                ArgbPixel out;
                hsl.ToPixel(out);
                crc = Crc32(crc, &out, sizeof out);
            }
    // The pinned number depends on the loop steps and the order of the three folds as well as on
    // the conversions, so changing the sweep means pinning it again.
    EXPECT_EQ(crc, 0x971df685u) << std::hex << crc;
}
