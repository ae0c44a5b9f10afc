// Message boxes and beeps through the system, or recorded for tests.
#include "message_box.h"

#include "shared/alert_record.h"
#include "win32/win32_system.h"

bool FxMessageBeep(uint32_t type)
{
    if (alerts::Recorded({AlertRecord::Kind::Beep, type, {}, {}}))
        return true;
    MessageBeep(type);
    return true;
}

int FxMessageBox(const char* text, const char* caption, uint32_t style)
{
    if (alerts::Recorded({AlertRecord::Kind::Box, style, text ? text : "", caption ? caption : ""}))
        return kIdOk;
    // Modal and owned by no window; the task-modal flag keeps it in front of the host's windows.
    return MessageBoxA(nullptr, text ? text : "", caption ? caption : "", style | MB_TASKMODAL);
}
