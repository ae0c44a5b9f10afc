// fxhost render: a picture or a numbered sequence through the effect. The steps, in order: read
// the command line, read the first input, build the values of every frame (settings, keys,
// layers), then run the frames, each written while the next renders.
#ifndef _WIN32
#include <unistd.h>
#else
#include <io.h>
#define isatty _isatty
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cmd_common.h"
#include "image/tqx_world.h"
#include "param_values.h"
#include "png_io.h"
#include "progress.h"
#include "sample_picture.h"
#include "sequence.h"

const char kRenderHelp[] =
    "usage: fxhost render [--input IN.png] --output OUT.png [--set NAME=VALUE]...\n"
    "                     [--layer \"NAME=FILE.png\"]... [--downsample N/D]\n"
    "                     [--quality low|high] [--time T]\n"
    "                     [--frames A..B [--key \"NAME@FRAME=VALUE\"]...] [--quiet]\n\n"
    "Renders the input through the effect and writes the result. 'fxhost params' lists the\n"
    "settings with their units, ranges and defaults.\n\n"
    "  --input IN.png       the picture the effect is applied to (--input photo.png); without it\n"
    "                       the built-in 1280 x 720 sample picture ('fxhost sample'); with --frames\n"
    "                       a name with a frame number reads a clip (--input 'clip_%04d.png')\n"
    "  --output OUT.png     the rendered picture, a .png file (--output lit.png); with --frames a\n"
    "                       name with one frame number (--output 'sweep_%04d.png')\n"
    "  --set NAME=VALUE     a setting in the units the effect shows:\n"
    "                       sliders and angles as numbers (--set \"Intensity=80\",\n"
    "                       --set \"Direction=45\"), points as pixels x,y of the input\n"
    "                       (--set \"Light Center=100,50\"), colours as #rrggbb or r,g,b\n"
    "                       (--set \"Light Color=#ff8000\"), lists by item or 1-based number\n"
    "                       (--set \"Apply Mode=Screen\"), check boxes on or off, by name or by\n"
    "                       their label (--set \"Invert Mask=on\")\n"
    "  --layer NAME=FILE    a picture for a layer setting, scaled to the input's size\n"
    "                       (--layer \"Gel/Matte Layer=gel.png\"); with --frames a name with a\n"
    "                       frame number reads a clip\n"
    "  --downsample N/D     render smaller by N/D in both directions (--downsample 1/2); the\n"
    "                       input and the layers are averaged down\n"
    "  --quality Q          low or high, default high (--quality low)\n"
    "  --time T             the time in seconds, at 30 frames a second (--time 1.5)\n"
    "  --frames A..B        render frames A to B; frame F is at time F/30 s (--frames 0..23)\n"
    "  --key NAME@F=VALUE   a key of a setting at frame F, in the --set form; numbers, angles,\n"
    "                       points and colours run linearly between keys, lists and check boxes\n"
    "                       hold until the next key; --set values hold where no key is given\n"
    "                       (--key \"Light Center@0=640,0\" --key \"Light Center@23=640,720\"\n"
    "                       sweeps the default, level band down the sample; a band does not\n"
    "                       move when its centre slides along it, so a sweep from left to\n"
    "                       right needs an upright band: --set \"Direction=0\" with\n"
    "                       --key \"Light Center@0=0,360\" --key \"Light Center@23=1280,360\")\n"
    "  --quiet              no progress line and no line per file written (--quiet); the\n"
    "                       progress line is shown only when standard error is a terminal\n\n"
    "Each file is written to a temporary file beside it and renamed into place, so no partial\n"
    "file is left. Ctrl-C (or a hang-up, quit or kill signal) stops the render: the frame in\n"
    "progress is abandoned and not written, and the exit status is 128 + the signal (130 for\n"
    "Ctrl-C). Exit status 1: the effect or a file failed; 2: a wrong command line or value.\n";

