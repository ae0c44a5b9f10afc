// Whole frames of the band light checked against a plain model of it: every pixel of a small,
// varied picture is worked out one at a time, with no tables shared with the module and no fast
// paths, and compared byte for byte with what the effect renders through its entry function.
// The model covers the light without edges, gel or masks: cross profile, falloff, ambient, mix,
// shadow transparency, every apply mode and both quality levels. The hue, saturation, colour and
// lightness modes use the shared RGB/HSL conversion, which is not the light's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "composite/hsl_color.h"
#include "host/effect_base.h"
#include "image/pixel.h"
#include "module_host.h"
#include "param_values.h"
#include "band_light_model.h"
#include "support/effect_rig.h"

namespace {

using namespace band_light_model;
using Scene = LightScene;

// ---------------------------------------------------------------------------------------------

class BandLightModel : public EffectRig {
protected:
    void SetUp() override { StartEffect("band_light_model_settings", Picture()); }

    bool Set(const char* name, const std::string& value)
    {
        std::string error;
        const bool ok = TrySet(name, value, &error);
        EXPECT_TRUE(ok) << name << ": " << error;
        return ok;
    }

    void Render(const Scene& s)
    {
        SetLightSettings(s, [this](const char* name, const std::string& value) { Set(name, value); });
        Set("Edge Intensity", "0");
        Set("Gel/Matte", "None");
        Set("Make Mask From", "None");
        Set("Region of Interest", "All");
        host_.in.quality = s.highQuality ? 1 : 0;
        host_.in.width = kWidth * s.downsample;
        host_.in.height = kHeight * s.downsample;
        host_.in.downsample_x_den = host_.in.downsample_y_den = s.downsample;

        EXPECT_EQ(RenderFrame(), 0);
    }

    // Renders the scene and compares every pixel with the model; returns the number of pixels
    // that differ and describes the first few.
    int32_t Compare(const Scene& s)
    {
        Render(s);
        // The point, set in pixels of the frame, reaches the effect as those 16.16 pixels and is
        // read back as a fraction of the frame.
        const HostParamDef* center = nullptr;
        for (auto& def : host_.params)
            if (std::strcmp(def->name, "Light Center") == 0)
                center = def.get();
        auto fraction = [](int32_t pixels16, int32_t extent) { return F32(pixels16 / 65536.0 / extent); };
        const ModelLight model(s, fraction(center->u.td.x_value, kWidth), fraction(center->u.td.y_value, kHeight));
        int32_t differ = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                int32_t i = 0;
                const ArgbPixel want = model.Pixel(input_, x, y, &i);
                const ArgbPixel got = output_.At(x, y);
                if (want == got)
                    continue;
                if (++differ <= 3) {
                    const ArgbPixel src = input_.At(x, y);
                    ADD_FAILURE() << Describe(s) << "\n  pixel (" << x << "," << y << ") source ("
                                  << int(src.alpha) << "," << int(src.red) << "," << int(src.green) << ","
                                  << int(src.blue) << ") intensity " << i << " model (" << int(want.alpha) << ","
                                  << int(want.red) << "," << int(want.green) << "," << int(want.blue)
                                  << ") module (" << int(got.alpha) << "," << int(got.red) << ","
                                  << int(got.green) << "," << int(got.blue) << ")";
                }
            }
        }
        return differ;
    }

    // Every apply mode, in each direction, at both quality levels, on top of the given settings.
    void CompareAllModes(Scene base, const std::vector<int32_t>& directions = {0, 30, 90, 180, -90, 135})
    {
        int32_t scenes = 0, failed = 0;
        for (int32_t mode = 0; mode < 23; ++mode) {
            for (int32_t direction : directions) {
                for (bool high : {true, false}) {
                    Scene s = base;
                    s.mode = mode;
                    s.direction = direction;
                    s.highQuality = high;
                    ++scenes;
                    if (Compare(s) != 0)
                        ++failed;
                }
            }
        }
        EXPECT_EQ(failed, 0) << failed << " of " << scenes << " scenes differ";
    }

};

