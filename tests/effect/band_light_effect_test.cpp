// The light effect's identity and its parameter table as the host receives it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effect/band_light_effect.h"
#include "host/effect_base.h"
#include "module_host.h"

namespace {

// Checks the parameter definitions that the effect registers through the host's setup command,
// plus the identity values it reports directly. Entry forwards each host command to
// RunEffectCommand, so the fixture's host reaches the effect by the same call shape as a real
// entry point. A test first calls SetUpHost with an application id, which fills the host's
// parameter list, and then reads entries by index through Def. Expected values sit in constant
// tables by parameter kind; the few one-off entries are checked inline. The identity test needs no
// host and builds the effect itself.
int32_t FX_HOST_CALL Entry(int32_t command, HostInData* in, HostOutData* out, HostParamDef** list,
                           HostWorld* output, void* extra)
{
    return RunEffectCommand(command, in, out, list, output, extra);
}

// One in 16.16 fixed point. The largest table value, 2000, becomes 131072000, which still fits in
// int32_t.
constexpr int32_t kFixedOne = 65536;

// Ranges and defaults are in user units and are scaled only at comparison time. The rows use
// positional initialisation, so the field order here must match them.
struct ParamRow {
    int index;
    const char* name;
    HostParamType type;
    double validMin, validMax, sliderMin, sliderMax, dephault;  // sliders; dephault also for angles
    int precision;
    const char* why;
};

// Defaults as the host receives them (16.16 for numbers).
constexpr ParamRow kSliders[] = {
    {4, "Falloff Distance", HostParamType::FixedSlider, 0, 100, 0, 100, 100, 1, ""},
    {5, "Cone Width", HostParamType::FixedSlider, 0, 1000, 0, 400, 100, 1, ""},
    {6, "Center %", HostParamType::FixedSlider, 0, 100, 0, 100, 5, 1, ""},
    {7, "Shape", HostParamType::FixedSlider, 0, 200, 0, 100, 0, 1, ""},
    {8, "Intensity", HostParamType::FixedSlider, 0, 2000, 0, 200, 50, 1, ""},
    {10, "Edge Intensity", HostParamType::FixedSlider, 0, 500, 0, 200, 0, 1, ""},
    {11, "Edge Threshold", HostParamType::FixedSlider, 0, 100, 0, 100, 0, 1, ""},
    {12, "Edge Pre Blur", HostParamType::FixedSlider, 0, 200, 0, 20, 0, 1, ""},
    {13, "Edge Post Blur", HostParamType::FixedSlider, 0, 200, 0, 40, 3, 1, ""},
    {16, "Ambient Light", HostParamType::FixedSlider, 0, 100, 0, 100, 100, 1, ""},
    {18, "Apply Mix", HostParamType::FixedSlider, 0, 100, 0, 100, 100, 0, "the one slider with precision 0"},
    {26, "Region Blend", HostParamType::FixedSlider, 0, 1000, 0, 200, 0, 1, ""},
    {29, "Black Mask Level", HostParamType::FixedSlider, 0, 255, 0, 255, 0, 1, ""},
    {30, "White Mask Level", HostParamType::FixedSlider, 0, 255, 0, 255, 255, 1, ""},
};

// The default is a choice number, independent of firstItem: "Apply Mode" starts its list with
// "Normal" but defaults to 13.
struct PopupRow {
    int index;
    const char* name;
    int count;
    int dephault;
    const char* firstItem;
};
constexpr PopupRow kPopups[] = {
    {9, "Edges from", 5, 1, "Alpha"},
    {17, "Apply Mode", 23, 13, "Normal"},
    {21, "Gel/Matte", 5, 1, "None"},
    {23, "Region of Interest", 5, 1, "Inside Rectangle"},
    {28, "Make Mask From", 13, 1, "None"},
};

// A checkbox carries two strings that may differ, such as "Shadow Transparent" with the label
// "Transparent". There is no default column because each row must default to 0.
struct CheckRow {
    int index;
    const char* name;
    const char* label;
};
constexpr CheckRow kChecks[] = {
    {14, "View Edges Only", "View Edges Only"},
    {19, "Shadow Transparent", "Transparent"},
    {32, "Invert Mask", "Invert Mask"},
    {33, "View Selectrix", "View Pixels Chosen"},
};

class BandLightTable : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need it. The application id must be set before
    // ParamsSetup, since the fold flags and banner size depend on it.
    void SetUpHost(int32_t applId)
    {
        host_.UseEntryPoint(Entry);
        host_.in.appl_id = applId;
        ASSERT_EQ(host_.Call(HostCommand::ParamsSetup), 0);
        // Valid indices are therefore 0 to 33; the tests look at 1 to 33.
        ASSERT_EQ(host_.params.size(), 34u);
    }
    // Does no range check, so call it only after SetUpHost has filled the list.
    const HostParamDef& Def(int index) { return *host_.params[static_cast<size_t>(index)]; }
    ModuleHost host_;
};

