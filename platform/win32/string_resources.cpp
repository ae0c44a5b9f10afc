// String resources from the module's own string table.
#include "string_resources.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "win32/win32_system.h"

const char* FxFindString(uint16_t id)
{
    // The system hands out strings one copy at a time; keep each one found for the module's life.
    static std::mutex mutex;
    static std::map<uint16_t, std::string> found;
    std::lock_guard<std::mutex> lock(mutex);
    const auto known = found.find(id);
    if (known != found.end())
        return known->second.c_str();
    // Strings live in blocks of 16: block id / 16 + 1, entry id % 16, each a counted UTF-16 text.
    HINSTANCE module = FxModuleInstance();
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id / 16 + 1), MAKEINTRESOURCEA(6));  // RT_STRING
    if (info == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, info);
    const auto* words = static_cast<const WCHAR*>(LockResource(loaded));
    const DWORD bytes = SizeofResource(module, info);
    if (words == nullptr)
        return nullptr;
    const WCHAR* end = words + bytes / sizeof(WCHAR);
    for (unsigned entry = 0; entry < id % 16u; ++entry) {
        if (words >= end)
            return nullptr;
        words += 1 + *words;
    }
    if (words >= end || *words == 0 || words + 1 + *words > end)
        return nullptr;
    const int length = *words;
    const int size = WideCharToMultiByte(CP_ACP, 0, words + 1, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, words + 1, length, text.data(), size, nullptr, nullptr);
    return found.emplace(id, std::move(text)).first->second.c_str();
}

int FxLoadString(uint16_t id, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return 0;
    // LoadStringA cuts to the buffer and terminates; 0 (and an empty text) when there is none.
    const int n = LoadStringA(FxModuleInstance(), id, buffer, bufferSize);
    if (n <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<int>(std::strlen(buffer));
}
