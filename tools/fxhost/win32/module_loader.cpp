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
        *error = "cannot load module " + path + ": system error " + std::to_string(GetLastError());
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
