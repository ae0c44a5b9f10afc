#pragma once
// The settings store behind the module's registry calls: keys under a root, each holding named
// binary values, kept in one text file.
//
// The file is FX_SETTINGS_FILE when that is set, else $XDG_CONFIG_HOME/talmo-shimmerbar/settings
// (~/.config/talmo-shimmerbar/settings without XDG_CONFIG_HOME). The location is looked up on every
// call. A missing, unreadable or malformed file reads as holding no keys; writes replace the file
// atomically (a temporary file, then a rename), so a reader never sees half a file, and through a
// symbolic link its target is replaced. A file that exists and cannot be read, is malformed or is
// no regular file is never written over. Each read-modify-write holds an exclusive lock on the
// file the path leads to, so programs writing at once keep each other's changes.
//
// File format, one item per line:
//   [HKEY_LOCAL_MACHINE\Software\Maker\Product]       a key (everything between the brackets)
//   "name"=hex:ff,ff,ff,ff                             a value of that key (type REG_BINARY)
//   "name"=hex(4):01,00,00,00                           a value of another type (here 4)
// Lines starting with '#' and blank lines are ignored; any other line makes the file malformed.
#include <cstdint>
#include <string>

struct SettingsKeyObject;
using RegKey = SettingsKeyObject*;

// Root keys (their handles are never closed).
RegKey FxHkeyLocalMachine();
RegKey FxHkeyCurrentUser();

inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kKeyRead = 0x20019;
inline constexpr uint32_t kKeyAllAccess = 0xF003F;
inline constexpr uint32_t kRegOptionNonVolatile = 0;

// Status codes as the system gives them.
inline constexpr int32_t kErrorSuccess = 0;
inline constexpr int32_t kErrorFileNotFound = 2;
inline constexpr int32_t kErrorAccessDenied = 5;
inline constexpr int32_t kErrorInvalidHandle = 6;
inline constexpr int32_t kErrorMoreData = 234;

// Opens subKey ('\'-separated path) under root; *result = the key, or null with a failure status
// when the key does not exist.
int32_t FxRegOpenKeyEx(RegKey root, const char* subKey, uint32_t options, uint32_t access, RegKey* result);
// Opens subKey, making it (and the keys above it) when missing; the new key is written to the
// file at once. *disposition (may be null) = 1 made, 2 opened.
int32_t FxRegCreateKeyEx(RegKey root, const char* subKey, uint32_t options, uint32_t access, RegKey* result,
                         uint32_t* disposition);
// Reads value name of key. type and data may be null. *size is the room of data in, and the
// value's size out; a data buffer that is too small gives kErrorMoreData and no bytes.
int32_t FxRegQueryValueEx(RegKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size);
// Writes value name of key (replacing one of that name) and saves the file.
int32_t FxRegSetValueEx(RegKey key, const char* name, uint32_t type, const uint8_t* data, uint32_t size);
int32_t FxRegCloseKey(RegKey key);

// Where the store is read and written now (see above).
std::string FxSettingsFilePath();

// Whether the store can be written: reads it and writes it back unchanged, under its lock. False
// with the reason (the file is malformed, it is a folder, the folder cannot be written, there is
// no location, ...) when a write would fail. (The system's registry of the Windows build has no
// such check.)
#ifndef _WIN32
bool FxSettingsCanSave(std::string* reason);

// False with the reason ("Permission denied", "line 3 is not a key or a value", ...) when the store
// exists but cannot be read, so that every read gives the defaults.
bool FxSettingsReadable(std::string* reason);
#endif

// Keeps sessions that read the store and write it back later (an options dialog reads the options
// at set-up and writes them at OK) apart across programs while it lives: an exclusive lock on the
// folder of the file the store's path leads to; on Windows a named mutex around the session.
class FxSettingsSession {
public:
    FxSettingsSession();
    ~FxSettingsSession();
    FxSettingsSession(const FxSettingsSession&) = delete;
    FxSettingsSession& operator=(const FxSettingsSession&) = delete;

private:
    intptr_t handle_ = -1;  // the folder's descriptor, or the mutex
};
