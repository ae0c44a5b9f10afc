#pragma once
// The fxhost program and the module the integration tests run, as ctest names them (FXHOST and
// FX_MODULE), and a command line of fxhost ready to spawn.
#include <cstdlib>
#include <string>
#include <vector>

// False when the tests are not run through ctest (the variables are missing).
inline bool FindProgramsUnderTest(std::string* fxhost, std::string* module)
{
    const char* program = std::getenv("FXHOST");
    const char* library = std::getenv("FX_MODULE");
    if (program == nullptr || library == nullptr)
        return false;
    *fxhost = program;
    *module = library;
    return true;
}

inline constexpr const char* kProgramsUnderTestMissing =
    "FXHOST and FX_MODULE name the programs under test (run through ctest)";

// fxhost --module MODULE ARGS..., with the argument vector posix_spawn takes (valid while this lives).
struct FxhostCommandLine {
    FxhostCommandLine(const std::string& fxhost, const std::string& module, const std::vector<std::string>& args)
        : words{fxhost, "--module", module}
    {
        words.insert(words.end(), args.begin(), args.end());
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    FxhostCommandLine(const FxhostCommandLine&) = delete;
    FxhostCommandLine& operator=(const FxhostCommandLine&) = delete;

    std::vector<std::string> words;
    std::vector<char*> argv;
};
