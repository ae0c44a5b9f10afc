#include "effect/light_blenders.h"

#include <gtest/gtest.h>

#include "effect/light_renderer.h"
#include "effect/light_test_support.h"

namespace {

constexpr ArgbPixel kWhiteLight = WhitePixel;

ArgbPixel BlendOne(LightSpanFn fn, ArgbPixel source, int32_t intensity, const LightKernelParams& k)
{
    ArgbPixel out(1, 2, 3, 4);
    fn(&source, &source + 1, &out, &intensity, k);
    return out;
}

TEST(LightSpanBlenders, NormalHandWorked)
{
    const LightKernelParams k{kWhiteLight, 128, 200};
    const ArgbPixel s(255, 100, 100, 100);
    // A: d = 50; 50 + ((255 - 50) x 128 >> 8) = 152; the mix does not enter.
    EXPECT_EQ(BlendOne(LightSpanBlender(0), s, 128, k), ArgbPixel(255, 152, 152, 152));
    // C: no ambient: 100 + (155 x 128 >> 8) = 177.
    EXPECT_EQ(BlendOne(DirectSpanBlender(0), s, 128, k), ArgbPixel(255, 177, 177, 177));
    // Intensity 0: A the dimmed source, C the source.
    EXPECT_EQ(BlendOne(LightSpanBlender(0), s, 0, k), ArgbPixel(255, 50, 50, 50));
    EXPECT_EQ(BlendOne(DirectSpanBlender(0), s, 0, k), s);
    // Unknown modes are Normal.
    EXPECT_EQ(BlendOne(LightSpanBlender(99), s, 128, k), ArgbPixel(255, 152, 152, 152));
    EXPECT_EQ(BlendOne(DirectSpanBlender(-3), s, 128, k), ArgbPixel(255, 177, 177, 177));
}

TEST(LightSpanBlenders, TransparentSourceTakesTheLightColour)
{
    const LightKernelParams k{ArgbPixel(255, 10, 200, 30), 256, 256};
    const ArgbPixel clear(0, 90, 90, 90);
    for (int mode : {0, 3, 12, 17, 20}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(BlendOne(LightSpanBlender(mode), clear, 40, k), ArgbPixel(0, 10, 200, 30));
        EXPECT_EQ(BlendOne(DirectSpanBlender(mode), clear, 40, k), ArgbPixel(0, 10, 200, 30));
    }
    // Intensity 0: no fix-up.
    EXPECT_EQ(BlendOne(DirectSpanBlender(0), clear, 0, k), clear);
}

TEST(LightSpanBlenders, FixUpPullsHalfTransparentPixelsTowardTheLight)
{
    // C Normal, source (128, 0, 0, 0), intensity 128: R = 127; t = 256 - (128 x 128 >> 8) = 192;
    // 255 + ((127 - 255) x 192 >> 8) = 159.
    const LightKernelParams k{kWhiteLight, 256, 256};
    EXPECT_EQ(BlendOne(DirectSpanBlender(0), ArgbPixel(128, 0, 0, 0), 128, k), ArgbPixel(128, 159, 159, 159));
    ArgbPixel r(128, 127, 127, 127);
    const ArgbPixel s(128, 0, 0, 0);
    const int32_t i = 128;
    FixTransparentGelPixel(&r, &i, &s, &kWhiteLight);
    EXPECT_EQ(r, ArgbPixel(128, 159, 159, 159));
}

TEST(LightSpanBlenders, TransparencyAndOpacityMoveOnlyTheAlpha)
{
    const LightKernelParams k{kWhiteLight, 100, 100};
    const ArgbPixel s(200, 10, 20, 30);
    EXPECT_EQ(BlendOne(LightSpanBlender(21), s, 300, k), ArgbPixel(0, 10, 20, 30));
    EXPECT_EQ(BlendOne(LightSpanBlender(21), s, 50, k), ArgbPixel(150, 10, 20, 30));
    EXPECT_EQ(BlendOne(DirectSpanBlender(22), s, 100, k), ArgbPixel(255, 10, 20, 30));
    EXPECT_EQ(BlendOne(DirectSpanBlender(22), s, 30, k), ArgbPixel(230, 10, 20, 30));
    EXPECT_EQ(BlendOne(LightSpanBlender(22), ArgbPixel(0, 1, 2, 3), 0, k), ArgbPixel(0, 1, 2, 3));
}

TEST(LightSpanBlenders, LightnessUsesTheLightsWholeLightness)
{
    // Light lightness (200 + 51) >> 1 = 125; a grey source takes it.
    const ArgbPixel light(255, 200, 100, 51);
    const ArgbPixel grey(255, 80, 80, 80);
    EXPECT_EQ(BlendOne(DirectSpanBlender(20), grey, 256, {light, 256, 256}), ArgbPixel(255, 125, 125, 125));
    // Mix 128 on A: halfway from the light to the result, before the weighting:
    // 200 + (-75 x 128 >> 8) = 162, 100 + (25 x 128 >> 8) = 112, 51 + (74 x 128 >> 8) = 88.
    EXPECT_EQ(BlendOne(LightSpanBlender(20), grey, 256, {light, 256, 128}), ArgbPixel(255, 162, 112, 88));
}

ArgbPixel GelOne(int mode, ArgbPixel source, int32_t& intensity, ArgbPixel colour, const LightKernelParams& k)
{
    ArgbPixel out;
    GelSpanBlender(mode)(&source, &source + 1, &out, &intensity, &colour, k);
    return out;
}

TEST(GelSpanBlender, GelAlphaScalesTheIntensityInPlace)
{
    const LightKernelParams k{kWhiteLight, 256, 256};
    int32_t i = 256;
    EXPECT_EQ(GelOne(0, BlackPixel, i, ArgbPixel(128, 200, 0, 0), k), ArgbPixel(255, 100, 0, 0));
    EXPECT_EQ(i, 128);
    int32_t opaque = 256;
    GelOne(0, BlackPixel, opaque, ArgbPixel(255, 200, 0, 0), k);
    EXPECT_EQ(opaque, 256) << "alpha 255 leaves the intensity (254 would scale it by 254/256)";
}

TEST(GelSpanBlender, IntensityAboveFullBrightensTheGelColour)
{
    const LightKernelParams k{kWhiteLight, 256, 256};
    int32_t i = 512;
    EXPECT_EQ(GelOne(0, BlackPixel, i, ArgbPixel(255, 100, 50, 200), k), ArgbPixel(255, 200, 100, 255));
    // Transparency and Opacity lay the colour on as Normal here.
    int32_t j = 512;
    EXPECT_EQ(GelOne(21, BlackPixel, j, ArgbPixel(255, 100, 50, 200), k), ArgbPixel(255, 200, 100, 255));
}

TEST(GelSpanBlender, TransparentSourceTakesTheUnbrightenedGelColour)
{
    const LightKernelParams k{kWhiteLight, 256, 256};
    int32_t i = 400;
    EXPECT_EQ(GelOne(0, ArgbPixel(0, 9, 9, 9), i, ArgbPixel(255, 100, 50, 20), k), ArgbPixel(0, 100, 50, 20));
}

// Row drivers on a renderer over small images -------------------------------------------------

struct RowFixture {
    TestHost host;
    TestImage in{6, 2, ArgbPixel(200, 100, 100, 100)};
    TestImage out{6, 2, ArgbPixel(9, 9, 9, 9)};

