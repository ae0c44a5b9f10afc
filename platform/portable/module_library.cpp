// Program path and library loading over /proc and the dynamic loader.
#include "module_library.h"

#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

char FxPathSeparator()
{
    return '/';
}

uint32_t FxGetProgramFileName(char* buffer, uint32_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return 0;
    buffer[0] = '\0';
    char path[4096];
    // readlink writes no terminator, so the length comes from its result alone.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return 0;
    std::size_t length = static_cast<std::size_t>(n);
    // The copy is cut to fit along with its terminator: "/usr/bin/app" in a buffer of 5 gives
    // "/usr" and returns 4.
    if (length > bufferSize - 1)
        length = bufferSize - 1;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

LibraryHandle FxLoadLibrary(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // RTLD_NOW makes unresolved symbols fail here, as a null handle, rather than at a later call.
    return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* FxGetProcAddress(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return ::dlsym(library, name);
}

bool FxFreeLibrary(LibraryHandle library)
{
    return library && ::dlclose(library) == 0;
}
