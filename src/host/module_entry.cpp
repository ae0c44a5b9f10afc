// The module's one exported entry point: the host calls it for every command.
#include <cstdint>

#include "app_object.h"
#include "host/effect_base.h"
#include "host/portable_system.h"
#include "host_records.h"
#include "resources/property_list.h"
#include "x87_control.h"

// The C name `main` as the object file spells it (32-bit Windows puts '_' before C names).
#if defined(_WIN32) && !defined(_WIN64)
#define FX_MAIN_SYMBOL "_main"
#else
#define FX_MAIN_SYMBOL "main"
#endif

namespace {

// The module's application object, made at load without a name; the class library's start-up then
// initialises it (in this order: both are in this file), and unload destroys it.
CWinApp g_moduleApp;
const bool g_moduleStarted = AfxStartUp();

}  // namespace

// Exported under the C name `main` without being the program's main function.
extern "C" __attribute__((visibility("default"))) int32_t PluginMain(int32_t command, HostInData* inData,
                                                                    HostOutData* outData, HostParamDef** params,
                                                                    HostWorld* output, void* extra)
    __asm__(FX_MAIN_SYMBOL);

extern "C" int32_t PluginMain(int32_t command, HostInData* inData, HostOutData* outData, HostParamDef** params,
                              HostWorld* output, void* extra)
{
    // Every floating-point step of the module runs with all exceptions masked, 64-bit precision
    // and rounding to nearest.
    SetFpuControlWord(kModuleFpuControlWord);
    return RunEffectCommand(command, inData, outData, params, output, extra);
}

// The plug-in property list (resource 16000 of a Windows build): through it the host finds the
// entry point's name. Writes its size and returns its bytes, which live as long as the module.
extern "C" __attribute__((visibility("default"))) const uint8_t* FxPropertyList(uint32_t* size)
{
    const auto bytes = PluginPropertyListBytes();
    if (size != nullptr)
        *size = static_cast<uint32_t>(bytes.size());
    return bytes.data();
}

#if !defined(_WIN32)
// The system stand-ins of this module, lent to its host.
extern "C" __attribute__((visibility("default"))) const FxPortableSystem* FxPortableSystemTable()
{
    return PortableSystemTable();
}
#endif
