// fxhost params: the effect's settings, listed.
#include <iostream>
#include <string>

#include "cmd_common.h"
#include "param_help.h"
#include "param_values.h"
#include "png_io.h"
#include "sample_picture.h"

const char kParamsHelp[] =
    "usage: fxhost params [NAME] [--json | --markdown] [--input IN.png] [--verbose]\n\n"
    "Lists the effect's settings: name, kind, units, range, default (in the form\n"
    "'fxhost render --set' takes it) and what it does; with a NAME, that one setting in full.\n\n"
    "  NAME            one setting, in any case: what it does, its units, range, default and\n"
    "                  items (fxhost params \"Apply Mode\")\n"
    "  --json          machine-readable form (fxhost params --json)\n"
    "  --markdown      a Markdown table, as in the README (fxhost params --markdown)\n"
    "  -i, --input IN.png  give points in pixels of this picture rather than of the 1280 x 720\n"
    "                  sample (fxhost params --input photo.png)\n"
    "  --verbose       the host's flags, slider precisions and banner sizes too (--verbose)\n";

namespace {

// "fxhost params NAME".
int ShowSetting(const ModuleHost& host, const std::string& name, int32_t layerWidth, int32_t layerHeight,
                std::ostream& out, std::ostream& err)
{
    // Searches the list that parameter setup fills, so SetUpEffect must have succeeded before this
    // is called.
    const int32_t index = FindParamIndex(host.paramPointers, name);
    if (index < 0)
        return Usage(err, "params", "no setting \"" + name + "\"" + DidYouMean(name, ParamNames(host.paramPointers)) +
                                        "; 'fxhost params' lists them all");
    out << DescribeSetting(*host.params[static_cast<size_t>(index)], layerWidth, layerHeight);
    return kExitOk;
}

}  // namespace

int CmdParams(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    // When both --json and --markdown are given, the later one decides.
    enum class Form { Text, Json, Markdown } form = Form::Text;
    // Size that point values are expressed in; it stays at the sample picture's size unless
    // --input replaces it.
    int32_t layerWidth = kSampleWidth, layerHeight = kSampleHeight;
    bool verbose = false;
    std::string setting;
    while (args.More()) {
        // Whatever does not start with a dash is the setting name. Peek leaves it untaken, so the
        // message about a second name can still quote it.
        if (args.Peek().rfind("-", 0) != 0) {
            if (!setting.empty())
                return Usage(err, "params", "takes one setting name, not \"" + args.Peek() + "\" too");
            setting = args.Next();
            continue;
        }
        // Next turns "-i" into "--input", so the short form needs no branch of its own here.
        const std::string option = args.Next();
        if (option == "--verbose") {
            if (!TakesNoValue(args, "params", option, err))
                return kExitUsage;
            verbose = true;
        } else if (option == "--json" || option == "--markdown") {
            if (!TakesNoValue(args, "params", option, err))
                return kExitUsage;
            form = option == "--json" ? Form::Json : Form::Markdown;
        } else if (option == "--input") {
            std::string path, error;
            HostImage picture;
            if (!OptionValue(args, "params", option, &path, err))
                return kExitUsage;
            // "--input=" reaches this point: OptionValue accepts an attached value even when it is
            // empty.
            if (path.empty())
                return Usage(err, "params", "--input needs a file name");
            PngShape sizeOnly;  // only the size is wanted: no pixel is decoded
            sizeOnly.sizeOnly = true;
            if (!ReadPng(path, &picture, &error, nullptr, sizeOnly)) {
                err << "fxhost params: " << error << "\n";
                return kExitModuleError;
            }
            // Only the size outlives this branch; the picture itself is dropped, and a later
            // --input replaces the size again.
            layerWidth = picture.width;
            layerHeight = picture.height;
        } else {
            // The list in braces only feeds the "did you mean" hint, so a new option of this
            // command belongs in it as well as in the chain above.
            const int status = OtherOption(host, args, "params", option,
                                           {"--json", "--markdown", "--input", "--verbose"}, err);
            if (status != kExitOk)
                return status;
        }
    }
    // Points are kept in pixels of the layer: their defaults are turned into pixels of this size.
    host.in.width = layerWidth;
    // Both sizes must be set before SetUpEffect, because the module's parameter setup runs inside
    // it.
    host.in.height = layerHeight;
    // Returning directly is right here: when parameter setup fails, SetUpEffect has already made
    // the GlobalSetdown call.
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    if (!setting.empty()) {
        // The status is kept across the set-down, so an unknown name still exits with 2 after the
        // module has been closed.
        const int status = ShowSetting(host, setting, layerWidth, layerHeight, out, err);
        host.Call(HostCommand::GlobalSetdown);
        return status;
    }
    // Entry 0 is the layer the effect is applied to, the host's own: the list is what the effect adds.
    const int count = static_cast<int>(host.params.size()) - 1;
    // count was cast to int before the subtraction, so an empty list gives -1 and the loops below
    // run zero times instead of wrapping round to a huge number.
    if (form == Form::Json) {
        // Gets the whole pointer list in one call, entry 0 included, whereas the two loops below
        // skip that entry themselves.
        out << ParamListJson(host.paramPointers, layerWidth, layerHeight);
    } else if (form == Form::Markdown) {
        out << ParamMarkdownHeader();
        // i is both the index into host.params and the number shown. With 5 entries count is 4, so
        // rows 1 to 4 are written and the last entry is reached.
        for (int i = 1; i <= count; ++i)
            out << ParamMarkdownRow(i, *host.params[static_cast<size_t>(i)], layerWidth, layerHeight) << "\n";
    } else {
        // The size is stated because the same point has other pixel values for another input.
        out << count << " parameters (points in pixels of a " << layerWidth << " x " << layerHeight << " input)\n";
        for (int i = 1; i <= count; ++i) {
            const HostParamDef& def = *host.params[static_cast<size_t>(i)];
            out << DescribeParam(i, def, verbose) << "\n";
            // A setting with no description gets no second line, rather than an empty indented
            // one.
            if (const std::string doc = ParamDocLine(def); !doc.empty())
                out << "    " << doc << "\n";
        }
    }
    // Closes what SetUpEffect opened. The listing is already written by now, and the result of
    // this call does not change the exit status.
    host.Call(HostCommand::GlobalSetdown);
    return kExitOk;
}