TEST_F(BandLightTable, SlidersCarryTheirRangesAndDefaults)
{
    SetUpHost(kHostApplFxtc);
    for (const ParamRow& row : kSliders) {
        const HostParamDef& def = Def(row.index);
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(def.name, row.name);
        // The type decides which member of u is meaningful, so a mismatch ends the test before
        // u.fs_d is read.
        ASSERT_EQ(def.param_type, static_cast<int32_t>(row.type));
        EXPECT_EQ(def.u.fs_d.valid_min, static_cast<int32_t>(row.validMin * kFixedOne));
        EXPECT_EQ(def.u.fs_d.valid_max, static_cast<int32_t>(row.validMax * kFixedOne));
        EXPECT_EQ(def.u.fs_d.slider_min, static_cast<int32_t>(row.sliderMin * kFixedOne));
        EXPECT_EQ(def.u.fs_d.slider_max, static_cast<int32_t>(row.sliderMax * kFixedOne));
        // "Center %" with default 5 must arrive as 5 * 65536 = 327680.
        EXPECT_EQ(def.u.fs_d.dephault, static_cast<int32_t>(row.dephault * kFixedOne));
        EXPECT_EQ(def.u.fs_d.precision, row.precision) << row.why;
    }
}

TEST_F(BandLightTable, ChoicesLayersPointsAndColours)
{
    SetUpHost(kHostApplFxtc);
    for (const PopupRow& row : kPopups) {
        const HostParamDef& def = Def(row.index);
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(def.name, row.name);
        ASSERT_EQ(def.param_type, static_cast<int32_t>(HostParamType::Popup));
        EXPECT_EQ(def.u.pd.num_choices, row.count);
        EXPECT_EQ(def.u.pd.dephault, row.dephault);
        // Building a std::string from a null pointer is undefined, so this has to stop the test
        // first.
        ASSERT_NE(def.u.pd.namesptr, nullptr);
        // Searching backwards from position 0 can match only at the start. The added "|" makes the
        // whole first item match, so "Normal" would not accept a longer name beginning with it.
        EXPECT_EQ(std::string(def.u.pd.namesptr).rfind(std::string(row.firstItem) + "|", 0), 0u);
    }
    // Tabs and trailing spaces inside items are part of the expected text; trimming them would
    // fail these two checks.
    EXPECT_NE(std::string(Def(17).u.pd.namesptr).find("|Scale Screen\t\t|"), std::string::npos);
    EXPECT_NE(std::string(Def(28).u.pd.namesptr).find("|Green |"), std::string::npos);
    for (const CheckRow& row : kChecks) {
        const HostParamDef& def = Def(row.index);
        EXPECT_STREQ(def.name, row.name);
        ASSERT_EQ(def.param_type, static_cast<int32_t>(HostParamType::Checkbox));
        EXPECT_STREQ(def.u.bd.nameptr, row.label);
        EXPECT_EQ(def.u.bd.dephault, 0);
    }
    for (const int index : {20, 27}) {
        EXPECT_EQ(Def(index).param_type, static_cast<int32_t>(HostParamType::Layer));
        EXPECT_EQ(Def(index).u.layer.dephault, 0) << "no layer at first";
    }
    EXPECT_STREQ(Def(20).name, "Gel/Matte Layer");
    EXPECT_STREQ(Def(27).name, "Mask Layer");

    EXPECT_EQ(Def(3).param_type, static_cast<int32_t>(HostParamType::Angle));
    EXPECT_EQ(Def(3).u.ad.dephault, 90 * kFixedOne) << "shown 90 degrees, read back as 0";
    EXPECT_EQ(Def(2).u.td.x_dephault, 50 * kFixedOne);
    EXPECT_EQ(Def(2).u.td.y_dephault, 50 * kFixedOne);
    EXPECT_EQ(Def(2).u.td.restrict_bounds, 0);
    EXPECT_EQ(Def(24).u.td.x_dephault, 0);
    EXPECT_EQ(Def(25).u.td.y_dephault, 100 * kFixedOne);
    // The arguments run alpha, red, green, blue, so the comparison covers opacity as well as
    // colour.
    EXPECT_EQ(Def(15).u.cd.dephault, ArgbPixel(255, 255, 255, 255));
    EXPECT_EQ(Def(31).u.cd.dephault, ArgbPixel(255, 0, 0, 0)) << "opaque black although the registry colour is 0";
    EXPECT_STREQ(Def(1).name, "Talmo Shimmerbar");
    EXPECT_STREQ(Def(22).name, "Selectrix");
}

