#include "commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "module_host.h"
#include "param_values.h"
#include "png_io.h"
#include "progress.h"
#include "sample_picture.h"
#include "sequence.h"

#ifndef FX_DEFAULT_MODULE
#define FX_DEFAULT_MODULE "TalmoShimmerbar.so"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitModuleError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Options dialog (resource 200) controls.
constexpr uint16_t kOptionsDialog = 200;
constexpr int32_t kMultiprocessingBox = 101;
constexpr int32_t kMmxBox = 102;

const char kMainHelp[] =
    "usage: fxhost [--module PATH] [--host-id CODE] COMMAND [options]\n"
    "\n"
    "Loads the effect module and drives it as a host does.\n"
    "\n"
    "commands:\n"
    "  about     print the effect's about text\n"
    "  info      version word, out flags, property list and the stored options\n"
    "  options   answer the options dialog and show the stored options\n"
    "  params    list the parameters the effect adds\n"
    "  render    render a PNG through the effect\n"
    "  banners   draw the banner parameters into the effect-controls window\n"
    "  sample    write the built-in sample picture\n"
    "\n"
    "global options:\n"
    "  --module PATH    module file (default: the one the build made)\n"
    "  --host-id CODE   the host application's four-character id (default FXTC)\n"
    "  --fail-alloc N   testing aid: the module's Nth allocation fails (memory blocks and its own)\n"
    "\n"
    "Run 'fxhost COMMAND --help' for a command's options.\n";

const char kAboutHelp[] = "usage: fxhost about\n\nPrints the effect's about text (command ABOUT).\n";
const char kInfoHelp[] =
    "usage: fxhost info\n\nRuns GLOBAL_SETUP and prints the version word, the out flags, the property\n"
    "list's name, category and entry point, and the option bits stored in the global data.\n";
const char kOptionsHelp[] =
    "usage: fxhost options [--multiprocessing on|off] [--mmx on|off] [--cancel]\n\n"
    "Opens the options dialog (DO_DIALOG) and answers it: the named boxes are set, then OK\n"
    "(or Cancel with --cancel). Prints the stored options afterwards; OK also saves them.\n";
const char kParamsHelp[] =
    "usage: fxhost params [--json] [--input IN.png]\n\nRuns PARAMS_SETUP and lists what the effect added: index, name, type,\n"
    "valid and slider range, default, popup items, the default as --set takes it and the flags.\n\n"
    "  --json          machine-readable form (fxhost params --json)\n"
    "  --input IN.png  give points in pixels of this picture rather than of the 1280 x 720 sample\n"
    "                  (fxhost params --input photo.png)\n";
const char kRenderHelp[] =
    "usage: fxhost render [--input IN.png] --output OUT.png [--set NAME=VALUE]...\n"
    "                     [--layer \"NAME=FILE.png\"]... [--downsample N/D]\n"
    "                     [--quality low|high] [--time T]\n"
    "                     [--frames A..B [--key \"NAME@FRAME=VALUE\"]...] [--quiet]\n\n"
    "Runs GLOBAL_SETUP, PARAMS_SETUP, RENDER (once per frame) and GLOBAL_SETDOWN and writes\n"
    "the output frames. 'fxhost params' lists the parameter names, ranges and defaults.\n\n"
    "  --input IN.png       the layer the effect is applied to (--input photo.png); without it\n"
    "                       the built-in 1280 x 720 sample picture ('fxhost sample')\n"
    "  --output OUT.png     the rendered frame (--output lit.png); with --frames a name with one\n"
    "                       frame number (--output 'sweep_%04d.png')\n"
    "  --set NAME=VALUE     a parameter value in the units the effect shows:\n"
    "                       sliders and angles as numbers (--set \"Intensity=80\",\n"
    "                       --set \"Direction=45\"), points as pixels x,y of the input\n"
    "                       (--set \"Light Center=100,50\"), colours as #rrggbb or r,g,b\n"
    "                       (--set \"Light Color=#ff8000\"), popups by item or 1-based number\n"
    "                       (--set \"Apply Mode=Screen\"), check boxes on or off\n"
    "                       (--set \"Invert Mask=on\")\n"
    "  --layer NAME=FILE    a picture for a layer parameter, scaled to the input's size\n"
    "                       (--layer \"Gel/Matte Layer=gel.png\")\n"
    "  --downsample N/D     down-sample factor of the frame in both directions (--downsample 1/2)\n"
    "  --quality Q          low or high, default high (--quality low)\n"
    "  --time T             current time in seconds at 30 frames a second (--time 1.5)\n"
    "  --frames A..B        render frames A to B; frame F is at time F/30 s (--frames 0..23)\n"
    "  --key NAME@F=VALUE   a key of a parameter at frame F, in the --set form; numbers, angles,\n"
    "                       points and colours run linearly between keys, popups and check boxes\n"
    "                       hold until the next key; --set values hold where no key is given\n"
    "                       (--key \"Light Center@0=640,0\" --key \"Light Center@23=640,720\"\n"
    "                       sweeps the default, level band down the sample; a band does not\n"
    "                       move when its centre slides along it, so a sweep from left to\n"
    "                       right needs an upright band: --set \"Direction=0\" with\n"
    "                       --key \"Light Center@0=0,360\" --key \"Light Center@23=1280,360\")\n"
    "  --quiet              no progress line (--quiet); it is shown only when standard error\n"
    "                       is a terminal\n\n"
    "Each file is written to a temporary file beside it and renamed into place, so no partial\n"
    "file is left. "
    "Ctrl-C stops the render: the frame in progress is abandoned and not\n"
    "written, and the exit status is 130. Exit status 1: the module or a file failed; 2: bad\n"
    "usage or value.\n";