// The model's shape curve against the values worked out by hand for shape 0, 0.25 and 1.
TEST(BandLightModelCurve, ShapeCurveGivesTheWorkedValues)
{
    const int32_t index[7] = {0, 128, 256, 512, 768, 1000, 1024};
    const int32_t spline[7] = {0, 4112, 12850, 35980, 57054, 65300, 65536};
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(ShapeCurve(0.0f, static_cast<float>(index[j] * (1.0f / 1024))), spline[j]) << index[j];
    for (int32_t i = 0; i <= 1024; i += 64)
        EXPECT_EQ(ShapeCurve(0.25f, static_cast<float>(i * (1.0f / 1024))), 64 * i);
    EXPECT_EQ(ShapeCurve(1.0f, 0.5), 8);
}

TEST_F(BandLightModel, PlainBandMatchesTheModel)
{
    CompareAllModes(Scene{}, {0, 30, 45, 90, 135, 180, 270, 360, -90, -150, -360, 720});
}

TEST_F(BandLightModel, ColoursAndIntensitiesMatchTheModel)
{
    Scene s;
    s.color = ArgbPixel(255, 255, 0, 0);  // fully saturated
    s.intensity = 150;                    // weights above 256
    CompareAllModes(s);
    s.color = ArgbPixel(255, 128, 128, 128);  // grey
    s.intensity = 75;
    CompareAllModes(s, {0, 30, -90});
    s.color = ArgbPixel(255, 0, 90, 255);
    s.intensity = 400;
    CompareAllModes(s, {30, 180});
}

TEST_F(BandLightModel, ShapesMatchTheModel)
{
    // 10 and 20 blend the spline with the line; from 25 on the curve is a power.
    for (double shape : {10.0, 20.0, 25.0, 50.0, 150.0, 200.0}) {
        SCOPED_TRACE(shape);
        Scene s;
        s.shape = shape;
        s.coneWidth = 16;
        CompareAllModes(s, {0, 30, 90});
    }
}

TEST_F(BandLightModel, BlendedShapesAtHighIntensityMatchTheModel)
{
    for (double shape : {5.0, 10.0, 15.0, 20.0}) {
        SCOPED_TRACE(shape);
        Scene s;
        s.shape = shape;
        s.coneWidth = 30;
        s.intensity = 2000;
        CompareAllModes(s, {0, 30});
    }
}

TEST_F(BandLightModel, CoreWidthsMatchTheModel)
{
    for (auto [cone, core] : {std::pair{10, 25}, std::pair{10, 100}, std::pair{3, 50}, std::pair{40, 0}}) {
        SCOPED_TRACE(cone);
        Scene s;
        s.coneWidth = cone;
        s.centerPercent = core;
        CompareAllModes(s, {0, 30, 180});
    }
}

// "Center %" 5 is 5 x 0.01 rounded once, 0.05f. Multiplied by the float 0.01f instead, the product
// lies exactly between two floats and rounds to 0.049999997: at "Cone Width" 10 the inner half-width
// would be 63 in 24.8, not 64, and pixels one off the centre line would get intensity 120, not 121.
TEST_F(BandLightModel, DefaultCenterPercentMatchesTheModel)
{
    Scene s;
    s.coneWidth = 10;
    s.centerPercent = 5;
    CompareAllModes(s, {0, 30, 180});
}

TEST_F(BandLightModel, WideSoftEdgesMatchTheModel)
{
    // The band runs down the layer from a centre 80 pixels to its left, so the picture lies in the
    // soft edge: 64 pixels wide (the second division), then 500 (the third).
    Scene s;
    s.centerX = -80;
    s.coneWidth = 256;
    s.centerPercent = 50;
    CompareAllModes(s, {90, -90, 80});
    s.coneWidth = 1000;
    s.centerPercent = 0;
    s.shape = 40;
    CompareAllModes(s, {90, 100});
}