namespace {

// A picture named by --input or --layer: one file, or with --frames a clip of numbered files.
struct PictureSource {
    std::string path;
    bool clip = false;
    std::string PathAt(int32_t frame) const { return clip ? FrameFileName(path, frame) : path; }
};

bool SamePictureSize(const HostImage& a, const HostImage& b) { return a.width == b.width && a.height == b.height; }

// An input is refused from its header when it is wider than the effect renders.
PngShape InputShape()
{
    PngShape shape;
    shape.maxWidth = kMaxWorldWidth;
    return shape;
}

// A layer is scaled to the input's size as it is read: the module takes it at that size.
PngShape LayerShape(const HostImage& input)
{
    PngShape shape;
    shape.width = input.width;
    shape.height = input.height;
    return shape;
}

// Reads a picture of the input or a layer; a note (16-bit samples) is said for every file.
bool ReadPicture(const std::string& path, const PngShape& shape, HostImage* image, std::string* error,
                 std::ostream& err)
{
    std::string note;
    if (!ReadPng(path, image, error, &note, shape))
        return false;
    if (!note.empty())
        err << "fxhost render: " << note << "\n";
    return true;
}

// A parameter by the name the effect gives it or, for a check box, by the label it shows beside it.
HostParamDef* FindParam(ModuleHost& host, const std::string& name, int32_t* index)
{
    for (const bool byLabel : {false, true}) {
        for (size_t i = 1; i < host.params.size(); ++i) {
            const HostParamDef& def = *host.params[i];
            const bool match =
                byLabel ? def.param_type == static_cast<int32_t>(HostParamType::Checkbox) && def.u.bd.nameptr != nullptr &&
                              name == def.u.bd.nameptr
                        : std::string(def.name, strnlen(def.name, sizeof(def.name))) == name;
            if (match) {
                *index = static_cast<int32_t>(i);
                return host.params[i].get();
            }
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

// What the command line asks for.
struct RenderRequest {
    std::optional<std::string> inputPath;  // none: the sample picture
    std::string outputPath;
    std::vector<std::string> sets, layerSets, keySets;
    int32_t num = 1, den = 1;  // --downsample
    int32_t quality = 1;
    double seconds = 0;
    bool quiet = false;
    bool sequence = false;  // --frames
    int32_t firstFrame = 0, lastFrame = 0;
    PictureSource input;

    std::string OutputAt(int32_t frame) const { return sequence ? FrameFileName(outputPath, frame) : outputPath; }
};

// Reads the render's options and checks how they go together; kExitOk or the exit status after
// the message.
int ReadRenderOptions(ModuleHost& host, Args& args, RenderRequest* request, std::ostream& err)
{
    RenderRequest& r = *request;
    std::optional<std::string> frames;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value;
        if (option == "--quiet") {
            if (!TakesNoValue(args, "render", option, err))
                return kExitUsage;
            r.quiet = true;
            continue;
        }
        if (option == "--input" || option == "--output" || option == "--set" || option == "--layer" ||
            option == "--downsample" || option == "--quality" || option == "--time" || option == "--frames" ||
            option == "--key") {
            if (!OptionValue(args, "render", option, &value, err))
                return kExitUsage;
        } else {
            if (const int status = OtherOption(host, args, "render", option, err); status != kExitOk)
                return status;
        }
        if (option == "--input") {
            if (value.empty())
                return Usage(err, "render", "--input needs a file name (leave it out for the sample picture)");
            r.inputPath = value;
        } else if (option == "--output") {
            r.outputPath = value;
        } else if (option == "--set") {
            r.sets.push_back(value);
        } else if (option == "--layer") {
            r.layerSets.push_back(value);
        } else if (option == "--key") {
            r.keySets.push_back(value);
        } else if (option == "--frames") {
            frames = value;
        } else if (option == "--downsample") {
            long n = 0, d = 0;
            char tail = 0;
            if (std::sscanf(value.c_str(), "%ld/%ld%c", &n, &d, &tail) != 2 || n < 1 || d < 1 || n > d || d > 1000)
                return Usage(err, "render", "--downsample takes N/D with 1 <= N <= D <= 1000, not \"" + value + "\"");
            r.num = static_cast<int32_t>(n);
            r.den = static_cast<int32_t>(d);
        } else if (option == "--quality") {
            if (value != "low" && value != "high")
                return Usage(err, "render", "--quality takes low or high, not \"" + value + "\"");
            r.quality = value == "high" ? 1 : 0;
        } else if (option == "--time") {
            char* end = nullptr;
            r.seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !std::isfinite(r.seconds) || r.seconds < 0 || r.seconds > 1e6)
                return Usage(err, "render", "--time takes seconds (0 or more), not \"" + value + "\"");
        }
    }
    if (r.outputPath.empty())
        return Usage(err, "render", "--output is needed");
    r.sequence = frames.has_value();
    if (r.sequence) {
        if (!ParseFrameRange(*frames, &r.firstFrame, &r.lastFrame))
            return Usage(err, "render", "--frames takes A..B with 0 <= A <= B, not \"" + *frames + "\"");
        if (!IsFramePattern(r.outputPath))
            return Usage(err, "render", "with --frames the output needs one frame number, e.g. 'sweep_%04d.png'");
    } else if (!r.keySets.empty()) {
        return Usage(err, "render", "--key needs --frames");
    }
    int status = kExitOk;
    if (!OutputUsable("render", r.OutputAt(r.firstFrame), err, &status))
        return status;
    if (r.inputPath) {
        r.input = PictureSource{*r.inputPath, IsFramePattern(*r.inputPath)};
        if (r.input.clip && !r.sequence)
            return Usage(err, "render", "an input with a frame number (" + *r.inputPath + ") needs --frames");
    }
    return kExitOk;
}

// The first frame's input: its size is the size points are given in and every frame's size.
int ReadFirstInput(const RenderRequest& request, HostImage* input, std::ostream& err)
{
    if (!request.inputPath) {
        *input = MakeSamplePicture();
        return kExitOk;
    }
    std::string error;
    if (!ReadPicture(request.input.PathAt(request.firstFrame), InputShape(), input, &error, err)) {
        err << "fxhost render: " << error << "\n";
        return kExitModuleError;
    }
    return kExitOk;
}

// A name no parameter has: the usage error with the nearest names.
int UnknownParam(const ModuleHost& host, const std::string& name, std::ostream& err)
{
    std::vector<std::string> names;
    for (size_t i = 1; i < host.params.size(); ++i) {
        const HostParamDef& def = *host.params[i];
        names.emplace_back(def.name, strnlen(def.name, sizeof(def.name)));
    }
    std::string nearest;
    for (const std::string& n : NearestNames(name, names, 3))
        nearest += (nearest.empty() ? "\"" : ", \"") + n + "\"";
    return Usage(err, "render", "no parameter \"" + name + "\" (nearest: " + nearest + "; 'fxhost params' lists them all)");
}

// The values that change from frame to frame: the keys of each keyed parameter and the layers
// that are clips, by parameter index.
struct FrameValues {
    std::map<int32_t, std::vector<ParamKey>> keys;
    std::map<int32_t, PictureSource> layerClips;
};

// --set: the values that hold for every frame.
int ApplySets(ModuleHost& host, const RenderRequest& request, const HostImage& input, std::ostream& err)
{
    for (const std::string& assignment : request.sets) {
        std::string name, value, error;
        int32_t index = 0;
        if (!SplitAssignment(assignment, &name, &value))
            return Usage(err, "render", "--set takes NAME=VALUE, not \"" + assignment + "\"");
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr)
            return UnknownParam(host, name, err);
        if (!SetParamValue(*def, value, input.width, input.height, &error))
            return Usage(err, "render", error);
    }
    return kExitOk;
}

// --key: each parameter's keys, ordered by frame; a later key at the same frame replaces the
// earlier one.
int ReadKeys(ModuleHost& host, const RenderRequest& request, const HostImage& input, FrameValues* values,
             std::ostream& err)
{
    for (const std::string& assignment : request.keySets) {
        std::string nameAt, value, error;
        int32_t index = 0;
        const size_t at = assignment.rfind('@', assignment.find('='));
        long frame = -1;
        char tail = 0;
        if (!SplitAssignment(assignment, &nameAt, &value) || at == std::string::npos || at >= nameAt.size() ||
            std::sscanf(nameAt.c_str() + at + 1, "%ld%c", &frame, &tail) != 1 || frame < 0 || frame > 9999999)
            return Usage(err, "render", "--key takes \"NAME@FRAME=VALUE\", not \"" + assignment + "\"");
        const std::string name = nameAt.substr(0, at);
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr)
            return UnknownParam(host, name, err);
        ParamKey key;
        key.frame = static_cast<int32_t>(frame);
        std::memcpy(static_cast<void*>(&key.value), def, sizeof(HostParamDef));
        if (!SetParamValue(key.value, value, input.width, input.height, &error))
            return Usage(err, "render", error);
        std::vector<ParamKey>& list = values->keys[index];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const ParamKey& k) { return k.frame == key.frame; }),
                   list.end());
        list.push_back(key);
        std::stable_sort(list.begin(), list.end(), [](const ParamKey& a, const ParamKey& b) { return a.frame < b.frame; });
    }
    return kExitOk;
}