const char kSampleHelp[] =
    "usage: fxhost sample --output FILE.png [--blur R] [--tint COLOUR]\n\n"
    "Writes the built-in 1280 x 720 sample picture (the input of a render without --input),\n"
    "or a copy of it made for a gel or matte layer:\n\n"
    "  --output FILE.png  the picture (--output sample.png)\n"
    "  --blur R           box-blurred, R pixels each way, 0 to 200 (--blur 24)\n"
    "  --tint COLOUR      colours multiplied by #rrggbb or r,g,b (--tint '#40c0ff')\n";
const char kBannersHelp[] =
    "usage: fxhost banners --output DIR\n\nSends the draw event for each banner parameter to an effect-controls\n"
    "window and writes what was drawn as DIR/banner_INDEX.png.\n";

struct Args {
    std::vector<std::string> items;
    size_t at = 0;
    bool More() const { return at < items.size(); }
    const std::string& Peek() const { return items[at]; }
    std::string Next() { return items[at++]; }
};

bool WantsHelp(const Args& args)
{
    for (size_t i = args.at; i < args.items.size(); ++i)
        if (args.items[i] == "--help" || args.items[i] == "-h")
            return true;
    return false;
}

// Takes the value of an option that needs one.
bool OptionValue(Args& args, const std::string& option, std::string* value, std::ostream& err)
{
    if (!args.More()) {
        err << "fxhost: " << option << " needs a value\n";
        return false;
    }
    *value = args.Next();
    return true;
}

bool ParseOnOff(const std::string& text, bool* on)
{
    if (text == "on") {
        *on = true;
        return true;
    }
    if (text == "off") {
        *on = false;
        return true;
    }
    return false;
}

std::string Hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%x", value);
    return buffer;
}

std::string OptionText(int32_t bits)
{
    if (bits < 0)
        return "no global data";
    std::string text = Hex(static_cast<uint32_t>(bits));
    text += " (multiprocessing ";
    text += (bits & 1) ? "on" : "off";
    text += ", mmx ";
    text += (bits & 2) ? "on" : "off";
    return text + ")";
}

// Prints what the module asked the host to display; true when there was such a message.
bool ShowModuleMessage(const ModuleHost& host, std::ostream& err)
{
    const std::string message = host.DisplayedMessage();
    if (message.empty())
        return false;
    err << "fxhost: module: " << message << "\n";
    return true;
}

// Prints the module's message, if any; true when the call failed or the module reported a problem.
bool CallFailed(const ModuleHost& host, int32_t code, std::ostream& err)
{
    const bool shown = ShowModuleMessage(host, err);
    return code != 0 || shown;
}

int ModuleFailed(const ModuleHost&, const char* command, int32_t code, std::ostream& err)
{
    if (code != 0)
        err << "fxhost: " << command << " failed (error " << code << ")\n";
    else
        err << "fxhost: " << command << " reported a problem\n";
    return kExitModuleError;
}

