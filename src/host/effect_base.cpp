/*
 * Carries out one host command from start to end: RunEffectCommand makes an effect object, Setup
 * stores the host's pointers in it, Dispatch picks the handler, and the object is deleted with its
 * error field as the result. State that has to outlast a command therefore lives in the
 * global-data block, which global setup makes and global set-down frees. Parameters are created on
 * first use within a command. A render wraps the host's input and output, prepares the services
 * and the value map, and only then calls the virtual Render.
 */
#include "host/effect_base.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/host_services.h"
#include "host/messages.h"
#include "image/layer_world.h"
#include "memory_exception.h"
#include "params/param_base.h"
#include "params/value_map.h"
#include "settings/mem_handle.h"
#include "settings/options.h"
#include "settings/settings_store.h"

namespace {

// Room for the host's message buffer: at most 254 characters and the terminating zero, so that
// "%s\r" of such a text still fits the 256 bytes.
constexpr size_t kMaxMessageChars = sizeof(HostOutData::return_msg) - 2;

// Entries are null until FillEffectTitles has run, which each Setup does. Those it does not set
// stay null, so GetEffectTitle can return null for a valid index too.
const char* g_effectTitles[kEffectTitleCount] = {};
int32_t g_hostApplicationId = 0;

// width x numerator / denominator in floating point, truncated toward zero (kept inside int32).
int32_t ScaledSize(int32_t size, int32_t numerator, uint32_t denominator)
{
    // Floating point avoids overflow in the product. A size of 1919 at 1/2 gives 959.5 and so 959.
    // The denominator must not be zero; Setup tests that before calling.
    const double scaled = std::trunc(static_cast<double>(size) * static_cast<double>(numerator) /
                                     static_cast<double>(denominator));
    // Written as a negated test so that a NaN is caught here as well and never reaches the cast,
    // which would be undefined for it.
    if (!(scaled > -2147483648.0))
        return INT32_MIN;
    if (!(scaled < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(scaled);
}

// Copies text into buffer, cut to kMaxMessageChars characters.
void BoundedCopy(char (&buffer)[kMaxMessageChars + 1], const char* text)
{
    // Null text gives an empty string. memcpy copies no terminator, so the final store is needed;
    // n is at most 254, the last index of the buffer.
    size_t n = 0;
    if (text != nullptr) {
        while (n < kMaxMessageChars && text[n] != '\0')
            ++n;
        std::memcpy(buffer, text, n);
    }
    buffer[n] = '\0';
}

// The host's formatted print of one text into out-data `return_msg` (a plain bounded print when the
// host gives no callback).
void PrintToReturnMessage(HostInData* in, HostOutData* out, const char* format, const char* text)
{
    if (out == nullptr)
        return;
    // The host's print is given no buffer size, so the bound has to come from the caller. Both
    // callers cut their text with BoundedCopy first.
    if (in != nullptr && in->utils != nullptr && in->utils->sprintf != nullptr) {
        in->utils->sprintf(out->return_msg, format, text);
        return;
    }
    // Without a host print, write the text plainly (its bound already keeps it inside the buffer).
    std::snprintf(out->return_msg, sizeof(out->return_msg), format, text);
}

// Gives the global-data block back to the allocator and clears the host's handle.
void DisposeGlobalData(HostOutData* out)
{
    if (out == nullptr)
        return;
    if (out->global_data != nullptr)
        DisposeMemHandle(static_cast<MemHandle*>(out->global_data));
    // Clearing the handle keeps a repeated set-down from freeing the same block twice.
    out->global_data = nullptr;
}

}  // namespace

void FillEffectTitles()
{
    // Only the titles this effect shows are known; the family's other entries stay empty.
    g_effectTitles[kEffectTitleSelectrix] = "Selectrix";
    g_effectTitles[kEffectTitleSelf] = "Talmo Shimmerbar";
}

const char* GetEffectTitle(int index)
{
    if (index < 0 || index >= kEffectTitleCount)
        return nullptr;
    return g_effectTitles[index];
}

int32_t GetHostApplicationId() { return g_hostApplicationId; }
void SetHostApplicationId(int32_t id) { g_hostApplicationId = id; }

EffectBase::~EffectBase()
{
    if (params != nullptr) {
        // The effect owns the parameters in its slots and deletes them before the array.
        // paramCount is the length the array was made with, so no call to the derived class is
        // needed, whose part is already destroyed here.
        for (int16_t i = 0; i < paramCount; ++i)
            delete params[i];
        FxDeleteArrayAndClear(params);
    }
    delete valueMap;
    valueMap = nullptr;
}

// The default copies the input layer to the output, so an effect that does not override this
// passes its picture through. It returns 0 even when a missing pointer prevents the copy.
int32_t EffectBase::Render(TQXWorld&, TQXWorld&)
{
    if (inData != nullptr && inData->utils != nullptr && inData->utils->copy != nullptr && paramList != nullptr &&
        paramList[0] != nullptr && output != nullptr)
        inData->utils->copy(inData->effect_ref, &paramList[0]->u.ld, output, nullptr, nullptr);
    return 0;
}

bool EffectBase::AllowsMultiprocessing() { return false; }

int32_t EffectBase::GetQualityLevel() { return inData != nullptr && inData->quality != 0 ? 2 : 1; }

void EffectBase::Notify(int16_t, int32_t) {}

TQXWorld EffectBase::GetOutputView()
{
    // The wrapper exists only while DoRender runs; at other times the caller gets a
    // default-constructed view.
    if (outputLayer != nullptr)
        return TQXWorld(outputLayer->world);
    return TQXWorld();
}

TQXWorld EffectBase::GetInputView()
{
    if (inputLayer != nullptr)
        return TQXWorld(inputLayer->world);
    return TQXWorld();
}

int16_t EffectBase::GetStatusCode() { return 0; }
void EffectBase::ReceiveValueMap(ValueMap*) {}
int32_t EffectBase::GetParamIdScheme() { return 0; }
int16_t EffectBase::GetParamId(int16_t) { return 0; }
bool EffectBase::ReservedFlag() { return true; }

int32_t EffectBase::DoOptionsDialog()
{
    char about[256] = {};
    GetAboutText(about);
    // The last byte is forced to zero so that the dialog gets a terminated string even if
    // GetAboutText fills the whole buffer.
    about[sizeof(about) - 1] = '\0';
    MemHandle* globalData = outData != nullptr ? static_cast<MemHandle*>(outData->global_data) : nullptr;
    return RunOptionsDialog(globalData, about);
}

// The leading :: is needed in this and the next three methods: without it the name would find the
// member itself, not the free function that takes the global-data handle.
bool EffectBase::IsMultiprocessingOn()
{
    return outData != nullptr && ::IsMultiprocessingOn(static_cast<const MemHandle*>(outData->global_data));
}

bool EffectBase::IsMmxOn()
{
    return outData != nullptr && ::IsMmxOn(static_cast<const MemHandle*>(outData->global_data));
}

void EffectBase::SetMultiprocessingOn(bool on)
{
    if (outData != nullptr)
        ::SetMultiprocessingOn(static_cast<MemHandle*>(outData->global_data), on);
}

void EffectBase::SetMmxOn(bool on)
{
    if (outData != nullptr)
        ::SetMmxOn(static_cast<MemHandle*>(outData->global_data), on);
}

void EffectBase::Setup(int32_t cmd, HostInData* in, HostOutData* out, HostParamDef** list, HostWorld* outWorld,
                       void* extraArg)
{
    command = cmd;
    inData = in;
    outData = out;
    paramList = list;
    output = outWorld;
    extra = extraArg;

    frameWidth = in != nullptr ? in->width : 0;
    frameHeight = in != nullptr ? in->height : 0;
    // Only these four commands work with the downsampled frame size; the others, such as
    // ParamsSetup, keep the full size.
    const bool scaled = cmd == static_cast<int32_t>(HostCommand::SequenceSetup) ||
                        cmd == static_cast<int32_t>(HostCommand::SequenceResetup) ||
                        cmd == static_cast<int32_t>(HostCommand::FrameSetup) ||
                        cmd == static_cast<int32_t>(HostCommand::Render);
    // A zero in either denominator leaves both sizes unscaled, so one is never reduced without the
    // other. 1920 by 1080 at 1/2 becomes 960 by 540.
    if (scaled && in != nullptr && in->downsample_x_den != 0 && in->downsample_y_den != 0) {
        frameWidth = ScaledSize(in->width, in->downsample_x_num, in->downsample_x_den);
        frameHeight = ScaledSize(in->height, in->downsample_y_num, in->downsample_y_den);
    }

    outputLayer = nullptr;
    error = 0;
    FillEffectTitles();
    SetHostApplicationId(in != nullptr ? in->appl_id : 0);
}

void EffectBase::Dispatch()
{
    // Handlers leave their result in error, which Setup has set to 0, so a command with no case
    // here reports success.
    switch (static_cast<HostCommand>(command)) {
    case HostCommand::About:
        DoAbout();
        break;
    case HostCommand::GlobalSetup:
        DoGlobalSetup();
        break;
    case HostCommand::GlobalSetdown:
        DoGlobalSetdown();
        break;
    case HostCommand::ParamsSetup:
        DoParamsSetup();
        break;
    case HostCommand::DoDialog:
        DoOptionsDialog();
        break;
    case HostCommand::Render:
        DoRender();
        break;
    case HostCommand::Event:
        DoEvent();
        break;
    default:
        break;  // every other command is accepted and does nothing
    }
}

void EffectBase::CreateParamsIfNeeded()
{
    if (params != nullptr)
        return;
    const int16_t count = GetParamCount();
    // With no parameters the array stays null, which GetParam and DoParamsSetup both test for.
    if (count <= 0)
        return;
    // The array and its length are set before CreateParams runs, because SetParam refuses every
    // index while params is null or the index is not below paramCount.
    params = FxNewArray<ParamBase*>(static_cast<size_t>(count));
    paramCount = count;
    CreateParams();
}

ParamBase* EffectBase::GetParam(int16_t index)
{
    CreateParamsIfNeeded();
    // The index has to fit both the current answer of GetParamCount and the allocated length; the
    // second test keeps the access inside the array if that answer has grown.
    if (params == nullptr || index < 0 || index >= GetParamCount() || index >= paramCount)
        return nullptr;
    return params[index];
}

int32_t EffectBase::SetParam(int16_t index, ParamBase* p)
{
    if (params == nullptr || index < 0 || index >= GetParamCount() || index >= paramCount)
        return 1;
    // The slot takes p over, and the destructor deletes it. When the index is refused above, p
    // stays with the caller.
    params[index] = p;
    if (p != nullptr)
        p->owner = this;
    return 0;
}

// Returns code unchanged, also when there is no outData to hold the text, so a caller can report
// and return in one step.
int16_t EffectBase::ShowMessage(const char* text, int16_t code)
{
    if (outData == nullptr)
        return code;
    char bounded[kMaxMessageChars + 1];
    BoundedCopy(bounded, text);
    PrintToReturnMessage(inData, outData, "%s", bounded);
    // The flag is added with OR because out_flags may already hold the flags from DoGlobalSetup,
    // which can report a failure after setting them.
    outData->out_flags |= kOutFlagDisplayMessage;
    return code;
}

int16_t EffectBase::ReportMessage(int16_t index)
{
    PascalString message;
    LoadIndexedString(kMessageList, index, &message, 255);
    char text[kMaxMessageChars + 1];
    // A Pascal string can hold 255 characters, but text has room for 254 and the zero, so the
    // buffer size is passed along.
    PascalToCStr(&message, text, static_cast<int32_t>(sizeof(text)));
    ShowMessage(text, index);
    return index;
}

// A free function that needs no effect object and no host callback, so RunEffectCommand can use it
// even when creating the effect failed.
void ReportHostError(HostOutData* out, int16_t index)
{
    if (out == nullptr)
        return;
    PascalString message;
    LoadIndexedString(kMessageList, index, &message, 255);
    PascalToCStr(&message, out->return_msg, static_cast<int32_t>(kMaxMessageChars + 1));
    out->out_flags |= kOutFlagDisplayMessage;
}

void EffectBase::DoAbout()
{
    char about[256] = {};
    // A non-zero answer from GetAboutText means no text is shown. Unlike ShowMessage, this command
    // does not set the display flag.
    if (GetAboutText(about) != 0 || outData == nullptr)
        return;
    about[sizeof(about) - 1] = '\0';
    // Bounded so that the text, the carriage return and the zero fit the 256-byte buffer.
    char bounded[kMaxMessageChars + 1];
    BoundedCopy(bounded, about);
    PrintToReturnMessage(inData, outData, "%s\r", bounded);
}

void EffectBase::DoGlobalSetup()
{
    if (outData == nullptr)
        return;
    outData->my_version = GetVersion();
    outData->out_flags |= GetOutFlags() | kOutFlagKeepResourceOpen | kOutFlagCustomUi;
    // A block that already exists is kept with its options; only the version and flags above are
    // refreshed by a repeated setup.
    if (outData->global_data != nullptr)
        return;

    MemHandle* block = NewMemHandle(sizeof(GlobalData));
    // Two failures end here: no handle at all, or a handle without memory behind it.
    if (block == nullptr || block->pointer == nullptr) {
        DisposeMemHandle(block);
        outData->global_data = nullptr;
        ReportMessage(kMsgMemoryAllocationFailure);
        return;
    }
    // The handle is stored before ReadOptionBits runs. If that throws, the host still holds the
    // block and set-down can free it.
    outData->global_data = block;
    GlobalData data{};
    data.marker = 1;
    data.reserved = 0;
    data.optionBits = static_cast<int32_t>(ReadOptionBits());
    std::memcpy(block->pointer, &data, sizeof(data));
}

void EffectBase::DoGlobalSetdown() { DisposeGlobalData(outData); }

void EffectBase::DoParamsSetup()
{
    if (outData == nullptr)
        return;
    CreateParamsIfNeeded();
    if (params == nullptr) {
        // The count is still 1 because entry 0 of the host's list is the input layer, the one
        // DoRender reads.
        outData->num_params = 1;
        return;
    }

    HostCustomUIRecord record;
    std::memset(&record, 0, sizeof(record));
    bool filled = false;
    int32_t err = 0;
    const int16_t n = GetParamCount();
    // The loop ends at the first parameter the host refuses. Empty slots are skipped but still
    // count in the number reported below.
    for (int16_t i = 0; i < n && err == 0; ++i) {
        ParamBase* p = GetParam(i);
        if (p == nullptr)
            continue;  // a slot left empty adds nothing
        int32_t id = 0;
        switch (GetParamIdScheme()) {
        case 1:
            id = i;
            break;
        case 2:
            id = p->key;
            break;
        case 3:
            id = GetParamId(i);
            break;
        default:
            id = 0;
            break;
        }
        // An id of -1, from any scheme, is treated like the default and becomes 0.
        if (id == -1)
            id = 0;
        // The id goes into the definition before AddToHost, so it is in place when the parameter
        // is registered.
        p->definition.id = id;
        err = p->AddToHost();
        // The first parameter that fills the record wins; later ones are not asked.
        if (!filled)
            filled = p->FillCustomUI(&record);
    }
    // The custom interface is registered once, and only after every addition has succeeded.
    if (err == 0 && filled && inData != nullptr && inData->register_ui != nullptr)
        inData->register_ui(inData->effect_ref, &record);
    outData->num_params = n;
    // A failed addition is the call's error, so the host does not take the parameter set as made.
    error = static_cast<int16_t>(err);
    // Narrowing to 16 bits can turn a failure into 0, as with 65536; -1 then keeps it a failure.
    if (err != 0 && error == 0)
        error = -1;
}

void EffectBase::DoRender()
{
    if (inData == nullptr || inData->utils == nullptr || output == nullptr || paramList == nullptr ||
        paramList[0] == nullptr)
        return;

    // The output is cleared before anything below can refuse the frame, so a refused render leaves
    // transparent pixels and not old contents.
    if (inData->utils->fill != nullptr) {
        const ArgbPixel transparent(0, 0, 0, 0);
        inData->utils->fill(inData->effect_ref, &transparent, nullptr, output);
    }

    // Clean-up order at the end, also when an exception leaves: services (and its pool), then the
    // input wrapper, then the output wrapper; none of the three is reachable afterwards.
    struct RenderScope {
        EffectBase& effect;
        std::unique_ptr<LayerWorld> out;
        std::unique_ptr<LayerWorld> in;
        ~RenderScope()
        {
            // The pointers are cleared before the wrappers are destroyed, so code that runs during
            // their destruction finds null.
            effect.services = nullptr;
            effect.inputLayer = nullptr;
            effect.outputLayer = nullptr;
            in.reset();
            out.reset();
        }
    } scope{*this, nullptr, nullptr};

    scope.out.reset(new LayerWorld(this, output, 0));
    outputLayer = scope.out.get();
    scope.in.reset(new LayerWorld(this, &paramList[0]->u.ld, 0));
    inputLayer = scope.in.get();
    // A frame that cannot be viewed (no pixels, or too large for the 16-bit row steps, which has
    // shown its message) is not rendered: the refusal is the render's result.
    if (scope.out->status != 0 || scope.in->status != 0) {
        // When both wrappers failed, the output's status is the one reported.
        error = static_cast<int16_t>(scope.out->status != 0 ? scope.out->status : scope.in->status);
        return;
    }
    TQXWorld& outputView = outputLayer->world;
    TQXWorld& inputView = inputLayer->world;

    CreateParamsIfNeeded();

    // Declared after scope on purpose of order: locals die in reverse, so ServicesScope first
    // clears the pointer, then the services and their pool end, and only then does RenderScope
    // free the layers the workers may have used.
    AeHostServices renderServices(this);
    struct ServicesScope {
        EffectBase& effect;
        ~ServicesScope() { effect.services = nullptr; }
    } servicesScope{*this};
    renderServices.GetWorkerPool();
    renderServices.outputView = outputView;
    services = &renderServices;

    BuildValueMap();
    // The return value of Render is dropped. The command's result is lastError, so an effect has
    // to report its failure through the services.
    Render(inputView, outputView);
    error = renderServices.lastError;
}

void EffectBase::DoEvent()
{
    auto* event = static_cast<HostEventRecord*>(extra);
    if (event == nullptr)
        return;
    HostContextRecord** context = event->contextH;
    if (context == nullptr || *context == nullptr || (*context)->w_type != kWindowTypeEffect)
        return;
    const int32_t rawIndex = event->effect_win.index;
    const auto index = static_cast<int16_t>(rawIndex);
    // Index 0 is the input layer's entry, so it is not passed on to a parameter.
    if (index == 0)
        return;
    // The effect object is new for each command, so GetParam first creates the parameters here.
    ParamBase* p = GetParam(index);
    if (p != nullptr)
        p->HandleEvent(event);
}

void EffectBase::BuildValueMap()
{
    ValueMap* map = BuildRenderValueMap(*this);
    // When no map could be built, the previous one stays in place and ReceiveValueMap is not
    // called.
    if (map == nullptr)
        return;
    // The old map is deleted only once the new one exists. The effect owns the map, so
    // ReceiveValueMap gets a pointer that is valid until the next rebuild or the destructor.
    delete valueMap;
    valueMap = map;
    ReceiveValueMap(valueMap);
}

int32_t RunEffectCommand(int32_t cmd, HostInData* in, HostOutData* out, HostParamDef** list, HostWorld* outWorld,
                         void* extraArg)
{
    int32_t err = 0;
    EffectBase* effect = nullptr;
    try {
        effect = CreateEffect();
        // A missing effect is thrown as a code so that it takes the same reporting path as an
        // allocation that throws.
        if (effect == nullptr)
            throw static_cast<int32_t>(kErrOutOfMemory);
        effect->Setup(cmd, in, out, list, outWorld, extraArg);
        effect->Dispatch();
        // The result is copied out because the object that holds it is deleted below.
        err = effect->error;
    } catch (int32_t code) {
        err = code;
        ReportHostError(out, kMsgMemoryAllocationFailure);
    } catch (...) {
        // An error the effect had already recorded takes precedence over the general out-of-memory
        // code, and a null effect counts as having recorded none.
        err = effect != nullptr ? effect->error : 0;
        if (err == 0)
            err = kErrOutOfMemory;
        ReportHostError(out, kMsgMemoryAllocationFailure);
    }
    // Set-down gives the block back also when no effect could be made for it: no later command
    // would, and it needs nothing but the handle.
    if (effect == nullptr && cmd == static_cast<int32_t>(HostCommand::GlobalSetdown))
        DisposeGlobalData(out);
    delete effect;
    return err;
}
