// A value given to --set prints in the --set form, and that form is taken back to the same value:
// what `params` shows can be pasted back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "param_values.h"
#include "support/effect_rig.h"

namespace {

class ParamRoundTripTest : public EffectRig {
protected:
    void SetUp() override
    {
        HostImage picture;
        picture.width = 1920;
        picture.height = 1080;
        picture.pixels.assign(1920u * 1080u, ArgbPixel(255, 10, 20, 30));
        StartEffect("param_round_trip.ini", picture);
    }

    HostParamDef Def(const char* name)
    {
        for (auto& def : host_.params)
            if (std::strcmp(def->name, name) == 0)
                return *def;
        ADD_FAILURE() << "no parameter " << name;
        return HostParamDef{};
    }
};

TEST_F(ParamRoundTripTest, PrintedFormReadsBackToTheSameValue)
{
    struct Case {
        const char* name;
        const char* text;
        const char* form;  // what SetForm prints after the text is taken
    };
    const Case cases[] = {
        {"Light Center", "6,-.000615", "Light Center=6,0"},  // a tiny negative prints as 0, not -0
        {"Light Center", "960,540", "Light Center=960,540"},
        {"Intensity", "-0", "Intensity=0"},
        {"Direction", "-0.0", "Direction=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.text);
        HostParamDef def = Def(c.name);
        std::string error;
        ASSERT_TRUE(SetParamValue(def, c.text, 1920, 1080, &error)) << error;
        const std::string form = SetForm(def);
        EXPECT_EQ(form, c.form);
        HostParamDef again = Def(c.name);
        ASSERT_TRUE(SetParamValue(again, form.substr(form.find('=') + 1), 1920, 1080, &error)) << error;
        EXPECT_EQ(SetForm(again), form);
    }
}

}  // namespace
