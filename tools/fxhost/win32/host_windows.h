#pragma once
// The Windows host's own "system" table: what the portable module lends its host is, on Windows,
// the shared system itself, reached from the host.
#include "host/portable_system.h"

// Dialog answers are given by a helper thread that waits for the module's modal dialog on the
// host's thread, sets its check boxes and clicks OK or Cancel, as a user would (when the
// environment names FXHOST_DIALOG_LOG, what the dialog showed is written to that file first).
// Surface windows are 32-bit device-independent bitmaps selected into memory device contexts.
const FxPortableSystem* HostWindowSystem();