// --layer: each layer's first picture, handed to the host; the clips are read frame by frame.
int ReadLayers(ModuleHost& host, const RenderRequest& request, const HostImage& input, FrameValues* values,
               std::ostream& err)
{
    for (const std::string& assignment : request.layerSets) {
        std::string name, file;
        int32_t index = 0;
        if (!SplitAssignment(assignment, &name, &file) || file.empty())
            return Usage(err, "render", "--layer takes \"NAME=FILE.png\", not \"" + assignment + "\"");
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr || def->param_type != static_cast<int32_t>(HostParamType::Layer))
            return Usage(err, "render", "no layer parameter \"" + name + "\"");
        const PictureSource source{file, IsFramePattern(file)};
        if (source.clip && !request.sequence)
            return Usage(err, "render", "a layer with a frame number (" + file + ") needs --frames");
        HostImage layer;
        std::string error;
        if (!ReadPicture(source.PathAt(request.firstFrame), LayerShape(input), &layer, &error, err)) {
            err << "fxhost render: " << error << "\n";
            return kExitModuleError;
        }
        host.layers[index] = std::move(layer);
        if (source.clip)
            values->layerClips[index] = source;
    }
    return kExitOk;
}

// A choice that reads a layer nobody gave: the module takes the input in its place.
void WarnWithoutLayer(ModuleHost& host, const FrameValues& values, const char* choice, const char* layer,
                      std::ostream& err)
{
    int32_t choiceIndex = 0, layerIndex = 0;
    const HostParamDef* def = FindParam(host, choice, &choiceIndex);
    if (def == nullptr || FindParam(host, layer, &layerIndex) == nullptr || host.layers.count(layerIndex) != 0)
        return;
    bool used = def->u.pd.value > 1;
    if (auto k = values.keys.find(choiceIndex); k != values.keys.end())
        for (const ParamKey& key : k->second)
            used = used || key.value.u.pd.value > 1;
    if (used)
        err << "fxhost render: warning: \"" << choice << "\" reads the \"" << layer
            << "\", and none is given: the input stands in (--layer \"" << layer << "=FILE.png\")\n";
}

