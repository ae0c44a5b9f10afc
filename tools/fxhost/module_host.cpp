/*
 * Plays the host application for an effect module: it loads the module, sends it commands and
 * answers its callbacks. The constructor puts the callbacks and a pointer to the object itself
 * into the in-data; Load finds the entry point, and Call passes it the in-data, cleared out-data
 * and the current parameter list. AddParam fills the host's own list, and PrepareRenderList makes
 * a scaled snapshot of it that Call and CheckoutParam use until ClearRenderList. Callbacks report
 * trouble to the module as error codes. Worlds made for the module stay owned by the host's store
 * until they are disposed of or the host goes away.
 */
#include "module_host.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "param_values.h"

// Holds the number of the stop signal, 0 while none has come; Abort and Progress test only for
// nonzero.
std::atomic<int> g_hostStopRequested{0};
std::atomic<bool> g_hostStopPolled{false};

namespace {

// The host whose call is running (sprintf carries no effect reference).
ModuleHost* g_currentHost = nullptr;

// Undoes the constructor's in.effect_ref = this; the module must hand the reference back
// unchanged.
ModuleHost* HostOf(HostEffectRef ref) { return static_cast<ModuleHost*>(ref); }

// Steps in bytes, since rowbytes need not equal width times the pixel size; y is widened first so
// that the product cannot overflow 32 bits.
ArgbPixel* RowOf(const HostWorld& world, int32_t y)
{
    auto* base = reinterpret_cast<uint8_t*>(world.data);
    return reinterpret_cast<ArgbPixel*>(base + static_cast<intptr_t>(y) * world.rowbytes);
}

int32_t FX_HOST_CALL CheckoutParam(HostEffectRef ref, int32_t index, int32_t what_time, int32_t time_step,
                                   uint32_t time_scale, HostParamDef* def)
{
    ModuleHost* host = HostOf(ref);
    // The pictures do not change over time; a checkout at another time than the frame's is counted
    // so the render can tell.
    if (what_time != host->in.current_time || time_step != host->in.time_step || time_scale != host->in.time_scale) {
        // Counted before the index is checked, so a checkout that then fails for its index still
        // shows up here.
        ++host->checkoutsOffTime;
        host->offTime = what_time;
    }
    const std::vector<HostParamDef*>& list = host->CurrentList();
    if (def == nullptr || index < 0 || static_cast<size_t>(index) >= list.size())
        return kHostErrBadParam;
    // A flat copy: for a layer, the pixel pointer in it still refers to the host's picture, which
    // must stay alive while the module reads it.
    std::memcpy(def, list[static_cast<size_t>(index)], sizeof(HostParamDef));
    ++host->checkouts;
    return 0;
}

int32_t FX_HOST_CALL CheckinParam(HostEffectRef ref, HostParamDef*)
{
    ++HostOf(ref)->checkins;
    return 0;
}

// The index argument is ignored and definitions are appended, so the first one added becomes entry
// 1, behind the input layer. The definition is copied, and the module may reuse its own record
// afterwards.
int32_t FX_HOST_CALL AddParam(HostEffectRef ref, int32_t, HostParamDef* def)
{
    ModuleHost* host = HostOf(ref);
    if (def == nullptr)
        return kHostErrBadParam;
    // No exception may cross into the module: a full memory is an error code.
    try {
        // Room in both vectors is made first, so that the two push_back calls at the end cannot
        // throw and the lists cannot end up with different lengths.
        host->paramPointers.reserve(host->paramPointers.size() + 1);
        host->params.reserve(host->params.size() + 1);
    } catch (const std::bad_alloc&) {
        return kHostErrOutOfMemory;
    }
    std::unique_ptr<HostParamDef> copy(new (std::nothrow) HostParamDef);
    if (copy == nullptr)
        return kHostErrOutOfMemory;
    std::memcpy(copy.get(), def, sizeof(HostParamDef));
    // Ends the name inside its array even when the module filled every byte, since the host later
    // reads it as a C string.
    copy->name[sizeof(copy->name) - 1] = '\0';
    // The host seeds each parameter's current value from its default.
    switch (static_cast<HostParamType>(copy->param_type)) {
    case HostParamType::Color:
        copy->u.cd.value = copy->u.cd.dephault;
        break;
    case HostParamType::Checkbox:
        copy->u.bd.value = copy->u.bd.dephault;
        break;
    case HostParamType::Popup:
        copy->u.pd.value = copy->u.pd.dephault;
        break;
    case HostParamType::Angle:
        copy->u.ad.value = copy->u.ad.dephault;
        break;
    case HostParamType::FixedSlider:
        copy->u.fs_d.value = copy->u.fs_d.dephault;
        break;
    case HostParamType::Point:
        // The effect gives the default in percent of the layer; the host keeps pixels of it.
        copy->u.td.x_value = PercentToPixels(copy->u.td.x_dephault, host->in.width);
        copy->u.td.y_value = PercentToPixels(copy->u.td.y_dephault, host->in.height);
        break;
    default:
        break;
    }
    // The plain pointer is stored first: after the move on the next line copy is null.
    host->paramPointers.push_back(copy.get());
    host->params.push_back(std::move(copy));
    return 0;
}

// Answers from the same flag as Progress, so a module that polls either one learns of a stop
// signal.
int32_t FX_HOST_CALL Abort(HostEffectRef) { return g_hostStopRequested.load() != 0 ? kHostErrInterrupted : 0; }

int32_t FX_HOST_CALL Progress(HostEffectRef ref, int32_t count, int32_t total)
{
    ModuleHost* host = HostOf(ref);
    ++host->progressCalls;
    if (host->onProgress) {
        // The handler belongs to the program and may throw; the exception is held here because
        // module code is the caller.
        try {
            host->onProgress(count, total);
        } catch (const std::exception&) {
            // A progress line that cannot be drawn is no reason to stop the render.
        }
    }
    return g_hostStopRequested.load() != 0 ? kHostErrInterrupted : 0;
}

int32_t FX_HOST_CALL RegisterUi(HostEffectRef ref, HostCustomUIRecord* record)
{
    ModuleHost* host = HostOf(ref);
    if (record == nullptr)
        return kHostErrBadParam;
    host->customUiRegistered = true;
    // Copied, so the host does not depend on the module's record after the call.
    host->customUi = *record;
    return 0;
}

// Copies a rectangle between worlds, stretching it when the sizes differ. A null rectangle means
// the whole world, and one that is empty after clipping is a success that writes nothing.
int32_t FX_HOST_CALL Copy(HostEffectRef, HostWorld* src, HostWorld* dst, HostRect* srcRect, HostRect* dstRect)
{
    if (src == nullptr || dst == nullptr || src->data == nullptr || dst->data == nullptr)
        return kHostErrBadParam;
    HostRect s{0, 0, src->width, src->height};
    HostRect d{0, 0, dst->width, dst->height};
    if (srcRect != nullptr)
        s = *srcRect;
    if (dstRect != nullptr)
        d = *dstRect;
    // Keep both rectangles inside their worlds.
    auto clip = [](HostRect& r, const HostWorld& w) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, w.width);
        r.bottom = std::min(r.bottom, w.height);
    };
    clip(s, *src);
    clip(d, *dst);
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return 0;
    // Nearest pixel when the sizes differ, as the host stretches a copy.
    for (int32_t y = 0; y < dh; ++y) {
        // Scaling 2 source rows to 4 takes rows 0, 0, 1, 1; 4 to 2 takes rows 0 and 2. As y stays
        // below dh, the result stays below sh, and the 64-bit product cannot overflow.
        const int32_t sy = s.top + static_cast<int32_t>(static_cast<int64_t>(y) * sh / dh);
        const ArgbPixel* from = RowOf(*src, sy);
        ArgbPixel* to = RowOf(*dst, d.top + y);
        for (int32_t x = 0; x < dw; ++x)
            to[d.left + x] = from[s.left + static_cast<int32_t>(static_cast<int64_t>(x) * sw / dw)];
    }
    return 0;
}