int CmdAbout(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    if (args.More()) {
        err << "fxhost about: unexpected argument \"" << args.Peek() << "\"\n" << kAboutHelp;
        return kExitUsage;
    }
    const int32_t code = host.Call(HostCommand::About);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "about", code, err);
    std::string text(host.out.return_msg, strnlen(host.out.return_msg, sizeof(host.out.return_msg)));
    // The host shows a carriage return as a line end.
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    out << text;
    if (text.empty() || text.back() != '\n')
        out << "\n";
    return kExitOk;
}

int CmdInfo(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    if (args.More()) {
        err << "fxhost info: unexpected argument \"" << args.Peek() << "\"\n" << kInfoHelp;
        return kExitUsage;
    }
    const int32_t code = host.Call(HostCommand::GlobalSetup);
    const bool shown = ShowModuleMessage(host, err);
    if (code != 0)
        return ModuleFailed(host, "global setup", code, err);
    const uint32_t version = host.out.my_version;
    const uint32_t flags = host.out.out_flags & ~kOutFlagDisplayMessage;
    const PropertyListInfo& p = host.properties;
    out << "version word: " << Hex(version) << "\n";
    out << "out flags: " << Hex(flags) << "\n";
    out << "name: \"" << p.name << "\"\n";
    out << "category: \"" << p.category << "\"\n";
    out << "entry point: \"" << p.entryPoint << "\"\n";
    out << "match name: \"" << p.matchName << "\"\n";
    out << "property list: effect version " << Hex(p.effectVersion) << ", global out flags " << Hex(p.globalOutFlags)
        << ", effect interface " << p.specVersionMajor << "." << p.specVersionMinor << "\n";
    out << "options: " << OptionText(host.StoredOptionBits()) << "\n";
    host.Call(HostCommand::GlobalSetdown);
    return shown ? kExitModuleError : kExitOk;
}

int CmdOptions(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    std::map<int32_t, int32_t> checks;
    bool cancel = false;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value;
        bool on = false;
        if (option == "--multiprocessing" || option == "--mmx") {
            if (!OptionValue(args, option, &value, err))
                return kExitUsage;
            if (!ParseOnOff(value, &on)) {
                err << "fxhost options: " << option << " takes on or off, not \"" << value << "\"\n";
                return kExitUsage;
            }
            checks[option == "--mmx" ? kMmxBox : kMultiprocessingBox] = on ? 1 : 0;
        } else if (option == "--cancel") {
            cancel = true;
        } else {
            err << "fxhost options: unknown option \"" << option << "\"\n" << kOptionsHelp;
            return kExitUsage;
        }
    }
    if (host.system == nullptr) {
        err << "fxhost options: the module cannot take a dialog answer\n";
        return kExitModuleError;
    }
    int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    std::vector<int32_t> ids, states;
    for (const auto& [id, state] : checks) {
        ids.push_back(id);
        states.push_back(state);
    }
    host.system->setDialogAnswer(kOptionsDialog, ids.data(), states.data(), static_cast<int32_t>(ids.size()),
                                 cancel ? 1 : 0);
    code = host.Call(HostCommand::DoDialog);
    host.system->clearDialogAnswers();
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "options dialog", code, err);
    out << (cancel ? "dialog cancelled" : "dialog confirmed") << "\n";
    out << "options: " << OptionText(host.StoredOptionBits()) << "\n";
    host.Call(HostCommand::GlobalSetdown);
    return kExitOk;
}

// GLOBAL_SETUP and PARAMS_SETUP, as a host does before it lists or renders.
int SetUpEffect(ModuleHost& host, std::ostream& err)
{
    int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    code = host.Call(HostCommand::ParamsSetup);
    if (CallFailed(host, code, err)) {
        ModuleFailed(host, "parameter setup", code, err);
        host.Call(HostCommand::GlobalSetdown);
        return kExitModuleError;
    }
    return kExitOk;
}

