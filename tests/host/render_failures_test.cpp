// A render that runs out of memory or is handed a frame it cannot address, driven through the entry
// function as a host drives it: the call always ends, with the failure as its result, and gives
// back every layer, thread and block it took.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "effect/band_light_effect.h"
#include "global_memory.h"
#include "memory_exception.h"
#include "message_box.h"
#include "support/effect_rig.h"
#include "support/pattern_picture.h"
#include "support/watchdog.h"
#include "threads.h"

namespace {

// Generous: a render of these small frames takes milliseconds, also under the sanitizers.
constexpr std::chrono::seconds kRenderLimit{30};

class RenderFailures : public EffectRig {
protected:
    void SetUp() override
    {
        FxRecordAlerts(true);  // the alerts of the failures are expected; keep them off the log
        StartEffect("render_failures_settings", PatternPicture(24, 16, 0));
    }
    void TearDown() override
    {
        FxAllocResetFailures();
        FxAnyAllocFailNth(0);
        SetProcessorCountForTesting(0);
        g_armAfterMaskCheckout = 0;
        EffectRig::TearDown();
        FxRecordAlerts(false);
    }

    void Set(const char* name, const char* value)
    {
        std::string error;
        ASSERT_TRUE(TrySet(name, value, &error)) << name << ": " << error;
    }

    // Gel (another size than the frame: the host's private copy), mask layer and edge light: the
    // render with the most allocations.
    void SetGelMaskAndEdgeLight()
    {
        host_.layers[kParamGelMatteLayer] = PatternPicture(13, 9, 90);
        host_.layers[kParamMaskLayer] = PatternPicture(24, 16, 40);
        Set("Gel/Matte", "Gel");
        Set("Make Mask From", "Luma");
        Set("Edge Intensity", "50");
        Set("Edge Pre Blur", "2");
        Set("Edge Post Blur", "2");
        Set("Falloff Distance", "50");
    }

    int32_t RenderWithin(const std::string& what)
    {
        Watchdog watchdog(what, kRenderLimit);
        return RenderFrame();
    }

    // After a render, whatever its result: every checkout given back, no worker thread, block or
    // host world left.
    void ExpectNothingHeld(int threads, int blocks, int globalBlocks)
    {
        EXPECT_EQ(host_.checkouts, host_.checkins);
        EXPECT_EQ(host_.LiveWorlds(), 0);
        EXPECT_EQ(FxThreadsLive(), threads);
        EXPECT_EQ(FxAllocLiveBlocks(), blocks);
        EXPECT_EQ(FxGlobalLiveBlocks(), globalBlocks);
    }

    // Arms FxAllocFailNth(g_armAfterMaskCheckout) as the host hands out the mask layer (step 6 of
    // the render), so that the failure falls on an allocation counted from there.
    static inline int g_armAfterMaskCheckout = 0;
    static inline HostCheckoutParamFn g_hostCheckout = nullptr;
    static int32_t FX_HOST_CALL ArmingCheckout(HostEffectRef ref, int32_t index, int32_t time, int32_t step,
                                               uint32_t scale, HostParamDef* def)
    {
        const int32_t result = g_hostCheckout(ref, index, time, step, scale, def);
        if (index == kParamMaskLayer && g_armAfterMaskCheckout > 0)
            FxAllocFailNth(g_armAfterMaskCheckout);
        return result;
    }
    void ArmAfterMaskCheckout(int nth)
    {
        if (host_.in.checkout_param != &ArmingCheckout) {
            g_hostCheckout = host_.in.checkout_param;
            host_.in.checkout_param = &ArmingCheckout;
        }
        g_armAfterMaskCheckout = nth;
    }
};

TEST_F(RenderFailures, EveryFailedAllocationEndsTheRenderAndGivesEverythingBack)
{
    SetGelMaskAndEdgeLight();
    for (const int processors : {1, 4}) {
        SCOPED_TRACE("processors " + std::to_string(processors));
        SetProcessorCountForTesting(processors);
        const int threads = FxThreadsLive();
        const int blocks = FxAllocLiveBlocks();
        const int globalBlocks = FxGlobalLiveBlocks();
        const int started = FxThreadsStarted();
        const int before = FxAnyAllocAttempts();
        ASSERT_EQ(RenderWithin("the render without failures"), 0);
        const int allocations = FxAnyAllocAttempts() - before;
        // Four processors: the pool's three workers start and stop within the render.
        EXPECT_EQ(FxThreadsStarted() - started, processors == 4 ? 3 : 0);
        ExpectNothingHeld(threads, blocks, globalBlocks);
        ASSERT_GT(allocations, 40);

        for (int n = 1; n <= allocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " fails");
            FxAnyAllocFailNth(n);
            const int32_t code =
                RenderWithin("the render whose allocation " + std::to_string(n) + " failed (" +
                             std::to_string(processors) + " processors)");
            FxAnyAllocFailNth(0);
            EXPECT_TRUE(code == 0 || code == -108) << code;
            ExpectNothingHeld(threads, blocks, globalBlocks);
            if (HasFailure())
                return;  // one case tells the fault; the rest would repeat it
        }
    }
}

