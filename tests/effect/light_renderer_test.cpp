/*
 * Builds light renderers over 4 x 3 images and checks what the constructor derives from the blend
 * parameters: the final mode and gel mode, the choice of row path, the ambient factor and the gel
 * buffers. Failed allocations are injected to check how errors are reported and that memory is
 * released. GelSampler is then tested on its own, with positions given as (y, x) in 24.8 fixed
 * point, followed by the scaling of an intensity row by a matte's luma.
 */
#include "effect/light_renderer.h"

#include <gtest/gtest.h>

#include "effect/light_test_support.h"
#include "memory_exception.h"
#include "message_box.h"

namespace {

// The defaults describe a light that needs no mixing: Normal, full mix, ambient 100 and no gel.
// Each test then changes only what it is about.
LightBlendParams Blend(int32_t mode = 0, float mix = 256.0f, float ambient = 100.0f, GelMode gel = GelMode::None)
{
    LightBlendParams p;
    p.lightColor = ArgbPixel(7, 255, 255, 255);
    p.applyMode = mode;
    p.mix = mix;
    p.ambient = ambient;
    p.gelMode = gel;
    return p;
}

// The renderer is given pointers to these members, so the fixture is declared before it and
// outlives it.
struct RendererFixture {
    TestHost host;
    TestImage in{4, 3, BlackPixel};
    TestImage out{4, 3, ClearPixel};
    TestImage gel{4, 3, WhitePixel};
};

TEST(LightRenderer, MixZeroMakesNormalAfterTheGelAdjustment)
{
    RendererFixture f;
    // The order matters: had mix 0 turned mode 21 into Normal first, the gel mode would have
    // stayed Gel.
    LightRenderer r(&f.host, &f.in.world, &f.out.world, Blend(21, 0.0f, 100.0f, GelMode::Gel), SampleMode::Nearest,
                    &f.gel.world);
    EXPECT_EQ(r.applyMode, 0);
    EXPECT_EQ(r.gelMode, GelMode::LumaGel) << "Transparency turned Gel into Luma Gel before the mix made it Normal";
    // A partial mix leaves mode 22 in place, so the gel adjustment does not depend on mix 0, and
    // it applies to Matte as well.
    LightRenderer m(&f.host, &f.in.world, &f.out.world, Blend(22, 128.0f, 100.0f, GelMode::Matte), SampleMode::Nearest,
                    &f.gel.world);
    EXPECT_EQ(m.gelMode, GelMode::LumaMatte);
}

TEST(LightRenderer, MixedPathOnlyForAmbientPartialMixOrAColouringLayer)
{
    RendererFixture f;
    // Mix 255.9 would count as full if it were rounded to 256 before the test. Normal can ignore
    // the mix because its result is the light itself, and pulling the light toward the light
    // changes nothing.
    const struct {
        LightBlendParams params;
        bool mixed;
        const char* why;
    } cases[] = {
        {Blend(3, 256.0f, 100.0f, GelMode::None), false, "full mix, no ambient, no gel"},
        {Blend(3, 256.0f, 100.0f, GelMode::LumaGel), false, "luma forms do not colour"},
        {Blend(3, 255.9f, 100.0f, GelMode::None), true, "mix 255.9 is partial"},
        {Blend(0, 100.0f, 100.0f, GelMode::None), false, "Normal ignores the mix"},
        {Blend(0, 256.0f, 99.0f, GelMode::None), true, "ambient in use"},
        {Blend(0, 256.0f, 100.0f, GelMode::Matte), true, "matte colours the light"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LightRenderer r(&f.host, &f.in.world, &f.out.world, c.params, SampleMode::Nearest, &f.gel.world);
        EXPECT_EQ(r.mixedPath != 0, c.mixed);
    }
}

TEST(LightRenderer, AmbientFactorAndLightAlpha)
{
    RendererFixture f;
    LightRenderer full(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 100.0f), SampleMode::Nearest,
                       &f.gel.world);
    // The percentage becomes a factor out of 256, so 100 gives 256 and 50 gives 128. Ambient
    // counts as in use when it is below 100, even at 0, because the source must then be dimmed.
    EXPECT_EQ(full.ambientFactor, 256);
    EXPECT_EQ(full.ambientInUse, 0);
    EXPECT_EQ(full.lightColor, WhitePixel) << "the parameter's alpha 7 is replaced by 255";
    LightRenderer none(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 0.0f), SampleMode::Nearest, &f.gel.world);
    EXPECT_EQ(none.ambientFactor, 0);
    EXPECT_EQ(none.ambientInUse, 1);
    LightRenderer half(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 50.0f), SampleMode::Nearest, &f.gel.world);
    EXPECT_EQ(half.ambientFactor, 128);
}

