// The settings store over the registry calls.
#include "settings/settings_store.h"

#include <cstdio>
#include <cstring>

std::string SettingsKeyPath(uint32_t code)
{
    std::string path = "Software\\Wexan Software Inc.\\Talmo FX(tm)     \\";
    // Appends the four bytes of code as characters, highest byte first: 0x41424344 ends the path
    // with "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8)
        path += static_cast<char>((code >> shift) & 0xFF);
    return path;
}

RegKey OpenSettingsKey(uint32_t code)
{
    RegKey key = nullptr;
    // Opening asks for read access and creates nothing, so a key that does not exist yet gives
    // null, unlike in CreateSettingsKey.
    if (FxRegOpenKeyEx(FxHkeyLocalMachine(), SettingsKeyPath(code).c_str(), 0, kKeyRead, &key) != kErrorSuccess)
        return nullptr;
    return key;
}

RegKey CreateSettingsKey(uint32_t code)
{
    RegKey key = nullptr;
    uint32_t disposition = 0;
    if (FxRegCreateKeyEx(FxHkeyLocalMachine(), SettingsKeyPath(code).c_str(), kRegOptionNonVolatile, kKeyAllAccess,
                         &key, &disposition) != kErrorSuccess)
        return nullptr;
    return key;
}

namespace {

void ValueName(int16_t id, char (&name)[8])
{
    // The longest int16_t text, "-32768", takes 7 bytes with its terminator, so 8 are enough.
    std::snprintf(name, sizeof name, "%d", id);
}

}  // namespace

void WriteSetting(MemHandle* data, uint32_t code, int16_t id)
{
    RegKey key = CreateSettingsKey(code);
    if (!key)
        return;
    char name[8];
    ValueName(id, name);
    // Without a block no value is written, though the key has been created by then.
    if (data && data->pointer)
        FxRegSetValueEx(key, name, kRegBinary, static_cast<const uint8_t*>(data->pointer), MemHandleSize(data));
    FxRegCloseKey(key);
}

MemHandle* ReadSetting(uint32_t code, int16_t id)
{
    RegKey key = OpenSettingsKey(code);
    if (!key)
        return nullptr;
    char name[8];
    ValueName(id, name);
    MemHandle* h = nullptr;
    uint32_t size = 0;
    // The first query passes no buffer and only learns the size; the second fills a block
    // allocated to that size.
    if (FxRegQueryValueEx(key, name, nullptr, nullptr, &size) == kErrorSuccess) {
        h = NewMemHandle(size);
        if (h && h->pointer) {
            uint32_t room = size;
            if (FxRegQueryValueEx(key, name, nullptr, static_cast<uint8_t*>(h->pointer), &room) != kErrorSuccess) {
                DisposeMemHandle(h);  // the value went or grew between the two reads: as missing
                h = nullptr;
            }
        }
    }
    FxRegCloseKey(key);
    // The caller owns the record and must dispose of it. It can be non-null with a null pointer
    // when the block failed, so both need checking.
    return h;
}

bool ReadOptionSetting(int16_t id)
{
    MemHandle* h = ReadSetting(kSettingsCode, id);
    // An option counts as on unless a stored value says otherwise, so a missing key, a missing
    // value or a failed allocation all give true.
    bool on = true;
    if (h && h->pointer) {
        // Shorter values count as followed by zero bytes; nothing past the value is read.
        uint32_t word = 0;
        const uint32_t size = MemHandleSize(h);
        // A two-byte value 00 01 leaves the word nonzero and reads as on; bytes after the fourth
        // are ignored.
        std::memcpy(&word, h->pointer, size < 4 ? size : 4);
        on = word != 0;
    }
    DisposeMemHandle(h);
    return on;
}

uint32_t ReadOptionBits()
{
    const bool multiprocessing = ReadOptionSetting(kSettingMultiprocessing);
    const bool mmx = ReadOptionSetting(kSettingMmx);
    return (multiprocessing ? kOptionMultiprocessingBit : 0) | (mmx ? kOptionMmxBit : 0);
}

void WriteOptionSetting(int16_t id, bool on)
{
    MemHandle* h = NewMemHandle(4);
    if (h && h->pointer) {
        // On is stored as four FF bytes; ReadOptionSetting accepts any nonzero word as on.
        const int32_t value = on ? -1 : 0;
        std::memcpy(h->pointer, &value, 4);
        WriteSetting(h, kSettingsCode, id);
    }
    // WriteSetting leaves the record with its caller, so it is released here on every path,
    // including when it is null.
    DisposeMemHandle(h);
}
