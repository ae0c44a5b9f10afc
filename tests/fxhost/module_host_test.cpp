// The stand-in host's callbacks, called as a module calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "module_host.h"

namespace {

HostImage Gradient(int32_t width, int32_t height)
{
    HostImage image;
    image.width = width;
    image.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.push_back(ArgbPixel(static_cast<uint8_t>(255 - x), static_cast<uint8_t>(x),
                                             static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)));
    return image;
}

// A host with one layer parameter (index 1) and one point (index 2) added as a module adds them.
struct Rig {
    Rig()
    {
        HostParamDef layer;
        layer.param_type = static_cast<int32_t>(HostParamType::Layer);
        std::strcpy(layer.name, "Gel/Matte Layer");
        EXPECT_EQ(host.in.add_param(host.in.effect_ref, -1, &layer), 0);
        HostParamDef point;
        point.param_type = static_cast<int32_t>(HostParamType::Point);
        point.u.td.x_dephault = 50 << 16;  // 50 %
        point.u.td.y_dephault = 25 << 16;  // 25 %
        EXPECT_EQ(host.in.add_param(host.in.effect_ref, -1, &point), 0);
        HostParamDef color;
        color.param_type = static_cast<int32_t>(HostParamType::Color);
        color.u.cd.dephault = ArgbPixel(255, 1, 2, 3);
        EXPECT_EQ(host.in.add_param(host.in.effect_ref, -1, &color), 0);
    }
    ModuleHost host;
};

TEST(ModuleHostParams, AddedParametersStartAtTheirDefaults)
{
    Rig rig;
    ASSERT_EQ(rig.host.params.size(), 4u);
    EXPECT_EQ(rig.host.params[2]->u.td.x_value, 50 << 16);
    EXPECT_EQ(rig.host.params[3]->u.cd.value, ArgbPixel(255, 1, 2, 3)) << "a colour starts at its default";
}

TEST(ModuleHostParams, RenderListGivesPointsInFramePixelsAndLayersAtTheFrameScale)
{
    Rig rig;
    rig.host.layers[1] = Gradient(8, 6);
    rig.host.layerScaleNum = 1;
    rig.host.layerScaleDen = 2;
    HostImage input = Gradient(4, 3);
    HostWorld inputWorld = WorldOfImage(input);
    rig.host.PrepareRenderList(40, 30, &inputWorld);

    HostParamDef def;
    const HostInData& in = rig.host.in;
    ASSERT_EQ(in.checkout_param(in.effect_ref, 2, 0, 1, 30, &def), 0);
    EXPECT_EQ(def.u.td.x_value, 20 << 16) << "50 % of 40 pixels";
    EXPECT_EQ(def.u.td.y_value, (15 << 16) / 2) << "25 % of 30 pixels = 7.5";

    ASSERT_EQ(in.checkout_param(in.effect_ref, 1, 0, 1, 30, &def), 0);
    ASSERT_NE(def.u.ld.data, nullptr);
    EXPECT_EQ(def.u.ld.width, 4);
    EXPECT_EQ(def.u.ld.height, 3);
    EXPECT_EQ(def.u.ld.rowbytes, 16);
    EXPECT_EQ(def.u.ld.data[1], ArgbPixel(253, 2, 0, 2)) << "every second pixel of the layer";
    in.checkin_param(in.effect_ref, &def);
    EXPECT_EQ(rig.host.checkouts, 2);
    EXPECT_EQ(rig.host.checkins, 1);

    ASSERT_EQ(in.checkout_param(in.effect_ref, 0, 0, 1, 30, &def), 0);
    EXPECT_EQ(def.u.ld.data, input.pixels.data()) << "the input layer is the frame's input";
    EXPECT_NE(in.checkout_param(in.effect_ref, 4, 0, 1, 30, &def), 0) << "no such index";
    rig.host.ClearRenderList();
}

TEST(ModuleHostParams, LayerWithoutPictureChecksOutWithoutPixels)
{
    Rig rig;
    HostImage input = Gradient(4, 3);
    HostWorld inputWorld = WorldOfImage(input);
    rig.host.PrepareRenderList(4, 3, &inputWorld);
    HostParamDef def;
    ASSERT_EQ(rig.host.in.checkout_param(rig.host.in.effect_ref, 1, 0, 1, 30, &def), 0);
    EXPECT_EQ(def.u.ld.data, nullptr);
}

TEST(ModuleHostWorlds, CopyStretchesAndFillKeepsToTheRectangle)
{
    ModuleHost host;
    HostImage source = Gradient(4, 2);
    HostWorld from = WorldOfImage(source);
    HostWorld to{};
    ASSERT_EQ(host.utils.new_world(host.in.effect_ref, 8, 4, 0, &to), 0);
    EXPECT_EQ(host.LiveWorlds(), 1);
    EXPECT_EQ(to.data[0], ArgbPixel(0, 0, 0, 0)) << "new worlds are transparent black";
    ASSERT_EQ(host.utils.copy(host.in.effect_ref, &from, &to, nullptr, nullptr), 0);
    EXPECT_EQ(to.data[3], source.At(1, 0)) << "x 3 of 8 comes from x 1 of 4";
    EXPECT_EQ(to.data[8 * 3 + 7], source.At(3, 1));

    const ArgbPixel red(255, 255, 0, 0);
    const HostRect rect{1, 1, 3, 2};
    ASSERT_EQ(host.utils.fill(host.in.effect_ref, &red, &rect, &to), 0);
    EXPECT_EQ(to.data[8 + 1], red);
    EXPECT_EQ(to.data[8 + 2], red);
    EXPECT_NE(to.data[8 + 3], red) << "right edge is outside";
    EXPECT_NE(to.data[0], red);
    host.utils.dispose_world(host.in.effect_ref, &to);
    EXPECT_EQ(host.LiveWorlds(), 0);
    EXPECT_NE(host.utils.copy(host.in.effect_ref, &from, &to, nullptr, nullptr), 0) << "a disposed world";
}

TEST(ModuleHostMessages, SprintfStaysInsideTheMessageBuffer)
{
    ModuleHost host;
    char buffer[sizeof(HostOutData::return_msg) + 16];
    std::memset(buffer, '#', sizeof(buffer));
    const std::string longText(300, 'z');
    host.utils.sprintf(buffer, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], '#') << "nothing written past 256 bytes";
}

TEST(ModuleHostProgress, InterruptTurnsProgressIntoStop)
{
    ModuleHost host;
    EXPECT_EQ(host.in.progress(host.in.effect_ref, 0, 0), 0);
    g_hostStopRequested = 1;
    EXPECT_EQ(host.in.progress(host.in.effect_ref, 0, 0), kHostErrInterrupted);
    g_hostStopRequested = 0;
    EXPECT_EQ(host.progressCalls, 2);
}

}  // namespace
