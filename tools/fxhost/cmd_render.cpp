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
    "  -i, --input IN.png   the picture the effect is applied to (--input photo.png); without it\n"
    "                       the built-in 1280 x 720 sample picture ('fxhost sample'); with --frames\n"
    "                       a name with a frame number reads a clip (--input 'clip_%04d.png')\n"
    "  -o, --output OUT.png the rendered picture, a .png file (--output lit.png); with --frames a\n"
    "                       name with one frame number (--output 'sweep_%04d.png')\n"
    "  --set NAME=VALUE     a setting in the units the effect shows; names and items in any\n"
    "                       case: sliders and angles as numbers, with their unit or without\n"
    "                       (--set \"Intensity=80\", \"Intensity=80%\", \"Direction=45deg\"),\n"
    "                       points as pixels x,y of the input or percent of it\n"
    "                       (--set \"Light Center=100,50\", \"Light Center=50%,50%\"), colours\n"
    "                       as #rrggbb, #rgb, r,g,b or a CSS colour name\n"
    "                       (--set \"Light Color=#ff8000\", \"Light Color=orange\"), lists by\n"
    "                       item or 1-based number (--set \"Apply Mode=Screen\"), check boxes\n"
    "                       on/off, yes/no, true/false or 1/0, by name or by their label\n"
    "                       (--set \"Invert Mask=on\"); 'fxhost params NAME' describes one\n"
    "  --layer NAME=FILE    a picture for a layer setting, scaled to the input's size\n"
    "                       (--layer \"Gel/Matte Layer=gel.png\"); with --frames a name with a\n"
    "                       frame number reads a clip\n"
    "  --downsample N/D     render smaller by N/D in both directions (--downsample 1/2); the\n"
    "                       input and the layers are averaged down\n"
    "  --quality Q          low or high, default high; low reads a gel at its nearest pixel and\n"
    "                       puts the band's centre half a pixel up and left (--quality low)\n"
    "  --time T             the time in seconds the host gives a still, at 30 frames a second;\n"
    "                       the effect does not change with time, only keys do (--time 1.5)\n"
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

// A clip's reader of pictures of that shape.
ClipReader::ReadFn ReaderOfShape(const PngShape& shape)
{
    return [shape](const std::string& path, HostImage* image, std::string* error, std::string* note) {
        return ReadPng(path, image, error, note, shape);
    };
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

// What the command line asks for.
struct RenderRequest {
    std::optional<std::string> inputPath;  // none: the sample picture
    std::string outputPath;
    std::vector<std::string> sets, layerSets, keySets;
    int32_t num = 1, den = 1;  // --downsample
    int32_t quality = 1;
    double seconds = 0;
    bool timeGiven = false;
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
        // --quiet, taken above, is the one that takes no value.
        static const std::vector<std::string> kOptions = {"--input", "--output",  "--set",  "--layer",
                                                          "--downsample", "--quality", "--time", "--frames",
                                                          "--key",   "--quiet"};
        if (std::find(kOptions.begin(), kOptions.end(), option) != kOptions.end()) {
            if (!OptionValue(args, "render", option, &value, err))
                return kExitUsage;
        } else if (const int status = OtherOption(host, args, "render", option, kOptions, err); status != kExitOk) {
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
            r.timeGiven = true;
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
    } else if (IsFramePattern(r.outputPath)) {
        return Usage(err, "render", "the output name has a frame number (" + r.outputPath +
                                        "): give --frames A..B for a sequence, or a name without one");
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
    std::string nearest;
    for (const std::string& n : NearestNames(name, ParamNames(host.paramPointers), 3))
        nearest += (nearest.empty() ? "\"" : ", \"") + n + "\"";
    return Usage(err, "render",
                 "no parameter \"" + name + "\" (nearest: " + nearest + "; 'fxhost params' lists them all)");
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
        if (!SplitSetting(assignment, &name, &value))
            return Usage(err, "render", "--set takes NAME=VALUE, not \"" + assignment + "\"");
        const int32_t index = FindParamIndex(host.paramPointers, name);
        if (index < 0)
            return UnknownParam(host, name, err);
        if (!SetParamValue(*host.params[static_cast<size_t>(index)], value, input.width, input.height, &error))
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
        long frame = -1;
        char tail = 0;
        const bool split = SplitSetting(assignment, &nameAt, &value);
        const size_t at = nameAt.rfind('@');
        const std::string name = at == std::string::npos ? std::string() : Trim(nameAt.substr(0, at));
        const std::string frameText = at == std::string::npos ? std::string() : Trim(nameAt.substr(at + 1));
        if (!split || name.empty() || std::sscanf(frameText.c_str(), "%ld%c", &frame, &tail) != 1 || frame < 0 ||
            frame > 9999999)
            return Usage(err, "render", "--key takes \"NAME@FRAME=VALUE\", not \"" + assignment + "\"");
        const int32_t index = FindParamIndex(host.paramPointers, name);
        if (index < 0)
            return UnknownParam(host, name, err);
        if (frame < request.firstFrame || frame > request.lastFrame)
            err << "fxhost render: warning: the key \"" << assignment << "\" is outside the frames "
                << request.firstFrame << ".." << request.lastFrame << ": only its value reaches them\n";
        ParamKey key;
        key.frame = static_cast<int32_t>(frame);
        std::memcpy(static_cast<void*>(&key.value), host.params[static_cast<size_t>(index)].get(),
                    sizeof(HostParamDef));
        if (!SetParamValue(key.value, value, input.width, input.height, &error))
            return Usage(err, "render", error);
        std::vector<ParamKey>& list = values->keys[index];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const ParamKey& k) { return k.frame == key.frame; }),
                   list.end());
        list.push_back(key);
        std::stable_sort(list.begin(), list.end(),
                         [](const ParamKey& a, const ParamKey& b) { return a.frame < b.frame; });
    }
    return kExitOk;
}

