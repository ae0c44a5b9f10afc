// Alerts as one line on standard error, or recorded for tests.
#include "message_box.h"

#include <cstdio>

#include "shared/alert_record.h"

bool FxMessageBeep(uint32_t type)
{
    alerts::Recorded({AlertRecord::Kind::Beep, type, {}, {}});
    return true;
}

int FxMessageBox(const char* text, const char* caption, uint32_t style)
{
    if (alerts::Recorded({AlertRecord::Kind::Box, style, text ? text : "", caption ? caption : ""}))
        return kIdOk;
    std::fprintf(stderr, "alert: %s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return kIdOk;
}
