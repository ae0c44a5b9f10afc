// Alerts as one line on standard error, or recorded for tests.
#include "message_box.h"

#include <cstdio>

#include "shared/alert_record.h"

bool FxMessageBeep(uint32_t type)
{
    alerts::RecordedBeep(type);
    return true;
}

int FxMessageBox(const char* text, const char* caption, uint32_t style)
{
    if (alerts::RecordedBox(text, caption, style))
        return kIdOk;
    // A caption that could not be loaded is left out rather than shown empty.
    if (caption != nullptr && caption[0] != '\0')
        std::fprintf(stderr, "alert: %s: %s\n", caption, text ? text : "");
    else
        std::fprintf(stderr, "alert: %s\n", text ? text : "");
    std::fflush(stderr);
    return kIdOk;
}
