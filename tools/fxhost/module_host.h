#pragma once
// The command-line host's side of the plug-in interface: loads a module, finds its entry point
// through the property list, keeps the global data and the parameter list between commands, and
// answers the module's callbacks.
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/portable_system.h"
#include "host_records.h"
#include "picture_scaler.h"
#include "png_io.h"
#include "resources/property_list.h"

// Set from a signal handler when the user interrupts; the progress callback then answers stop.
extern std::atomic<int> g_hostStopRequested;
// True once the program looks at g_hostStopRequested often enough to stop by itself (the frames
// of a render, to the end of the program: a signal after the last file is in place leaves the
// success as it is); before that a stop signal ends the program at once.
extern std::atomic<bool> g_hostStopPolled;

// Host error codes the stand-in answers with.
inline constexpr int32_t kHostErrInterrupted = 1;    // progress answer after an interrupt
inline constexpr int32_t kHostErrBadParam = 2;       // checkout of an index the list does not hold
inline constexpr int32_t kHostErrOutOfMemory = -108; // a world that cannot be made

class ModuleHost {
public:
    ModuleHost();
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // Loads the module, reads its property list and looks up the entry point it names. False with
    // a message when any step fails.
    bool Load(const std::string& path, std::string* error);
    // Drives an entry point of this program instead of a loaded module (tests of the framework).
    void UseEntryPoint(HostEntryFn entry) { entry_ = entry; }

    // Runs one command with fresh out-data (the global data carried over) and returns the module's
    // error. The parameter list passed is renderList when set, else the host's own list.
    int32_t Call(HostCommand command, HostWorld* output = nullptr, void* extra = nullptr);

    // The message the last call asked the host to display ("" when none).
    std::string DisplayedMessage() const;

    // The option bits stored in the global data (-1 without global data).
    int32_t StoredOptionBits() const;

    // Builds the list of current values for a render (points become 16.16 pixels of the frame,
    // scaled by layerScaleNum / layerScaleDen; layers are worlds of the layers set, scaled alike)
    // and points the next calls at it.
    void PrepareRenderList(HostWorld* inputWorld);
    void ClearRenderList();
    // The list the module sees now: the render list when one is prepared, else the host's own.
    const std::vector<HostParamDef*>& CurrentList() const
    {
        return renderPointers_.empty() ? paramPointers : renderPointers_;
    }

    // A world the host made (new_world), and its disposal.
    HostWorld* MakeWorld(int32_t width, int32_t height, HostWorld* world);
    void DisposeWorld(HostWorld* world);
    int32_t LiveWorlds() const { return static_cast<int32_t>(worldStore_.size()); }

    PropertyListInfo properties;
    const FxPortableSystem* system = nullptr;  // null when the module lends none
    HostInData in{};
    HostUtilCallbacks utils{};
    HostOutData out{};
    void* globalData = nullptr;

    // The host's parameter list: entry 0 the input layer, then the definitions in the order added,
    // with the current values in their value fields. Points are in 16.16 pixels of the layer the
    // effect is applied to (in.width x in.height): their defaults, which the effect gives in percent,
    // are turned into pixels of it when they are added.
    std::vector<std::unique_ptr<HostParamDef>> params;
    std::vector<HostParamDef*> paramPointers;
    // Pictures chosen for layer parameters, by index, at full size.
    std::map<int32_t, HostImage> layers;
    // Scale of the layers handed out (the render's down-sample factors).
    int32_t layerScaleNum = 1;
    int32_t layerScaleDen = 1;

    bool customUiRegistered = false;
    HostCustomUIRecord customUi{};
    int32_t checkouts = 0;
    int32_t checkins = 0;
    // Checkouts that asked for a time other than the frame's (current_time, time_step and
    // time_scale of the in-data), and the last such time.
    int32_t checkoutsOffTime = 0;
    int32_t offTime = 0;
    int32_t progressCalls = 0;
    // Called on every progress call of the module with its count and total: the share of the frame
    // done (null: nothing).
    std::function<void(int32_t count, int32_t total)> onProgress;
    bool messageTruncated = false;
    // Window whose device context the effect-controls draw events get (null: none).
    void* effectWindow = nullptr;
    void* effectWindowDc = nullptr;

private:
    void* library_ = nullptr;
    HostEntryFn entry_ = nullptr;
    std::vector<std::unique_ptr<HostParamDef>> renderDefs_;
    std::vector<HostParamDef*> renderPointers_;
    std::vector<HostImage> renderLayers_;
    std::map<ArgbPixel*, std::vector<ArgbPixel>> worldStore_;
};

// A host world viewing an image's pixels (top-down, rows of 4 x width bytes).
HostWorld WorldOfImage(HostImage& image);
// width x num / den truncated (the host's down-sampled size), at least 0.
int32_t ScaledExtent(int32_t size, int32_t num, int32_t den);
// A 16.16 coordinate x num / den, rounded to the nearest (ties to even): exact where it can be.
int32_t ScaledCoordinate(int32_t value, int32_t num, int32_t den);
