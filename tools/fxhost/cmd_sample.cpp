// fxhost sample: the built-in sample picture, or a picture made for a gel or matte layer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cmd_common.h"
#include "param_values.h"
#include "png_io.h"
#include "sample_picture.h"

// Turns the arguments after the sample command into one PNG: a built-in picture, a scene, a
// two-colour ramp, or a contact sheet of pictures read from disk. CmdSample parses every option
// into locals first, then rejects combinations that contradict each other, and only then reads,
// draws and writes. Bad arguments end in a usage status, while a PNG that can't be read or written
// ends in kExitModuleError. The help text repeats the limits that the parser enforces, so the two
// must change together.
const char kSampleHelp[] =
    "usage: fxhost sample --output FILE.png [--scene | --gradient FROM..TO] [--blur R] [--tint COLOUR]\n"
    "       fxhost sample --output FILE.png --tile FILE.png[=LABEL]... [--columns N]\n\n"
    "Writes the built-in 1280 x 720 sample picture (the input of a render without --input),\n"
    "a photo-like scene, a picture made for a gel or matte layer, or a contact sheet:\n\n"
    "  -o, --output FILE.png  the picture (--output sample.png)\n"
    "  --scene             instead of the sample, an opaque scene: sky, sun, hills, lettering\n"
    "                      (--scene)\n"
    "  --blur R            box-blurred, R pixels each way, 0 to 200 (--blur 24)\n"
    "  --tint COLOUR       colours multiplied by #rrggbb, #rgb, r,g,b or a colour name\n"
    "                      (--tint '#40c0ff')\n"
    "  --gradient FROM..TO instead of the sample, a top-to-bottom ramp between two colours\n"
    "                      (--gradient '#ff4000..#2060ff')\n"
    "  --tile FILE[=LABEL] a picture of a contact sheet, in order, with a label under it in\n"
    "                      block letters (--tile 'screen.png=Screen')\n"
    "  --columns N         tiles in a row of the sheet, default all (--columns 5)\n";

namespace {

// text as a whole number from lo to hi.
bool WholeNumber(const std::string& text, long lo, long hi, int32_t* out)
{
    // strtol stops at the first character it can't use, so "24px" leaves end at 'p' and is
    // refused. Empty text would leave end on the terminator with n at 0, hence its own test. A
    // number too big for long is clamped to the limits of long, which the range test turns away as
    // long as lo and hi lie inside them. *out is untouched on failure.
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < lo || n > hi)
        return false;
    *out = static_cast<int32_t>(n);
    return true;
}

}  // namespace

int CmdSample(Args& args, std::ostream& out, std::ostream& err)
{
    std::string path;
    // 0 means no blur, whether by default or from --blur 0, so an explicit --blur 0 passes the
    // check against --tile.
    int32_t blur = 0;
    bool tinted = false;
    HostParamDef tint;
    std::memset(static_cast<void*>(&tint), 0, sizeof(tint));
    tint.param_type = static_cast<int32_t>(HostParamType::Color);
    std::snprintf(tint.name, sizeof(tint.name), "--tint");
    bool gradient = false, scene = false;
    // Copies of the prepared definition, so both ends of the ramp are already of Color type when
    // SetParamValue parses into them.
    HostParamDef gradientFrom = tint, gradientTo = tint;
    std::vector<std::string> tilePaths, tileLabels;
    // 0 stands for "not given"; the parser accepts 1 to 100, so no typed value can be mistaken for
    // it.
    int32_t columns = 0;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value, error;
        if (option == "--output") {
            if (!OptionValue(args, "sample", option, &path, err))
                return kExitUsage;
        } else if (option == "--blur") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            if (!WholeNumber(value, 0, 200, &blur))
                return Usage(err, "sample", "--blur takes a radius of 0 to 200 pixels, not \"" + value + "\"");
        } else if (option == "--tint") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            if (!SetParamValue(tint, value, 1, 1, &error))
                return Usage(err, "sample", error);
            tinted = true;
        } else if (option == "--gradient") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            // Splits at the first "..": in "#ff4000..#2060ff" dots is 7, giving "#ff4000" and,
            // from index 9, "#2060ff".
            const size_t dots = value.find("..");
            if (dots == std::string::npos || !SetParamValue(gradientFrom, value.substr(0, dots), 1, 1, &error) ||
                !SetParamValue(gradientTo, value.substr(dots + 2), 1, 1, &error))
                return Usage(err, "sample", "--gradient takes two colours as FROM..TO, not \"" + value + "\"");
            gradient = true;
        } else if (option == "--scene") {
            if (!TakesNoValue(args, "sample", option, err))
                return kExitUsage;
            scene = true;
        } else if (option == "--tile") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            // The first '=' ends the path, so a label may contain '=' but a path may not.
            // "screen.png=Screen" splits at 10; without '=' the npos length keeps the whole value
            // as the path and the label is empty.
            const size_t equals = value.find('=');
            tilePaths.push_back(value.substr(0, equals));
            // Pushed even when empty, to keep tileLabels in step with tilePaths, index by index.
            tileLabels.push_back(equals == std::string::npos ? std::string() : value.substr(equals + 1));
            if (tilePaths.back().empty())
                return Usage(err, "sample", "--tile takes FILE.png or FILE.png=LABEL, not \"" + value + "\"");
        } else if (option == "--columns") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            if (!WholeNumber(value, 1, 100, &columns))
                return Usage(err, "sample", "--columns takes 1 to 100, not \"" + value + "\"");
        } else {
            return UnknownOption("sample", option, {"--output", "--blur", "--tint", "--gradient"}, err);
        }
    }
    if (path.empty())
        return Usage(err, "sample", "--output is needed");
    int status = kExitOk;
    if (!OutputUsable("sample", path, err, &status))
        return status;
    // Conflicts are checked after the loop, so the order of options on the command line doesn't
    // matter.
    if (scene && gradient)
        return Usage(err, "sample", "--scene and --gradient are two pictures: give one");
    if (!tilePaths.empty() && (scene || gradient || blur > 0 || tinted))
        return Usage(err, "sample", "--tile makes a contact sheet of its pictures alone");
    if (tilePaths.empty() && columns > 0)
        return Usage(err, "sample", "--columns needs --tile");
    std::string error;
    HostImage picture;
    if (!tilePaths.empty()) {
        std::vector<HostImage> tiles(tilePaths.size());
        for (size_t i = 0; i < tilePaths.size(); ++i) {
            if (!ReadPng(tilePaths[i], &tiles[i], &error)) {
                err << "fxhost sample: " << error << "\n";
                return kExitModuleError;
            }
        }
        // Without --columns the tile count is used, which puts all the pictures in one row.
        picture = MakeContactSheet(tiles, tileLabels, columns > 0 ? columns : static_cast<int32_t>(tiles.size()));
    } else {
        // Blur and tint apply to whichever of the three pictures is chosen, with the tint
        // multiplied in after the blur.
        picture = BlurImage(gradient ? MakeGradientPicture(gradientFrom.u.cd.value, gradientTo.u.cd.value)
                                     : scene ? MakeScenePicture() : MakeSamplePicture(),
                            blur);
        if (tinted)
            picture = TintImage(picture, tint.u.cd.value);
    }
    if (!WritePng(path, picture, &error)) {
        err << "fxhost sample: " << error << "\n";
        return kExitModuleError;
    }
    // Reached only once WritePng has succeeded, so a printed path and size mean that the picture
    // was written.
    out << path << " (" << picture.width << " x " << picture.height << ")\n";
    return kExitOk;
}
