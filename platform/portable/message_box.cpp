// Alerts as one line on standard error, or recorded for tests.
#include "message_box.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gMutex;
bool gRecording = false;
std::vector<AlertRecord> gRecord;

}  // namespace

bool FxMessageBeep(uint32_t type)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRecording)
        gRecord.push_back({AlertRecord::Kind::Beep, type, {}, {}});
    return true;
}

int FxMessageBox(const char* text, const char* caption, uint32_t style)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRecording) {
        gRecord.push_back({AlertRecord::Kind::Box, style, text ? text : "", caption ? caption : ""});
        return kIdOk;
    }
    std::fprintf(stderr, "alert: %s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return kIdOk;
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