TEST(LightRenderer, GelModesMakeTheirBuffers)
{
    RendererFixture f;
    LightRenderer gel(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 100.0f, GelMode::Gel), SampleMode::Nearest,
                      &f.gel.world);
    // The checks below index this row, so a null pointer must end the test here. It is preset to
    // opaque black.
    ASSERT_NE(gel.gelColorRow, nullptr);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(gel.gelColorRow[x], BlackPixel);
    EXPECT_NE(gel.gelSampler, nullptr);
    LightRenderer luma(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 100.0f, GelMode::LumaGel),
                       SampleMode::Nearest, &f.gel.world);
    EXPECT_EQ(luma.gelColorRow, nullptr);
    EXPECT_NE(luma.gelSampler, nullptr);
    // Matte colours the light too, yet it needs neither the colour row nor the sampler.
    for (GelMode mode : {GelMode::Matte, GelMode::LumaMatte, GelMode::None}) {
        LightRenderer r(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 100.0f, mode), SampleMode::Nearest,
                        &f.gel.world);
        EXPECT_EQ(r.gelColorRow, nullptr);
        EXPECT_EQ(r.gelSampler, nullptr);
    }
    EXPECT_EQ(gel.gelCenterY, 384) << "half of 3 rows in 24.8";
    // X comes from the 4 columns, 4 x 256 / 2 = 512, and the height is 3 x 256 = 768.
    EXPECT_EQ(gel.gelCenterX, 512);
    EXPECT_EQ(gel.gelHeight256, 768);
}

TEST(LightRenderer, SamplerWithoutRowTableLeavesTheLightNotReady)
{
    RendererFixture f;
    FxRecordAlerts(true);
    FxAllocResetFailures();
    // Allocations: spanStart, spanEnd, rowLit, the sampler object, then its row table.
    FxAllocFailNth(5);
    LightRenderer r(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 100.0f, GelMode::Gel), SampleMode::Nearest,
                    &f.gel.world);
    // The injected failure and the alert recording are switched off before the first ASSERT, which
    // could leave the test early and carry them into later ones.
    FxAllocResetFailures();
    const auto alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    // The sampler object itself was allocated; only its table failed. The constructor therefore
    // does not throw, and the failure shows in ok, ready and status.
    ASSERT_NE(r.gelSampler, nullptr);
    EXPECT_EQ(r.gelSampler->ok, 0);
    EXPECT_EQ(r.ready, 0);
    EXPECT_EQ(r.status, -108);
    bool shown = false;
    for (const auto& a : alerts)
        shown |= a.text == "Memory Allocation Failure!";
    EXPECT_TRUE(shown);
    EXPECT_EQ(r.gelSampler->Sample(0, 0), ClearPixel) << "no table, no read";
}

TEST(LightRenderer, AllocationFailureInTheConstructorReleasesEverything)
{
    RendererFixture f;
    // Counted after the fixture is built, so the blocks of its images are part of the baseline.
    const int before = FxAllocLiveBlocks();
    for (int n = 1; n <= 6; ++n) {
        FxAllocResetFailures();
        FxAllocFailNth(n);
        bool threw = false;
        try {
            // Both outcomes are accepted. If the constructor throws, the renderer's own destructor
            // does not run, so whatever was already allocated must be released in another way; if
            // it returns, the destructor runs at the end of the try block. Either way the count
            // must be back at the baseline.
            LightRenderer r(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 100.0f, GelMode::Gel),
                            SampleMode::Nearest, &f.gel.world);
        } catch (const CMemoryException&) {
            threw = true;
        }
        FxAllocResetFailures();
        EXPECT_EQ(FxAllocLiveBlocks(), before) << "failing allocation " << n << (threw ? " (thrown)" : "");
    }
}

// GelSampler -------------------------------------------------------------------------------------

struct SamplerFixture {
    // Column 2 stays clear, and the four pixels set below differ, so a swapped row or column is
    // noticed.
    TestImage gel{3, 2, ClearPixel, true};
    SamplerFixture()
    {
        gel.At(0, 0) = ArgbPixel(200, 10, 20, 30);
        gel.At(1, 0) = ArgbPixel(100, 50, 60, 70);
        gel.At(0, 1) = ArgbPixel(255, 90, 100, 110);
        gel.At(1, 1) = ArgbPixel(255, 130, 140, 150);
    }
};

TEST(GelSampler, NearestTruncatesTowardZero)
{
    SamplerFixture f;
    GelSampler s(&f.gel.world, 0, SampleMode::Nearest);
    // Division truncates -128 / 256 to 0, where a shift would give -1 and fall outside. Positions
    // from -255 to -1 therefore still read column 0, and -256 is the first one outside.
    EXPECT_EQ(s.Sample(0, -128), f.gel.At(0, 0)) << "-128 in 24.8 reads column 0";
    EXPECT_EQ(s.Sample(256 + 255, 256 + 10), f.gel.At(1, 1));
    EXPECT_EQ(s.Sample(0, -256), ClearPixel);
    EXPECT_EQ(s.Sample(512, 0), ClearPixel);
    EXPECT_EQ(s.Sample(0, 3 * 256), ClearPixel);
}

