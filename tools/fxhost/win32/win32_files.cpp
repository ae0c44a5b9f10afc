/*
 * Writes the buffer under a name made from the target path and the process id, closes it, then
 * renames it over the target, deleting the temporary if either step fails.
 */
#include "win32/win32_files.h"

#include "win32/win32_system.h"

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    const std::string temp = path + ".tmp" + std::to_string(static_cast<unsigned long>(GetCurrentProcessId()));
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot write " + path + ": cannot create " + temp;
        return false;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The file was opened without sharing, so the move below would fail while this handle stayed
    // open.
    CloseHandle(file);
    if (!ok || written != bytes.size() ||
        !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
