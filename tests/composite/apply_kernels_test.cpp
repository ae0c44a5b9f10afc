/*
 * Checks the pixel blending kernels, in which a layer pixel is combined with a base pixel and the
 * result replaces the layer in place. Apply looks up the row function for a mode number and runs
 * it on a single pixel, and ApplyChannel narrows that to one red value; most checks go through
 * these two. Results are first held against hand-worked numbers and independently written formulas
 * over the full 0..255 range. Direct calls to the named kernels and longer rows are then compared
 * with Apply, so those comparisons prove agreement and rely on the earlier tests for the values.
 * Row scaling is tested on its own at the end.
 */
#include "composite/apply_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Arguments come in the order alpha, red, green, blue. Each is cut to its low 8 bits, not clamped,
// so 256 would become 0; callers keep their values within 0..255.
ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

// The mode applied to one pixel through the runtime row table (one-pixel row).
ArgbPixel Apply(ApplyMode mode, ArgbPixel layer, ArgbPixel base)
{
    // The row function writes its result over the layer. Since layer is a by-value parameter, the
    // caller's pixel stays as it was and can be used again for the next mode.
    KernelRowFor(static_cast<int>(mode))(&layer, &base, 1);
    return layer;
}

// One colour channel value through the mode (red carries it; green and blue are fixed at 0 so
// they cannot change the result of a separable mode).
int ApplyChannel(ApplyMode mode, int layer, int base)
{
    // The result has a meaning only for modes that compute red from red alone. A mode that weighs
    // whole pixels would see green and blue as 0 and could answer differently than for a full
    // pixel.
    return Apply(mode, Px(33, layer, 0, 0), Px(44, base, 0, 0)).red;
}

// One row of the hand-worked table: layer and base are red values, and why becomes the trace text
// printed when the row fails.
struct ChannelCase
{
    ApplyMode mode;
    int layer, base, expected;
    const char* why;
};
// Many rows sit where rounding, clamping or operand order changes the answer. Hard light at layer
// 64 over base 100 is 100 - 4800 / 128 = 100 - 37.5: cutting toward zero gives 63, a floor would
// give 62. Soft light at 0 over 128 moves by -63.5 and does floor, to -64, giving 64. Swapped
// operand pairs, as for overlay, catch layer and base being exchanged.
constexpr ChannelCase kChannelCases[] = {
    // worked by hand from the formulas
    {ApplyMode::Lighten, 40, 200, 200, "takes the larger"},
    {ApplyMode::Darken, 40, 200, 40, "takes the smaller"},
    {ApplyMode::Multiply, 255, 255, 254, ">> 8, not / 255"},
    {ApplyMode::Multiply, 128, 128, 64, "16384 >> 8"},
    {ApplyMode::Screen, 128, 128, 192, "255 - 16129 / 255 = 255 - 63"},
    {ApplyMode::Screen, 255, 7, 255, "white stays white"},
    {ApplyMode::Screen, 0, 0, 0, "black on black"},
    {ApplyMode::Difference, 10, 20, 10, "absolute difference"},
    {ApplyMode::ScaleMultiply, 128, 128, 255, "16384 >> 6 = 256 clamps"},
    {ApplyMode::ScaleMultiply, 16, 16, 4, "256 >> 6"},
    {ApplyMode::ScaleScreen, 128, 128, 129, "16129 x 32897 >> 22 = 126"},
    {ApplyMode::ScaleScreen, 0, 0, 0, "product past 2^30 gives 0"},
    {ApplyMode::DifferenceX2, 10, 20, 20, "2 x 10"},
    {ApplyMode::DifferenceX2, 0, 200, 255, "clamped"},
    {ApplyMode::DifferenceX4, 10, 20, 40, "4 x 10"},
    {ApplyMode::Add, 200, 100, 255, "clamped"},
    {ApplyMode::Add, 10, 20, 30, "plain sum"},
    {ApplyMode::Subtract, 10, 20, 246, "wraps: layer minus base modulo 256"},
    {ApplyMode::Subtract, 20, 10, 10, "no wrap"},
    {ApplyMode::ClampedSubtract, 10, 20, 0, "clamped at 0"},
    {ApplyMode::ClampedSubtract, 20, 10, 10, "plain difference"},
    {ApplyMode::Overlay, 200, 100, 156, "base below 128: (100 x 200) >> 7"},
    {ApplyMode::Overlay, 100, 200, 189, "base above: 255 - ((55 x 155) >> 7); not symmetric"},
    {ApplyMode::SoftLight, 77, 0, 0, "base 0 stays"},
    {ApplyMode::SoftLight, 77, 255, 255, "base 255 stays"},
    {ApplyMode::SoftLight, 255, 128, 191, "128 + (127 x 127 x 128) >> 15"},
    {ApplyMode::SoftLight, 0, 128, 64, "negative product floors: 128 - 64"},
    {ApplyMode::HardLight, 0, 100, 0, "layer 0 gives the multiply value 0"},
    {ApplyMode::HardLight, 128, 100, 100, "layer 128 gives the base"},
    {ApplyMode::HardLight, 255, 100, 255, "layer 255 gives the screen value 255"},
    {ApplyMode::HardLight, 64, 100, 63, "m = 25: 100 + (-75 x 64) / 128 rounds toward zero"},
    {ApplyMode::HardLight, 192, 100, 158, "s = 217: 100 + (64 x 117) / 127"},
    {ApplyMode::HardLight, 100, 64, 56, "swapped: m = 25, 64 + (-39 x 28) / 128 = 64 - 8; not symmetric"},
    {ApplyMode::NearerMidChannel, 100, 156, 100, "tie of distances keeps the layer"},
    {ApplyMode::NearerMidChannel, 100, 130, 130, "base nearer 128"},
    {ApplyMode::FartherMidChannel, 100, 156, 100, "tie keeps the layer"},
    {ApplyMode::FartherMidChannel, 130, 0, 0, "base farther from 128"},
    {ApplyMode::Normal, 10, 200, 10, "no kernel"},
    {ApplyMode::Transparency, 10, 200, 10, "no kernel in the row blenders"},
    {ApplyMode::Opacity, 10, 200, 10, "no kernel in the row blenders"},
    {ApplyMode::Extrapolate, 10, 200, 10, "only the weighted blender computes it"},
};

}  // namespace