TEST(GelSampler, BilinearWeighsFourPixels)
{
    SamplerFixture f;
    GelSampler s(&f.gel.world, 0, SampleMode::Bilinear);
    // fx = 64, fy = 128: w11 = 32, w01 = 32, w10 = 96, w00 = 96.
    const ArgbPixel p = s.Sample(128, 64);
    // The weights add up to 256, giving alpha 55040 >> 8 = 215 and red 15360 >> 8 = 60. Colour is
    // averaged without regard to the alpha of each pixel.
    EXPECT_EQ(p.alpha, (96 * 200 + 32 * 100 + 96 * 255 + 32 * 255) >> 8);
    EXPECT_EQ(p.red, (96 * 10 + 32 * 50 + 96 * 90 + 32 * 130) >> 8);
    EXPECT_EQ(s.Sample(256, 256), f.gel.At(1, 1)) << "whole positions read one pixel";
}

TEST(GelSampler, BilinearEdgesCopyTheirNeighbourWithAlphaZero)
{
    SamplerFixture f;
    GelSampler s(&f.gel.world, 0, SampleMode::Bilinear);
    // Column -1 copies column 0 with alpha 0: half the alpha, the colour kept.
    const ArgbPixel left = s.Sample(0, -128);
    // Half of 200 and half of 0 give alpha 100. Because the copy has the same colour, the edge
    // fades without darkening.
    EXPECT_EQ(left, ArgbPixel(100, 10, 20, 30));
    // Below the last row: the row's pixel and its alpha-0 copy.
    const ArgbPixel below = s.Sample(256 + 128, 0);
    // Y 384 is row 1 with fraction 128, so alpha is 255 x 128 >> 8 = 127.
    EXPECT_EQ(below, ArgbPixel(127, 90, 100, 110));
    // All four outside.
    EXPECT_EQ(s.Sample(-512, 0), ClearPixel);
    EXPECT_EQ(s.Sample(0, 3 * 256), ClearPixel);
}

TEST(GelSampler, WorldWithoutPixelsGivesClear)
{
    TQXWorld empty;
    GelSampler s(&empty, 0, SampleMode::Bilinear);
    EXPECT_EQ(s.rowTable, nullptr);
    // A missing table is no error when there are no pixels; ok turns 0 when the table could not be
    // allocated.
    EXPECT_EQ(s.ok, 1);
    EXPECT_EQ(s.Sample(0, 0), ClearPixel);
}

TEST(LightRenderer, LumaMatteScalesByTheMattesLuma)
{
    RendererFixture f;
    f.gel.At(0, 1) = WhitePixel;
    f.gel.At(1, 1) = ArgbPixel(0, 255, 255, 255);
    f.gel.At(2, 1) = ArgbPixel(128, 100, 100, 100);
    LightRenderer r(&f.host, &f.in.world, &f.out.world, Blend(0, 256.0f, 100.0f, GelMode::LumaMatte),
                    SampleMode::Nearest, &f.gel.world);
    // The span is set by hand because ApplyLumaMatte works only inside it; the end is exclusive.
    r.spanStart[1] = 0;
    r.spanEnd[1] = 3;
    int32_t row[4] = {256, 256, 256, 999};
    r.ApplyLumaMatte(1, row);
    EXPECT_EQ(row[0], 255) << "65280 x 256 >> 16";
    EXPECT_EQ(row[1], 0) << "alpha 0";
    // L = 25600; alpha 128: ((128 x 25600) >> 8) x 32897 >> 15 = 12850; 12850 x 256 >> 16 = 50.
    EXPECT_EQ(row[2], 50);
    // The matte is white here too, so ignoring the span would have changed 999 to 999 x 65280 >>
    // 16 = 995.
    EXPECT_EQ(row[3], 999) << "outside the span";
}

}  // namespace

namespace {

TEST(GelSampler, InteriorFastPathEqualsTheGeneralRule)
{
    // The formulas below stay within 0 to 255 for this size, so no cast wraps.
    TestImage gel(5, 4, ClearPixel);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            gel.At(x, y) = ArgbPixel(static_cast<uint8_t>(255 - 37 * x), static_cast<uint8_t>(61 * y + 3 * x),
                                     static_cast<uint8_t>(200 - 13 * x * y), static_cast<uint8_t>(11 * x + 50 * y));
    for (SampleMode mode : {SampleMode::Bilinear, SampleMode::Nearest}) {
        GelSampler s(&gel.world, 0, mode);
        // The range runs more than two pixels past each edge, so interior, border and outside
        // positions are all compared. Steps of 7 and 5 share no factor with 256, which varies the
        // fractions from pixel to pixel.
        for (int32_t y = -600; y <= 4 * 256 + 600; y += 7)
            for (int32_t x = -600; x <= 5 * 256 + 600; x += 5)
                ASSERT_EQ(s.Sample(y, x), s.SampleGeneral(y, x)) << y << "," << x;
    }
}

}  // namespace
