// What the class library's wrappers (shared/gdi_classes.cpp) need of the portable layer.
#include "portable/gdi_state.h"
#include "shared/gdi_classes.h"

// The object table: made first, so it goes after the temporary wrappers.
void gdiclasses::MakeLayerState() { gdi::TheTable(); }

void gdiclasses::LockLayer() { gdi::TheTable().lock.lock(); }
void gdiclasses::UnlockLayer() { gdi::TheTable().lock.unlock(); }

bool gdiclasses::IsDeviceContext(HDC dc) { return gdi::TheTable().FindDC(dc) != nullptr; }