// --layer: each layer's first picture, handed to the host; the clips are read frame by frame.
int ReadLayers(ModuleHost& host, const RenderRequest& request, const HostImage& input, FrameValues* values,
               std::ostream& err)
{
    for (const std::string& assignment : request.layerSets) {
        std::string name, file;
        if (!SplitSetting(assignment, &name, &file) || file.empty())
            return Usage(err, "render", "--layer takes \"NAME=FILE.png\", not \"" + assignment + "\"");
        const int32_t index = FindParamIndex(host.paramPointers, name);
        constexpr auto kLayer = static_cast<int32_t>(HostParamType::Layer);
        if (index < 0 || host.params[static_cast<size_t>(index)]->param_type != kLayer)
            return Usage(err, "render", "no layer parameter \"" + name + "\"" +
                                            DidYouMean(name, ParamNames(host.paramPointers, kLayer)));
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

// The values a parameter takes over the frames: its --set value and its keys.
std::vector<const HostParamDef*> ValuesOver(const ModuleHost& host, const FrameValues& values, const char* name)
{
    std::vector<const HostParamDef*> taken;
    const int32_t index = FindParamIndex(host.paramPointers, name);
    if (index < 0)
        return taken;
    taken.push_back(host.params[static_cast<size_t>(index)].get());
    if (auto k = values.keys.find(index); k != values.keys.end())
        for (const ParamKey& key : k->second)
            taken.push_back(&key.value);
    return taken;
}

// A gel or matte chosen, and no picture for it: the module takes the input in its place.
void WarnGelWithoutLayer(const ModuleHost& host, const FrameValues& values, std::ostream& err)
{
    const int32_t layer = FindParamIndex(host.paramPointers, "Gel/Matte Layer");
    if (layer < 0 || host.layers.count(layer) != 0)
        return;
    for (const HostParamDef* def : ValuesOver(host, values, "Gel/Matte"))
        if (def->u.pd.value > 1) {
            err << "fxhost render: warning: \"Gel/Matte\" reads the \"Gel/Matte Layer\", and none is given: the "
                   "input stands in (--layer \"Gel/Matte Layer=FILE.png\")\n";
            return;
        }
}

// Edge light from the alpha channel of a picture whose alpha is the same everywhere finds no edge.
void WarnEdgesFromFlatAlpha(const ModuleHost& host, const FrameValues& values, const HostImage& input,
                            std::ostream& err)
{
    bool edgeLight = false, fromAlpha = false;
    for (const HostParamDef* def : ValuesOver(host, values, "Edge Intensity"))
        edgeLight = edgeLight || def->u.fs_d.value > 0;
    for (const HostParamDef* def : ValuesOver(host, values, "Edges from"))
        fromAlpha = fromAlpha || def->u.pd.value == 1;
    if (!edgeLight || !fromAlpha || input.pixels.empty())
        return;
    const uint8_t alpha = input.pixels.front().alpha;
    for (const ArgbPixel& p : input.pixels)
        if (p.alpha != alpha)
            return;
    err << "fxhost render: warning: \"Edges from=Alpha\" finds no edges: the picture's alpha is "
        << static_cast<int>(alpha) << " everywhere (--set \"Edges from=Luma\" finds them in its brightness)\n";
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
    WarnGelWithoutLayer(host, *values, err);
    WarnEdgesFromFlatAlpha(host, *values, input, err);
    return kExitOk;
}

// The message for a clip's frame of another size than the first.
std::string OtherSize(const std::string& path, int32_t width, int32_t height, const HostImage& first)
{
    return path + " is " + std::to_string(width) + " x " + std::to_string(height) + ", not " +
           std::to_string(first.width) + " x " + std::to_string(first.height) + " as the first frame";
}

// The frames, rendered one after another; the writer encodes several of them at once while the
// next ones render, and the clips' frames are read ahead.
class FrameRun {
public:
    FrameRun(ModuleHost& host, const RenderRequest& request, const FrameValues& values, HostImage input,
             std::ostream& out, std::ostream& err)
        : host_(host), request_(request), values_(values), input_(std::move(input)), out_(out), err_(err),
          progress_(!request.quiet && isatty(2) != 0, request.lastFrame - request.firstFrame + 1)
    {
    }

    int Run()
    {
        g_hostStopPolled.store(true);  // from here on a signal stops the run between steps
        if (const int status = SetUpFrame(); status != kExitOk)
            return status;
        if (const int status = CheckClips(); status != kExitOk)
            return status;
        OpenClips();
        for (int32_t frame = request_.firstFrame; frame <= request_.lastFrame; ++frame) {
            if (g_hostStopRequested.load() != 0) {
                if (!Collect(true))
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
        if (!Collect(true))
            return Stopped();
        progress_.End();
        return kExitOk;
    }

private:
    // The frame: the input at its full size, handed over down-sampled.
    int SetUpFrame()
    {
        const int32_t num = request_.num, den = request_.den;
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
        writer_.emplace(EncodePng, StoreFile, FrameWriter::HeldFor(frameWidth_, frameHeight_));
        return kExitOk;
    }

    // Every frame of the clips after the first, from their headers: a frame missing, damaged or of
    // another size is found before the first frame renders.
    int CheckClips()
    {
        std::vector<const PictureSource*> clips;
        if (request_.input.clip)
            clips.push_back(&request_.input);
        for (const auto& [index, source] : values_.layerClips)
            clips.push_back(&source);
        for (const PictureSource* clip : clips)
            for (int32_t frame = request_.firstFrame + 1; frame <= request_.lastFrame; ++frame) {
                const std::string path = clip->PathAt(frame);
                int32_t width = 0, height = 0;
                std::string error;
                if (!ReadPngSize(path, &width, &height, &error))
                    return ReadFailed(error);
                // Layers are scaled to the input's size; the input's frames keep the first one's.
                if (clip == &request_.input && (width != input_.width || height != input_.height))
                    return ReadFailed(OtherSize(path, width, height, input_));
            }
        return kExitOk;
    }

    // The readers of the clips' frames after the first.
    void OpenClips()
    {
        if (request_.firstFrame == request_.lastFrame)
            return;
        constexpr size_t kAhead = 4;  // frames read at once, ahead of the render
        const int32_t second = request_.firstFrame + 1;
        if (request_.input.clip)
            inputClip_.emplace(ReaderOfShape(InputShape()), request_.input.path, second, request_.lastFrame, kAhead);
        for (const auto& [index, source] : values_.layerClips)
            layerClips_.try_emplace(index, ReaderOfShape(LayerShape(input_)), source.path, second,
                                    request_.lastFrame, kAhead);
    }

    // A clip's frame, and the layers' frames (the first frame's are read already).
    int ReadFrameInputs(int32_t frame)
    {
        if (frame == request_.firstFrame)
            return kExitOk;
        std::string error;
        if (inputClip_) {
            HostImage next;
            std::string note;
            const bool ok = inputClip_->Take(&next, &error, &note);
            ShowNote(note);
            if (!ok)
                return ReadFailed(error);
            // The file may have changed since it was checked.
            if (!SamePictureSize(next, input_))
                return ReadFailed(OtherSize(request_.input.PathAt(frame), next.width, next.height, input_));
            input_ = std::move(next);
            scaledInput_ = HostImage();
        }
        for (auto& [index, clip] : layerClips_) {
            std::string note;
            const bool ok = clip.Take(&host_.layers[index], &error, &note);
            ShowNote(note);
            if (!ok)
                return ReadFailed(error);
        }
        return kExitOk;
    }

    // A later frame's note (16-bit samples) starts on a line of its own.
    void ShowNote(const std::string& note)
    {
        if (note.empty())
            return;
        progress_.End();
        err_ << "fxhost render: " << note << "\n";
    }

    int ReadFailed(const std::string& error)
    {
        Collect(true);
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

        const int32_t done = frame - request_.firstFrame;
        host_.onProgress = [this, done](int32_t count, int32_t total) { progress_.Working(done, count, total); };
        for (const auto& [index, list] : values_.keys)
            ApplyKeys(*host_.params[static_cast<size_t>(index)], list, frame);
        // The frame's time in the units the checkouts use: frame F of a sequence is at F / 30 s.
        host_.in.current_time = TimeOf(frame);

        HostImage frameOutput;
        frameOutput.width = frameWidth_;
        frameOutput.height = frameHeight_;
        frameOutput.pixels.assign(static_cast<size_t>(frameWidth_) * static_cast<size_t>(frameHeight_),
                                  ArgbPixel(0, 0, 0, 0));
        HostWorld outputWorld = WorldOfImage(frameOutput);
        host_.checkouts = host_.checkins = host_.checkoutsOffTime = 0;
        host_.PrepareRenderList(&inputWorld);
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
        // The frames written meanwhile are reported; after a failure, all of those handed over.
        if (!Collect(interrupted || code != 0 || shown))
            return Stopped();
        if (interrupted || g_hostStopRequested.load() != 0) {
            if (!Collect(true))
                return Stopped();
            err_ << "fxhost render: interrupted; frame " << frame << " not written\n";
            return InterruptedStatus();
        }
        if (code != 0) {
            err_ << "fxhost render: render of frame " << frame << " failed (error " << code << ")\n";
            return kExitModuleError;
        }
        if (shown)
            return kExitModuleError;
        writer_->Start(request_.OutputAt(frame), std::move(frameOutput));
        return kExitOk;
    }

    // The frame's time in the units the checkouts use: frame F of a sequence is at F / 30 s.
    int32_t TimeOf(int32_t frame) const
    {
        return request_.sequence ? frame : static_cast<int32_t>(std::nearbyint(request_.seconds * 30.0));
    }

    // Reports the frames written, in order: all of those handed over when wait, else those done
    // already. False (after the message) once one of them was not written.
    bool Collect(bool wait)
    {
        FrameWriter::Written written;
        while (writer_ && writer_->Next(wait, &written)) {
            const int32_t frame = request_.firstFrame + written_;
            if (!written.ok) {
                progress_.End();
                if (g_hostStopRequested.load() != 0 || written.error.empty())
                    err_ << "fxhost render: interrupted; frame " << frame << " not written\n";
                else
                    err_ << "fxhost render: " << written.error << "\n";
                writer_.reset();  // waits for the frames after it, none of which is put in place
                return false;
            }
            ++written_;
            // On a terminal a sequence shows its progress line instead of a line per frame.
            if (!request_.quiet && (!request_.sequence || !progress_.Shown())) {
                out_ << request_.OutputAt(frame) << " (" << frameWidth_ << " x " << frameHeight_;
                // A still has a time only when one is asked for.
                if (request_.sequence || request_.timeGiven)
                    out_ << ", time " << TimeOf(frame) << "/" << host_.in.time_scale << " s";
                out_ << ")\n";
            }
            if (request_.sequence)
                progress_.Frame(written_);
        }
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
    std::optional<ClipReader> inputClip_;
    std::map<int32_t, ClipReader> layerClips_;
    std::optional<FrameWriter> writer_;  // made once the frame's size is known
    int32_t written_ = 0;                // frames reported written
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
    // The layer the effect is applied to: points are kept in pixels of it.
    host.in.width = input.width;
    host.in.height = input.height;
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    FrameValues values;
    int status = BuildFrameValues(host, request, input, &values, err);
    if (status == kExitOk)
        status = FrameRun(host, request, values, std::move(input), out, err).Run();
    host.Call(HostCommand::GlobalSetdown);
    return status;
}
