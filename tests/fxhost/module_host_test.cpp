// The stand-in host's callbacks, called as a module calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_host.h"
#include "param_values.h"
#include "sequence.h"

namespace {

// These tests act as the module: they call the function pointers in ModuleHost's in and utils
// tables and check what comes back. Parameters follow one path: add_param appends them after the
// input layer at index 0, SetParamValue or ApplyKeys may change them, PrepareRenderList readies
// them for a frame, and checkout_param hands them out. The layer size must be set before
// add_param, because percent defaults become pixels there, and the tests set the layer scale
// before PrepareRenderList. Other tests cover image scaling, worlds, messages and the stop flag.
HostImage Gradient(int32_t width, int32_t height)
{
    HostImage image;
    image.width = width;
    image.height = height;
    // Red holds x and green holds y, so a copied pixel tells where it came from. Alpha drops by 1
    // per column, which lets a test see whether averages are weighted by it. Pixel (2, 1) is alpha
    // 253, red 2, green 1, blue 3.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.push_back(ArgbPixel(static_cast<uint8_t>(255 - x), static_cast<uint8_t>(x),
                                             static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)));
    return image;
}

// A host with one layer parameter (index 1) and one point (index 2) added as a module adds them,
// for an 80 x 60 layer.
struct Rig {
    Rig()
    {
        // The size comes first because adding the point below turns its 50 % and 25 % into pixels
        // of this layer.
        host.in.width = 80;
        host.in.height = 60;
        HostParamDef layer;
        layer.param_type = static_cast<int32_t>(HostParamType::Layer);
        std::strcpy(layer.name, "Gel/Matte Layer");
        EXPECT_EQ(host.in.add_param(host.in.effect_ref, -1, &layer), 0);
        HostParamDef point;
        point.param_type = static_cast<int32_t>(HostParamType::Point);
        point.u.td.x_dephault = 50 << 16;  // 50 %
        point.u.td.y_dephault = 25 << 16;  // 25 %
        EXPECT_EQ(host.in.add_param(host.in.effect_ref, -1, &point), 0);
        // The colour is added last and so gets index 3. Only its default is filled in here; the
        // host has to set the value from it.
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
    // Three parameters were added, and index 0 is the input layer.
    ASSERT_EQ(rig.host.params.size(), 4u);
    EXPECT_EQ(rig.host.params[2]->u.td.x_value, 40 << 16) << "the default of 50 % as pixels of the layer";
    EXPECT_EQ(rig.host.params[2]->u.td.y_value, 15 << 16) << "25 % of 60";
    EXPECT_EQ(rig.host.params[3]->u.cd.value, ArgbPixel(255, 1, 2, 3)) << "a colour starts at its default";
}

TEST(ModuleHostParams, RenderListGivesPointsInFramePixelsAndLayersAtTheFrameScale)
{
    Rig rig;
    // The layer's picture is 8 x 6 and the frame's input 4 x 3. With the scale at 1/2 the host
    // must shrink the layer to the input's size.
    rig.host.layers[1] = Gradient(8, 6);
    rig.host.layerScaleNum = 1;
    rig.host.layerScaleDen = 2;
    HostImage input = Gradient(4, 3);
    HostWorld inputWorld = WorldOfImage(input);
    rig.host.PrepareRenderList(&inputWorld);

    HostParamDef def;
    const HostInData& in = rig.host.in;
    ASSERT_EQ(in.checkout_param(in.effect_ref, 2, 0, 1, 30, &def), 0);
    EXPECT_EQ(def.u.td.x_value, 20 << 16) << "50 % of 80 pixels, halved";
    EXPECT_EQ(def.u.td.y_value, (15 << 16) / 2) << "25 % of 60 pixels, halved: 7.5";

    ASSERT_EQ(in.checkout_param(in.effect_ref, 1, 0, 1, 30, &def), 0);
    ASSERT_NE(def.u.ld.data, nullptr);
    EXPECT_EQ(def.u.ld.width, 4);
    EXPECT_EQ(def.u.ld.height, 3);
    // Four pixels of 4 bytes each, so the rows have no padding.
    EXPECT_EQ(def.u.ld.rowbytes, 16);
    // Pixel 1 is the mean of layer pixels (2, 0), (3, 0), (2, 1) and (3, 1): alpha (253 + 252 + 253 +
    // 252) / 4 = 252.5, colours weighted by alpha: red 2524 / 1010, green 505 / 1010, blue 3029 / 1010.
    EXPECT_EQ(def.u.ld.data[1], ArgbPixel(253, 2, 1, 3)) << "the mean of the layer's 2 x 2 pixels under it";
    in.checkin_param(in.effect_ref, &def);
    // The counters are running totals, not a balance: the point and the layer were checked out,
    // and only the layer was checked in. They are read before the next checkout, which would raise
    // the first one.
    EXPECT_EQ(rig.host.checkouts, 2);
    EXPECT_EQ(rig.host.checkins, 1);

    ASSERT_EQ(in.checkout_param(in.effect_ref, 0, 0, 1, 30, &def), 0);
    EXPECT_EQ(def.u.ld.data, input.pixels.data()) << "the input layer is the frame's input";
    // The valid indices are 0 to 3, so 4 is the first one past the end.
    EXPECT_NE(in.checkout_param(in.effect_ref, 4, 0, 1, 30, &def), 0) << "no such index";
    rig.host.ClearRenderList();
}

HostImage Row(std::vector<ArgbPixel> pixels)
{
    HostImage image;
    // The width is taken before the vector is moved below, since a moved-from vector can't be
    // relied on for its size.
    image.width = static_cast<int32_t>(pixels.size());
    image.height = 1;
    image.pixels = std::move(pixels);
    return image;
}

// ScaleImage averages the source area under each new pixel, counts partly covered pixels by their
// share, and rounds halves up.
TEST(ModuleHostScaling, EachPixelIsTheAlphaWeightedMeanOfTheAreaUnderIt)
{
    // In "thirds" each new pixel spans 1.5 source pixels. Red of pixel 0 is (0 * 1 + 90 * 0.5) /
    // 1.5 = 30, and red of pixel 1 is (90 * 0.5 + 180 * 1) / 1.5 = 150.
    const struct {
        const char* what;
        HostImage from;
        int32_t width;
        std::vector<ArgbPixel> expected;
    } cases[] = {
        // 3 to 2: pixel 0 covers source 0 and half of source 1, pixel 1 the other half and source 2.
        {"thirds", Row({ArgbPixel(255, 0, 30, 60), ArgbPixel(255, 90, 90, 90), ArgbPixel(255, 180, 150, 0)}), 2,
         {ArgbPixel(255, 30, 50, 70), ArgbPixel(255, 150, 130, 30)}},
        // A transparent pixel lends no colour; its alpha counts: (255 + 0) / 2 = 127.5.
        {"transparent", Row({ArgbPixel(255, 10, 20, 30), ArgbPixel(0, 250, 250, 250)}), 1,
         {ArgbPixel(128, 10, 20, 30)}},
        // Nothing opaque at all: the plain mean of the colours, (11 + 20) / 2 = 15.5.
        {"all transparent", Row({ArgbPixel(0, 11, 0, 255), ArgbPixel(0, 20, 0, 255)}), 1,
         {ArgbPixel(0, 16, 0, 255)}},
        // 2 to 3 (larger): the middle pixel straddles both, 1/2 each.
        {"larger", Row({ArgbPixel(255, 0, 0, 0), ArgbPixel(255, 100, 200, 255)}), 3,
         {ArgbPixel(255, 0, 0, 0), ArgbPixel(255, 50, 100, 128), ArgbPixel(255, 100, 200, 255)}},
    };
    for (const auto& c : cases) {
        const HostImage scaled = ScaleImage(c.from, c.width, 1);
        EXPECT_EQ(scaled.pixels, c.expected) << c.what;
    }
    // Two rows into one: the same means down a column.
    HostImage column;
    column.width = 1;
    column.height = 2;
    column.pixels = {ArgbPixel(255, 1, 2, 3), ArgbPixel(255, 4, 6, 8)};
    EXPECT_EQ(ScaleImage(column, 1, 1).pixels, std::vector<ArgbPixel>{ArgbPixel(255, 3, 4, 6)}) << "2.5, 4, 5.5 rounded up";
}

// No picture is set for layer 1 here. The checkout still succeeds, so a module has to look at the
// data pointer and not at the return value to learn that there are no pixels.
TEST(ModuleHostParams, LayerWithoutPictureChecksOutWithoutPixels)
{
    Rig rig;
    HostImage input = Gradient(4, 3);
    HostWorld inputWorld = WorldOfImage(input);
    rig.host.PrepareRenderList(&inputWorld);
    HostParamDef def;
    ASSERT_EQ(rig.host.in.checkout_param(rig.host.in.effect_ref, 1, 0, 1, 30, &def), 0);
    EXPECT_EQ(def.u.ld.data, nullptr);
}

// The copy takes the nearest source pixel without blending, and null rectangles stand for the
// whole of both worlds. The world is 8 pixels wide, so data[8 * y + x] is pixel (x, y).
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
    // The order is left, top, right, bottom, with right and bottom excluded. This rectangle is
    // therefore just pixels 1 and 2 of row 1.
    const HostRect rect{1, 1, 3, 2};
    ASSERT_EQ(host.utils.fill(host.in.effect_ref, &red, &rect, &to), 0);
    EXPECT_EQ(to.data[8 + 1], red);
    EXPECT_EQ(to.data[8 + 2], red);
    EXPECT_NE(to.data[8 + 3], red) << "right edge is outside";
    EXPECT_NE(to.data[0], red);
    host.utils.dispose_world(host.in.effect_ref, &to);
    EXPECT_EQ(host.LiveWorlds(), 0);
    // The host must refuse a world it has already disposed of, even though the caller still holds
    // the struct.
    EXPECT_NE(host.utils.copy(host.in.effect_ref, &from, &to, nullptr, nullptr), 0) << "a disposed world";
}

