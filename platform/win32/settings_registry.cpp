// The settings store over the system registry.
#include "settings_registry.h"

#include "win32/win32_system.h"

namespace {

// A RegKey carries the HKEY's own value, so these casts lose nothing and the predefined roots pass
// through like opened keys.
HKEY Native(RegKey key) { return reinterpret_cast<HKEY>(key); }
RegKey Ours(HKEY key) { return reinterpret_cast<RegKey>(key); }

}  // namespace

RegKey FxHkeyLocalMachine() { return Ours(HKEY_LOCAL_MACHINE); }
RegKey FxHkeyCurrentUser() { return Ours(HKEY_CURRENT_USER); }

int32_t FxRegOpenKeyEx(RegKey root, const char* subKey, uint32_t options, uint32_t access, RegKey* result)
{
    if (result == nullptr)
        return kErrorInvalidHandle;
    *result = nullptr;
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExA(Native(root), subKey, options, access, &key);
    if (status == ERROR_SUCCESS)
        *result = Ours(key);
    return status;
}

int32_t FxRegCreateKeyEx(RegKey root, const char* subKey, uint32_t options, uint32_t access, RegKey* result,
                         uint32_t* disposition)
{
    if (result == nullptr)
        return kErrorInvalidHandle;
    *result = nullptr;
    HKEY key = nullptr;
    DWORD made = 0;
    const LONG status =
        RegCreateKeyExA(Native(root), subKey, 0, nullptr, options, access, nullptr, &key, &made);
    // On failure *result stays null and *disposition keeps what the caller had; on success it
    // tells whether the key was created or already there.
    if (status == ERROR_SUCCESS) {
        *result = Ours(key);
        if (disposition != nullptr)
            *disposition = made;
    }
    return status;
}

int32_t FxRegQueryValueEx(RegKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size)
{
    // The size first, so that a buffer too small is left untouched (the system leaves it undefined).
    DWORD valueType = 0;
    DWORD needed = 0;
    LONG status = RegQueryValueExA(Native(key), name, nullptr, &valueType, nullptr, &needed);
    if (status != ERROR_SUCCESS)
        return status;
    if (data != nullptr) {
        // A null size counts as no room, so a value with any bytes then ends in ERROR_MORE_DATA.
        const DWORD room = size != nullptr ? *size : 0;
        // For a 10-byte value and room for 4, this answers ERROR_MORE_DATA without touching data,
        // and *size becomes 10, so the caller can retry with enough room.
        if (room < needed) {
            status = ERROR_MORE_DATA;
        } else {
            // Goes in as the room and comes back as the byte count of this second read, which
            // replaces needed in case the value changed in between.
            DWORD got = room;
            status = RegQueryValueExA(Native(key), name, nullptr, &valueType, data, &got);
            needed = got;
        }
    }
    if (type != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA))
        *type = valueType;
    if (size != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA))
        *size = needed;
    return status;
}

int32_t FxRegSetValueEx(RegKey key, const char* name, uint32_t type, const uint8_t* data, uint32_t size)
{
    return RegSetValueExA(Native(key), name, 0, type, data, size);
}

int32_t FxRegCloseKey(RegKey key)
{
    if (key == nullptr)
        return kErrorInvalidHandle;
    return RegCloseKey(Native(key));
}

std::string FxSettingsFilePath()
{
    // The registry is the store here; there is no file.
    return "HKEY_LOCAL_MACHINE";
}

FxSettingsSession::FxSettingsSession()
{
    // One name for every program of the session that writes the effect's options.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Local\\TalmoShimmerbarSettingsSession");
    if (mutex == nullptr)
        return;
    // The mutex was asked for unowned, as it may already exist; this wait takes it in either case,
    // blocking until another holder lets go.
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {  // abandoned: its owner ended, ours now
        CloseHandle(mutex);
        return;
    }
    handle_ = reinterpret_cast<intptr_t>(mutex);
}

FxSettingsSession::~FxSettingsSession()
{
    if (handle_ == -1)
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    // Closing the handle does not give up ownership, so the release comes first. It must run on
    // the thread that constructed the session, because a mutex belongs to the thread whose wait
    // took it.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}
