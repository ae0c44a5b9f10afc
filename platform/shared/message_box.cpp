// The record of alerts, the same for either build's beeps and message boxes.
#include "message_box.h"

#include <mutex>
#include <utility>

#include "shared/alert_record.h"

namespace {

// While recording is on, beeps and message boxes are added to a list and the caller is told not to
// show them. One mutex guards the switch and the list.
std::mutex gMutex;
bool gRecording = false;
std::vector<AlertRecord> gRecord;

bool Recorded(AlertRecord alert)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gRecording)
        return false;
    gRecord.push_back(std::move(alert));
    return true;
}

}  // namespace

bool alerts::RecordedBeep(uint32_t type)
{
    return Recorded({AlertRecord::Kind::Beep, type, {}, {}});
}

bool alerts::RecordedBox(const char* text, const char* caption, uint32_t style)
{
    return Recorded({AlertRecord::Kind::Box, style, text ? text : "", caption ? caption : ""});
}

void FxRecordAlerts(bool on)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRecording = on;
    // Switching either way empties the record, so take the alerts before turning it off.
    gRecord.clear();
}

std::vector<AlertRecord> FxTakeRecordedAlerts()
{
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<AlertRecord> taken;
    // The swap also leaves the record empty.
    taken.swap(gRecord);
    return taken;
}