int32_t FX_HOST_CALL Fill(HostEffectRef, const ArgbPixel* color, const HostRect* rect, HostWorld* world)
{
    if (world == nullptr || world->data == nullptr)
        return kHostErrBadParam;
    // A null color clears to all-zero pixels, the same value new worlds start with.
    const ArgbPixel value = color != nullptr ? *color : ArgbPixel(0, 0, 0, 0);
    HostRect r{0, 0, world->width, world->height};
    if (rect != nullptr)
        r = *rect;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, world->width);
    r.bottom = std::min(r.bottom, world->height);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        ArgbPixel* row = RowOf(*world, y);
        for (int32_t x = r.left; x < r.right; ++x)
            row[x] = value;
    }
    return 0;
}

// Sizes from 1 to 32767 are accepted. MakeWorld reports a lack of memory by throwing, which is
// turned into an error code here before it can reach the module.
int32_t FX_HOST_CALL NewWorld(HostEffectRef ref, int32_t width, int32_t height, int32_t, HostWorld* world)
{
    if (world == nullptr || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return kHostErrBadParam;
    try {
        return HostOf(ref)->MakeWorld(width, height, world) != nullptr ? 0 : kHostErrOutOfMemory;
    } catch (const std::bad_alloc&) {
        return kHostErrOutOfMemory;
    }
}

int32_t FX_HOST_CALL DisposeWorldCallback(HostEffectRef ref, HostWorld* world)
{
    HostOf(ref)->DisposeWorld(world);
    return 0;
}

// The host's formatted print, bounded to the 256-byte message buffer.
int32_t FX_HOST_CALL Sprintf(char* dest, const char* format, ...)
{
    if (dest == nullptr || format == nullptr)
        return 0;
    // dest must have room for this many bytes, whatever buffer the module passes.
    constexpr size_t kLimit = sizeof(HostOutData::return_msg);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(dest, kLimit, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had. With a limit of 256, a text of
    // 300 characters is cut to 255, the flag is set and 255 is returned.
    if (n >= static_cast<int>(kLimit) && g_currentHost != nullptr)
        g_currentHost->messageTruncated = true;
    return n < 0 ? 0 : std::min(n, static_cast<int>(kLimit) - 1);
}

int32_t FX_HOST_CALL GetWindowDc(HostEffectRef ref, int32_t, int32_t, void** dcHandle)
{
    ModuleHost* host = HostOf(ref);
    if (dcHandle == nullptr)
        return kHostErrBadParam;
    *dcHandle = nullptr;
    if (host->effectWindowDc == nullptr)
        return kHostErrBadParam;
    *dcHandle = host->effectWindowDc;
    return 0;
}

}  // namespace

// Truncates, so 101 at 1/2 gives 50 and 1 at 1/3 gives 0; callers must expect an empty size. A
// factor that is not positive leaves the size as it is.
int32_t ScaledExtent(int32_t size, int32_t num, int32_t den)
{
    if (den <= 0 || num <= 0)
        return size;
    const int64_t scaled = static_cast<int64_t>(size) * num / den;
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(scaled, 32767)));
}

