/*
 * Builds a list of candidate paths from the program's own path and returns the first that is a
 * regular file; an unknown program path shortens the list to the built-in path.
 */
#include "module_path.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

std::vector<std::string> ModulePlaces(const std::string& programPath, const std::string& libFolder,
                                      const std::string& builtIn)
{
    const size_t slash = programPath.find_last_of("/\\");
    if (slash == std::string::npos)
        return {builtIn};
    // The slash stays in folder: "/a/bin/host" gives "/a/bin/", so names are simply appended.
    const std::string folder = programPath.substr(0, slash + 1);
    const size_t nameAt = builtIn.find_last_of("/\\");
    const std::string name = nameAt == std::string::npos ? builtIn : builtIn.substr(nameAt + 1);
    std::vector<std::string> places = {folder + name};
    if (!libFolder.empty())
        places.push_back(folder + libFolder + "/" + name);
    places.push_back(builtIn);
    return places;
}

std::string FirstModuleFound(const std::vector<std::string>& places)
{
    for (const std::string& place : places) {
        struct stat info {};
        if (::stat(place.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return place;
    }
    // back() needs a non-empty list, which ModulePlaces always gives.
    return places.back();
}

std::string ProgramPath()
{
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
#else
    char path[PATH_MAX];
    // readlink writes no terminator, so the string is built from the length n.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
#endif
}
