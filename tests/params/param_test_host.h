#pragma once
// A small stand-in host for parameter tests: in-data whose add_param and checkin_param callbacks record
// what they receive, a host parameter list the test fills with current values, and an effect that owns
// the parameters under test.
#include <cstring>
#include <vector>

#include "host/effect_base.h"
#include "host_records.h"
#include "params/param_base.h"

struct ParamTestHost
{
    HostInData in{};
    HostUtilCallbacks utils{};
    std::vector<HostParamDef> added;  // copies of what add_param received
    std::vector<int32_t> addIndexes;  // the index argument of each add_param call
    int32_t addError = 0;             // what add_param answers
    int checkins = 0;
    HostParamDef* lastCheckin = nullptr;
    int dcCalls = 0;
    int32_t dcError = 0;
    void* dcHandle = nullptr;  // what the device-context callback hands out
    int32_t dcWindow = 0;      // the window word it was asked for

    ParamTestHost()
    {
        in.add_param = &AddParam;
        in.checkin_param = &CheckinParam;
        in.effect_ref = this;
        in.utils = &utils;
        utils.get_window_dc = &GetWindowDc;
    }
    ParamTestHost(const ParamTestHost&) = delete;
    ParamTestHost& operator=(const ParamTestHost&) = delete;

    static ParamTestHost* Of(HostEffectRef ref) { return static_cast<ParamTestHost*>(ref); }
    static int32_t FX_HOST_CALL AddParam(HostEffectRef ref, int32_t index, HostParamDef* def)
    {
        Of(ref)->added.push_back(*def);
        Of(ref)->addIndexes.push_back(index);
        return Of(ref)->addError;
    }
    static int32_t FX_HOST_CALL CheckinParam(HostEffectRef ref, HostParamDef* def)
    {
        ++Of(ref)->checkins;
        Of(ref)->lastCheckin = def;
        return 0;
    }
    static int32_t FX_HOST_CALL GetWindowDc(HostEffectRef ref, int32_t window, int32_t, void** handle)
    {
        ParamTestHost* host = Of(ref);
        ++host->dcCalls;
        host->dcWindow = window;
        if (host->dcError != 0) return host->dcError;
        *handle = host->dcHandle;
        return 0;
    }
};

// An effect with a fixed parameter count whose CreateParams makes nothing; tests store parameters
// themselves with SetParam or set `owner` directly.
class ParamTestEffect : public EffectBase
{
  public:
    explicit ParamTestEffect(int16_t count = 34) : count_(count) {}
    int16_t GetAboutText(char buffer[256]) override
    {
        buffer[0] = 0;
        return 0;
    }
    uint32_t GetVersion() override { return 0; }
    uint32_t GetOutFlags() override { return 0; }
    int16_t GetParamCount() override { return count_; }
    void CreateParams() override {}

  private:
    int16_t count_;
};

// One host list entry per parameter index, zero-filled; the test writes current values into them.
struct HostParamList
{
    std::vector<HostParamDef> defs;
    std::vector<HostParamDef*> pointers;
    explicit HostParamList(int count)
        : defs(static_cast<size_t>(count), HostParamDef{}), pointers(defs.size())
    {
        for (size_t i = 0; i < defs.size(); ++i) pointers[i] = &defs[i];
    }
    HostParamDef& operator[](int i) { return defs[static_cast<size_t>(i)]; }
};

// Wires a parameter to an effect that talks to the host, with the host list and the frame size.
inline void AttachParam(ParamBase& p, EffectBase& effect, ParamTestHost& host, HostParamList* list = nullptr,
                        int32_t width = 640, int32_t height = 480)
{
    effect.inData = &host.in;
    effect.paramList = list ? list->pointers.data() : nullptr;
    effect.frameWidth = width;
    effect.frameHeight = height;
    p.owner = &effect;
}

// Sets the recorded host application id and the default parameter flags, and puts both back after.
class HostFlagsScope
{
  public:
    HostFlagsScope(int32_t applId, int32_t flags)
        : savedId_(GetHostApplicationId()),
          savedFlags_(GetDefaultParamFlags()),
          savedPrecision_(GetDefaultSliderPrecision())
    {
        SetHostApplicationId(applId);
        SetDefaultParamFlags(flags);  // kept in 'FXTC', 0 in any other host
    }
    ~HostFlagsScope()
    {
        SetHostApplicationId(kHostApplFxtc);
        SetDefaultParamFlags(savedFlags_);
        SetDefaultSliderPrecision(savedPrecision_);
        SetHostApplicationId(savedId_);
    }
    HostFlagsScope(const HostFlagsScope&) = delete;
    HostFlagsScope& operator=(const HostFlagsScope&) = delete;

  private:
    int32_t savedId_;
    int32_t savedFlags_;
    int16_t savedPrecision_;
};

inline constexpr int32_t kOtherHostId = 0x50524D49;  // any host but 'FXTC'

// The int32 at a byte offset of a definition, as the host reads it.
inline int32_t DefWord(const HostParamDef& def, size_t offset)
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&def) + offset, sizeof v);
    return v;
}
inline int16_t DefShort(const HostParamDef& def, size_t offset)
{
    int16_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&def) + offset, sizeof v);
    return v;
}