TEST(ModuleHostMessages, SprintfStaysInsideTheMessageBuffer)
{
    ModuleHost host;
    char buffer[sizeof(HostOutData::return_msg) + 16];
    // The filler contains no zero byte, so a length of 255 below proves that sprintf itself wrote
    // the terminator, at index 255. The 16 extra bytes show whether it wrote beyond the message
    // size.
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
    // The flag is global and would stop later tests in the same process. The checks above are
    // EXPECT, which carry on after a failure, so this reset is still reached.
    g_hostStopRequested = 0;
    // The call that was answered with the stop code counts too.
    EXPECT_EQ(host.progressCalls, 2);
}

// A point typed in pixels reaches the module as exactly those pixels in 16.16, scaled by the
// down-sample factor with one rounding; only the effect's percent defaults are turned into pixels.
TEST(ModuleHostPoints, APointTypedInPixelsArrivesAsThosePixels)
{
    const struct {
        int32_t width, height;  // the layer the effect is applied to
        const char* text;       // "" for the default of 50 %, 25 %
        int32_t num, den;       // --downsample
        int32_t x, y;           // 16.16 pixels of the frame, worked by hand
    } cases[] = {
        {512, 288, "60,30", 1, 1, 60 << 16, 30 << 16},  // went through percent as 30 + 1/65536
        {64, 106, "10,6", 1, 1, 10 << 16, 6 << 16},
        {64, 106, "54,59", 1, 1, 54 << 16, 59 << 16},
        {512, 288, "60,30", 1, 3, 20 << 16, 10 << 16},
        {512, 288, "61,31", 1, 2, 61 << 15, 31 << 15},  // 30.5, 15.5
        {512, 288, "1,2", 1, 3, 21845, 43691},          // 65536 / 3 = 21845.33, 131072 / 3 = 43690.67
        {512, 288, "10%,50%", 1, 1, 3355443, 144 << 16},  // 51.2 px: 3355443.2
        {512, 288, "-7.5,1000", 2, 3, -5 << 16, 43690667},  // outside the layer too; 666.6667 px
        {641, 288, "", 1, 1, 641 << 15, 72 << 16},     // the default of 50 %, 25 %: 320.5, 72
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " on " + std::to_string(c.width) + " x " + std::to_string(c.height));
        ModuleHost host;
        host.in.width = c.width;
        host.in.height = c.height;
        HostParamDef point;
        point.param_type = static_cast<int32_t>(HostParamType::Point);
        point.u.td.x_dephault = 50 << 16;
        point.u.td.y_dephault = 25 << 16;
        ASSERT_EQ(host.in.add_param(host.in.effect_ref, -1, &point), 0);
        std::string error;
        // An empty text leaves the value that add_param worked out from the percent defaults.
        if (*c.text != '\0') {
            ASSERT_TRUE(SetParamValue(*host.params[1], c.text, c.width, c.height, &error)) << error;
        }
        // The scale is set after the value was read against the full layer size. "60,30" at 1/3 is
        // thus stored as 60,30 and arrives as 20,10.
        host.layerScaleNum = c.num;
        host.layerScaleDen = c.den;
        // No input world is needed, because only the point at index 1 is checked out.
        host.PrepareRenderList(nullptr);
        HostParamDef def;
        ASSERT_EQ(host.in.checkout_param(host.in.effect_ref, 1, 0, 1, 30, &def), 0);
        EXPECT_EQ(def.u.td.x_value, c.x);
        EXPECT_EQ(def.u.td.y_value, c.y);
        host.ClearRenderList();
    }
}

