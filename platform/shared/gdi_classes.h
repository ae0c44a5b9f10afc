#pragma once
// Between the class library's wrappers (shared/gdi_classes.cpp) and the device-context layer of
// each build: the layer gives the hooks below in its gdi_classes.cpp, and calls
// ForgetTemporaryWrappers when it deletes an object.
#include "gdi.h"

namespace gdiclasses {

// Called before the first temporary wrapper is made, so that what the layer needs outlives them.
void MakeLayerState();
// The layer's book-keeping lock; its owner may take it again.
void LockLayer();
void UnlockLayer();
// True when dc is a device context of the layer (a window's or a memory one).
bool IsDeviceContext(HDC dc);

// Drops the temporary wrappers (CDC::FromHandle, CGdiObject::FromHandle) of a handle that goes;
// they never delete what they wrap.
void ForgetTemporaryWrappers(const void* handle);

// Holds the layer's lock for the rest of the scope.
struct LayerLock {
    LayerLock() { LockLayer(); }
    ~LayerLock() { UnlockLayer(); }
    LayerLock(const LayerLock&) = delete;
    LayerLock& operator=(const LayerLock&) = delete;
};

}  // namespace gdiclasses
