/*
 * Gives filters their surroundings during a render: a worker pool, frame size and rate, field
 * parity, progress queries and error messages. HostServices answers from fixed values and its
 * stored defaults, while AeHostServices forwards to the effect it was built with and falls back to
 * a neutral answer when that effect is null. The answer of a progress query stays in lastError,
 * which ReportError later turns into a message. The end of the code handles an add-on library
 * shared by the whole module.
 */
#include "host/host_services.h"

#include <string>

#include "host/effect_base.h"
#include "host/messages.h"
#include "module_library.h"
#include "string_resources.h"
#include "workers/worker_pool.h"

namespace {

// Raised by the constructor and lowered by the destructor, so the last object to go can release
// the add-on library.
int32_t g_liveServices = 0;

// The add-on library facility: the module's string table names no library, so nothing is ever held.
void* g_addOnLibrary = nullptr;
int32_t g_addOnUseCount = 0;

}  // namespace

int32_t HostServicesInstanceCount() { return g_liveServices; }

HostServices::HostServices() { ++g_liveServices; }

HostServices::~HostServices()
{
    // Both pools are deleted here, the lent one too, so a pool stored in lentPool must come from
    // new and must not be deleted elsewhere.
    delete ownPool;
    ownPool = nullptr;
    delete lentPool;
    lentPool = nullptr;
    // The test is for 1 because this object still counts itself until the decrement below.
    if (g_liveServices == 1 && g_addOnLibrary != nullptr)
        FreeAddOnLibrary();
    --g_liveServices;
    outputView.Free();
}

// Prefers a pool that already exists and creates one only on demand, keeping it in ownPool for
// later calls. Code that reads ownPool directly, as MaskedBoxBlur does, sees neither a lent pool
// nor one not yet created. Null means there is no pool to share work with.
WorkerPool* HostServices::GetWorkerPool()
{
    if (ownPool != nullptr)
        return ownPool;
    if (lentPool != nullptr)
        return lentPool;
    if (defaults.poolAllowed != 0 && IsMultiprocessingEnabled() && HasSeveralProcessors()) {
        ownPool = new WorkerPool();
        return ownPool;
    }
    return nullptr;
}

void HostServices::SetFieldIndex(int32_t field, int32_t) { fieldIndex = field; }
int32_t HostServices::ReservedA(int32_t) { return 0; }
bool HostServices::HasHostFrameInfo() { return false; }

float HostServices::GetFrameWidth()
{
    int32_t width = 0, height = 0;
    float rate = 0.0f;
    if (HasHostFrameInfo() && GetHostFrameInfo(&width, &height, &rate))
        return static_cast<float>(width);
    return static_cast<float>(defaults.defaultWidth);
}

float HostServices::GetFrameHeight()
{
    int32_t width = 0, height = 0;
    float rate = 0.0f;
    if (HasHostFrameInfo() && GetHostFrameInfo(&width, &height, &rate))
        return static_cast<float>(height);
    return static_cast<float>(defaults.defaultHeight);
}

float HostServices::GetFrameRate()
{
    int32_t width = 0, height = 0;
    float rate = 0.0f;
    if (HasHostFrameInfo() && GetHostFrameInfo(&width, &height, &rate))
        return rate;
    return defaults.frameRate;
}

float HostServices::GetPixelAspect() { return defaults.pixelAspect; }
int16_t HostServices::GetEffectStatus() { return 2; }

bool HostServices::IsOddField()
{
    // Comparing with 0 rather than 1 keeps negative indices right: -3 % 2 is -1, which still
    // counts as odd.
    const bool odd = (fieldIndex % 2) != 0;
    return InvertsFieldParity() ? !odd : odd;
}

bool HostServices::ReservedB() { return true; }
bool HostServices::ReservedC() { return false; }
bool HostServices::ReservedD() { return false; }
bool HostServices::ReservedE() { return false; }
bool HostServices::ReservedF() { return false; }
bool HostServices::IsMultiprocessingEnabled() { return true; }
bool HostServices::GetHostFrameInfo(int32_t*, int32_t*, float*) { return false; }
bool HostServices::IsDraftQuality() { return false; }
int16_t HostServices::Progress(int32_t, int32_t) { return 0; }

// Asks the progress queries of a row loop without doing row work, and returns the row at which the
// loop would end. Rows divisible by 64 ask twice, before and after: a stop at row 64 gives 64 from
// the first query and 65 from the second, since row 64 then counts as done. An empty range asks
// nothing and returns last with stopped false.
int32_t AskStopChecksAhead(HostServices& host, int32_t first, int32_t last, bool afterEveryRow, bool& stopped)
{
    stopped = true;
    for (int32_t y = first; y < last; ++y) {
        const bool sixtyFourth = y % 64 == 0;
        if (sixtyFourth && host.Progress(0, 0) != 0) return y;
        if ((sixtyFourth || afterEveryRow) && host.Progress(0, 0) != 0) return y + 1;
    }
    stopped = false;
    return last;
}
bool HostServices::InvertsFieldParity() { return false; }

AeHostServices::AeHostServices(EffectBase* boundEffect) : effect(boundEffect) {}

AeHostServices::~AeHostServices() = default;