TEST(ApplyKernel, HandWorkedValues)
{
    for (const auto& c : kChannelCases) {
        SCOPED_TRACE(c.why);
        // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
        // wrong row.
        EXPECT_EQ(ApplyChannel(c.mode, c.layer, c.base), c.expected) << "mode " << static_cast<int>(c.mode);
    }
}

TEST(ApplyKernel, SeparableModesLeaveAlphaAndTreatChannelsAlike)
{
    // The three channels hold different pairs: 10 over 200, 100 over 100, 200 over 10. A kernel
    // that mixed up channels or operands would show in any mode that is not symmetric, and alpha
    // 12 against 250 shows which pixel the alpha came from.
    const ArgbPixel layer = Px(12, 10, 100, 200), base = Px(250, 200, 100, 10);
    for (int m = 0; m < kApplyModeCount; ++m) {
        const ApplyMode mode = static_cast<ApplyMode>(m);
        // These modes cannot be predicted channel by channel, because ApplyChannel sets green and
        // blue to 0. The numbers are the enum's values: renumbering the modes, or adding another
        // one that looks at the whole pixel, means updating this list.
        if (m == 6 || m == 7 || (m >= 17 && m <= 20) || m == 24 || m == 28) continue;  // whole-pixel modes
        SCOPED_TRACE(m);
        const ArgbPixel out = Apply(mode, layer, base);
        EXPECT_EQ(out.alpha, 12);
        EXPECT_EQ(out.red, ApplyChannel(mode, 10, 200));
        EXPECT_EQ(out.green, ApplyChannel(mode, 100, 100));
        EXPECT_EQ(out.blue, ApplyChannel(mode, 200, 10));
    }
}

