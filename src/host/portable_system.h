#pragma once
// The system stand-ins that live inside the portable build of the module (dialog answers, window
// surfaces and their device contexts), lent to the host through one exported table: in the
// portable build each program carries its own copy of them, so the host reaches the module's copy
// this way. A Windows build exports no such table; there the system itself is shared.
#include <cstdint>

struct FxPortableSystem {
    uint32_t size;  // sizeof(FxPortableSystem) of the module that made it
    // Installs the answer to every later modal dialog of the template: the check states of the
    // named controls, then OK (cancel 0) or Cancel.
    void (*setDialogAnswer)(uint16_t templateId, const int32_t* controlIds, const int32_t* states, int32_t count,
                            int32_t cancel);
    void (*clearDialogAnswers)();
    // A window whose client area is a white width x height surface; null on failure.
    void* (*createSurfaceWindow)(int32_t width, int32_t height);
    int32_t (*destroySurfaceWindow)(void* window);
    // The device context of the window's client area, given back with releaseWindowDc.
    void* (*getWindowDc)(void* window);
    int32_t (*releaseWindowDc)(void* window, void* dc);
    // Copies the window's surface (0x00BBGGRR per pixel, top row first) into pixels when capacity
    // holds it; writes the size and answers the pixel count (0 for an unknown window).
    int32_t (*readSurfaceWindow)(void* window, uint32_t* pixels, int32_t capacity, int32_t* width,
                                 int32_t* height);
    // Drawing objects made and not yet deleted (stock objects excluded).
    int32_t (*liveDrawingObjects)();
    // Test aid: the nth allocation from now fails, global-memory blocks and the framework's own
    // allocations counted together (0 turns it off).
    void (*failAllocation)(int32_t nth);
    // Test aid: the allocations attempted so far, counted as failAllocation counts them.
    int32_t (*allocationAttempts)();
};

// This module's table (what the exported accessor answers).
const FxPortableSystem* PortableSystemTable();

// Name of the exported accessor: const FxPortableSystem* FxPortableSystemTable().
inline constexpr const char kPortableSystemSymbol[] = "FxPortableSystemTable";
using FxPortableSystemTableFn = const FxPortableSystem* (*)();

// Name of the exported property-list accessor: const uint8_t* FxPropertyList(uint32_t* size).
inline constexpr const char kPropertyListSymbol[] = "FxPropertyList";
using FxPropertyListFn = const uint8_t* (*)(uint32_t* size);
