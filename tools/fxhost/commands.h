#pragma once
// The fxhost commands: about, info, options, params, render, banners.
#include <iosfwd>

// Runs one fxhost command line; the exit status: 0 success, 1 the module (or a file) reported an
// error, 2 bad usage, 130 interrupted.
int RunFxhost(int argc, char** argv, std::ostream& out, std::ostream& err);