int CmdParams(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    int32_t layerWidth = kSampleWidth, layerHeight = kSampleHeight;
    while (args.More()) {
        const std::string option = args.Next();
        if (option == "--json") {
            json = true;
        } else if (option == "--input") {
            std::string path, error;
            HostImage picture;
            if (!OptionValue(args, option, &path, err))
                return kExitUsage;
            if (!ReadPng(path, &picture, &error)) {
                err << "fxhost params: " << error << "\n";
                return kExitModuleError;
            }
            layerWidth = picture.width;
            layerHeight = picture.height;
        } else {
            err << "fxhost params: unknown option \"" << option << "\"\n" << kParamsHelp;
            return kExitUsage;
        }
    }
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    // Entry 0 is the layer the effect is applied to; the host's list starts with it.
    if (json)
        out << "{\"num_params\": " << host.out.num_params << ", \"params\": [\n";
    else
        out << "num_params: " << host.out.num_params << "  (points in pixels of a " << layerWidth << " x "
            << layerHeight << " input)\n";
    for (size_t i = 1; i < host.params.size(); ++i) {
        if (json)
            out << "  " << DescribeParamJson(static_cast<int>(i), *host.params[i])
                << (i + 1 < host.params.size() ? ",\n" : "\n");
        else
            out << DescribeParam(static_cast<int>(i), *host.params[i], layerWidth, layerHeight) << "\n";
    }
    if (json)
        out << "]}\n";
    host.Call(HostCommand::GlobalSetdown);
    return kExitOk;
}

HostParamDef* FindParam(ModuleHost& host, const std::string& name, int32_t* index)
{
    for (size_t i = 1; i < host.params.size(); ++i) {
        const HostParamDef& def = *host.params[i];
        if (std::string(def.name, strnlen(def.name, sizeof(def.name))) == name) {
            *index = static_cast<int32_t>(i);
            return host.params[i].get();
        }
    }
    return nullptr;
}

bool SplitAssignment(const std::string& text, std::string* name, std::string* value)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    *name = text.substr(0, eq);
    *value = text.substr(eq + 1);
    return true;
}

