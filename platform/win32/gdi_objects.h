#pragma once
// Book-keeping shared by the Windows device-context files: the drawing objects this layer made
// (for GdiLiveObjectCount) and the class library's temporary wrappers, which must let go of a
// handle when its object is deleted.
#include "gdi.h"
#include "shared/gdi_classes.h"

namespace gdiwin {

// A temporary wrapper of handle (CGdiObject::FromHandle, CDC::FromHandle) is dropped.
using gdiclasses::ForgetTemporaryWrappers;
// The lock of this layer's book-keeping.
void Lock();
void Unlock();

}  // namespace gdiwin
