// Message boxes and beeps through the system, or recorded for tests.
#include "message_box.h"

#include "shared/alert_record.h"
#include "win32/win32_system.h"

bool FxMessageBeep(uint32_t type)
{
    if (alerts::RecordedBeep(type))
        return true;
    MessageBeep(type);
    return true;
}

int FxMessageBox(const char* text, const char* caption, uint32_t style)
{
    if (alerts::RecordedBox(text, caption, style))
        return kIdOk;
    // Modal and owned by no window; the task-modal flag keeps it in front of the host's windows.
    return MessageBoxA(nullptr, text ? text : "", caption ? caption : "", style | MB_TASKMODAL);
}