// Every (layer, base) pair against the textbook formula the mode matches, written independently.
TEST(ApplyKernel, ExhaustiveAgainstTextbookFormulas)
{
    // Pairs a mode with its formula. The lambdas capture nothing, so they convert to plain
    // function pointers, and each must return the final channel value, already clamped or wrapped
    // to 0..255.
    struct Reference
    {
        ApplyMode mode;
        int (*f)(int l, int b);
    };
    // Division and floor stand in for the kernels' shifts, so a slip in a shift is not repeated
    // here. Soft light and hard light have no entry; their range and end points are tested
    // separately.
    const Reference refs[] = {
        {ApplyMode::Lighten, [](int l, int b) { return std::max(l, b); }},
        {ApplyMode::Darken, [](int l, int b) { return std::min(l, b); }},
        {ApplyMode::Multiply, [](int l, int b) { return static_cast<int>(std::floor(l * b / 256.0)); }},
        {ApplyMode::Screen,
         [](int l, int b) { return 255 - static_cast<int>(std::floor((255 - l) * (255 - b) / 255.0)); }},
        {ApplyMode::Difference, [](int l, int b) { return std::abs(l - b); }},
        {ApplyMode::ScaleMultiply,
         [](int l, int b) { return std::min(255, static_cast<int>(std::floor(l * b / 64.0))); }},
        {ApplyMode::DifferenceX2, [](int l, int b) { return std::min(255, 2 * std::abs(l - b)); }},
        {ApplyMode::DifferenceX4, [](int l, int b) { return std::min(255, 4 * std::abs(l - b)); }},
        {ApplyMode::Add, [](int l, int b) { return std::min(255, l + b); }},
        {ApplyMode::Subtract, [](int l, int b) { return ((l - b) % 256 + 256) % 256; }},
        {ApplyMode::ClampedSubtract, [](int l, int b) { return std::max(0, l - b); }},
        {ApplyMode::NearerMidChannel,
         [](int l, int b) { return std::abs(b - 128) < std::abs(l - 128) ? b : l; }},
        {ApplyMode::FartherMidChannel,
         [](int l, int b) { return std::abs(b - 128) > std::abs(l - 128) ? b : l; }},
        {ApplyMode::Overlay,
         [](int l, int b) {
             // The base alone picks the branch. Layer 200 over base 100 gives 40000 / 256 =
             // 156.25, so 156; layer 100 over base 200 gives 255 - floor(17050 / 256) = 255 - 66 =
             // 189.
             return b < 128 ? static_cast<int>(std::floor(2.0 * b * l / 256.0))
                            : 255 - static_cast<int>(std::floor(2.0 * (255 - b) * (255 - l) / 256.0));
         }},
        // The scaled screen's clamp: 255 - min(2 x screen quotient, 255) with the quotient in 1/2^22.
        {ApplyMode::ScaleScreen,
         [](int l, int b) {
             // The factor 32897 / 2^22 is very nearly 2 / 255. For 128 over 128, 16129 x 32897 /
             // 4194304 is about 126.5, so q is 126 and the result 129. For 0 over 0, q is 510 and
             // the clamp to 255 brings the result to 0. The products fit a double exactly, so the
             // floor is not disturbed by rounding.
             const double q = std::floor((255.0 - l) * (255.0 - b) * 32897.0 / 4194304.0);
             return 255 - static_cast<int>(std::min(q, 255.0));
         }},
    };
    for (const auto& ref : refs) {
        SCOPED_TRACE(static_cast<int>(ref.mode));
        // Runs 65536 pairs per mode. ASSERT ends the whole test at the first mismatch, which
        // avoids thousands of messages but also means the modes after it in the table are not
        // checked in that run.
        for (int l = 0; l < 256; ++l)
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ(ApplyChannel(ref.mode, l, b), ref.f(l, b)) << "layer " << l << " base " << b;
    }
}

TEST(ApplyKernel, SoftAndHardLightStayInRangeAndHitTheirEnds)
{
    for (int l = 0; l < 256; ++l)
        for (int b = 0; b < 256; ++b) {
            // Channel is called directly so that its own return value is tested. Once a value has
            // been stored in an 8-bit channel it lies within 0..255 whatever the kernel computed,
            // and the range checks could not fail.
            const int soft = ApplyKernel<ApplyMode::SoftLight>::Channel(l, b);
            const int hard = ApplyKernel<ApplyMode::HardLight>::Channel(l, b);
            ASSERT_GE(soft, 0);
            ASSERT_LE(soft, 255);
            ASSERT_GE(hard, 0);
            ASSERT_LE(hard, 255);
        }
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(ApplyKernel<ApplyMode::SoftLight>::Channel(0, 0), 0);
        EXPECT_EQ(ApplyKernel<ApplyMode::HardLight>::Channel(0, b), 0) << b;
        // Layer 128 is the neutral point: the offset added to the base is scaled by the layer's
        // distance from 128, which is 0 here, so the base must come back unchanged for each b.
        EXPECT_EQ(ApplyKernel<ApplyMode::HardLight>::Channel(128, b), b) << b;
        EXPECT_EQ(ApplyKernel<ApplyMode::HardLight>::Channel(255, b), 255) << b;
    }
}

