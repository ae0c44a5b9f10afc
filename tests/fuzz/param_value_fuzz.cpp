// Fuzzes fxhost's parameter values: the first byte picks one of the effect's parameters, the rest is
// the text a user gives to --set. Any text is taken or refused with a message; a value taken prints
// in the --set form, and that form is taken back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/effect_base.h"
#include "module_host.h"
#include "param_values.h"

namespace {

int32_t FX_HOST_CALL Entry(int32_t command, HostInData* in, HostOutData* out, HostParamDef** list,
                           HostWorld* output, void* extra)
{
    return RunEffectCommand(command, in, out, list, output, extra);
}

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

ModuleHost& Effect()
{
    static ModuleHost* host = [] {
        const char* dir = std::getenv("TMPDIR");
        const std::string settings = std::string(dir != nullptr ? dir : "/tmp") + "/fx_param_fuzz_settings";
        setenv("FX_SETTINGS_FILE", settings.c_str(), 1);
        auto* h = new ModuleHost;
        h->UseEntryPoint(Entry);
        h->in.width = kWidth;
        h->in.height = kHeight;
        if (h->Call(HostCommand::GlobalSetup) != 0 || h->Call(HostCommand::ParamsSetup) != 0)
            std::abort();
        return h;
    }();
    return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ModuleHost& host = Effect();
    const HostParamDef& chosen = *host.params[data[0] % host.params.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    HostParamDef def = chosen;
    std::string error;
    if (!SetParamValue(def, text, kWidth, kHeight, &error)) {
        if (error.empty() || std::memcmp(&def, &chosen, sizeof def) != 0)
            std::abort();  // a refusal names the problem and leaves the value as it was
        return 0;
    }
    const std::string form = SetForm(def);
    const size_t equals = form.find('=');
    if (equals == std::string::npos)
        return 0;
    HostParamDef again = chosen;
    if (!SetParamValue(again, form.substr(equals + 1), kWidth, kHeight, &error))
        std::abort();
    if (SetForm(again) != form)
        std::abort();
    return 0;
}
