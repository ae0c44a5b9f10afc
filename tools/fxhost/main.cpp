// fxhost: a command-line host that loads the effect module and drives it.
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "module_host.h"
#include "png_io.h"

namespace {

extern "C" void OnInterrupt(int)
{
    // The next progress call answers stop; a second Ctrl-C ends the program at once, without
    // leaving the file it was writing.
    if (g_hostStopRequested.exchange(1) != 0) {
#ifndef _WIN32
        RemovePngInProgress();
#endif
        std::_Exit(130);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, OnInterrupt);
    return RunFxhost(argc, argv, std::cout, std::cerr);
}
