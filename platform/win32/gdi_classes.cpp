// What the class library's wrappers (shared/gdi_classes.cpp) need of the Windows layer: the
// handles are the system's.
#include "shared/gdi_classes.h"
#include "win32/gdi_objects.h"

void gdiclasses::MakeLayerState() {}

void gdiclasses::LockLayer() { gdiwin::Lock(); }
void gdiclasses::UnlockLayer() { gdiwin::Unlock(); }

bool gdiclasses::IsDeviceContext(HDC dc)
{
    return ::GetObjectType(dc) == OBJ_DC || ::GetObjectType(dc) == OBJ_MEMDC;
}
