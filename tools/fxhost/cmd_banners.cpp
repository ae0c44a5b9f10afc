// fxhost banners: the effect's title banners, drawn as the effect-controls window shows them.
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cmd_common.h"
#include "png_io.h"

const char kBannersHelp[] =
    "usage: fxhost banners --output DIR\n\n"
    "Draws each of the effect's title banners as it shows them among its settings and\n"
    "saves them as DIR/banner_INDEX.png (--output banners; -o for short).\n";

int CmdBanners(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    std::string dir;
    while (args.More()) {
        const std::string option = args.Next();
        if (option == "--output") {
            if (!OptionValue(args, "banners", option, &dir, err))
                return kExitUsage;
        } else {
            if (const int status = OtherOption(host, args, "banners", option, {"--output"}, err); status != kExitOk)
                return status;
        }
    }
    // An empty value counts as a missing one. This and the next checks come before the effect is
    // set up, so they can return without a setdown.
    if (dir.empty())
        return Usage(err, "banners", "--output DIR is needed");
    struct stat info {};
    // The folder must already exist; it is not created here.
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Usage(err, "banners", "\"" + dir + "\" is not a folder");
    if (host.system == nullptr) {
        err << "fxhost banners: the module lends no window surfaces\n";
        return kExitModuleError;
    }
    // Once this succeeds, errors below set the status and break instead of returning, so that the
    // setdown at the end is reached.
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;

    int drawn = 0;
    int status = kExitOk;
    // Parameter 0 is passed over. The index names the file too, so numbers can have gaps: banners
    // at 1 and 4 become banner_1.png and banner_4.png.
    for (size_t i = 1; i < host.params.size() && status == kExitOk; ++i) {
        const HostParamDef& def = *host.params[i];
        if (def.param_type != static_cast<int32_t>(HostParamType::NoData))
            continue;
        // One row of the effect-controls window, wider than the picture, as the host lays it out.
        const int16_t rowWidth = 300;
        // A parameter that gives no positive height gets a row of 20.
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
        // Set only around the event call, and cleared once the window is destroyed so that the
        // host keeps no dead handles.
        host.effectWindow = window;
        host.effectWindowDc = dc;

        HostContextRecord context{0x43545854u, kWindowTypeEffect, 1};
        // The event takes a pointer to a pointer, so both the record and this variable must live
        // until the call returns.
        HostContextRecord* contextPointer = &context;
        HostEventRecord event;
        // Clears the output flags too, so a handled bit found afterwards was set during the call.
        std::memset(&event, 0, sizeof(event));
        event.contextH = &contextPointer;
        event.e_type = kEventDraw;
        event.effect_win.index = static_cast<int32_t>(i);
        event.effect_win.area = kEffectAreaControl;
        // Height comes before width here: a row of the fallback height is {0, 0, 20, 300}.
        event.effect_win.current_frame = HostShortRect{0, 0, rowHeight, rowWidth};
        const int32_t code = host.Call(HostCommand::Event, nullptr, &event);
        const int32_t handled = event.evt_out_flags;

        std::vector<uint32_t> surface(static_cast<size_t>(rowWidth) * static_cast<size_t>(rowHeight));
        int32_t w = 0, h = 0;
        // The pixels are copied out while the window still exists; what follows works on the copy
        // alone.
        const int32_t count = host.system->readSurfaceWindow(window, surface.data(),
                                                             static_cast<int32_t>(surface.size()), &w, &h);
        host.system->releaseWindowDc(window, dc);
        host.system->destroySurfaceWindow(window);
        host.effectWindow = nullptr;
        host.effectWindowDc = nullptr;

        // Checked only after the window is released, so a failed draw leaks neither the window nor
        // its context.
        if (CallFailed(host, code, err)) {
            status = ModuleFailed(host, "draw event", code, err);
            break;
        }
        // The count must match the reported size and fit the buffer, 300 x 20 = 6000 pixels at the
        // fallback height, or the copy below would read past its end.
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
            // The lowest byte is the first colour passed on and the top byte is dropped for full
            // opacity: 0x00112233 becomes ArgbPixel(255, 0x33, 0x22, 0x11).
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
        out << path << " (parameter " << i << ", " << w << " x " << h << ")\n";
        // Only a warning: the picture has been saved and counts as drawn.
        if ((handled & kEventOutHandled) == 0)
            err << "fxhost banners: warning: the effect did not say it drew the banner of parameter " << i << "\n";
        ++drawn;
    }
    if (status == kExitOk) {
        // Every row's window and context are released by now, so objects still alive are reported
        // as left over. Neither this nor finding no banners changes the exit status.
        const int32_t live = host.system->liveDrawingObjects();
        if (live != 0)
            err << "fxhost banners: warning: " << live << " drawing objects left alive\n";
        if (drawn == 0)
            err << "fxhost banners: the effect has no banner parameters\n";
    }
    host.Call(HostCommand::GlobalSetdown);
    return status;
}
