// The light effect's render road, driven through the entry function as a host drives it: which
// layers are checked out, and which of the three outputs (chosen pixels, copy, light) a frame gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/effect_base.h"
#include "image/tqx_world.h"
#include "module_host.h"
#include "param_values.h"
#include "support/effect_rig.h"

namespace {

// A 5 x 4 picture: red rises along x (0, 64, 128, 191, 255), green along y; opaque.
HostImage Picture()
{
    HostImage image;
    image.width = 5;
    image.height = 4;
    static constexpr uint8_t kRed[5] = {0, 64, 128, 191, 255};
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            image.pixels.push_back(ArgbPixel(255, kRed[x], static_cast<uint8_t>(40 * y), 90));
    return image;
}

class EffectRenderRoad : public EffectRig {
protected:
    void SetUp() override { StartEffect("band_light_render_settings", Picture()); }

    void Set(const char* name, const char* value)
    {
        std::string error;
        ASSERT_TRUE(TrySet(name, value, &error)) << name << ": " << error;
    }

    // Renders one frame into a transparent-black output and returns the module's error.
    int32_t Render() { return RenderFrame(); }
};

TEST_F(EffectRenderRoad, NothingToLightCopiesTheInputAndChecksOutOnlyTheMaskLayer)
{
    Set("Intensity", "0");
    ASSERT_EQ(Render(), 0);
    EXPECT_EQ(output_.pixels, input_.pixels);
    EXPECT_EQ(host_.checkouts, 1) << "\"Gel/Matte\" None leaves the gel layer alone; the mask layer always goes out";
    EXPECT_EQ(host_.checkins, 1);
}

TEST_F(EffectRenderRoad, AnyOfTheFourLightSettingsBuildsTheLight)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Ambient Light", "99"}, {"View Edges Only", "on"}, {"Edge Intensity", "50"}, {"Intensity", "10"}};
    // Red falls toward -x: with the light turned to 180 degrees the compass kernel finds that edge.
    Set("Edges from", "Red");
    Set("Direction", "180");
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        Set("Intensity", "0");
        Set("Ambient Light", "100");
        Set("View Edges Only", "off");
        Set("Edge Intensity", "0");
        Set(name, value);
        ASSERT_EQ(Render(), 0);
        EXPECT_NE(output_.pixels, input_.pixels) << "the light was laid on, not copied";
    }
}

TEST_F(EffectRenderRoad, GelModeWithoutLayerChecksItOutAndInAgain)
{
    Set("Intensity", "0");
    Set("Gel/Matte", "Gel");
    ASSERT_EQ(Render(), 0);
    EXPECT_EQ(host_.checkouts, 2);
    EXPECT_EQ(host_.checkins, 2);
    EXPECT_EQ(output_.pixels, input_.pixels);
}

TEST_F(EffectRenderRoad, ViewSelectrixWithEverythingChosenIsWhite)
{
    Set("View Selectrix", "on");
    Set("Region of Interest", "All");
    ASSERT_EQ(Render(), 0);
    for (const ArgbPixel& p : output_.pixels)
        ASSERT_EQ(p, WhitePixel);
}

TEST_F(EffectRenderRoad, ViewSelectrixShowsTheRedMaskAndInvertExchangesItsLevels)
{
    // Red from black level 0 to white level 255: red 0 has weight 0 (opaque black), red 255 the
    // full 256 (white). Inverted, the levels swap and so do the two ends.
    Set("View Selectrix", "on");
    Set("Region of Interest", "All");
    Set("Make Mask From", "Red");
    ASSERT_EQ(Render(), 0);
    for (int32_t y = 0; y < input_.height; ++y) {
        EXPECT_EQ(output_.At(0, y), BlackPixel);
        EXPECT_EQ(output_.At(4, y), WhitePixel);
    }
    Set("Invert Mask", "on");
    ASSERT_EQ(Render(), 0);
    for (int32_t y = 0; y < input_.height; ++y) {
        EXPECT_EQ(output_.At(0, y), WhitePixel);
        EXPECT_EQ(output_.At(4, y), BlackPixel);
    }
}

TEST_F(EffectRenderRoad, ViewSelectrixShowsTheRegionOfInterest)
{
    // An inside rectangle from (1, 1) to (4, 3) pixels, no blend: the pixels whose centres lie in it
    // are chosen; column 0, row 0 and row 3 lie outside.
    Set("View Selectrix", "on");
    Set("Region of Interest", "Inside Rectangle");
    Set("Region Top-Left", "1,1");
    Set("Region Bot-Right", "4,3");
    ASSERT_EQ(Render(), 0);
    EXPECT_EQ(output_.At(2, 1), WhitePixel);
    EXPECT_EQ(output_.At(2, 2), WhitePixel);
    EXPECT_EQ(output_.At(0, 1), BlackPixel);
    EXPECT_EQ(output_.At(2, 0), BlackPixel);
    EXPECT_EQ(output_.At(2, 3), BlackPixel);
}

}  // namespace