// Counted from the mask layer's checkout, with "Make Mask From" None and "Region of Interest" All
// (both masks of kind None: two rows each, nothing to prepare): 1 is the selection mask's hard row,
// 3 the region mask's hard row, 5 the light's first table (the row span starts).
TEST_F(RenderFailures, MaskThatIsNotReadyFailsTheFrameWithBothLayersCheckedIn)
{
    Set("Gel/Matte", "Gel");
    Set("Region of Interest", "All");
    struct Case {
        const char* mask;
        int nth;
    };
    for (const Case& c : {Case{"selection", 1}, Case{"region", 3}}) {
        SCOPED_TRACE(c.mask);
        ArmAfterMaskCheckout(c.nth);
        EXPECT_EQ(RenderWithin(std::string("the render without a ") + c.mask + " mask"), -108);
        FxAllocResetFailures();
        EXPECT_EQ(host_.checkouts, 2) << "gel and mask layer";
        EXPECT_EQ(host_.checkins, 2);
        EXPECT_EQ(output_.pixels, std::vector<ArgbPixel>(output_.pixels.size(), ArgbPixel(0, 0, 0, 0)))
            << "the frame stays transparent black";
        const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back().text, "Memory Allocation Failure!") << "the mask alerts at once";
    }
}

// The host's answers for a layer it cannot hand over: a checkout of one index refused with
// kRefusedCode, a private buffer that cannot be made, or a copy into it that fails.
constexpr int32_t kRefusedCode = 7;
int32_t g_refusedIndex = 0;
HostCheckoutParamFn g_grantingCheckout = nullptr;
int32_t FX_HOST_CALL RefusingCheckout(HostEffectRef ref, int32_t index, int32_t time, int32_t step, uint32_t scale,
                                      HostParamDef* def)
{
    if (index == g_refusedIndex) return kRefusedCode;
    return g_grantingCheckout(ref, index, time, step, scale, def);
}
int32_t FX_HOST_CALL NoNewWorld(HostEffectRef, int32_t, int32_t, int32_t, HostWorld*) { return 1; }
int32_t FX_HOST_CALL FailingCopy(HostEffectRef, HostWorld*, HostWorld*, HostRect*, HostRect*) { return 9; }

// A gel or mask layer that is chosen but cannot be had fails the frame with the layer's code; the
// input does not stand in for it, the frame stays transparent black and every checkout goes back.
TEST_F(RenderFailures, LayerThatCannotBeHadFailsTheFrameWithItsCode)
{
    Set("Gel/Matte", "Gel");
    struct Case {
        const char* why;
        int32_t layer;       // the layer parameter that fails
        int how;             // 0 checkout refused, 1 no private buffer, 2 the copy fails
        int32_t want;
    };
    const Case cases[] = {
        {"gel checkout refused", kParamGelMatteLayer, 0, kRefusedCode},
        {"mask checkout refused", kParamMaskLayer, 0, kRefusedCode},
        {"gel without a private buffer", kParamGelMatteLayer, 1, 512},
        {"mask layer without a private buffer", kParamMaskLayer, 1, 512},
        {"gel whose copy fails", kParamGelMatteLayer, 2, 9},
    };
    g_grantingCheckout = host_.in.checkout_param;
    const HostNewWorldFn newWorld = host_.utils.new_world;
    const HostCopyFn copy = host_.utils.copy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        host_.layers.clear();
        // Another size than the frame: the layer reaches the render through the host's private copy.
        host_.layers[c.layer] = PatternPicture(13, 9, 90);
        g_refusedIndex = c.how == 0 ? c.layer : 0;
        host_.in.checkout_param = &RefusingCheckout;
        host_.utils.new_world = c.how == 1 ? &NoNewWorld : newWorld;
        host_.utils.copy = c.how == 2 ? &FailingCopy : copy;
        EXPECT_EQ(RenderWithin(c.why), c.want);
        host_.in.checkout_param = g_grantingCheckout;
        host_.utils.new_world = newWorld;
        host_.utils.copy = copy;
        EXPECT_EQ(host_.checkouts, host_.checkins);
        EXPECT_EQ(host_.LiveWorlds(), 0);
        EXPECT_EQ(output_.pixels, std::vector<ArgbPixel>(output_.pixels.size(), ArgbPixel(0, 0, 0, 0)));
    }
    // No layer chosen is no failure: the input stands in and the frame renders.
    host_.layers.clear();
    EXPECT_EQ(RenderWithin("the render without layers"), 0);
    EXPECT_NE(output_.pixels, std::vector<ArgbPixel>(output_.pixels.size(), ArgbPixel(0, 0, 0, 0)));
}