int32_t ScaledCoordinate(int32_t value, int32_t num, int32_t den)
{
    if (den <= 0 || num <= 0 || num == den)
        return value;
    // value x num / den to the nearest, ties to even, in integers: exact whenever it can be.
    const int64_t n = static_cast<int64_t>(value) * num;
    // Division truncates toward zero, so a negative remainder is moved up to make q the floor: -3
    // at 1/2 gives q = -1, r = -1, which becomes q = -2, r = 1.
    int64_t q = n / den, r = n % den;
    if (r < 0) {
        r += den;
        --q;
    }
    // A tie goes up only from an odd q: 3 at 1/2 has q = 1 and becomes 2, while 5 at 1/2 has q = 2
    // and stays 2.
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        ++q;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(q, INT32_MAX)));
}

// A view, not a copy: the image must outlive the world and its pixels must not be reallocated
// meanwhile. An empty image gives null data, which Copy and Fill refuse.
HostWorld WorldOfImage(HostImage& image)
{
    HostWorld world{};
    world.data = image.pixels.empty() ? nullptr : image.pixels.data();
    world.width = image.width;
    world.height = image.height;
    world.rowbytes = image.width * static_cast<int32_t>(sizeof(ArgbPixel));
    world.extent_hint = HostRect{0, 0, image.width, image.height};
    return world;
}

