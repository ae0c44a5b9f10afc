#pragma once
// The framework's base of every effect: one object per host call that stores the call's arguments,
// owns the parameter objects and answers the host's commands.
#include <cstdint>

#include "host_records.h"
#include "image/tqx_world.h"
#include "memory_exception.h"

class ParamBase;
class HostServices;
class ValueMap;
class LayerWorld;

// The 12-byte block the host keeps between commands (out-data `global_data` holds a MemHandle of it).
struct GlobalData {
    int32_t marker;       // 1
    int32_t reserved;     // 0
    int32_t optionBits;   // bit 0 multiprocessing, bit 1 MMX
};
static_assert(sizeof(GlobalData) == 12);

// Error code of a failed allocation (and of an effect that cannot be made).
inline constexpr int32_t kErrOutOfMemory = -108;

// Effects come from the class library's allocator, which raises its memory exception on failure.
class EffectBase : public CObject {
public:
    EffectBase() = default;
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;
    // Deletes every parameter object, the array and the value map.
    virtual ~EffectBase();

    // Writes the about text (at most 254 characters) into the buffer; 0 on success.
    virtual int16_t GetAboutText(char buffer[256]) = 0;
    virtual uint32_t GetVersion() = 0;
    virtual uint32_t GetOutFlags() = 0;
    virtual int16_t GetParamCount() = 0;
    // Creates the parameter objects and stores each with SetParam.
    virtual void CreateParams() = 0;
    // The base asks the host to copy the input layer onto the output world; returns 0. The two
    // views are not used by the base.
    virtual int32_t Render(TQXWorld& inputView, TQXWorld& outputView);
    virtual bool AllowsMultiprocessing();
    // 2 when the in-data quality is non-zero, else 1.
    virtual int32_t GetQualityLevel();
    virtual void Notify(int16_t what, int32_t value);
    // A view of the render's output (input) wrapper, or an empty world outside a render.
    virtual TQXWorld GetOutputView();
    virtual TQXWorld GetInputView();
    virtual int16_t GetStatusCode();
    virtual void ReceiveValueMap(ValueMap* map);
    // 0 every id 0; 1 the index; 2 the parameter's first range key; 3 GetParamId.
    virtual int32_t GetParamIdScheme();
    virtual int16_t GetParamId(int16_t index);
    virtual bool ReservedFlag();
    // The DO_DIALOG handler: the options dialog; returns 1.
    virtual int32_t DoOptionsDialog();

    // Stores the six entry arguments, the frame size (down-sampled for sequence, frame and render
    // commands), clears the error, refills the effect-title table and records the host's id.
    void Setup(int32_t cmd, HostInData* in, HostOutData* out, HostParamDef** list, HostWorld* outWorld,
               void* extraArg);
    // Runs the handler of the stored command; commands without one do nothing.
    void Dispatch();

    // The parameter object of an index (creating the set on first use); null outside 0..count-1.
    ParamBase* GetParam(int16_t index);
    // Stores p at the index and makes this effect its owner: 0, or 1 (nothing stored) when there is
    // no array or the index lies outside 0..count-1.
    int32_t SetParam(int16_t index, ParamBase* p);

    // Writes text as plain text into out-data `return_msg`, asks the host to display it and returns
    // code.
    int16_t ShowMessage(const char* text, int16_t code);
    // Shows message index of list 420 with ShowMessage; returns index.
    int16_t ReportMessage(int16_t index);

    // Options (bits of the GlobalData option word); false / nothing without global data.
    bool IsMultiprocessingOn();
    bool IsMmxOn();
    void SetMultiprocessingOn(bool on);
    void SetMmxOn(bool on);

    // Handlers, run by Dispatch.
    void DoAbout();
    void DoGlobalSetup();
    void DoGlobalSetdown();
    void DoParamsSetup();
    void DoRender();
    void DoEvent();

    // Builds the render's value map from the parameters (needs services) and hands it to
    // ReceiveValueMap; the effect owns it.
    void BuildValueMap();

    // Creates the parameter array and objects when there is none yet.
    void CreateParamsIfNeeded();

    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    ParamBase** params = nullptr;  // paramCount entries, owned with the objects
    int16_t error = 0;
    int16_t paramCount = 0;
    HostServices* services = nullptr;  // the running render's services; null outside a render
    ValueMap* valueMap = nullptr;      // owned
    int32_t command = 0;
    HostInData* inData = nullptr;
    HostOutData* outData = nullptr;
    HostParamDef** paramList = nullptr;
    HostWorld* output = nullptr;
    void* extra = nullptr;
    LayerWorld* outputLayer = nullptr;  // valid inside DoRender only
    LayerWorld* inputLayer = nullptr;
};

// Makes the module's effect; null when it cannot be made.
EffectBase* CreateEffect();

// Loads message index of list 420 and writes it (at most 254 characters) into out-data `return_msg`
// with the display flag; needs no effect object.
void ReportHostError(HostOutData* out, int16_t index);

// The body of the exported entry point: creates the effect, sets it up, dispatches, deletes it and
// returns the call's error (the effect's error; a thrown code or -108 after an exception, with
// "Memory Allocation Failure!" shown).
int32_t RunEffectCommand(int32_t cmd, HostInData* in, HostOutData* out, HostParamDef** list, HostWorld* outWorld,
                         void* extraArg);

// Module state kept while the module is loaded.
inline constexpr int kEffectTitleCount = 63;
inline constexpr int kEffectTitleSelf = 57;      // "Talmo Shimmerbar"
inline constexpr int kEffectTitleSelectrix = 1;  // "Selectrix"
// Refills the effect-title table.
void FillEffectTitles();
// Entry of the effect-title table (null for an index outside 0..62 or an entry never filled).
const char* GetEffectTitle(int index);
// The host application id that the last Setup recorded (in-data `appl_id`).
int32_t GetHostApplicationId();
void SetHostApplicationId(int32_t id);
