// fxhost: a command-line host that loads the effect module and drives it.
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "module_host.h"
#include "png_io.h"
#ifndef _WIN32
#include "replace_file.h"
#endif

namespace {

extern "C" void OnStopSignal(int signal)
{
    // The first signal asks the render to stop: the next progress call answers stop and no file is
    // renamed into place after it. A second one ends the program at once, without leaving the file
    // it was writing.
    if (g_hostStopRequested.exchange(signal) != 0) {
#ifndef _WIN32
        RemovePngInProgress();
#endif
        std::_Exit(128 + signal);
    }
}

}  // namespace

int main(int argc, char** argv)
{
#ifndef _WIN32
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