ModuleHost::ModuleHost()
{
    utils.copy = Copy;
    utils.fill = Fill;
    utils.new_world = NewWorld;
    utils.dispose_world = DisposeWorldCallback;
    utils.sprintf = Sprintf;
    utils.get_window_dc = GetWindowDc;

    in.checkout_param = CheckoutParam;
    in.checkin_param = CheckinParam;
    in.add_param = AddParam;
    in.abort = Abort;
    in.progress = Progress;
    in.register_ui = RegisterUi;
    // This pointer and effect_ref point into the object itself, so a ModuleHost has to stay at one
    // address; its copy operations are deleted.
    in.utils = &utils;
    in.effect_ref = this;
    in.quality = 1;
    in.appl_id = kHostApplFxtc;
    in.time_step = 1;
    in.time_scale = 30;
    in.downsample_x_num = 1;
    in.downsample_x_den = 1;
    in.downsample_y_num = 1;
    in.downsample_y_den = 1;
    in.pixel_aspect_num = 1;
    in.pixel_aspect_den = 1;

    // Entry 0: the layer the effect is applied to; the host supplies it itself.
    auto input = std::make_unique<HostParamDef>();
    std::memset(static_cast<void*>(input.get()), 0, sizeof(HostParamDef));
    input->param_type = static_cast<int32_t>(HostParamType::Layer);
    paramPointers.push_back(input.get());
    params.push_back(std::move(input));
}

#ifndef _WIN32  // the Windows loader is in win32/module_loader.cpp
ModuleHost::~ModuleHost()
{
    if (library_ != nullptr)
        dlclose(library_);
}

// Every failure after dlopen leaves library_ set, and the destructor closes it. The entry point's
// name is taken from the property list, so the list has to be parsed before the second lookup.
bool ModuleHost::Load(const std::string& path, std::string* error)
{
    // Kept mapped after dlclose, so that code the module left running or registered stays valid.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library_ == nullptr) {
        const char* reason = dlerror();
        *error = "cannot load module " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return false;
    }
    auto propertyList = reinterpret_cast<FxPropertyListFn>(dlsym(library_, kPropertyListSymbol));
    if (propertyList == nullptr) {
        *error = "module " + path + " has no plug-in property list";
        return false;
    }
    uint32_t size = 0;
    const uint8_t* bytes = propertyList(&size);
    if (bytes == nullptr || !ParsePropertyList(bytes, size, &properties)) {
        *error = "module " + path + " has a malformed plug-in property list";
        return false;
    }
    if (properties.entryPoint.empty()) {
        *error = "the property list of " + path + " names no entry point";
        return false;
    }
    entry_ = reinterpret_cast<HostEntryFn>(dlsym(library_, properties.entryPoint.c_str()));
    if (entry_ == nullptr) {
        *error = "module " + path + " does not export its entry point \"" + properties.entryPoint + "\"";
        return false;
    }
    auto systemTable = reinterpret_cast<FxPortableSystemTableFn>(dlsym(library_, kPortableSystemSymbol));
    system = systemTable != nullptr ? systemTable() : nullptr;
    // A smaller table lacks fields this program would read, so it counts as none; a larger one is
    // accepted. The table is optional, and Load succeeds without it.
    if (system != nullptr && system->size < sizeof(FxPortableSystem))
        system = nullptr;
    return true;
}
#endif

// Needs entry_ set by Load or UseEntryPoint. Results in out last until the next Call, so messages
// and flags must be read before then.
int32_t ModuleHost::Call(HostCommand command, HostWorld* output, void* extra)
{
    std::memset(&out, 0, sizeof(out));
    out.global_data = globalData;
    messageTruncated = false;
    HostParamDef** list = !renderPointers_.empty() ? renderPointers_.data() : paramPointers.data();
    // The count includes entry 0, the input layer, and comes from the same list that is passed.
    in.num_params = static_cast<int32_t>(!renderPointers_.empty() ? renderPointers_.size() : paramPointers.size());
    g_currentHost = this;
    const int32_t err = entry_(static_cast<int32_t>(command), &in, &out, list, output, extra);
    // Sprintf reads this pointer to find the host, so it is set only while the entry point runs.
    g_currentHost = nullptr;
    out.return_msg[sizeof(out.return_msg) - 1] = '\0';
    // Taken back whatever the error code is, so a handle the module made or cleared is the one the
    // next command gets.
    globalData = out.global_data;
    return err;
}