int CmdRender(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    std::string inputPath, outputPath, frames;
    std::vector<std::string> sets, layerSets, keySets;
    int32_t num = 1, den = 1;
    int32_t quality = 1;
    double seconds = 0;
    bool quiet = false;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value;
        if (option == "--quiet") {
            quiet = true;
            continue;
        }
        if (option == "--input" || option == "--output" || option == "--set" || option == "--layer" ||
            option == "--downsample" || option == "--quality" || option == "--time" || option == "--frames" ||
            option == "--key") {
            if (!OptionValue(args, option, &value, err))
                return kExitUsage;
        } else {
            err << "fxhost render: unknown option \"" << option << "\"\n" << kRenderHelp;
            return kExitUsage;
        }
        if (option == "--input") {
            inputPath = value;
        } else if (option == "--output") {
            outputPath = value;
        } else if (option == "--set") {
            sets.push_back(value);
        } else if (option == "--layer") {
            layerSets.push_back(value);
        } else if (option == "--key") {
            keySets.push_back(value);
        } else if (option == "--frames") {
            frames = value;
        } else if (option == "--downsample") {
            long n = 0, d = 0;
            char tail = 0;
            if (std::sscanf(value.c_str(), "%ld/%ld%c", &n, &d, &tail) != 2 || n < 1 || d < 1 || n > d ||
                d > 1000) {
                err << "fxhost render: --downsample takes N/D with 1 <= N <= D <= 1000, not \"" << value << "\"\n";
                return kExitUsage;
            }
            num = static_cast<int32_t>(n);
            den = static_cast<int32_t>(d);
        } else if (option == "--quality") {
            if (value != "low" && value != "high") {
                err << "fxhost render: --quality takes low or high, not \"" << value << "\"\n";
                return kExitUsage;
            }
            quality = value == "high" ? 1 : 0;
        } else if (option == "--time") {
            char* end = nullptr;
            seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) {
                err << "fxhost render: --time takes seconds (0 or more), not \"" << value << "\"\n";
                return kExitUsage;
            }
        }
    }
    if (outputPath.empty()) {
        err << "fxhost render: --output is needed\n" << kRenderHelp;
        return kExitUsage;
    }
    int32_t firstFrame = 0, lastFrame = 0;
    const bool sequence = !frames.empty();
    if (sequence) {
        if (!ParseFrameRange(frames, &firstFrame, &lastFrame)) {
            err << "fxhost render: --frames takes A..B with 0 <= A <= B, not \"" << frames << "\"\n";
            return kExitUsage;
        }
        if (!IsFramePattern(outputPath)) {
            err << "fxhost render: with --frames the output needs one frame number, e.g. 'sweep_%04d.png'\n";
            return kExitUsage;
        }
    } else if (!keySets.empty()) {
        err << "fxhost render: --key needs --frames\n";
        return kExitUsage;
    }

    HostImage input;
    std::string error;
    if (inputPath.empty()) {
        input = MakeSamplePicture();
    } else if (std::string note; !ReadPng(inputPath, &input, &error, &note)) {
        err << "fxhost render: " << error << "\n";
        return kExitModuleError;
    } else if (!note.empty()) {
        err << "fxhost render: " << note << "\n";
    }

    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    auto finish = [&](int status) {
        host.Call(HostCommand::GlobalSetdown);
        return status;
    };
    auto unknownName = [&](const std::string& name) {
        std::vector<std::string> names;
        for (size_t i = 1; i < host.params.size(); ++i) {
            const HostParamDef& def = *host.params[i];
            names.emplace_back(def.name, strnlen(def.name, sizeof(def.name)));
        }
        std::string nearest;
        for (const std::string& n : NearestNames(name, names, 3))
            nearest += (nearest.empty() ? "\"" : ", \"") + n + "\"";
        err << "fxhost render: no parameter \"" << name << "\" (nearest: " << nearest
            << "; 'fxhost params' lists them all)\n";
        return finish(kExitUsage);
    };

    for (const std::string& assignment : sets) {
        std::string name, value;
        int32_t index = 0;
        if (!SplitAssignment(assignment, &name, &value)) {
            err << "fxhost render: --set takes NAME=VALUE, not \"" << assignment << "\"\n";
            return finish(kExitUsage);
        }
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr)
            return unknownName(name);
        if (!SetParamValue(*def, value, input.width, input.height, &error)) {
            err << "fxhost render: " << error << "\n";
            return finish(kExitUsage);
        }
    }
    std::map<int32_t, std::vector<ParamKey>> keys;
    for (const std::string& assignment : keySets) {
        std::string nameAt, value;
        int32_t index = 0;
        const size_t at = assignment.rfind('@', assignment.find('='));
        long frame = -1;
        char tail = 0;
        if (!SplitAssignment(assignment, &nameAt, &value) || at == std::string::npos || at >= nameAt.size() ||
            std::sscanf(nameAt.c_str() + at + 1, "%ld%c", &frame, &tail) != 1 || frame < 0 || frame > 9999999) {
            err << "fxhost render: --key takes \"NAME@FRAME=VALUE\", not \"" << assignment << "\"\n";
            return finish(kExitUsage);
        }
        const std::string name = nameAt.substr(0, at);
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr)
            return unknownName(name);
        ParamKey key;
        key.frame = static_cast<int32_t>(frame);
        std::memcpy(static_cast<void*>(&key.value), def, sizeof(HostParamDef));
        if (!SetParamValue(key.value, value, input.width, input.height, &error)) {
            err << "fxhost render: " << error << "\n";
            return finish(kExitUsage);
        }
        std::vector<ParamKey>& list = keys[index];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const ParamKey& k) { return k.frame == key.frame; }),
                   list.end());
        list.push_back(key);
        std::stable_sort(list.begin(), list.end(), [](const ParamKey& a, const ParamKey& b) { return a.frame < b.frame; });
    }
    for (const std::string& assignment : layerSets) {
        std::string name, file;
        int32_t index = 0;
        if (!SplitAssignment(assignment, &name, &file)) {
            err << "fxhost render: --layer takes \"NAME=FILE.png\", not \"" << assignment << "\"\n";
            return finish(kExitUsage);
        }
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr || def->param_type != static_cast<int32_t>(HostParamType::Layer)) {
            err << "fxhost render: no layer parameter \"" << name << "\"\n";
            return finish(kExitUsage);
        }
        HostImage layer;
        std::string note;
        if (!ReadPng(file, &layer, &error, &note)) {
            err << "fxhost render: " << error << "\n";
            return finish(kExitModuleError);
        }
        if (!note.empty())
            err << "fxhost render: " << note << "\n";
        host.layers[index] = std::move(layer);
    }

    // The frame: the input at its full size, handed over down-sampled.
    host.in.width = input.width;
    host.in.height = input.height;
    host.in.downsample_x_num = num;
    host.in.downsample_x_den = static_cast<uint32_t>(den);
    host.in.downsample_y_num = num;
    host.in.downsample_y_den = static_cast<uint32_t>(den);
    host.in.quality = quality;
    host.in.time_scale = 30;
    host.in.time_step = 1;
    host.layerScaleNum = num;
    host.layerScaleDen = den;
    const int32_t frameWidth = ScaledExtent(input.width, num, den);
    const int32_t frameHeight = ScaledExtent(input.height, num, den);
    if (frameWidth <= 0 || frameHeight <= 0) {
        err << "fxhost render: the down-sampled frame would be empty\n";
        return finish(kExitUsage);
    }
    // At full size the module reads the input picture itself: no copy of the frame.
    HostImage scaledInput;
    if (num != den)
        scaledInput = ScaleImage(input, frameWidth, frameHeight);
    HostWorld inputWorld = WorldOfImage(num == den ? input : scaledInput);

    ProgressLine progress(!quiet && isatty(2) != 0, lastFrame - firstFrame + 1);
    for (int32_t frame = firstFrame; frame <= lastFrame; ++frame) {
        if (g_hostStopRequested.load() != 0) {
            progress.End();
            err << "fxhost render: interrupted before frame " << frame << "\n";
            return finish(kExitInterrupted);
        }
        const int32_t done = frame - firstFrame;
        const int32_t stepsBefore = host.progressCalls;
        host.onProgress = [&progress, done, stepsBefore](int32_t calls) { progress.Working(done, calls - stepsBefore); };
        for (const auto& [index, list] : keys)
            ApplyKeys(*host.params[static_cast<size_t>(index)], list, frame);
        // The frame's time in the units the checkouts use: frame F of a sequence is at F / 30 s.
        host.in.current_time = sequence ? frame : static_cast<int32_t>(std::nearbyint(seconds * 30.0));

        HostImage frameOutput;
        frameOutput.width = frameWidth;
        frameOutput.height = frameHeight;
        frameOutput.pixels.assign(static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight),
                                  ArgbPixel(0, 0, 0, 0));
        HostWorld outputWorld = WorldOfImage(frameOutput);
        host.checkouts = host.checkins = host.checkoutsOffTime = 0;
        host.PrepareRenderList(frameWidth, frameHeight, &inputWorld);
        const int32_t code = host.Call(HostCommand::Render, &outputWorld);
        host.ClearRenderList();
        host.onProgress = nullptr;
        // Messages start on a line of their own; a frame that went well keeps the progress line.
        const bool interrupted = g_hostStopRequested.load() != 0;
        if (interrupted || code != 0 || !host.DisplayedMessage().empty() || host.checkouts != host.checkins ||
            host.checkoutsOffTime != 0 || !sequence)
            progress.End();
        const bool shown = ShowModuleMessage(host, err);
        if (host.checkouts != host.checkins)
            err << "fxhost render: warning: " << host.checkouts << " parameter checkouts but " << host.checkins
                << " check-ins\n";
        if (host.checkoutsOffTime != 0)
            err << "fxhost render: warning: " << host.checkoutsOffTime << " checkouts of frame " << frame
                << " asked for time " << host.offTime << ", not " << host.in.current_time << "\n";
        if (interrupted) {
            err << "fxhost render: interrupted; frame " << frame << " not written\n";
            return finish(kExitInterrupted);
        }
        if (code != 0) {
            err << "fxhost render: render of frame " << frame << " failed (error " << code << ")\n";
            return finish(kExitModuleError);
        }
        if (shown)
            return finish(kExitModuleError);
        const std::string path = sequence ? FrameFileName(outputPath, frame) : outputPath;
        if (!WritePng(path, frameOutput, &error)) {
            progress.End();
            err << "fxhost render: " << error << "\n";
            return finish(kExitModuleError);
        }
        // On a terminal a sequence shows its progress line instead of a line per frame.
        if (!sequence || !progress.Shown())
            out << path << " (" << frameWidth << " x " << frameHeight << ", time " << host.in.current_time << "/"
                << host.in.time_scale << " s)\n";
        if (sequence)
            progress.Frame(done + 1);
    }
    progress.End();
    return finish(kExitOk);
}