TEST_F(BandLightModel, FalloffMatchesTheModel)
{
    for (double falloff : {0.0, 20.0, 99.0}) {
        SCOPED_TRACE(falloff);
        Scene s;
        s.falloff = falloff;
        s.coneWidth = 20;
        s.shape = 50;
        CompareAllModes(s);
        s.centerX = 5.75;
        s.centerY = 4.25;
        s.shape = 0;
        CompareAllModes(s, {30, 135, -90});
    }
}

TEST_F(BandLightModel, FalloffWithTheCentreOffTheLayerMatchesTheModel)
{
    Scene s;
    s.coneWidth = 40;
    s.falloff = 60;
    s.centerX = 100;  // every corner behind the centre: the falloff stays on
    CompareAllModes(s, {0, 10});
    s.centerX = -80;  // no corner behind: the falloff goes off
    CompareAllModes(s, {0, 10});
}

TEST_F(BandLightModel, AmbientMatchesTheModel)
{
    for (double ambient : {60.0, 0.0}) {
        SCOPED_TRACE(ambient);
        Scene s;
        s.ambient = ambient;
        CompareAllModes(s);
        s.intensity = 0;  // only the dimming
        CompareAllModes(s, {0, 30});
    }
}

TEST_F(BandLightModel, MixMatchesTheModel)
{
    for (double mix : {50.0, 0.0, 99.0}) {
        SCOPED_TRACE(mix);
        Scene s;
        s.mix = mix;
        CompareAllModes(s);
    }
}

TEST_F(BandLightModel, ShadowTransparentMatchesTheModel)
{
    Scene s;
    s.shadow = true;
    CompareAllModes(s);
    s.ambient = 60;
    CompareAllModes(s);
    s.ambient = 100;
    s.mix = 50;  // mixed path without ambient: colours kept beside the span
    CompareAllModes(s);
}

TEST_F(BandLightModel, NoLightWithShadowTransparentMatchesTheModel)
{
    // Intensity 0 at full ambient is a plain copy, Shadow Transparent or not; at ambient 99 the
    // light is built and the shadow clears everything but the span.
    Scene s;
    s.intensity = 0;
    s.shadow = true;
    CompareAllModes(s, {0, 30});
    s.ambient = 99;
    CompareAllModes(s, {0, 30});
}

TEST_F(BandLightModel, FractionalSettingsMatchTheModel)
{
    Scene s;
    s.coneWidth = 7.3;
    s.centerPercent = 37.5;
    s.shape = 12.7;
    s.falloff = 33.3;
    s.intensity = 61.7;
    s.ambient = 87.9;
    s.mix = 64.1;
    s.centerX = 9.2;
    s.centerY = 6.7;
    CompareAllModes(s, {0, 30, 200});
    s.shape = 71.1;
    s.shadow = true;
    s.ambient = 100;
    CompareAllModes(s, {-45, 100});
}

TEST_F(BandLightModel, HalfResolutionMatchesTheModel)
{
    // The host renders a 46 x 34 layer at half resolution: the cone narrows with the frame.
    Scene s;
    s.downsample = 2;
    s.coneWidth = 20;
    CompareAllModes(s, {0, 30, -90});
    s.falloff = 30;  // not scaled
    s.coneWidth = 13;
    CompareAllModes(s, {30, 150});
}

TEST_F(BandLightModel, EverythingTogetherMatchesTheModel)
{
    Scene s;
    s.coneWidth = 18;
    s.centerPercent = 20;
    s.shape = 20;
    s.falloff = 20;
    s.intensity = 120;
    s.ambient = 70;
    s.mix = 75;
    s.shadow = true;
    s.color = ArgbPixel(255, 40, 200, 90);
    s.centerX = 17.25;
    s.centerY = 12.75;
    CompareAllModes(s);
}

}  // namespace
