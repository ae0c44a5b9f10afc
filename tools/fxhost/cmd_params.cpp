// fxhost params: the effect's settings, listed.
#include <iostream>
#include <string>

#include "cmd_common.h"
#include "param_help.h"
#include "param_values.h"
#include "png_io.h"
#include "sample_picture.h"

const char kParamsHelp[] =
    "usage: fxhost params [--json | --markdown] [--input IN.png]\n\nLists the effect's settings: name, kind, units, range, default (in the form\n"
    "'fxhost render --set' takes it) and what it does.\n\n"
    "  --json          machine-readable form (fxhost params --json)\n"
    "  --markdown      a Markdown table, as in the README (fxhost params --markdown)\n"
    "  --input IN.png  give points in pixels of this picture rather than of the 1280 x 720 sample\n"
    "                  (fxhost params --input photo.png)\n";

int CmdParams(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    enum class Form { Text, Json, Markdown } form = Form::Text;
    int32_t layerWidth = kSampleWidth, layerHeight = kSampleHeight;
    while (args.More()) {
        const std::string option = args.Next();
        if (option == "--json" || option == "--markdown") {
            if (!TakesNoValue(args, "params", option, err))
                return kExitUsage;
            form = option == "--json" ? Form::Json : Form::Markdown;
        } else if (option == "--input") {
            std::string path, error;
            HostImage picture;
            if (!OptionValue(args, "params", option, &path, err))
                return kExitUsage;
            if (path.empty())
                return Usage(err, "params", "--input needs a file name");
            PngShape sizeOnly;  // only the size is wanted: no pixel is decoded
            sizeOnly.sizeOnly = true;
            if (!ReadPng(path, &picture, &error, nullptr, sizeOnly)) {
                err << "fxhost params: " << error << "\n";
                return kExitModuleError;
            }
            layerWidth = picture.width;
            layerHeight = picture.height;
        } else {
            if (const int status = OtherOption(host, args, "params", option, err); status != kExitOk)
                return status;
        }
    }
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    // Entry 0 is the layer the effect is applied to, the host's own: the list is what the effect adds.
    const int count = static_cast<int>(host.params.size()) - 1;
    if (form == Form::Json) {
        out << ParamListJson(host.paramPointers, layerWidth, layerHeight);
    } else if (form == Form::Markdown) {
        out << ParamMarkdownHeader();
        for (int i = 1; i <= count; ++i)
            out << ParamMarkdownRow(i, *host.params[static_cast<size_t>(i)], layerWidth, layerHeight) << "\n";
    } else {
        out << count << " parameters (points in pixels of a " << layerWidth << " x " << layerHeight << " input)\n";
        for (int i = 1; i <= count; ++i) {
            const HostParamDef& def = *host.params[static_cast<size_t>(i)];
            out << DescribeParam(i, def, layerWidth, layerHeight) << "\n";
            if (const std::string doc = ParamDocLine(def); !doc.empty())
                out << "    " << doc << "\n";
        }
    }
    host.Call(HostCommand::GlobalSetdown);
    return kExitOk;
}