// The settings, keys and layers of every frame.
int BuildFrameValues(ModuleHost& host, const RenderRequest& request, const HostImage& input, FrameValues* values,
                     std::ostream& err)
{
    if (const int status = ApplySets(host, request, input, err); status != kExitOk)
        return status;
    if (const int status = ReadKeys(host, request, input, values, err); status != kExitOk)
        return status;
    if (const int status = ReadLayers(host, request, input, values, err); status != kExitOk)
        return status;
    WarnWithoutLayer(host, *values, "Gel/Matte", "Gel/Matte Layer", err);
    WarnWithoutLayer(host, *values, "Make Mask From", "Mask Layer", err);
    return kExitOk;
}

// The frames, rendered one after another; frame N is written on the writer's thread while frame
// N + 1 renders.
class FrameRun {
public:
    FrameRun(ModuleHost& host, const RenderRequest& request, const FrameValues& values, HostImage input,
             std::ostream& out, std::ostream& err)
        : host_(host), request_(request), values_(values), input_(std::move(input)), out_(out), err_(err),
          progress_(!request.quiet && isatty(2) != 0, request.lastFrame - request.firstFrame + 1),
          writer_(WritePng)
    {
    }

    int Run()
    {
        g_hostStopPolled.store(true);  // from here on a signal stops the run between steps
        if (const int status = SetUpFrame(); status != kExitOk)
            return status;
        for (int32_t frame = request_.firstFrame; frame <= request_.lastFrame; ++frame) {
            if (g_hostStopRequested.load() != 0) {
                if (!Collect())
                    return Stopped();
                progress_.End();
                err_ << "fxhost render: interrupted before frame " << frame << "\n";
                return InterruptedStatus();
            }
            if (const int status = ReadFrameInputs(frame); status != kExitOk)
                return status;
            if (const int status = RenderFrame(frame); status != kExitOk)
                return status;
        }
        if (!Collect())
            return Stopped();
        progress_.End();
        return kExitOk;
    }

private:
    // The frame: the input at its full size, handed over down-sampled.
    int SetUpFrame()
    {
        const int32_t num = request_.num, den = request_.den;
        host_.in.width = input_.width;
        host_.in.height = input_.height;
        host_.in.downsample_x_num = num;
        host_.in.downsample_x_den = static_cast<uint32_t>(den);
        host_.in.downsample_y_num = num;
        host_.in.downsample_y_den = static_cast<uint32_t>(den);
        host_.in.quality = request_.quality;
        host_.in.time_scale = 30;
        host_.in.time_step = 1;
        host_.layerScaleNum = num;
        host_.layerScaleDen = den;
        frameWidth_ = ScaledExtent(input_.width, num, den);
        frameHeight_ = ScaledExtent(input_.height, num, den);
        if (frameWidth_ <= 0 || frameHeight_ <= 0)
            return Usage(err_, "render", "the down-sampled frame would be empty");
        return kExitOk;
    }

