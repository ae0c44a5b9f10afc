#pragma once
// The Windows system headers as the platform layer's Windows files include them, and the module's
// own instance handle (resources are looked up in the module that carries this code).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The instance of the module (DLL or program) that this code is linked into.
HINSTANCE FxModuleInstance();
