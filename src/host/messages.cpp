// Messages and alerts.
#include "host/messages.h"

#include <cstdio>
#include <cstring>

#include "message_box.h"
#include "string_resources.h"

uint16_t MessageStringId(int16_t list, int16_t index)
{
    // 420 x 100 is past int16's range: the id is the low 16 bits, read unsigned.
    return static_cast<uint16_t>(static_cast<int32_t>(list) * 100 + index);
}

void LoadIndexedString(int16_t list, int16_t index, PascalString* out, int16_t max)
{
    if (!out)
        return;
    out->bytes[0] = 0;
    const char* text = FxFindString(MessageStringId(list, index));
    if (!text || max <= 0)
        return;
    std::size_t n = std::strlen(text);
    const std::size_t limit = max < 255 ? static_cast<std::size_t>(max) : 255;
    if (n > limit)
        n = limit;
    std::memcpy(out->bytes + 1, text, n);
    out->bytes[0] = static_cast<uint8_t>(n);
}

void PascalToCStr(const PascalString* in, char* out, int32_t size)
{
    if (!out || size <= 0)
        return;
    std::size_t n = in ? in->Length() : 0;
    if (n > static_cast<std::size_t>(size - 1))
        n = static_cast<std::size_t>(size - 1);
    if (n > 0)
        std::memcpy(out, in->bytes + 1, n);
    out[n] = '\0';
}

void CStrToPascal(const char* in, PascalString* out, int32_t max)
{
    if (!out)
        return;
    const std::size_t limit = max <= 0 ? 0 : (max < 255 ? static_cast<std::size_t>(max) : 255);
    std::size_t n = 0;
    if (in) {
        while (n < limit && in[n] != '\0')
            ++n;
        std::memcpy(out->bytes + 1, in, n);
    }
    out->bytes[0] = static_cast<uint8_t>(n);
}

void PascalToCString(const PascalString* in, CString* out)
{
    if (!out)
        return;
    char* buffer = out->GetBuffer(256);
    PascalToCStr(in, buffer, 255);
    out->ReleaseBuffer();
}

void IntToPascal(int32_t value, PascalString* out)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    CStrToPascal(text, out, 255);
}

void PascalToInt(const PascalString* in, int32_t* out)
{
    if (!out)
        return;
    const uint8_t n = in ? in->Length() : 0;
    const char* c = in ? in->Chars() : nullptr;
    std::size_t i = 0;
    while (i < n && c[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (c[i] == '-' || c[i] == '+')) {
        negative = c[i] == '-';
        ++i;
    }
    // Accumulated in 64 bits and cut to 32, so a long run of digits cannot overflow.
    int64_t value = 0;
    for (; i < n && c[i] >= '0' && c[i] <= '9'; ++i) {
        value = value * 10 + (c[i] - '0');
        if (value > 0x80000000LL)
            value = 0x80000000LL;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    *out = static_cast<int32_t>(value);
}

namespace {

// Beep, then the modal box with the stop icon and an OK button, owned by no window.
void ShowAlertText(const char* text)
{
    PascalString caption;
    LoadIndexedString(kAlertCaptionList, 1, &caption, 255);
    char captionText[256];
    PascalToCStr(&caption, captionText, 255);
    FxMessageBeep(kMbIconExclamation);
    FxMessageBox(text, captionText, kMbIconStop | kMbOk);
}

}  // namespace

void ShowAlert(int16_t index)
{
    PascalString message;
    LoadIndexedString(kMessageList, index, &message, 255);
    char text[256];
    PascalToCStr(&message, text, 255);
    ShowAlertText(text);
}

void ShowRangeAlert(int32_t low, int32_t high)
{
    PascalString message;
    LoadIndexedString(kMessageList, kMsgNumberRange, &message, 255);
    CString format;
    PascalToCString(&message, &format);
    // The format comes from our own table; it is checked to hold two %d and nothing else that
    // printf would read, so a changed text cannot make it read past its arguments.
    int placeholders = 0;
    bool onlyInts = true;
    for (const char* c = format.GetString(); *c; ++c) {
        if (*c != '%')
            continue;
        if (c[1] == 'd') {
            ++placeholders;
            ++c;
        } else if (c[1] == '%') {
            ++c;
        } else {
            onlyInts = false;
        }
    }
    CString text;
    if (onlyInts && placeholders == 2) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        text.Format(format.GetString(), low, high);
#pragma GCC diagnostic pop
    } else {
        text = format;
    }
    ShowAlertText(text.GetString());
}

void AlertOutOfMemory()
{
    ShowAlert(kMsgMemoryAllocationFailure);
}