// Between keys a point moves in fractions of a pixel. Frame 1 is a third of the way from the key
// at frame 0 to the one at frame 3, and the result must not snap to whole pixels.
TEST(ModuleHostPoints, KeysRunBetweenPixels)
{
    ModuleHost host;
    host.in.width = 512;
    host.in.height = 288;
    HostParamDef point;
    point.param_type = static_cast<int32_t>(HostParamType::Point);
    ASSERT_EQ(host.in.add_param(host.in.effect_ref, -1, &point), 0);
    std::vector<ParamKey> keys(2);
    std::string error;
    // Each key starts as a copy of the added parameter, so that SetParamValue finds a point and
    // reads the text as one.
    for (ParamKey& key : keys)
        key.value = *host.params[1];
    keys[1].frame = 3;
    ASSERT_TRUE(SetParamValue(keys[0].value, "0,30", 512, 288, &error)) << error;
    ASSERT_TRUE(SetParamValue(keys[1].value, "10,37", 512, 288, &error)) << error;
    // ApplyKeys writes the value for frame 1 into the host's own parameter, so it has to run
    // before PrepareRenderList.
    ApplyKeys(*host.params[1], keys, 1);
    host.PrepareRenderList(nullptr);
    HostParamDef def;
    ASSERT_EQ(host.in.checkout_param(host.in.effect_ref, 1, 0, 1, 30, &def), 0);
    EXPECT_EQ(def.u.td.x_value, 218453) << "10 px / 3 = 218453.33";
    EXPECT_EQ(def.u.td.y_value, 2118997) << "30 + 7 / 3 px = 2118997.33";
    host.ClearRenderList();
}

}  // namespace