int CmdBanners(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    std::string dir;
    while (args.More()) {
        const std::string option = args.Next();
        if (option == "--output") {
            if (!OptionValue(args, option, &dir, err))
                return kExitUsage;
        } else {
            err << "fxhost banners: unknown option \"" << option << "\"\n" << kBannersHelp;
            return kExitUsage;
        }
    }
    if (dir.empty()) {
        err << "fxhost banners: --output DIR is needed\n" << kBannersHelp;
        return kExitUsage;
    }
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        err << "fxhost banners: \"" << dir << "\" is not a folder\n";
        return kExitUsage;
    }
    if (host.system == nullptr) {
        err << "fxhost banners: the module lends no window surfaces\n";
        return kExitModuleError;
    }
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;

    int drawn = 0;
    int status = kExitOk;
    for (size_t i = 1; i < host.params.size() && status == kExitOk; ++i) {
        const HostParamDef& def = *host.params[i];
        if (def.param_type != static_cast<int32_t>(HostParamType::NoData))
            continue;
        // One row of the effect-controls window, wider than the picture, as the host lays it out.
        const int16_t rowWidth = 300;
        const int16_t rowHeight = def.ui_height > 0 ? def.ui_height : 20;
        void* window = host.system->createSurfaceWindow(rowWidth, rowHeight);
        void* dc = window != nullptr ? host.system->getWindowDc(window) : nullptr;
        if (dc == nullptr) {
            err << "fxhost banners: cannot make the effect-controls window\n";
            if (window != nullptr)
                host.system->destroySurfaceWindow(window);
            status = kExitModuleError;
            break;
        }
        host.effectWindow = window;
        host.effectWindowDc = dc;

        HostContextRecord context{0x43545854u, kWindowTypeEffect, 1};
        HostContextRecord* contextPointer = &context;
        HostEventRecord event;
        std::memset(&event, 0, sizeof(event));
        event.contextH = &contextPointer;
        event.e_type = kEventDraw;
        event.effect_win.index = static_cast<int32_t>(i);
        event.effect_win.area = kEffectAreaControl;
        event.effect_win.current_frame = HostShortRect{0, 0, rowHeight, rowWidth};
        const int32_t code = host.Call(HostCommand::Event, nullptr, &event);
        const int32_t handled = event.evt_out_flags;

        std::vector<uint32_t> surface(static_cast<size_t>(rowWidth) * static_cast<size_t>(rowHeight));
        int32_t w = 0, h = 0;
        const int32_t count = host.system->readSurfaceWindow(window, surface.data(),
                                                             static_cast<int32_t>(surface.size()), &w, &h);
        host.system->releaseWindowDc(window, dc);
        host.system->destroySurfaceWindow(window);
        host.effectWindow = nullptr;
        host.effectWindowDc = nullptr;

        if (CallFailed(host, code, err)) {
            status = ModuleFailed(host, "draw event", code, err);
            break;
        }
        if (count != w * h || count > static_cast<int32_t>(surface.size())) {
            err << "fxhost banners: cannot read the window\n";
            status = kExitModuleError;
            break;
        }
        HostImage picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(static_cast<size_t>(count));
        for (int32_t p = 0; p < count; ++p) {
            const uint32_t c = surface[static_cast<size_t>(p)];
            picture.pixels[static_cast<size_t>(p)] =
                ArgbPixel(255, static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                          static_cast<uint8_t>((c >> 16) & 0xFF));
        }
        const std::string path = dir + "/banner_" + std::to_string(i) + ".png";
        std::string error;
        if (!WritePng(path, picture, &error)) {
            err << "fxhost banners: " << error << "\n";
            status = kExitModuleError;
            break;
        }
        out << path << " (parameter " << i << ", " << w << " x " << h << ", " << ((handled & kEventOutHandled) ? "handled" : "not handled") << ")\n";
        ++drawn;
    }
    if (status == kExitOk) {
        const int32_t live = host.system->liveDrawingObjects();
        if (live != 0)
            err << "fxhost banners: warning: " << live << " drawing objects left alive\n";
        if (drawn == 0)
            err << "fxhost banners: the effect has no banner parameters\n";
    }
    host.Call(HostCommand::GlobalSetdown);
    return status;
}

