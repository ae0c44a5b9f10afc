#include "host/portable_system.h"

#include "dialog.h"
#include "gdi.h"
#include "memory_exception.h"

namespace {

void SetDialogAnswer(uint16_t templateId, const int32_t* controlIds, const int32_t* states, int32_t count,
                     int32_t cancel)
{
    DialogAnswer answer;
    // A null array skips the loop, yet the answer is still installed with its cancel choice.
    for (int32_t i = 0; i < count && controlIds != nullptr && states != nullptr; ++i)
        answer.checks[controlIds[i]] = states[i];
    answer.cancel = cancel != 0;
    FxSetDialogAnswer(templateId, answer);
}

void ClearDialogAnswers() { FxClearDialogAnswers(); }

void* CreateWindowSurface(int32_t width, int32_t height) { return CreateSurfaceWindow(width, height); }
int32_t DestroyWindowSurface(void* window) { return DestroySurfaceWindow(static_cast<HWND>(window)); }
void* GetWindowDc(void* window) { return GetDC(static_cast<HWND>(window)); }
int32_t ReleaseWindowDc(void* window, void* dc) { return ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(dc)); }

int32_t ReadWindowSurface(void* window, uint32_t* pixels, int32_t capacity, int32_t* width, int32_t* height)
{
    const SurfacePixels surface = ReadSurface(static_cast<HWND>(window));
    if (width != nullptr)
        *width = surface.width;
    if (height != nullptr)
        *height = surface.height;
    const auto count = static_cast<int32_t>(surface.pixels.size());
    // All or nothing: a 4 x 3 surface needs a capacity of 12; with less, pixels stays untouched
    // and the count returned still tells the size needed.
    if (pixels != nullptr && capacity >= count) {
        for (int32_t i = 0; i < count; ++i)
            pixels[i] = surface.pixels[static_cast<size_t>(i)];
    }
    return count;
}

int32_t LiveDrawingObjects() { return GdiLiveObjectCount(0); }

void FailAllocation(int32_t nth) { FxAnyAllocFailNth(nth > 0 ? nth : 0); }
int32_t AllocationAttempts() { return FxAnyAllocAttempts(); }

const FxPortableSystem kPortableSystem = {
    sizeof(FxPortableSystem), SetDialogAnswer,  ClearDialogAnswers, CreateWindowSurface, DestroyWindowSurface,
    GetWindowDc,              ReleaseWindowDc, ReadWindowSurface,  LiveDrawingObjects, FailAllocation,
    AllocationAttempts,
};

}  // namespace

const FxPortableSystem* PortableSystemTable() { return &kPortableSystem; }