// The edge pre-blur whose selection mask, row buffer or image cannot be had: the frame fails with
// -108 (the blur would be a plain copy, and the edges those of the unblurred input). Every other
// failed allocation of this render either fails the frame or leaves it exactly as without it.
TEST_F(RenderFailures, EveryFailedAllocationOfAPreBlurredEdgeLightFailsOrChangesNothing)
{
    Set("Edges from", "Luma");
    Set("Edge Intensity", "200");
    Set("Edge Pre Blur", "3");
    for (const int processors : {1, 4}) {
        SCOPED_TRACE("processors " + std::to_string(processors));
        SetProcessorCountForTesting(processors);
        const int before = FxAnyAllocAttempts();
        ASSERT_EQ(RenderWithin("the render without failures"), 0);
        const int allocations = FxAnyAllocAttempts() - before;
        const std::vector<ArgbPixel> expected = output_.pixels;
        int failed = 0;
        for (int n = 1; n <= allocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " fails");
            FxAnyAllocFailNth(n);
            const int32_t code = RenderWithin("the render whose allocation " + std::to_string(n) + " failed");
            FxAnyAllocFailNth(0);
            if (code == 0)
                EXPECT_TRUE(output_.pixels == expected) << "a frame that succeeds is the frame without the failure";
            else
                EXPECT_EQ(code, -108);
            failed += code != 0 ? 1 : 0;
            if (HasFailure())
                return;
        }
        EXPECT_GT(failed, 5);
    }
}

TEST_F(RenderFailures, MemoryExceptionInsideTheLightChecksBothLayersInAndFailsWithMinus108)
{
    Set("Gel/Matte", "Gel");
    Set("Region of Interest", "All");
    ArmAfterMaskCheckout(5);
    EXPECT_EQ(RenderWithin("the render whose light ran out of memory"), -108);
    FxAllocResetFailures();
    EXPECT_EQ(host_.checkouts, 2);
    EXPECT_EQ(host_.checkins, 2);
    EXPECT_EQ(host_.DisplayedMessage(), "Memory Allocation Failure!") << "the exception reached the entry point";
}

TEST_F(RenderFailures, MemoryExceptionInsideRenderReturnsMinus108FromMain)
{
    // 1 is the effect object, 2 the render's wrapper of the output buffer.
    const int blocks = FxAllocLiveBlocks();
    FxAllocFailNth(2);
    EXPECT_EQ(RenderWithin("the render without an output wrapper"), -108);
    FxAllocResetFailures();
    EXPECT_EQ(host_.DisplayedMessage(), "Memory Allocation Failure!");
    EXPECT_EQ(host_.checkouts, 0);
    EXPECT_EQ(FxAllocLiveBlocks(), blocks);
}

// A frame whose rows the 16-bit row steps cannot address is refused, and the refusal is the
// render's result; the output stays as the host filled it.
TEST(RenderTooLargeFrame, RefusalReachesTheEntryPointsResult)
{
    struct Case {
        int32_t width, height;
    };
    for (const Case& c : {Case{8192, 1}, Case{1, 32768}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string settings = testing::TempDir() + "render_too_large_settings";
        setenv("FX_SETTINGS_FILE", settings.c_str(), 1);
        ModuleHost host;
        host.UseEntryPoint(EffectRigEntry);
        host.in.width = c.width;
        host.in.height = c.height;
        host.in.time_scale = 30;
        host.in.time_step = 1;
        ASSERT_EQ(host.Call(HostCommand::GlobalSetup), 0);
        ASSERT_EQ(host.Call(HostCommand::ParamsSetup), 0);
        HostImage input = PatternPicture(c.width, c.height, 7);
        HostImage output;
        output.width = c.width;
        output.height = c.height;
        output.pixels.assign(input.pixels.size(), ArgbPixel(0, 0, 0, 0));
        HostWorld inputWorld = WorldOfImage(input);
        HostWorld outputWorld = WorldOfImage(output);
        host.PrepareRenderList(&inputWorld);
        EXPECT_EQ(host.Call(HostCommand::Render, &outputWorld), 516);
        host.ClearRenderList();
        EXPECT_EQ(host.DisplayedMessage(),
                  "Layer too large to process (more than 8191 pixels wide, 32767 rows or 32767 bytes a row)");
        EXPECT_EQ(output.pixels, std::vector<ArgbPixel>(output.pixels.size(), ArgbPixel(0, 0, 0, 0)));
        EXPECT_EQ(host.checkouts, host.checkins);
        host.Call(HostCommand::GlobalSetdown);
        std::remove(settings.c_str());
    }
}

}  // namespace