TEST(ApplyKernel, PixelChoosingModesCopyTheWholeBasePixel)
{
    // With a single channel at 1, the luma sum equals that channel's weight: 29 for blue, 77 for
    // red. The alphas all differ, so comparing whole pixels tells which one was copied; on a tie
    // of dark and sameLuma, alpha is the only thing that does.
    const ArgbPixel dark = Px(10, 0, 0, 1);    // luma sum 29
    const ArgbPixel bright = Px(20, 1, 0, 0);  // luma sum 77
    const ArgbPixel sameLuma = Px(99, 0, 0, 1);
    struct Case
    {
        ApplyMode mode;
        ArgbPixel layer, base, expected;
        const char* why;
    };
    // In the last row the sums are not scaled back to 0..255: red and blue alone give 128 x (77 +
    // 29) = 13568 for the layer and 21200 for the base. Both lie far above 128, so the brighter
    // pixel is the farther one.
    const Case cases[] = {
        {ApplyMode::Lighter, dark, bright, bright, "base brighter: base pixel, alpha included"},
        {ApplyMode::Lighter, bright, dark, bright, "layer brighter stays"},
        {ApplyMode::Lighter, dark, sameLuma, dark, "tie keeps the layer, alpha included"},
        {ApplyMode::Darker, bright, dark, dark, "base darker"},
        {ApplyMode::Darker, dark, sameLuma, dark, "tie keeps the layer"},
        // Distance of the luma sum from 128: 29 -> 99, 77 -> 51.
        {ApplyMode::NearerMidLuma, dark, bright, bright, "51 < 99"},
        {ApplyMode::FartherMidLuma, dark, bright, dark, "51 is not farther"},
        {ApplyMode::FartherMidLuma, bright, dark, dark, "99 > 51"},
        {ApplyMode::FartherMidLuma, Px(1, 128, 128, 128), Px(2, 200, 200, 200), Px(2, 200, 200, 200),
         "measured from 128, not mid-grey: the brighter sum is farther"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Apply(c.mode, c.layer, c.base), c.expected);
    }
}

