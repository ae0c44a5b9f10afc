/*
 * Checks the per-pixel light kernels in their three families, direct, light and gel, which are
 * mostly looked up by mode number and called with one pixel at a time. Modes that treat each
 * channel alone are compared with a reference model in doubles: ReferenceResult gives the full
 * mode result and WeightedRef then blends toward it. Modes that need the whole colour, and the
 * edge values of the others, use fixed numbers worked by hand. The remaining tests run modes 1 to
 * 19 through rules they share: weight 0, weight above 256 and mix 0.
 */
#include "effect/light_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "image/tqx_world.h"

namespace {

// Equal channels let a test read red alone for a separable mode. The casts wrap, so v and alpha
// must lie in 0 to 255.
ArgbPixel Grey(int v, int alpha = 255)
{
    return ArgbPixel(static_cast<uint8_t>(alpha), static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                     static_cast<uint8_t>(v));
}

// Floor division, the arithmetic shift's rounding.
int FloorDiv(double a, double b)
{
    // Integer division would round toward zero: -100 / 256 gives 0, while the floor gives -1, as
    // -100 >> 8 does.
    return static_cast<int>(std::floor(a / b));
}

// Textbook forms of the separable mode results with the module's rounding, in doubles.
int ReferenceResult(int mode, int l, int s)
{
    switch (mode) {
    case 1: return std::max(l, s);
    case 2: return std::min(l, s);
    // Multiply divides by 256 and Screen by 255, so white times white is 65025 / 256 = 254, while
    // Screen with white reaches exactly 255.
    case 3: return FloorDiv(l * s, 256);
    case 4: return 255 - FloorDiv((255 - l) * (255 - s), 255);
    case 5: return std::abs(l - s);
    case 8: return std::min(FloorDiv(l * s, 64), 255);
    case 9: return 255 - std::min(FloorDiv(2.0 * (255 - l) * (255 - s), 255), 255);
    case 10: return std::min(2 * std::abs(s - l), 255);
    case 11: return std::min(4 * std::abs(s - l), 255);
    case 12: return std::min(s + l, 255);
    // The C++ remainder keeps the sign of the dividend, so 256 is added before the second
    // remainder: 10 - 20 = -10, then 246.
    case 13: return ((l - s) % 256 + 256) % 256;
    case 14: return s < 128 ? FloorDiv(2.0 * s * l, 256) : 255 - FloorDiv(2.0 * (255 - s) * (255 - l), 256);
    case 15: return s + FloorDiv((l - 128.0) * (255 - s) * s, 32768);
    // Hard Light moves the source toward Multiply for a light up to 128 and toward Screen above
    // it. This step truncates toward zero, unlike the floor used elsewhere: light 100 on source 77
    // gives m = 30 and -47 x 28 / 128 = -10.28, hence 67 and not 66.
    case 16: {
        const int m = FloorDiv(s * l, 256);
        const int sc = 255 - FloorDiv((255 - l) * (255 - s), 255);
        if (l <= 128)
            return s + static_cast<int>(std::trunc((m - s) * (128 - l) / 128.0));
        // The upper half has 127 steps, so dividing by 127 lets light 255 reach the full Screen
        // result.
        return s + static_cast<int>(std::trunc((sc - s) * (l - 128) / 127.0));
    }
    // No channel can hold -1, so a mode without a formula here shows up as a mismatch at full
    // weight.
    default: return -1;
    }
}

// Weight 0 returns a and weight 256 returns b exactly. A negative difference rounds down: from 100
// to 99 at 128 is 100 + floor(-0.5) = 99.
int WeightedRef(int a, int b, int k)
{
    return a + FloorDiv((b - a) * static_cast<double>(k), 256);
}

// Add (12) is left out because its weight acts on the light before the clamp, so weighting a
// finished result does not describe it. Modes 6, 7 and 17 to 19 are left out because their
// channels depend on one another.
constexpr int kSeparableModes[] = {1, 2, 3, 4, 5, 8, 9, 10, 11, 13, 14, 15, 16};

TEST(LightKernels, DirectFamilyMatchesTextbookFormulasForEveryChannelPair)
{
    for (int mode : kSeparableModes) {
        const DirectPixelFn kernel = DirectPixelKernel(mode);
        ASSERT_NE(kernel, nullptr);
        // 77 forces rounding, and 300 must behave as 256, which the reference gets from std::min.
        for (int weight : {0, 77, 256, 300}) {
            for (int l = 0; l < 256; ++l) {
                for (int s = 0; s < 256; ++s) {
                    ArgbPixel out;
                    const ArgbPixel src = Grey(s, 77);
                    kernel(&out, &src, weight, Grey(l));
                    const int expected = WeightedRef(s, ReferenceResult(mode, l, s), std::min(weight, 256));
                    // A plain comparison keeps over three million checks cheap, and the return
                    // after the first mismatch avoids a flood of failures. Source alpha 77 differs
                    // from the light's 255, so the alpha check shows which pixel it came from.
                    if (out.red != expected || out.alpha != 77) {
                        ADD_FAILURE() << "mode " << mode << " weight " << weight << " light " << l << " source " << s
                                      << ": expected " << expected << ", got " << int(out.red);
                        return;
                    }
                }
            }
        }
    }
}

TEST(LightKernels, LightFamilyDimsMixesAndWeightsForEveryChannelPair)
{
    const int ambient = 200, mix = 180;
    for (int mode : kSeparableModes) {
        const LightPixelFn kernel = LightPixelKernel(mode);
        for (int weight : {0, 128, 256, 1000}) {
            // A step of 3 cuts the work to a third and still reaches both 0 and 255.
            for (int l = 0; l < 256; l += 3) {
                const LightKernelParams k{Grey(l), ambient, mix};
                for (int s = 0; s < 256; ++s) {
                    ArgbPixel out;
                    const ArgbPixel src = Grey(s, 10);
                    kernel(&out, &src, weight, k);
                    // Ambient dims only the base of the blend; the mode result is computed from
                    // the undimmed source. For Multiply with light 255 on source 100 at weight
                    // 128: d = 78, the result 99 is mixed to 255 - 110 = 145, and 78 + 33 = 111.
                    const int d = FloorDiv(s * ambient, 256);
                    const int r = WeightedRef(l, ReferenceResult(mode, l, s), mix);
                    const int expected = WeightedRef(d, r, std::min(weight, 256));
                    if (out.red != expected || out.alpha != 10) {
                        ADD_FAILURE() << "mode " << mode << " weight " << weight << " light " << l << " source " << s
                                      << ": expected " << expected << ", got " << int(out.red);
                        return;
                    }
                }
            }
        }
    }
}

TEST(LightKernels, AddWeightsTheLightBeforeTheClampInEveryFamily)
{
    const ArgbPixel src = Grey(200);
    ArgbPixel out;
    BlendDirectPixel<ApplyMode::Add>(&out, &src, 128, Grey(200));
    EXPECT_EQ(out.red, 255) << "200 + (200 x 128 >> 8) = 300, clamped; not the weighted 227";

    // Light family, ambient 128 and mix 128: D = 100, A = min(100 + 100, 255) = 200,
    // N = 100 + ((200 - 100) x 128 >> 8) = 150, O = 150 + ((200 - 150) x 128 >> 8) = 175.
    const LightKernelParams k{Grey(200), 128, 128};
    // Weighting only at the end would give 163 instead: 200 + (55 x 128 >> 8) = 227, then 100 +
    // (127 x 128 >> 8) = 163.
    BlendLightPixel<ApplyMode::Add>(&out, &src, 128, k);
    EXPECT_EQ(out.red, 175);
    // Full mix: O = A = 200.
    BlendLightPixel<ApplyMode::Add>(&out, &src, 128, LightKernelParams{Grey(200), 128, 256});
    EXPECT_EQ(out.red, 200);
}

// Whole pixels are needed here, since one output channel can depend on all three inputs.
struct WholeColourCase {
    int mode;
    ArgbPixel light;
    ArgbPixel source;
    ArgbPixel expected;
    const char* why;
};

TEST(LightKernels, WholeColourModesHandWorked)
{
    // The luma tie comes from 150 x 77 for red against 77 x 150 for green. In the full red case,
    // lightness 125 at saturation 1 spans 0 to 250, and hue 20 puts green a third of the way up,
    // at 83.
    const WholeColourCase cases[] = {
        {6, {255, 150, 0, 0}, {9, 0, 77, 0}, {9, 150, 0, 0}, "Lighter: equal luma (11550) keeps the light"},
        {7, {255, 150, 0, 0}, {9, 0, 77, 0}, {9, 150, 0, 0}, "Darker: equal luma keeps the light"},
        {6, {255, 10, 10, 10}, {9, 0, 77, 0}, {9, 0, 77, 0}, "Lighter: the brighter source wins"},
        {7, {255, 10, 10, 10}, {9, 0, 77, 0}, {9, 10, 10, 10}, "Darker: the darker light wins"},
        {17, WhitePixel, {255, 0, 0, 255}, {255, 255, 0, 0}, "Hue of a white light is 0: blue becomes red"},
        {17, WhitePixel, {255, 90, 90, 90}, {255, 90, 90, 90}, "Hue: a grey source stays grey"},
        {18, WhitePixel, {255, 200, 100, 50}, {255, 125, 125, 125}, "Saturation of white is 0: the source's grey"},
        {18, {255, 255, 0, 0}, {255, 200, 100, 50}, {255, 250, 83, 0},
         "Saturation of a full red: hue 20, lightness 125, saturation 1"},
        {19, {255, 128, 128, 128}, {255, 200, 100, 50}, {255, 125, 125, 125}, "Color of grey: (200 + 50) >> 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ArgbPixel out;
        DirectPixelKernel(c.mode)(&out, &c.source, 256, c.light);
        EXPECT_EQ(out, c.expected);
    }
}

struct ChannelCase {
    int mode;
    int light, source, expected;
    const char* why;
};

TEST(LightKernels, SeparableModesHandWorked)
{
    // These numbers do not pass through ReferenceResult, so a mistake shared by the reference and
    // a kernel would still show.
    const ChannelCase cases[] = {
        {3, 255, 1, 0, "Multiply by white divides by 256: 1 -> 0"},
        {3, 255, 255, 254, "Multiply by white: 255 -> 254"},
        {4, 255, 17, 255, "Screen with white is white"},
        {13, 255, 255, 0, "Subtract white from white"},
        {13, 10, 20, 246, "Subtract wraps: 10 - 20 = -10 -> 246"},
        {16, 128, 77, 77, "Hard Light at 128 returns the source"},
        {16, 0, 77, 0, "Hard Light with black gives black"},
        {16, 255, 77, 255, "Hard Light with white gives white"},
        {15, 255, 128, 191, "Soft Light: 128 + (127 x 127 x 128 >> 15) = 191"},
        {14, 100, 64, 50, "Overlay dark half: 64 x 100 >> 7 = 50"},
        {14, 100, 200, 189, "Overlay light half: 255 - (55 x 155 >> 7) = 255 - 66"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ArgbPixel out;
        const ArgbPixel src = Grey(c.source);
        DirectPixelKernel(c.mode)(&out, &src, 256, Grey(c.light));
        EXPECT_EQ(out.red, c.expected);
    }
}

TEST(LightKernels, WeightZeroGivesTheSourceOrTheDimmedSource)
{
    const ArgbPixel src(200, 100, 150, 250);
    // Ambient 128 halves the colour channels, which are even and so lose nothing to rounding,
    // while alpha 200 stays. The mix of 200 and the gel colour must have no effect at weight 0.
    const LightKernelParams k{ArgbPixel(255, 10, 20, 30), 128, 200};
    for (int mode = 1; mode <= 19; ++mode) {
        SCOPED_TRACE(mode);
        ArgbPixel out;
        DirectPixelKernel(mode)(&out, &src, 0, k.light);
        EXPECT_EQ(out, src);
        LightPixelKernel(mode)(&out, &src, 0, k);
        EXPECT_EQ(out, ArgbPixel(200, 50, 75, 125));
        GelPixelKernel(mode)(&out, &src, 0, ArgbPixel(255, 1, 2, 3), k);
        EXPECT_EQ(out, ArgbPixel(200, 50, 75, 125));
    }
}

TEST(LightKernels, GelFamilyBrightensTheColourAboveFullWeight)
{
    // Weight 300 turns (255, 100, 200, 255) into (255, 117, 234, 255) and then acts as at 256.
    const ArgbPixel src(255, 40, 40, 40);
    const LightKernelParams k{WhitePixel, 256, 256};
    for (int mode = 1; mode <= 19; ++mode) {
        SCOPED_TRACE(mode);
        ArgbPixel at300, at256;
        // The colour is scaled by 300 / 256: 100 becomes 117, 200 becomes 234, and 255 would
        // become 298 but stops at 255.
        GelPixelKernel(mode)(&at300, &src, 300, ArgbPixel(255, 100, 200, 255), k);
        GelPixelKernel(mode)(&at256, &src, 256, ArgbPixel(255, 117, 234, 255), k);
        EXPECT_EQ(at300, at256);
        // The other two families clamp instead.
        ArgbPixel d300, d256;
        DirectPixelKernel(mode)(&d300, &src, 300, ArgbPixel(255, 100, 200, 255));
        DirectPixelKernel(mode)(&d256, &src, 256, ArgbPixel(255, 100, 200, 255));
        EXPECT_EQ(d300, d256);
    }
}

TEST(LightKernels, MixZeroGivesTheDimmedSourceWeightedTowardTheLight)
{
    const ArgbPixel src(255, 100, 150, 250);
    const ArgbPixel light(255, 10, 220, 30);
    // With mix 0 the mode result drops out, so one expected pixel serves all 19 modes: 50 - 30 =
    // 20, 75 + 108 = 183 and 125 - 72 = 53, the last rounded down from -71.25.
    const LightKernelParams k{light, 128, 0};
    // D = (50, 75, 125); O = D + ((L - D) x 192 >> 8).
    const ArgbPixel expected(255, static_cast<uint8_t>(WeightedRef(50, 10, 192)),
                             static_cast<uint8_t>(WeightedRef(75, 220, 192)),
                             static_cast<uint8_t>(WeightedRef(125, 30, 192)));
    for (int mode = 1; mode <= 19; ++mode) {
        SCOPED_TRACE(mode);
        ArgbPixel out;
        LightPixelKernel(mode)(&out, &src, 192, k);
        EXPECT_EQ(out, expected);
        GelPixelKernel(mode)(&out, &src, 192, light, k);
        EXPECT_EQ(out, expected);
    }
}

TEST(LightKernels, OnlyModesOneToNineteenHaveKernels)
{
    // The lookups answer null outside 1 to 19, so a caller must check before calling through the
    // pointer.
    for (int mode : {-1, 0, 20, 21, 22, 23, 255}) {
        EXPECT_EQ(DirectPixelKernel(mode), nullptr) << mode;
        EXPECT_EQ(LightPixelKernel(mode), nullptr) << mode;
        EXPECT_EQ(GelPixelKernel(mode), nullptr) << mode;
    }
}

}  // namespace
