// The Windows host's side of loading the module: LoadLibrary, the property list read from the
// module's resources (type "PIPL", id 16000), the entry point it names through GetProcAddress.
//
// The module shares the system with its host here, so the host's "system" table is the host's
// own: a dialog answer is given by clicking the module's real dialog, and the effect-controls
// window is a real window.
#include <string>

#include "module_host.h"
#include "win32/host_windows.h"
#include "win32/win32_system.h"

namespace {

// The first DLL the module imports that cannot be loaded, "" when each can (or the module cannot
// be mapped to look): what "the specified module could not be found" is about when the module's own
// file is there.
std::string MissingImport(const std::string& path)
{
    HMODULE image = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (image == nullptr)
        return "";
    const auto* base = reinterpret_cast<const BYTE*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::string missing;
    if (imports.VirtualAddress != 0)
        for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             entry->Name != 0 && missing.empty(); ++entry) {
            const char* name = reinterpret_cast<const char*>(base + entry->Name);
            if (HMODULE dependency = LoadLibraryA(name))
                FreeLibrary(dependency);
            else
                missing = name;
        }
    FreeLibrary(image);
    return missing;
}

// Why LoadLibrary failed, in words where the system's number says little.
std::string LoadFailure(const std::string& path, DWORD code)
{
    if (code == ERROR_MOD_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return "there is no file " + path;
        const std::string missing = MissingImport(path);
        if (!missing.empty())
            return "the DLL it needs, " + missing + ", is missing (or one that DLL needs)";
    }
    return "system error " + std::to_string(code);
}

}  // namespace

ModuleHost::~ModuleHost()
{
    // The module stays loaded: code it left registered with the system stays valid.
}

bool ModuleHost::Load(const std::string& path, std::string* error)
{
    // Counted before the module is in: its drawing objects are what the count shows later.
    const FxPortableSystem* hostSystem = HostWindowSystem();
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        *error = "cannot load module " + path + ": " + LoadFailure(path, GetLastError());
        return false;
    }
    library_ = module;
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(kPropertyListResourceId), "PIPL");
    HGLOBAL loaded = info != nullptr ? LoadResource(module, info) : nullptr;
    const auto* bytes = static_cast<const uint8_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    if (bytes == nullptr) {
        *error = "module " + path + " has no plug-in property list";
        return false;
    }
    if (!ParsePropertyList(bytes, SizeofResource(module, info), &properties)) {
        *error = "module " + path + " has a malformed plug-in property list";
        return false;
    }
    if (properties.entryPoint.empty()) {
        *error = "the property list of " + path + " names no entry point";
        return false;
    }
    entry_ = reinterpret_cast<HostEntryFn>(reinterpret_cast<void*>(GetProcAddress(module, properties.entryPoint.c_str())));
    if (entry_ == nullptr) {
        *error = "module " + path + " does not export its entry point \"" + properties.entryPoint + "\"";
        return false;
    }
    system = hostSystem;
    return true;
}
