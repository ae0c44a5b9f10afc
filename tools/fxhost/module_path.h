#pragma once
// Where fxhost finds the effect module when --module does not name one.
#include <string>
#include <vector>

// The places looked at, in order: beside fxhost itself, in the library folder of the install
// fxhost is part of (libFolder, relative to fxhost's own folder), then the path built in. An
// unknown programPath (""): the built-in path alone.
std::vector<std::string> ModulePlaces(const std::string& programPath, const std::string& libFolder,
                                      const std::string& builtIn);

// The first place that holds a file; the last place (the built-in path) when none does.
std::string FirstModuleFound(const std::vector<std::string>& places);

// This program's own file, "" when the system does not tell.
std::string ProgramPath();