    // A clip's frame, and the layers' frames (the first frame's are read already).
    int ReadFrameInputs(int32_t frame)
    {
        if (frame == request_.firstFrame)
            return kExitOk;
        std::string error;
        if (request_.input.clip) {
            HostImage next;
            const std::string path = request_.input.PathAt(frame);
            if (!ReadFramePicture(path, InputShape(), &next, &error) || !SamePictureSize(next, input_)) {
                if (error.empty())
                    error = path + " is " + std::to_string(next.width) + " x " + std::to_string(next.height) +
                            ", not " + std::to_string(input_.width) + " x " + std::to_string(input_.height) +
                            " as the first frame";
                return ReadFailed(error);
            }
            input_ = std::move(next);
            scaledInput_ = HostImage();
        }
        for (const auto& [index, source] : values_.layerClips)
            if (!ReadFramePicture(source.PathAt(frame), LayerShape(input_), &host_.layers[index], &error))
                return ReadFailed(error);
        return kExitOk;
    }

    // A picture of a later frame: its note starts on a line of its own.
    bool ReadFramePicture(const std::string& path, const PngShape& shape, HostImage* image, std::string* error)
    {
        std::ostringstream note;
        const bool ok = ReadPicture(path, shape, image, error, note);
        if (!note.str().empty()) {
            progress_.End();
            err_ << note.str();
        }
        return ok;
    }

    int ReadFailed(const std::string& error)
    {
        Collect();
        progress_.End();
        err_ << "fxhost render: " << error << "\n";
        return kExitModuleError;
    }

