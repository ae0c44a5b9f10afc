// Fuzzes the settings file: any file content must read as some keys or as malformed, and a value
// written to the store must read back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "settings_registry.h"

namespace {

const char kKey[] = "Software\\Fuzz Maker\\Fuzz Product";

std::string SettingsPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = std::string(dir != nullptr ? dir : "/tmp") + "/fx_settings_fuzz_" + std::to_string(getpid());
        setenv("FX_SETTINGS_FILE", p.c_str(), 1);
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = SettingsPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    RegKey key = nullptr;
    if (FxRegOpenKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyRead, &key) == kErrorSuccess) {
        uint8_t buffer[64];
        uint32_t type = 0;
        uint32_t room = sizeof buffer;
        FxRegQueryValueEx(key, "888", &type, buffer, &room);
        FxRegCloseKey(key);
    }
    // A write either fails (a malformed file is left alone) or reads back exactly.
    RegKey made = nullptr;
    if (FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, kRegOptionNonVolatile, kKeyAllAccess, &made, nullptr) ==
        kErrorSuccess) {
        const uint8_t value[4] = {0xff, 0x00, 0x7f, 0x80};
        if (FxRegSetValueEx(made, "999", kRegBinary, value, sizeof value) == kErrorSuccess) {
            uint8_t back[4] = {};
            uint32_t type = 0;
            uint32_t room = sizeof back;
            if (FxRegQueryValueEx(made, "999", &type, back, &room) != kErrorSuccess || room != sizeof value ||
                type != kRegBinary || std::memcmp(back, value, sizeof value) != 0)
                std::abort();
        }
        FxRegCloseKey(made);
    }
    std::remove(path.c_str());
    return 0;
}
