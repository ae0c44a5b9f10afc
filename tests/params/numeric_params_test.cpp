/*
 * Checks slider, keyed slider, angle, point and colour parameters: the record each one adds to the
 * host, the value it reads back, and what it stores in a ValueMap. The host side works in 16.16
 * fixed point, where 65536 stands for 1, while the getters and the map use plain floats or
 * colours. AttachParam sets the owner, through which a parameter finds the host list and frame
 * size. Several tests build a parameter with key -1, which must leave the map empty.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "param_test_host.h"
#include "params/angle_param.h"
#include "params/color_param.h"
#include "params/point_param.h"
#include "params/slider_param.h"
#include "params/value_map.h"

namespace {

// What the host sees of a fixed slider, at the record's byte offsets.
struct SliderBytes
{
    // The order matches the braces in ReadSlider and in the expected rows, so a field moved here
    // has to be moved there too.
    int32_t value, validMin, validMax, sliderMin, sliderMax, dephault;
    int16_t precision, displayFlags;
};
// Reading by byte offset instead of by field name makes a test fail if the record layout shifts,
// since the host relies on those positions.
SliderBytes ReadSlider(const HostParamDef& d)
{
    return {DefWord(d, 56),  DefWord(d, 124), DefWord(d, 128),  DefWord(d, 132),
            DefWord(d, 136), DefWord(d, 140), DefShort(d, 144), DefShort(d, 146)};
}

// Numbers are multiplied by 65536, so 100 becomes 6553600 and -1.5 becomes -98304. The default is
// written twice, as the starting value and as the default. The valid range and the slider's travel
// are separate: Cone Width accepts up to 1000 but slides to 400.
TEST(SliderParam, AddsItsRangeAndDefaultIn16_16)
{
    struct Case
    {
        const char* name;
        float validMin, validMax, sliderMin, sliderMax, dephault;
        int16_t precision;
        SliderBytes expected;
    };
    const Case cases[] = {
        {"Falloff Distance", 0, 100, 0, 100, 100, 1, {6553600, 0, 6553600, 0, 6553600, 6553600, 1, 0}},
        {"Cone Width", 0, 1000, 0, 400, 100, 1, {6553600, 0, 65536000, 0, 26214400, 6553600, 1, 0}},
        {"Apply Mix", 0, 100, 0, 100, 100, 0, {6553600, 0, 6553600, 0, 6553600, 6553600, 0, 0}},
        {"Intensity", 0, 2000, 0, 200, 50, 1, {3276800, 0, 131072000, 0, 13107200, 3276800, 1, 0}},
        {"White Mask Level", 0, 255, 0, 255, 255, 1, {16711680, 0, 16711680, 0, 16711680, 16711680, 1, 0}},
        {"Fraction",
         -1.5f,
         2.25f,
         -0.5f,
         0.75f,
         0.125f,
         2,
         {8192, -98304, 147456, -32768, 49152, 8192, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFlagsScope scope(kOtherHostId, 0);
        ParamTestHost host;
        ParamTestEffect effect;
        SliderParam p(4, c.name, c.validMin, c.validMax, c.sliderMin, c.sliderMax, c.dephault, c.precision);
        AttachParam(p, effect, host);
        ASSERT_EQ(p.AddToHost(), 0);
        ASSERT_EQ(host.added.size(), 1u);
        const HostParamDef& d = host.added[0];
        EXPECT_EQ(d.param_type, 2);
        EXPECT_STREQ(d.name, c.name);
        EXPECT_EQ(d.flags, 0);
        EXPECT_EQ(d.u.fs_d.value_str[0], 0);
        EXPECT_EQ(d.u.fs_d.value_desc[0], 0);
        const SliderBytes got = ReadSlider(d);
        EXPECT_EQ(got.value, c.expected.value);
        EXPECT_EQ(got.validMin, c.expected.validMin);
        EXPECT_EQ(got.validMax, c.expected.validMax);
        EXPECT_EQ(got.sliderMin, c.expected.sliderMin);
        EXPECT_EQ(got.sliderMax, c.expected.sliderMax);
        EXPECT_EQ(got.dephault, c.expected.dephault);
        EXPECT_EQ(got.precision, c.expected.precision);
        EXPECT_EQ(got.displayFlags, c.expected.displayFlags);
        // A plain slider has no key, which is why storing it makes no record.
        EXPECT_EQ(p.key, -1);
        EXPECT_EQ(p.optionWord, 0);
    }
}

// The flag 0x20 reaches the added record in one host and is 0 in the other, although the scope is
// given the same flags both times.
TEST(SliderParam, CarriesTheDefaultFlagsOfItsHost)
{
    for (int32_t appl : {kHostApplFxtc, kOtherHostId}) {
        HostFlagsScope scope(appl, 0x20);
        ParamTestHost host;
        ParamTestEffect effect;
        SliderParam p(26, "Region Blend", 0, 1000, 0, 200, 0, 1);
        AttachParam(p, effect, host);
        p.AddToHost();
        ASSERT_EQ(host.added.size(), 1u);
        EXPECT_EQ(host.added[0].flags, appl == kHostApplFxtc ? 0x20 : 0) << std::hex << appl;
    }
}

TEST(SliderParam, ReadsTheHostValueAndRecordsNothing)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    SliderParam p(4, "Falloff Distance", 0, 100, 0, 100, 100, 1);
    AttachParam(p, effect, host, &list);
    list[4].u.fs_d.value = 6553600;
    EXPECT_EQ(p.GetInt(), 6553600);
    EXPECT_EQ(p.GetFloat(), 100.0f);
    list[4].u.fs_d.value = 98304;
    EXPECT_EQ(p.GetFloat(), 1.5f);
    list[4].u.fs_d.value = -16384;
    EXPECT_EQ(p.GetFloat(), -0.25f);

    ValueMap map(nullptr);
    p.StoreValue(map);
    EXPECT_TRUE(map.records.empty());
    EXPECT_EQ(map.flags, 899);
}

TEST(KeyedSliderParam, TakesRangeAndSecondDefaultFromItsKey)
{
    HostFlagsScope scope(kHostApplFxtc, 0);
    // This has to come before the slider is made, because the default precision is picked up in
    // the constructor; a later SetPrecision replaces it for that slider.
    SetDefaultSliderPrecision(2);
    ParamTestHost host;
    ParamTestEffect effect;
    // The range and default are not passed in but come from the key's row: 100 x 65536 = 6553600
    // for both maxima and 50 x 65536 = 3276800 for the default.
    KeyedSliderParam p(6, 0, "Keyed", 46, 0, nullptr, nullptr);  // row 0..100, second default 50
    AttachParam(p, effect, host);
    EXPECT_EQ(p.precision, 2) << "the default slider precision at construction";
    p.SetPrecision(3);
    ASSERT_EQ(p.AddToHost(), 0);
    const SliderBytes got = ReadSlider(host.added.at(0));
    EXPECT_EQ(got.validMin, 0);
    EXPECT_EQ(got.sliderMin, 0);
    EXPECT_EQ(got.validMax, 6553600);
    EXPECT_EQ(got.sliderMax, 6553600);
    EXPECT_EQ(got.value, 3276800);
    EXPECT_EQ(got.dephault, 3276800);
    EXPECT_EQ(got.precision, 3);
}

// The fifth constructor argument, 3, selects scaled mode. With scale 4 the default 50 is shown as
// 200 in both steps, while the maximum 100 becomes 400 only once rescale is on.
TEST(KeyedSliderParam, ScaledModeMultipliesTheDefaultAndWithRescaleTheRange)
{
    ParamTestHost host;
    ParamTestEffect effect;
    KeyedSliderParam p(6, 0, "Scaled", 46, 3, nullptr, nullptr);
    AttachParam(p, effect, host);
    p.scale = 4;
    p.AddToHost();
    SliderBytes got = ReadSlider(host.added.at(0));
    EXPECT_EQ(got.dephault, 200 * 65536);
    EXPECT_EQ(got.validMax, 100 * 65536) << "without rescale the range stays";
    p.rescale = 1;
    // AddToHost appends a new record on each call, so the second result is found at index 1.
    p.AddToHost();
    got = ReadSlider(host.added.at(1));
    EXPECT_EQ(got.dephault, 200 * 65536);
    EXPECT_EQ(got.validMax, 400 * 65536);
}

// With rescale on, the host holds a value multiplied by the scale, and GetInt divides it out in
// whole numbers: (200 x 65536 + 3) / 4 drops the remainder and gives 50 x 65536.
TEST(KeyedSliderParam, RescaleReadsTheValueInItsOwnUnits)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    KeyedSliderParam p(6, 0, "Scaled", 46, 3, nullptr, nullptr);
    AttachParam(p, effect, host, &list);
    p.scale = 4;
    p.rescale = 1;
    list[6].u.fs_d.value = 200 * 65536 + 3;  // 200 shown, in units of a quarter
    EXPECT_EQ(p.GetInt(), 50 * 65536);
    // The negative case tells truncation from rounding down: -393218 / 4 is -98304.5, which must
    // become -98304 and not -98305.
    list[6].u.fs_d.value = -(6 * 65536 + 2);
    EXPECT_EQ(p.GetInt(), -(98304)) << "-1.5 x 65536, truncated toward zero";
    // A scale of 0 would divide by zero, so it is treated as no scaling.
    p.scale = 0;
    EXPECT_EQ(p.GetInt(), -(6 * 65536 + 2)) << "a zero scale reads the value as it is";
}

// A switch parameter whose value the test sets.
class FixedSwitch : public ParamBase
{
  public:
    // One object can play both roles in the test below: GetBool answers as the switch and GetFloat
    // as the link value.
    FixedSwitch(bool onArg, float valueArg) : ParamBase(9, 0, "Switch"), on(onArg), value(valueArg) {}
    int32_t AddToHost() override { return 0; }
    void StoreValue(ValueMap&) override {}
    bool GetBool() override { return on; }
    float GetFloat() override { return value; }
    bool on;
    float value;
};

// The link value replaces the slider's own only if a link and a switch are both given and the
// switch is on; in the other cases 25 is stored. Either pointer may be null, so both are checked
// before use.
TEST(KeyedSliderParam, RecordsTheLinkValueWhileTheSwitchIsOn)
{
    struct Case
    {
        bool linked, switchOn, switchSet;
        float expected;
        const char* why;
    };
    const Case cases[] = {
        {true, true, true, 7.5f, "switch on: the link value"},
        {true, false, true, 25.0f, "switch off: the own value"},
        {true, true, false, 25.0f, "no switch: the own value"},
        {false, true, true, 25.0f, "no link value: the own value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ParamTestHost host;
        ParamTestEffect effect;
        HostParamList list(8);
        FixedSwitch other(c.switchOn, 7.5f);
        KeyedSliderParam p(6, 0, "Linked", 46, 0, c.linked ? &other : nullptr,
                           c.switchSet ? &other : nullptr);
        AttachParam(p, effect, host, &list);
        list[6].u.fs_d.value = 25 * 65536;
        ValueMap map(nullptr);
        p.StoreValue(map);
        ASSERT_TRUE(map.HasKey(46));
        EXPECT_EQ(map.records.at(46).kind, 4);
        EXPECT_EQ(map.GetFloat(46), c.expected);
    }
}

// The stored number is the host value over the scale, 30 / 4 = 7.5, so the map holds unscaled
// units. A zero scale stores 0 here, whereas GetInt with rescale on falls back to the raw value.
TEST(KeyedSliderParam, ScaledModeRecordsTheValueDividedByTheScale)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    KeyedSliderParam p(6, 0, "Scaled", 46, 3, nullptr, nullptr);
    AttachParam(p, effect, host, &list);
    list[6].u.fs_d.value = 30 * 65536;
    p.scale = 4;
    ValueMap map(nullptr);
    p.StoreValue(map);
    EXPECT_EQ(map.GetFloat(46), 7.5f);
    p.scale = 0;
    // Storing again under the same key replaces the earlier 7.5 instead of keeping it.
    p.StoreValue(map);
    EXPECT_EQ(map.GetFloat(46), 0.0f) << "a zero scale records 0";

    // This slider is never attached, so storing it also covers a parameter without an owner.
    KeyedSliderParam noKey(7, 0, "No key", -1, 0, nullptr, nullptr);
    ValueMap empty(nullptr);
    noKey.StoreValue(empty);
    EXPECT_TRUE(empty.records.empty());
}

// The host's angle is the effect's angle plus 90, so a default of 0 is sent as 90 x 65536 =
// 5898240. The plain base class adds no offset and reaches the same number from a default of 90.
TEST(AngleParam, ShowsTheHostTheAngleOffsetByNinety)
{
    ParamTestHost host;
    ParamTestEffect effect;
    AngleParam direction(3, 1, "Direction", 5);
    AttachParam(direction, effect, host);
    // Values left in the control fields have to be overwritten, or the host would be told of a
    // custom control.
    direction.definition.ui_flags = 7;  // whatever was there is replaced
    direction.definition.ui_width = 5;
    ASSERT_EQ(direction.AddToHost(), 0);
    const HostParamDef& d = host.added.at(0);
    EXPECT_EQ(d.param_type, 3);
    EXPECT_STREQ(d.name, "Direction");
    EXPECT_EQ(d.ui_flags, 0);
    EXPECT_EQ(d.ui_width, 0);
    EXPECT_EQ(d.ui_height, 0);
    EXPECT_EQ(DefWord(d, 56), 5898240);
    EXPECT_EQ(DefWord(d, 60), 5898240);

    AngleParamBase plain(3, 1, "Plain angle", 110);  // second default 90, no offset
    AttachParam(plain, effect, host);
    plain.AddToHost();
    EXPECT_EQ(DefWord(host.added.at(1), 56), 5898240);
}

// Reading takes the 90 off again: host 0 gives -90. The result is not wrapped to a full turn, so
// 450.5 gives 360.5 and several turns survive.
TEST(AngleParam, ReportsTheHostAngleMinusItsOffset)
{
    struct Case
    {
        int32_t host;
        float angle, angleBase;
    };
    const Case cases[] = {{0, -90.0f, 0.0f},
                          {5898240, 0.0f, 90.0f},
                          {-65536 * 45, -135.0f, -45.0f},
                          {65536 * 450 + 32768, 360.5f, 450.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        ParamTestHost host;
        ParamTestEffect effect;
        HostParamList list(8);
        AngleParam a(3, 1, "Direction", 5);
        AngleParamBase b(4, 1, "Base", 5);
        AttachParam(a, effect, host, &list);
        // The first AttachParam already gave the effect its host list, so the second angle needs
        // nothing but the owner.
        b.owner = &effect;
        list[3].u.ad.value = c.host;
        list[4].u.ad.value = c.host;
        EXPECT_EQ(a.GetFloat(), c.angle);
        EXPECT_EQ(b.GetFloat(), c.angleBase);
    }
}

// The map gets the effect's angle, not the host's: 120 - 90 = 30.
TEST(AngleParam, RecordsDegreesWithoutTheOffset)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    AngleParam a(3, 1, "Direction", 5);
    AttachParam(a, effect, host, &list);
    list[3].u.ad.value = 65536 * 120;
    ValueMap map(nullptr);
    a.StoreValue(map);
    ASSERT_TRUE(map.HasKey(5));
    EXPECT_EQ(map.records.at(5).kind, 4);
    EXPECT_EQ(map.GetFloat(5), 30.0f);

    AngleParam noKey(3, 1, "No key", -1);
    ValueMap empty(nullptr);
    noKey.StoreValue(empty);
    EXPECT_TRUE(empty.records.empty());
}

// Defaults are sent as a percentage of the layer, so a half becomes 0.5 x 100 x 65536 = 3276800.
// Each number is written twice, as value and as default. The last argument is inverted on its way
// to the host: unrestricted 1 gives a restrict byte of 0.
TEST(PointParam, AddsItsDefaultsInPercentOfTheLayer)
{
    struct Case
    {
        const char* name;
        int16_t hKey, vKey;
        int32_t unrestricted;
        int32_t x, y;
        uint8_t restrictBounds;
    };
    const Case cases[] = {
        {"Light Center", 92, 93, 1, 3276800, 3276800, 0},     {"Region Top-Left", 23, 24, 1, 0, 0, 0},
        {"Region Bot-Right", 25, 26, 1, 6553600, 6553600, 0}, {"Kept inside", 92, 93, 0, 3276800, 3276800, 1},
        {"Asymmetric", 66, 46, 1, 0, 50 * 100 * 65536, 0},  // default of 66, second default of 46
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamTestHost host;
        ParamTestEffect effect;
        PointParam p(2, 1, c.name, c.hKey, c.vKey, c.unrestricted);
        AttachParam(p, effect, host);
        ASSERT_EQ(p.AddToHost(), 0);
        const HostParamDef& d = host.added.at(0);
        EXPECT_EQ(d.param_type, 6);
        EXPECT_STREQ(d.name, c.name);
        EXPECT_EQ(DefWord(d, 56), c.x);
        EXPECT_EQ(DefWord(d, 68), c.x);
        EXPECT_EQ(DefWord(d, 60), c.y);
        EXPECT_EQ(DefWord(d, 72), c.y);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&d)[67], c.restrictBounds);
    }
}

// GetX and GetY divide the pixel position by the frame size, 320 / 640 = 0.5, while GetPosition
// hands out the 16.16 pixels unchanged. Nothing is clamped, so -160 gives -0.25 and 720 of 480
// gives 1.5.
TEST(PointParam, ReportsFractionsOfTheFrameAndTheHostPosition)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    PointParam p(2, 1, "Light Center", 92, 93, 1);
    AttachParam(p, effect, host, &list, 640, 480);
    list[2].u.td.x_value = 320 * 65536;
    list[2].u.td.y_value = 240 * 65536;
    EXPECT_EQ(p.GetX(), 0.5f);
    EXPECT_EQ(p.GetY(), 0.5f);
    int32_t x = 0, y = 0;
    p.GetPosition(x, y);
    EXPECT_EQ(x, 20971520);
    EXPECT_EQ(y, 15728640);

    list[2].u.td.x_value = -160 * 65536;  // the point may leave the layer
    list[2].u.td.y_value = 720 * 65536;
    EXPECT_EQ(p.GetX(), -0.25f);
    EXPECT_EQ(p.GetY(), 1.5f);
}

// Without a check for zero, the division would give infinity, which would then spread through
// later arithmetic.
TEST(PointParam, AFrameSizeOfZeroGivesZeroFractions)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    PointParam p(2, 1, "Light Center", 92, 93, 1);
    AttachParam(p, effect, host, &list, 0, 0);
    list[2].u.td.x_value = 65536;
    list[2].u.td.y_value = 65536;
    EXPECT_EQ(p.GetX(), 0.0f);
    EXPECT_EQ(p.GetY(), 0.0f);
}

// The conversion runs the other way for a checked-out copy: its definition holds 16.16 fractions,
// so GetX reads 16384 as 0.25 whatever the frame size, and GetPosition multiplies by it, 0.25 x
// 640 = 160 pixels.
TEST(PointParam, ACheckedOutCopyHoldsFractions)
{
    ParamTestHost host;
    ParamTestEffect effect;
    PointParam p(2, 1, "Light Center", 92, 93, 1);
    AttachParam(p, effect, host, nullptr, 640, 480);
    // The flag is set by hand without a checkout through the host, so it is cleared again before
    // the parameter is destroyed.
    p.checkedOut = 1;
    p.definition.u.td.x_value = 16384;  // 0.25
    p.definition.u.td.y_value = 49152;  // 0.75
    EXPECT_EQ(p.GetX(), 0.25f);
    EXPECT_EQ(p.GetY(), 0.75f);
    int32_t x = 0, y = 0;
    p.GetPosition(x, y);
    EXPECT_EQ(x, 160 * 65536);
    EXPECT_EQ(y, 360 * 65536);
    p.checkedOut = 0;
}

// A point is stored as a pair or not at all: one missing key suppresses the other coordinate too,
// so the map never holds half a position. With both keys, 160 / 640 and 120 / 480 each give 0.25.
TEST(PointParam, RecordsBothFractionsOnlyWithBothKeys)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(8);
    PointParam both(2, 1, "Both", 92, 93, 1);
    PointParam noX(3, 1, "No x", -1, 93, 1);
    PointParam noY(4, 1, "No y", 92, -1, 1);
    AttachParam(both, effect, host, &list, 640, 480);
    noX.owner = noY.owner = &effect;
    for (int i : {2, 3, 4}) {
        list[i].u.td.x_value = 160 * 65536;
        list[i].u.td.y_value = 120 * 65536;
    }
    ValueMap none(nullptr);
    noX.StoreValue(none);
    noY.StoreValue(none);
    EXPECT_TRUE(none.records.empty());

    ValueMap map(nullptr);
    both.StoreValue(map);
    ASSERT_EQ(map.records.size(), 2u);
    EXPECT_EQ(map.GetFloat(92), 0.25f);
    EXPECT_EQ(map.GetFloat(93), 0.25f);
    EXPECT_EQ(map.records.at(92).kind, 4);
    EXPECT_EQ(map.records.at(93).kind, 4);
}

// The default colour comes from the key's registry row, but its alpha is sent as 255 whatever the
// row holds. The bytes are compared in the order alpha, red, green, blue.
TEST(ColorParam, AddsTheRegistryColourOpaqueAsDefaultAndValue)
{
    struct Case
    {
        const char* name;
        int16_t key;
        ArgbPixel expected;
    };
    const Case cases[] = {
        {"Light Color", 55, {255, 255, 255, 255}},
        {"Color", 114, {255, 0, 0, 0}},  // registry colour all zero: the host's default gets alpha 255
        {"Translucent row", 58, {255, 60, 80, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamTestHost host;
        ParamTestEffect effect;
        ColorParam p(15, 1, c.name, c.key);
        AttachParam(p, effect, host);
        ASSERT_EQ(p.AddToHost(), 0);
        const HostParamDef& d = host.added.at(0);
        EXPECT_EQ(d.param_type, 5);
        EXPECT_STREQ(d.name, c.name);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&d);
        const uint8_t expected[4] = {c.expected.alpha, c.expected.red, c.expected.green, c.expected.blue};
        EXPECT_EQ(std::memcmp(bytes + 60, expected, 4), 0) << "dephault";
        EXPECT_EQ(std::memcmp(bytes + 56, expected, 4), 0) << "value starts as the default";
    }
}

// Reading and storing leave the host's colour alone, alpha included: 10 stays 10 and is not raised
// to 255 as it is for the default.
TEST(ColorParam, ReportsAndRecordsTheHostBytesAsTheyAre)
{
    ParamTestHost host;
    ParamTestEffect effect;
    HostParamList list(32);
    ColorParam p(31, 1, "Color", 114);
    AttachParam(p, effect, host, &list);
    list[31].u.cd.value = ArgbPixel(10, 20, 30, 40);
    ArgbPixel c;
    p.GetColor(c);
    EXPECT_EQ(c, ArgbPixel(10, 20, 30, 40));

    ValueMap map(nullptr);
    p.StoreValue(map);
    ASSERT_TRUE(map.HasKey(114));
    EXPECT_EQ(map.records.at(114).kind, 4);
    ArgbPixel recorded;
    map.GetColor(recorded, 114);
    EXPECT_EQ(recorded, ArgbPixel(10, 20, 30, 40));
}

}  // namespace
