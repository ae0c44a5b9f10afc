#pragma once
// What both builds' alerts share: the record that tests turn on with FxRecordAlerts.
#include <cstdint>

namespace alerts {

// While recording is on, these add the alert to the record and answer true; otherwise they answer
// false and the caller shows the alert itself. Null texts are recorded as empty.
bool RecordedBeep(uint32_t type);
bool RecordedBox(const char* text, const char* caption, uint32_t style);

}  // namespace alerts