    LightRenderer Make(float ambient, uint8_t shadow, int32_t mode = 0, float mix = 256.0f)
    {
        LightBlendParams p;
        p.lightColor = WhitePixel;
        p.ambient = ambient;
        p.shadowTransparent = shadow;
        p.applyMode = mode;
        p.mix = mix;
        return LightRenderer(&host, &in.world, &out.world, p, SampleMode::Nearest, &in.world);
    }
};

void SetSpan(LightRenderer& r, int y, int start, int end, uint8_t lit = 1)
{
    r.spanStart[y] = start;
    r.spanEnd[y] = end;
    r.rowLit[y] = lit;
}

TEST(LightRowDrivers, UnlitRowWithShadowTransparentIsClearOnBothPaths)
{
    RowFixture f;
    for (bool mixed : {false, true}) {
        LightRenderer r(&f.host, &f.in.world, &f.out.world,
                        [&] {
                            LightBlendParams p;
                            p.shadowTransparent = 1;
                            p.ambient = mixed ? 50.0f : 100.0f;
                            return p;
                        }(),
                        SampleMode::Nearest, &f.in.world);
        SetSpan(r, 0, 0, 0, 0);
        int32_t row[6] = {};
        if (mixed)
            r.BlendRowMixed(0, row);
        else
            r.BlendRowDirect(0, row);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(f.out.At(x, 0), ClearPixel) << (mixed ? "mixed " : "direct ") << x;
    }
}

TEST(LightRowDrivers, DirectPathCopiesOutsideAndWeightsAlphaWithShadowTransparent)
{
    RowFixture f;
    LightRenderer r = f.Make(100.0f, 1);
    ASSERT_EQ(r.mixedPath, 0);
    SetSpan(r, 1, 2, 4);
    int32_t row[6] = {0, 0, 256, 128, 0, 0};
    r.BlendRowDirect(1, row);
    EXPECT_EQ(f.out.At(0, 1), ClearPixel);
    EXPECT_EQ(f.out.At(5, 1), ClearPixel);
    // Normal at 256: white; the fix-up (alpha 200) keeps white; alpha x 256 >> 8.
    EXPECT_EQ(f.out.At(2, 1), ArgbPixel(200, 255, 255, 255));
    // 128: 100 + (155 x 128 >> 8) = 177; fix-up t = 256 - (56 x 128 >> 8) = 228:
    // 255 + ((177 - 255) x 228 >> 8) = 185; alpha 200 x 128 >> 8 = 100.
    EXPECT_EQ(f.out.At(3, 1), ArgbPixel(100, 185, 185, 185));

    LightRenderer plain = f.Make(100.0f, 0);
    SetSpan(plain, 1, 2, 4);
    plain.BlendRowDirect(1, row);
    EXPECT_EQ(f.out.At(0, 1), f.in.At(0, 1));
    EXPECT_EQ(f.out.At(5, 1), f.in.At(5, 1));
    EXPECT_EQ(f.out.At(3, 1), ArgbPixel(200, 185, 185, 185));
}

TEST(LightRowDrivers, MixedPathOutsideTheSpan)
{
    RowFixture f;
    int32_t row[6] = {0, 0, 0, 0, 0, 0};
    // Ambient 100 with Shadow Transparent (mixed through a partial mix): colour kept, alpha 0.
    LightRenderer keep = f.Make(100.0f, 1, 3, 128.0f);
    ASSERT_EQ(keep.mixedPath, 1);
    SetSpan(keep, 0, 2, 4);
    keep.BlendRowMixed(0, row);
    EXPECT_EQ(f.out.At(0, 0), ArgbPixel(0, 100, 100, 100));
    // Ambient below 100 with Shadow Transparent: transparent black.
    LightRenderer dimmed = f.Make(50.0f, 1);
    SetSpan(dimmed, 0, 2, 4);
    dimmed.BlendRowMixed(0, row);
    EXPECT_EQ(f.out.At(5, 0), ClearPixel);
    // Ambient 50 without it: dimmed colour, alpha kept; ambient 0: black with the source alpha.
    LightRenderer half = f.Make(50.0f, 0);
    SetSpan(half, 0, 2, 4);
    half.BlendRowMixed(0, row);
    EXPECT_EQ(f.out.At(0, 0), ArgbPixel(200, 50, 50, 50));
    EXPECT_EQ(f.out.At(2, 0), ArgbPixel(200, 50, 50, 50)) << "intensity 0 in the span: the dimmed source";
    LightRenderer dark = f.Make(0.0f, 0);
    SetSpan(dark, 0, 2, 4);
    dark.BlendRowMixed(0, row);
    EXPECT_EQ(f.out.At(5, 0), ArgbPixel(200, 0, 0, 0));
    // Unlit row at ambient 50: dimmed.
    SetSpan(half, 1, 0, 0, 0);
    half.BlendRowMixed(1, row);
    EXPECT_EQ(f.out.At(3, 1), ArgbPixel(200, 50, 50, 50));
}

// Multiply with a white light over the fixture's source (alpha 200, grey 100) at intensities 256
// and 128, by the mix. Mode result (255 x 100) >> 8 = 99. Mix 128 (mixed path, blender A): the
// result is pulled halfway back to the light, 255 + ((99 - 255) x 128 >> 8) = 177, then weighted
// from the source: 177 at 256, 100 + (77 x 128 >> 8) = 138 at 128. Full mix (direct path): 99 at
// both (100 + (-1 x 128 >> 8) = 99). Mix 0 turns the mode into Normal on the direct path: 255 and
// 100 + (155 x 128 >> 8) = 177. Each then gets the fix-up for alpha 200:
// t = 256 - (56 x w >> 8) (200 at 256, 228 at 128) and 255 + ((R - 255) x t >> 8).
TEST(LightRowDrivers, MixPullsTheModeResultTowardTheLight)
{
    struct Case { float mix; uint8_t mixedPath; int32_t mode; uint8_t full, half; const char* why; };
    const Case cases[] = {
        {0.0f, 0, 0, 255, 185, "mix 0: Normal"},
        {128.0f, 1, 3, 194, 150, "mix 128: halfway between the light and Multiply"},
        {256.0f, 0, 3, 133, 116, "full mix: Multiply itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RowFixture f;
        LightRenderer r = f.Make(100.0f, 0, 3, c.mix);
        EXPECT_EQ(r.applyMode, c.mode);
        ASSERT_EQ(r.mixedPath, c.mixedPath);
        SetSpan(r, 0, 1, 3);
        int32_t row[6] = {0, 256, 128, 0, 0, 0};
        if (r.mixedPath)
            r.BlendRowMixed(0, row);
        else
            r.BlendRowDirect(0, row);
        EXPECT_EQ(f.out.At(1, 0), ArgbPixel(200, c.full, c.full, c.full));
        EXPECT_EQ(f.out.At(2, 0), ArgbPixel(200, c.half, c.half, c.half));
        EXPECT_EQ(f.out.At(0, 0), f.in.At(0, 0)) << "outside the span";
        EXPECT_EQ(f.out.At(3, 0), f.in.At(3, 0));
    }
}

}  // namespace
