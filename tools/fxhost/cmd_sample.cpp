// fxhost sample: the built-in sample picture, or a picture made for a gel or matte layer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cmd_common.h"
#include "param_values.h"
#include "png_io.h"
#include "sample_picture.h"

const char kSampleHelp[] =
    "usage: fxhost sample --output FILE.png [--blur R] [--tint COLOUR] [--gradient FROM..TO]\n\n"
    "Writes the built-in 1280 x 720 sample picture (the input of a render without --input),\n"
    "or a picture made for a gel or matte layer:\n\n"
    "  -o, --output FILE.png  the picture (--output sample.png)\n"
    "  --blur R            box-blurred, R pixels each way, 0 to 200 (--blur 24)\n"
    "  --tint COLOUR       colours multiplied by #rrggbb, #rgb, r,g,b or a colour name\n"
    "                      (--tint '#40c0ff')\n"
    "  --gradient FROM..TO instead of the sample, a top-to-bottom ramp between two colours\n"
    "                      (--gradient '#ff4000..#2060ff')\n";

int CmdSample(Args& args, std::ostream& out, std::ostream& err)
{
    std::string path;
    int32_t blur = 0;
    bool tinted = false;
    HostParamDef tint;
    std::memset(static_cast<void*>(&tint), 0, sizeof(tint));
    tint.param_type = static_cast<int32_t>(HostParamType::Color);
    std::snprintf(tint.name, sizeof(tint.name), "--tint");
    bool gradient = false;
    HostParamDef gradientFrom = tint, gradientTo = tint;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value, error;
        if (option == "--output") {
            if (!OptionValue(args, "sample", option, &path, err))
                return kExitUsage;
        } else if (option == "--blur") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            char* end = nullptr;
            const long radius = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || radius < 0 || radius > 200)
                return Usage(err, "sample", "--blur takes a radius of 0 to 200 pixels, not \"" + value + "\"");
            blur = static_cast<int32_t>(radius);
        } else if (option == "--tint") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            if (!SetParamValue(tint, value, 1, 1, &error))
                return Usage(err, "sample", error);
            tinted = true;
        } else if (option == "--gradient") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            const size_t dots = value.find("..");
            if (dots == std::string::npos || !SetParamValue(gradientFrom, value.substr(0, dots), 1, 1, &error) ||
                !SetParamValue(gradientTo, value.substr(dots + 2), 1, 1, &error))
                return Usage(err, "sample", "--gradient takes two colours as FROM..TO, not \"" + value + "\"");
            gradient = true;
        } else {
            return UnknownOption("sample", option, {"--output", "--blur", "--tint", "--gradient"}, err);
        }
    }
    if (path.empty())
        return Usage(err, "sample", "--output is needed");
    int status = kExitOk;
    if (!OutputUsable("sample", path, err, &status))
        return status;
    HostImage picture = BlurImage(
        gradient ? MakeGradientPicture(gradientFrom.u.cd.value, gradientTo.u.cd.value) : MakeSamplePicture(), blur);
    if (tinted)
        picture = TintImage(picture, tint.u.cd.value);
    std::string error;
    if (!WritePng(path, picture, &error)) {
        err << "fxhost sample: " << error << "\n";
        return kExitModuleError;
    }
    out << path << " (" << kSampleWidth << " x " << kSampleHeight << ")\n";
    return kExitOk;
}
