#pragma once
// A test fixture that drives the effect module through its entry function as a host does: a
// private settings file, GlobalSetup and ParamsSetup on one input picture, parameters set by their
// captions from text, and frames rendered into a transparent-black output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "host/effect_base.h"
#include "image/pixel.h"
#include "module_host.h"
#include "param_values.h"

inline int32_t FX_HOST_CALL EffectRigEntry(int32_t command, HostInData* in, HostOutData* out,
                                           HostParamDef** list, HostWorld* output, void* extra)
{
    return RunEffectCommand(command, in, out, list, output, extra);
}

class EffectRig : public ::testing::Test {
protected:
    // Call from SetUp: settingsName names the private settings file in the test folder; the frame
    // takes the picture's size at full resolution, 30 frames a second.
    void StartEffect(const std::string& settingsName, HostImage picture)
    {
        settingsPath_ = testing::TempDir() + settingsName;
        std::remove(settingsPath_.c_str());
        setenv("FX_SETTINGS_FILE", settingsPath_.c_str(), 1);
        host_.UseEntryPoint(EffectRigEntry);
        input_ = std::move(picture);
        host_.in.width = input_.width;
        host_.in.height = input_.height;
        host_.in.downsample_x_num = host_.in.downsample_y_num = 1;
        host_.in.downsample_x_den = host_.in.downsample_y_den = 1;
        host_.in.time_scale = 30;
        host_.in.time_step = 1;
        ASSERT_EQ(host_.Call(HostCommand::GlobalSetup), 0);
        ASSERT_EQ(host_.Call(HostCommand::ParamsSetup), 0);
    }
    void TearDown() override
    {
        host_.Call(HostCommand::GlobalSetdown);
        std::remove(settingsPath_.c_str());
    }

    // Sets the parameter of that caption from text as the user would; false, with the reason in
    // *error, when there is no such parameter or the text is refused.
    bool TrySet(const char* name, const std::string& value, std::string* error)
    {
        for (auto& def : host_.params)
            if (std::strcmp(def->name, name) == 0)
                return SetParamValue(*def, value, input_.width, input_.height, error);
        *error = std::string("no parameter ") + name;
        return false;
    }

    // Renders one frame of input_ into a transparent-black output_ (checkout counts from 0) and
    // returns the module's error.
    int32_t RenderFrame()
    {
        output_.width = input_.width;
        output_.height = input_.height;
        output_.pixels.assign(input_.pixels.size(), ArgbPixel(0, 0, 0, 0));
        HostWorld inputWorld = WorldOfImage(input_);
        HostWorld outputWorld = WorldOfImage(output_);
        host_.checkouts = host_.checkins = 0;
        host_.PrepareRenderList(&inputWorld);
        const int32_t code = host_.Call(HostCommand::Render, &outputWorld);
        host_.ClearRenderList();
        return code;
    }

    std::string settingsPath_;
    ModuleHost host_;
    HostImage input_;
    HostImage output_;
};
