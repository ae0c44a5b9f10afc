// Message boxes and beeps through the system, or recorded for tests.
#include "message_box.h"

#include <mutex>

#include "win32/win32_system.h"

namespace {

std::mutex gMutex;
bool gRecording = false;
std::vector<AlertRecord> gRecord;

}  // namespace

bool FxMessageBeep(uint32_t type)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gRecording) {
            gRecord.push_back({AlertRecord::Kind::Beep, type, {}, {}});
            return true;
        }
    }
    MessageBeep(type);
    return true;
}

int FxMessageBox(const char* text, const char* caption, uint32_t style)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gRecording) {
            gRecord.push_back({AlertRecord::Kind::Box, style, text ? text : "", caption ? caption : ""});
            return kIdOk;
        }
    }
    // Modal and owned by no window; the task-modal flag keeps it in front of the host's windows.
    return MessageBoxA(nullptr, text ? text : "", caption ? caption : "", style | MB_TASKMODAL);
}

void FxRecordAlerts(bool on)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRecording = on;
    gRecord.clear();
}

std::vector<AlertRecord> FxTakeRecordedAlerts()
{
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<AlertRecord> taken;
    taken.swap(gRecord);
    return taken;
}
