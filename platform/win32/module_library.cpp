// The program's file and library loading over the system's loader.
#include "module_library.h"

#include "win32/win32_system.h"

HINSTANCE FxModuleInstance()
{
    static const HINSTANCE instance = [] {
        HMODULE module = nullptr;
        // The module holding this function: the DLL in the plug-in, the program in the host.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&FxModuleInstance), &module);
        return static_cast<HINSTANCE>(module);
    }();
    return instance;
}

char FxPathSeparator()
{
    return '\\';
}

uint32_t FxGetProgramFileName(char* buffer, uint32_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    const DWORD n = GetModuleFileNameA(nullptr, buffer, bufferSize);
    if (n == 0 || n >= bufferSize) {
        // Cut (the system leaves no terminator on some versions) or unreadable.
        buffer[n == 0 ? 0 : bufferSize - 1] = '\0';
        return n == 0 ? 0 : bufferSize - 1;
    }
    buffer[n] = '\0';
    return n;
}

LibraryHandle FxLoadLibrary(const char* path)
{
    if (path == nullptr)
        return nullptr;
    return reinterpret_cast<LibraryHandle>(LoadLibraryA(path));
}

void* FxGetProcAddress(LibraryHandle library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool FxFreeLibrary(LibraryHandle library)
{
    return library != nullptr && FreeLibrary(static_cast<HMODULE>(library)) != 0;
}
