/*
 * Checks how BuildRenderValueMap turns an effect's parameters into a map of keyed records. A
 * fixture effect creates its parameter objects on demand, a host list supplies their raw 16.16
 * values, and the finished map is read back by key. Services must be set on the effect before the
 * call, otherwise nothing is created or built. The map the call returns is handed to the effect,
 * which owns it from then on.
 */
#include <gtest/gtest.h>

#include <set>

#include "host/host_services.h"
#include "param_test_host.h"
#include "params/angle_param.h"
#include "params/banner_param.h"
#include "params/checkbox_param.h"
#include "params/color_param.h"
#include "params/layer_param.h"
#include "params/point_param.h"
#include "params/popup_param.h"
#include "params/slider_param.h"
#include "params/value_map.h"

namespace {

// The light effect's parameter kinds at their indexes, with the same keys; the other slots stay empty.
class KeyedParamsEffect : public ParamTestEffect
{
  public:
    // The count covers slots up to index 33, so the highest index used below, 31, fits with room
    // to spare.
    KeyedParamsEffect() : ParamTestEffect(34) {}
    void CreateParams() override
    {
        // Counting the calls lets a test tell whether the builder asked for parameters at all, and
        // how often.
        ++creations;
        SetParam(0, new InputLayerParam());
        SetParam(1, new BannerParam(1, "Talmo Shimmerbar", 5055, 0));
        SetParam(2, new PointParam(2, 1, "Light Center", 92, 93, 1));
        SetParam(3, new AngleParam(3, 1, "Direction", 5));
        SetParam(4, new SliderParam(4, "Falloff Distance", 0, 100, 0, 100, 100, 1));
        SetParam(9, new PopupParam(9, 1, "Edges from", "Alpha|Luma|Red|Green|Blue", 5, 1));
        SetParam(14, new CheckboxParam(14, 0, "View Edges Only", "View Edges Only", 0, -1));
        SetParam(15, new ColorParam(15, 1, "Light Color", 55));
        SetParam(20, new LayerParam(20, "Gel/Matte Layer", 0));
        SetParam(24, new PointParam(24, 1, "Region Top-Left", 23, 24, 1));
        SetParam(25, new PointParam(25, 1, "Region Bot-Right", 25, 26, 1));
        SetParam(31, new ColorParam(31, 1, "Color", 114));
    }
    int creations = 0;
};

// A null result alone would not show that the builder stopped early; the zero creation count does.
TEST(BuildRenderValueMap, WithoutServicesBuildsNothing)
{
    KeyedParamsEffect effect;
    EXPECT_EQ(BuildRenderValueMap(effect), nullptr);
    EXPECT_EQ(effect.creations, 0);
}

TEST(BuildRenderValueMap, RecordsTheLightEffectsNineKeysAsHolds)
{
    ParamTestHost host;
    HostParamList list(34);
    KeyedParamsEffect effect;
    effect.inData = &host.in;
    effect.paramList = list.pointers.data();
    effect.frameWidth = 400;
    effect.frameHeight = 200;
    // Fractions are taken of the 400 x 200 frame, so this point is recorded as 100/400 = 0.25 and
    // 150/200 = 0.75.
    list[2].u.td.x_value = 100 * 65536;  // Light Center at (100, 150) pixels
    list[2].u.td.y_value = 150 * 65536;
    list[3].u.ad.value = 135 * 65536;  // Direction 45
    list[4].u.fs_d.value = 40 * 65536;
    list[15].u.cd.value = ArgbPixel(255, 1, 2, 3);
    list[24].u.td.x_value = 40 * 65536;
    list[24].u.td.y_value = 20 * 65536;
    list[25].u.td.x_value = 360 * 65536;
    list[25].u.td.y_value = 180 * 65536;
    list[31].u.cd.value = ArgbPixel(255, 9, 8, 7);

    AeHostServices services(&effect);
    effect.services = &services;
    ValueMap* map = BuildRenderValueMap(effect);
    // The services object is declared after the effect and so is destroyed first; clearing the
    // pointer keeps the effect from holding it past that.
    effect.services = nullptr;
    ASSERT_NE(map, nullptr);
    effect.valueMap = map;  // owned by the effect from here

    EXPECT_EQ(effect.creations, 1) << "the parameter objects are made when there are none";
    EXPECT_EQ(map->services, &services);
    EXPECT_EQ(map->floatSetting, 0.0f);
    // The one check box has key -1, so it leaves the flags at their starting value.
    EXPECT_EQ(map->flags, 899);
    std::set<int32_t> keys;
    for (const auto& [key, record] : map->records) {
        keys.insert(key);
        EXPECT_EQ(record.kind, 4) << key;
    }
    // Each point gives two keys, the angle and the two colours one each: 3 x 2 + 1 + 2 = 9. The
    // slider, popup, check box and layers add none.
    EXPECT_EQ(keys, (std::set<int32_t>{5, 23, 24, 25, 26, 55, 92, 93, 114}));
    EXPECT_EQ(map->GetFloat(5), 45.0f);
    EXPECT_EQ(map->GetFloat(92), 0.25f);
    EXPECT_EQ(map->GetFloat(93), 0.75f);
    EXPECT_EQ(map->GetFloat(23), 0.1f);
    EXPECT_EQ(map->GetFloat(24), 0.1f);
    EXPECT_EQ(map->GetFloat(25), 0.9f);
    EXPECT_EQ(map->GetFloat(26), 0.9f);
    ArgbPixel c;
    map->GetColor(c, 55);
    EXPECT_EQ(c, ArgbPixel(255, 1, 2, 3));
    map->GetColor(c, 114);
    EXPECT_EQ(c, ArgbPixel(255, 9, 8, 7));
}

}  // namespace