void AeHostServices::NotifyEffect(int16_t what, int32_t value)
{
    if (effect != nullptr)
        effect->Notify(what, value);
}

int16_t AeHostServices::GetEffectStatus() { return effect != nullptr ? effect->GetStatusCode() : 0; }

TQXWorld AeHostServices::GetOutputView()
{
    if (effect == nullptr)
        return TQXWorld();
    return effect->GetOutputView();
}

bool AeHostServices::IsInterlaced() { return false; }
bool AeHostServices::IsOddField() { return false; }
bool AeHostServices::ReservedB() { return false; }
bool AeHostServices::ReservedE() { return true; }

bool AeHostServices::IsMultiprocessingEnabled()
{
    // The null test must come first; after it, both the effect's consent and the stored option are
    // needed.
    return effect != nullptr && effect->AllowsMultiprocessing() && effect->IsMultiprocessingOn();
}

bool AeHostServices::IsDraftQuality()
{
    return effect != nullptr && effect->inData != nullptr && effect->inData->quality == 0;
}

void AeHostServices::ReservedG(int32_t) {}
void AeHostServices::ReservedH(int32_t, int32_t, int32_t) {}

int32_t AeHostServices::GetQualityLevel() { return effect != nullptr ? effect->GetQualityLevel() : 1; }

// Without an effect, in-data or callback the answer is 0, meaning go on. Each query overwrites
// lastError, so a later 0 replaces an earlier code.
int16_t AeHostServices::Progress(int32_t current, int32_t total)
{
    int32_t answer = 0;
    if (effect != nullptr && effect->inData != nullptr && effect->inData->progress != nullptr)
        answer = effect->inData->progress(effect->inData->effect_ref, current, total);
    // Kept as the host's answer in 16 bits (a stop code whose low half is 0 would read as go on).
    lastError = static_cast<int16_t>(answer);
    return lastError;
}

// Leaves lastError as it is, so calling again shows the same message again.
int16_t AeHostServices::ReportError()
{
    switch (lastError) {
    case 0:
        return 0;
    case kErrOutOfMemory:
        ReportMessage(kMsgMemoryAllocationFailure);
        return lastError;
    case -36:
        ReportMessage(kMsgSettingsNotCompatible);
        return lastError;
    default:
        ReportMessage(kMsgHostErrorBadHandle);
        return lastError;
    }
}

// The pointer leads into this object: writes through it show up in GetExtraWord, and it must not
// outlive the object.
int32_t* AeHostServices::GetExtraWordRef() { return &extraWord; }
int32_t AeHostServices::GetExtraWord() { return extraWord; }
bool AeHostServices::ReservedI() { return false; }
bool AeHostServices::ReservedJ() { return true; }
bool AeHostServices::ReservedK() { return false; }
bool AeHostServices::ReservedL() { return true; }
bool AeHostServices::ReservedM() { return false; }
bool AeHostServices::ReservedN() { return true; }
void AeHostServices::ReservedO(int32_t) {}

int32_t* AeHostServices::ClearValue(int32_t* out)
{
    if (out != nullptr)
        *out = 0;
    return out;
}

int32_t AeHostServices::ReservedP() { return 0; }

void AeHostServices::ReportMessage(int16_t index)
{
    PascalString message;
    LoadIndexedString(kMessageList, index, &message, 255);
    char text[255];
    PascalToCStr(&message, text, static_cast<int32_t>(sizeof(text)));
    if (effect != nullptr)
        effect->ShowMessage(text, index);
}

void* LoadAddOnLibrary(int16_t nameId)
{
    // The library lies beside the host program: its folder, then the string resource, which
    // begins with the path separator. The name comes from the module's own string table.
    const char* name = FxFindString(static_cast<uint16_t>(nameId));
    if (name == nullptr)
        return nullptr;
    char path[1024];
    const uint32_t length = FxGetProgramFileName(path, sizeof(path));
    // A length that fills the buffer or exceeds it counts as failure, like 0.
    if (length == 0 || length >= sizeof(path))
        return nullptr;
    std::string libraryPath(path, length);
    const size_t cut = libraryPath.find_last_of(FxPathSeparator());
    // Drops the separator too, because the name brings its own: folder/program plus /name becomes
    // folder/name. With no separator only the name remains.
    libraryPath.resize(cut == std::string::npos ? 0 : cut);
    libraryPath += name;
    return FxLoadLibrary(libraryPath.c_str());
}

void* GetAddOnProc(int16_t nameId)
{
    const char* name = FxFindString(static_cast<uint16_t>(nameId));
    if (g_addOnLibrary == nullptr || name == nullptr)
        return nullptr;
    return FxGetProcAddress(g_addOnLibrary, name);
}

// Lowers the use count, never below 0, and unloads at 0: from 2 the library stays loaded, from 1
// it goes. Clearing the handle makes a further call harmless and lets GetAddOnProc return null.
void FreeAddOnLibrary()
{
    if (g_addOnUseCount > 0)
        --g_addOnUseCount;
    if (g_addOnUseCount == 0 && g_addOnLibrary != nullptr) {
        FxFreeLibrary(g_addOnLibrary);
        g_addOnLibrary = nullptr;
    }
}
