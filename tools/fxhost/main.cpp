// fxhost: a command-line host that loads the effect module and drives it.
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "module_host.h"
#include "png_io.h"
#ifndef _WIN32
#include <unistd.h>

#include "replace_file.h"
#include "settings_registry.h"
#endif

namespace {

extern "C" void OnStopSignal(int signal)
{
    // While the frames of a render run, the first signal asks them to stop: the next progress call
    // answers stop and no file is renamed into place after it. Anywhere else (reading a picture,
    // the options dialog, a wait for the settings' lock), and at a second signal, the program ends
    // at once: every file is renamed into place whole, and the temporary file of a write in progress
    // (its own or the module's settings) is removed.
    const int before = g_hostStopRequested.exchange(signal);
    if (before == 0 && g_hostStopPolled.load())
        return;
#ifndef _WIN32
    RemovePngInProgress();
    if (before == 0) {
        static const char kText[] = "fxhost: interrupted\n";
        (void)!::write(2, kText, sizeof kText - 1);
    }
#endif
    std::_Exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv)
{
#ifndef _WIN32
    // The store's temporary name is known before the module writes it, for the handler above.
    FxRemoveWithReplacementInProgress(FxSettingsFilePath());
    // Ctrl-C, a terminal hang-up, a quit key, a kill and a closed pipe all stop the same way.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(signal, OnStopSignal);
    FxStopReplacingWhen(&g_hostStopRequested);
#else
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#endif
    return RunFxhost(argc, argv, std::cout, std::cerr);
}