std::string ModuleHost::DisplayedMessage() const
{
    if ((out.out_flags & kOutFlagDisplayMessage) == 0)
        return std::string();
    return std::string(out.return_msg, strnlen(out.return_msg, sizeof(out.return_msg)));
}

// Reads the module's own memory, so the global data must still be alive. memcpy is used because
// the block is raw bytes, not a type known here.
int32_t ModuleHost::StoredOptionBits() const
{
    if (globalData == nullptr)
        return -1;
    // The global data is a handle: its first word points to the block.
    void* block = nullptr;
    std::memcpy(&block, globalData, sizeof(block));
    if (block == nullptr)
        return -1;
    int32_t bits = 0;
    std::memcpy(&bits, static_cast<uint8_t*>(block) + 8, sizeof(bits));
    return bits;
}

// Takes a snapshot: later changes to params or layers are not seen until it is called again. The
// pixels behind inputWorld are not copied and must stay valid until the list is cleared or
// rebuilt.
void ModuleHost::PrepareRenderList(HostWorld* inputWorld)
{
    ClearRenderList();
    // At most one picture is added per parameter, so this room keeps the vector from reallocating
    // while the worlds made below point into its pictures.
    renderLayers_.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        auto def = std::make_unique<HostParamDef>();
        std::memcpy(def.get(), params[i].get(), sizeof(HostParamDef));
        switch (static_cast<HostParamType>(def->param_type)) {
        case HostParamType::Point:
            // Kept in pixels of the layer; the module gets pixels of the frame.
            def->u.td.x_value = ScaledCoordinate(def->u.td.x_value, layerScaleNum, layerScaleDen);
            def->u.td.y_value = ScaledCoordinate(def->u.td.y_value, layerScaleNum, layerScaleDen);
            break;
        case HostParamType::Layer: {
            // Read before u.ld is cleared, because both are stored in u and the clearing may
            // overwrite it.
            const int32_t layerDefault = def->u.layer.dephault;
            std::memset(&def->u.ld, 0, sizeof(def->u.ld));
            if (i == 0) {
                if (inputWorld != nullptr)
                    def->u.ld = *inputWorld;
                break;
            }
            // A picture chosen for the layer wins; without one, a default of -1 stands for the
            // input picture, and any other default leaves the cleared world with null data.
            auto found = layers.find(static_cast<int32_t>(i));
            if (found != layers.end()) {
                const HostImage& full = found->second;
                renderLayers_.push_back(ScaleImage(full, ScaledExtent(full.width, layerScaleNum, layerScaleDen),
                                                   ScaledExtent(full.height, layerScaleNum, layerScaleDen)));
                def->u.ld = WorldOfImage(renderLayers_.back());
            } else if (layerDefault == -1 && inputWorld != nullptr) {
                def->u.ld = *inputWorld;
            }
            break;
        }
        default:
            break;
        }
        renderPointers_.push_back(def.get());
        renderDefs_.push_back(std::move(def));
    }
}

// Emptying renderPointers_ is what returns Call and CurrentList to the host's own list. Worlds
// handed out from renderLayers_ lose their pixels here.
void ModuleHost::ClearRenderList()
{
    renderPointers_.clear();
    renderDefs_.clear();
    renderLayers_.clear();
}

// The pixels are allocated before world is touched, so when memory for them runs out the caller's
// record is unchanged. The store, not the record, owns them.
HostWorld* ModuleHost::MakeWorld(int32_t width, int32_t height, HostWorld* world)
{
    std::vector<ArgbPixel> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), ArgbPixel(0, 0, 0, 0));
    std::memset(world, 0, sizeof(HostWorld));
    world->data = pixels.data();
    world->width = width;
    world->height = height;
    world->rowbytes = width * static_cast<int32_t>(sizeof(ArgbPixel));
    world->extent_hint = HostRect{0, 0, width, height};
    // Moving a vector hands over its buffer, so world->data, taken before the move, still points
    // to the pixels and serves as their key.
    worldStore_[world->data] = std::move(pixels);
    return world;
}

void ModuleHost::DisposeWorld(HostWorld* world)
{
    if (world == nullptr)
        return;
    // Looked up by pixel address: a world the host did not make matches no entry and only loses
    // its data pointer, and disposing of the same record twice frees its pixels once.
    worldStore_.erase(world->data);
    world->data = nullptr;
}
