/*
 * Reduces the running host program's path to its bare file name. GetHostAppName reads the path
 * into a buffer that grows as needed, and AppNameFromPath does the cutting.
 */
#include "host/host_app_name.h"

#include <cstring>
#include <string>
#include <vector>

#include "module_library.h"

CString AppNameFromPath(const char* path, char separator)
{
    if (path == nullptr)
        return CString();
    const char* name = std::strrchr(path, separator);
    name = name != nullptr ? name + 1 : path;
    // Searched from name on: "/a.b/host" gives "host", "host.v2.exe" gives "host.v2".
    const char* dot = std::strrchr(name, '.');
    const std::size_t length = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    return CString(std::string(name, length).c_str());
}

void GetHostAppName(CString* text)
{
    if (text == nullptr)
        return;
    // Long program paths are read again into a larger buffer rather than cut.
    std::vector<char> path(512);
    for (;;) {
        const uint32_t size = static_cast<uint32_t>(path.size());
        const uint32_t got = FxGetProgramFileName(path.data(), size);
        if (got == 0) {
            text->Empty();
            return;
        }
        // A result that fills the buffer may be cut short, so the size doubles from 512 until
        // 65536 ends the loop.
        if (got < size - 1 || path.size() >= 65536)
            break;
        path.resize(path.size() * 2);
    }
    *text = AppNameFromPath(path.data(), FxPathSeparator());
}