// Needs no module.
int CmdSample(Args& args, std::ostream& out, std::ostream& err)
{
    std::string path;
    int32_t blur = 0;
    bool tinted = false;
    HostParamDef tint;
    std::memset(static_cast<void*>(&tint), 0, sizeof(tint));
    tint.param_type = static_cast<int32_t>(HostParamType::Color);
    std::snprintf(tint.name, sizeof(tint.name), "--tint");
    while (args.More()) {
        const std::string option = args.Next();
        std::string value, error;
        if (option == "--output") {
            if (!OptionValue(args, option, &path, err))
                return kExitUsage;
        } else if (option == "--blur") {
            if (!OptionValue(args, option, &value, err))
                return kExitUsage;
            char* end = nullptr;
            const long radius = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || radius < 0 || radius > 200) {
                err << "fxhost sample: --blur takes a radius of 0 to 200 pixels, not \"" << value << "\"\n";
                return kExitUsage;
            }
            blur = static_cast<int32_t>(radius);
        } else if (option == "--tint") {
            if (!OptionValue(args, option, &value, err))
                return kExitUsage;
            if (!SetParamValue(tint, value, 1, 1, &error)) {
                err << "fxhost sample: " << error << "\n";
                return kExitUsage;
            }
            tinted = true;
        } else {
            err << "fxhost sample: unknown option \"" << option << "\"\n" << kSampleHelp;
            return kExitUsage;
        }
    }
    if (path.empty()) {
        err << "fxhost sample: --output is needed\n" << kSampleHelp;
        return kExitUsage;
    }
    HostImage picture = BlurImage(MakeSamplePicture(), blur);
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

}  // namespace