TEST(ApplyKernel, HslModesHandWorked)
{
    struct Case
    {
        ApplyMode mode;
        ArgbPixel layer, base, expected;
        const char* why;
    };
    // In the Color row, saturation 1 and lightness 60 give m2 = 2 x 60 = 120 and m1 = 2 x 60 - 120
    // = 0; hue 0 puts m2 in red and m1 in the others, hence (120, 0, 0). The two Saturation rows
    // mark a sharp edge: (254, 1, 1) counts as 0 and (255, 0, 0) as 1.
    const Case cases[] = {
        // Base (255, 128, 128): lightness 191.5, saturation 1; with hue 240: m2 = 255, m1 = 128.
        {ApplyMode::Hue, Px(7, 0, 0, 255), Px(200, 255, 128, 128), Px(200, 128, 128, 255),
         "the layer's hue (240) on the base's saturation and lightness, base alpha"},
        {ApplyMode::Saturation, Px(7, 254, 1, 1), Px(10, 200, 100, 50), Px(10, 125, 125, 125),
         "SaturationOf(layer) = 0: the base turns grey at its truncated lightness"},
        {ApplyMode::Saturation, Px(7, 255, 0, 0), Px(10, 100, 50, 50), Px(10, 150, 0, 0),
         "SaturationOf(layer) = 1: lightness 75, m2 = 150, m1 = 0, hue 0"},
        {ApplyMode::Color, Px(77, 255, 0, 0), Px(1, 40, 60, 80), Px(77, 120, 0, 0),
         "layer hue and saturation, lightness (80 + 40) >> 1 = 60, layer alpha"},
        {ApplyMode::Lightness, Px(7, 100, 200, 50), Px(9, 255, 0, 0), Px(9, 250, 0, 0),
         "base hue and saturation, layer lightness (200 + 50) >> 1 = 125, base alpha"},
        {ApplyMode::Hue, Px(7, 90, 90, 90), Px(3, 0, 255, 0), Px(3, 255, 0, 0),
         "a grey layer has hue 0, so a saturated base turns red"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ArgbPixel out = Apply(c.mode, c.layer, c.base);
        // The channels are converted to int for the message because a byte-sized value sent to a
        // stream prints as a character.
        EXPECT_EQ(out, c.expected) << int(out.alpha) << " " << int(out.red) << " " << int(out.green) << " "
                                   << int(out.blue);
    }
}

TEST(ApplyKernel, NamedKernelsMatchTheModeTable)
{
    using Fn = void (*)(ArgbPixel&, const ArgbPixel&);
    // Ties each directly callable kernel to its mode number, so a table entry wired to the wrong
    // kernel shows up as a difference between the two paths.
    const std::pair<ApplyMode, Fn> named[] = {
        {ApplyMode::Lighten, LightenKernel},
        {ApplyMode::Darken, DarkenKernel},
        {ApplyMode::Multiply, MultiplyKernel},
        {ApplyMode::Screen, ScreenKernel},
        {ApplyMode::Difference, DifferenceKernel},
        {ApplyMode::Lighter, LighterKernel},
        {ApplyMode::Darker, DarkerKernel},
        {ApplyMode::ScaleMultiply, ScaleMultiplyKernel},
        {ApplyMode::ScaleScreen, ScaleScreenKernel},
        {ApplyMode::DifferenceX2, DifferenceX2Kernel},
        {ApplyMode::DifferenceX4, DifferenceX4Kernel},
        {ApplyMode::Add, AddKernel},
        {ApplyMode::Subtract, SubtractKernel},
        {ApplyMode::Overlay, OverlayKernel},
        {ApplyMode::SoftLight, SoftLightKernel},
        {ApplyMode::HardLight, HardLightKernel},
        {ApplyMode::Hue, HueKernel},
        {ApplyMode::Saturation, SaturationKernel},
        {ApplyMode::NearerMidChannel, NearerMidChannelKernel},
        {ApplyMode::FartherMidLuma, FartherMidLumaKernel},
        {ApplyMode::ClampedSubtract, ClampedSubtractKernel},
        {ApplyMode::FartherMidChannel, FartherMidChannelKernel},
        {ApplyMode::NearerMidLuma, NearerMidLumaKernel},
    };
    const ArgbPixel layers[] = {Px(1, 10, 130, 250), Px(200, 255, 0, 128), Px(0, 77, 77, 77)};
    const ArgbPixel bases[] = {Px(9, 200, 30, 128), Px(255, 0, 255, 1), Px(50, 140, 60, 20)};
    for (const auto& [mode, fn] : named)
        for (const auto& l : layers)
            for (const auto& b : bases) {
                // The kernel overwrites its first argument, so it works on a copy; l is needed
                // untouched for Apply and for the next base.
                ArgbPixel viaName = l;
                fn(viaName, b);
                EXPECT_EQ(viaName, Apply(mode, l, b)) << static_cast<int>(mode);
            }
}

TEST(ApplyKernel, RowLoopEqualsPixelByPixelAndUnknownModesAreNormal)
{
    std::vector<ArgbPixel> layer, base;
    for (int i = 0; i < 97; ++i) {
        // The products are masked to 8 bits and so wrap: at i = 40 alpha is 280 & 255 = 24.
        // Different multipliers keep the channels from moving in step, so a loop that skipped or
        // shifted pixels would be noticed.
        layer.push_back(Px(i * 7 & 255, i * 13 & 255, i * 29 & 255, i * 3 & 255));
        base.push_back(Px(i * 11 & 255, 255 - i, i * 5 & 255, i * 17 & 255));
    }
    // No mode is skipped here, since Apply receives the same full pixels as the row and
    // whole-pixel modes therefore agree too.
    for (int m = 0; m < kApplyModeCount; ++m) {
        std::vector<ArgbPixel> row = layer;
        KernelRowFor(m)(row.data(), base.data(), static_cast<int>(row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(row[i], Apply(static_cast<ApplyMode>(m), layer[i], base[i])) << m << " " << i;
    }
    // Numbers outside the known modes, on both sides. The lookup must still return a callable
    // function, as its result is called at once, and that function must leave the row as it was.
    for (int m : {-1, 29, 1000}) {
        std::vector<ArgbPixel> row = layer;
        KernelRowFor(m)(row.data(), base.data(), static_cast<int>(row.size()));
        EXPECT_EQ(row, layer) << m;
    }
}

TEST(ScaleRowRgb, ScalesColourAndKeepsAlpha)
{
    ArgbPixel row[3] = {Px(7, 255, 128, 1), Px(200, 10, 20, 30), Px(0, 255, 255, 255)};
    ArgbPixel same[3] = {row[0], row[1], row[2]};
    // A scale of 256 stands for 1.0 and must change nothing. It runs on a copy so that the next
    // step starts from the original values.
    ScaleRowRgb(same, 3, 256);
    EXPECT_EQ(same[0], row[0]);
    EXPECT_EQ(same[2], row[2]);
    // Scaling multiplies by 128 / 256 and drops the fraction: 255 becomes 127 (from 127.5) and 1
    // becomes 0 (from 0.5). Alpha 200 stays 200.
    ScaleRowRgb(row, 3, 128);
    EXPECT_EQ(row[0], Px(7, 127, 64, 0));
    EXPECT_EQ(row[1], Px(200, 5, 10, 15));
    // Works on the row already halved above, with a count of 2. The third pixel must therefore
    // keep the 127s of the previous step, while the first loses its colour but not its alpha.
    ScaleRowRgb(row, 2, 0);
    EXPECT_EQ(row[0], Px(7, 0, 0, 0));
    EXPECT_EQ(row[2], Px(0, 127, 127, 127));  // outside the count
}