    // Renders the frame and hands it to the writer once the frame before it is written.
    int RenderFrame(int32_t frame)
    {
        // At full size the module reads the input picture itself: no copy of the frame.
        const bool scaled = request_.num != request_.den;
        if (scaled && scaledInput_.pixels.empty())
            scaledInput_ = ScaleImage(input_, frameWidth_, frameHeight_);
        HostWorld inputWorld = WorldOfImage(scaled ? scaledInput_ : input_);

        const int32_t done = written_ + (pendingFrame_ >= 0 ? 1 : 0);
        host_.onProgress = [this, done](int32_t count, int32_t total) { progress_.Working(done, count, total); };
        for (const auto& [index, list] : values_.keys)
            ApplyKeys(*host_.params[static_cast<size_t>(index)], list, frame);
        // The frame's time in the units the checkouts use: frame F of a sequence is at F / 30 s.
        host_.in.current_time =
            request_.sequence ? frame : static_cast<int32_t>(std::nearbyint(request_.seconds * 30.0));

        HostImage frameOutput;
        frameOutput.width = frameWidth_;
        frameOutput.height = frameHeight_;
        frameOutput.pixels.assign(static_cast<size_t>(frameWidth_) * static_cast<size_t>(frameHeight_),
                                  ArgbPixel(0, 0, 0, 0));
        HostWorld outputWorld = WorldOfImage(frameOutput);
        host_.checkouts = host_.checkins = host_.checkoutsOffTime = 0;
        host_.PrepareRenderList(frameWidth_, frameHeight_, &inputWorld);
        const int32_t code = host_.Call(HostCommand::Render, &outputWorld);
        host_.ClearRenderList();
        host_.onProgress = nullptr;
        // Messages start on a line of their own; a frame that went well keeps the progress line.
        const bool interrupted = g_hostStopRequested.load() != 0;
        if (interrupted || code != 0 || !host_.DisplayedMessage().empty() || host_.checkouts != host_.checkins ||
            host_.checkoutsOffTime != 0 || !request_.sequence)
            progress_.End();
        const bool shown = ShowModuleMessage(host_, err_);
        if (host_.checkouts != host_.checkins)
            err_ << "fxhost render: warning: " << host_.checkouts << " parameter checkouts but " << host_.checkins
                 << " check-ins\n";
        if (host_.checkoutsOffTime != 0)
            err_ << "fxhost render: warning: " << host_.checkoutsOffTime << " checkouts of frame " << frame
                 << " asked for time " << host_.offTime << ", not " << host_.in.current_time << "\n";
        if (!Collect())
            return Stopped();
        if (interrupted || g_hostStopRequested.load() != 0) {
            err_ << "fxhost render: interrupted; frame " << frame << " not written\n";
            return InterruptedStatus();
        }
        if (code != 0) {
            err_ << "fxhost render: render of frame " << frame << " failed (error " << code << ")\n";
            return kExitModuleError;
        }
        if (shown)
            return kExitModuleError;
        writer_.Start(request_.OutputAt(frame), std::move(frameOutput));
        pendingFrame_ = frame;
        pendingTime_ = host_.in.current_time;
        return kExitOk;
    }

    // Waits for the frame being written; false (after the message) when it failed.
    bool Collect()
    {
        if (pendingFrame_ < 0)
            return true;
        const int32_t frame = pendingFrame_;
        pendingFrame_ = -1;
        std::string writeError;
        if (!writer_.Finish(&writeError)) {
            progress_.End();
            if (g_hostStopRequested.load() != 0)
                err_ << "fxhost render: interrupted; frame " << frame << " not written\n";
            else
                err_ << "fxhost render: " << writeError << "\n";
            return false;
        }
        ++written_;
        // On a terminal a sequence shows its progress line instead of a line per frame.
        if (!request_.quiet && (!request_.sequence || !progress_.Shown()))
            out_ << request_.OutputAt(frame) << " (" << frameWidth_ << " x " << frameHeight_ << ", time "
                 << pendingTime_ << "/" << host_.in.time_scale << " s)\n";
        if (request_.sequence)
            progress_.Frame(written_);
        return true;
    }

    // The status after a frame could not be written.
    int Stopped() const { return g_hostStopRequested.load() != 0 ? InterruptedStatus() : kExitModuleError; }

    ModuleHost& host_;
    const RenderRequest& request_;
    const FrameValues& values_;
    HostImage input_;
    HostImage scaledInput_;  // the input down-sampled, made once per input picture
    std::ostream& out_;
    std::ostream& err_;
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    ProgressLine progress_;
    FrameWriter writer_;
    int32_t pendingFrame_ = -1;  // the frame handed to the writer and not yet looked at
    int32_t pendingTime_ = 0;
    int32_t written_ = 0;
};

}  // namespace

int CmdRender(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    RenderRequest request;
    if (const int status = ReadRenderOptions(host, args, &request, err); status != kExitOk)
        return status;
    HostImage input;
    if (const int status = ReadFirstInput(request, &input, err); status != kExitOk)
        return status;
    WarnIfSettingsUnreadable("render", err);
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    FrameValues values;
    int status = BuildFrameValues(host, request, input, &values, err);
    if (status == kExitOk)
        status = FrameRun(host, request, values, std::move(input), out, err).Run();
    host.Call(HostCommand::GlobalSetdown);
    return status;
}