int RunFxhost(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    Args args;
    for (int i = 1; i < argc; ++i)
        args.items.emplace_back(argv[i]);

    std::string modulePath = FX_DEFAULT_MODULE;
    int32_t hostId = kHostApplFxtc;
    int32_t failAlloc = 0;
    while (args.More() && args.Peek().rfind("--", 0) == 0) {
        const std::string option = args.Next();
        std::string value;
        if (option == "--help" || option == "-h") {
            out << kMainHelp;
            return kExitOk;
        }
        if (option == "--module") {
            if (!OptionValue(args, option, &value, err))
                return kExitUsage;
            modulePath = value;
        } else if (option == "--fail-alloc") {
            if (!OptionValue(args, option, &value, err))
                return kExitUsage;
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > 1000000) {
                err << "fxhost: --fail-alloc takes a count from 1, not \"" << value << "\"\n";
                return kExitUsage;
            }
            failAlloc = static_cast<int32_t>(n);
        } else if (option == "--host-id") {
            if (!OptionValue(args, option, &value, err))
                return kExitUsage;
            if (value.size() != 4) {
                err << "fxhost: --host-id takes four characters, not \"" << value << "\"\n";
                return kExitUsage;
            }
            hostId = static_cast<int32_t>((uint32_t(uint8_t(value[0])) << 24) | (uint32_t(uint8_t(value[1])) << 16) |
                                          (uint32_t(uint8_t(value[2])) << 8) | uint32_t(uint8_t(value[3])));
        } else {
            err << "fxhost: unknown option \"" << option << "\"\n" << kMainHelp;
            return kExitUsage;
        }
    }
    if (!args.More()) {
        err << kMainHelp;
        return kExitUsage;
    }
    const std::string command = args.Next();
    if (command == "sample") {
        if (WantsHelp(args)) {
            out << kSampleHelp;
            return kExitOk;
        }
        return CmdSample(args, out, err);
    }
    struct Command {
        const char* name;
        const char* help;
        int (*run)(ModuleHost&, Args&, std::ostream&, std::ostream&);
    };
    static const Command kCommands[] = {
        {"about", kAboutHelp, CmdAbout},       {"info", kInfoHelp, CmdInfo},
        {"options", kOptionsHelp, CmdOptions}, {"params", kParamsHelp, CmdParams},
        {"render", kRenderHelp, CmdRender},    {"banners", kBannersHelp, CmdBanners},
    };
    for (const Command& c : kCommands) {
        if (command != c.name)
            continue;
        if (WantsHelp(args)) {
            out << c.help;
            return kExitOk;
        }
        ModuleHost host;
        host.in.appl_id = hostId;
        std::string error;
        if (!host.Load(modulePath, &error)) {
            err << "fxhost: " << error << "\n";
            return kExitModuleError;
        }
        if (failAlloc > 0) {
            if (host.system == nullptr) {
                err << "fxhost: the module takes no --fail-alloc\n";
                return kExitUsage;
            }
            host.system->failAllocation(failAlloc);
        }
        const int status = c.run(host, args, out, err);
        if (host.system != nullptr)
            host.system->failAllocation(0);
        return status;
    }
    err << "fxhost: unknown command \"" << command << "\"\n" << kMainHelp;
    return kExitUsage;
}