TEST_F(BandLightTable, MaskGroupStartsFoldedOnlyInTheFoldingHost)
{
    SetUpHost(kHostApplFxtc);
    // Masking with 0x20 leaves the other flag bits unchecked.
    for (int i = 2; i <= 22; ++i)
        EXPECT_EQ(Def(i).flags & 0x20, 0) << i;
    for (int i = 23; i <= 33; ++i)
        EXPECT_EQ(Def(i).flags & 0x20, 0x20) << i;
    EXPECT_EQ(Def(1).ui_width, 230);
    EXPECT_EQ(Def(1).ui_height, 20);
}

TEST_F(BandLightTable, OtherHostsFoldNothingButTheBanners)
{
    SetUpHost(0x41424344);
    for (int i = 2; i <= 33; ++i) {
        // Entry 22 is a banner, expected to be folded here and checked after the loop.
        if (i == 22)
            continue;
        EXPECT_EQ(Def(i).flags & 0x20, 0) << i;
    }
    EXPECT_EQ(Def(1).flags & 0x20, 0x20);
    EXPECT_EQ(Def(22).flags & 0x20, 0x20);
    EXPECT_EQ(Def(1).ui_width, 0);
}

TEST(BandLightEffectIdentity, VersionFlagsCountAndAbout)
{
    BandLightEffect effect;
    EXPECT_EQ(effect.GetVersion(), 0x100609u);
    EXPECT_EQ(effect.GetOutFlags(), 0x8000u);
    // Must agree with the list size that SetUpHost asserts.
    EXPECT_EQ(effect.GetParamCount(), 34);
    EXPECT_TRUE(effect.AllowsMultiprocessing());
    char about[256];
    EXPECT_EQ(effect.GetAboutText(about), 0);
    // With its terminator the text takes at most 255 of the 256 bytes.
    EXPECT_LE(std::strlen(about), 254u);
    // Only the opening line is fixed, including the five spaces before the newline; the rest may
    // change freely.
    EXPECT_EQ(std::string(about).rfind("Talmo Shimmerbar 2.0     \n", 0), 0u);
}

}  // namespace
