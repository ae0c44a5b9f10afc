#pragma once
// What both builds' alerts share: the record that tests turn on with FxRecordAlerts.
#include "message_box.h"

namespace alerts {

// Adds the alert to the record and answers true while recording is on; false otherwise, when the
// caller shows the alert itself.
bool Recorded(AlertRecord alert);

}  // namespace alerts
