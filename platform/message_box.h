#pragma once
// Message boxes and beeps. The portable form shows nothing on a screen: by default an alert is one
// line on standard error ("alert: <caption>: <text>", or "alert: <text>" without a caption), and
// tests can record alerts instead.
// Thread-safe: pixel code may alert from any thread.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kMbOk = 0x00;
inline constexpr uint32_t kMbIconStop = 0x10;
inline constexpr uint32_t kMbIconExclamation = 0x30;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Sounds the beep of the given type (kMbIconExclamation, ...); true.
bool FxMessageBeep(uint32_t type);
// Shows a modal message box owned by no window and answers the button that closed it (kIdOk).
int FxMessageBox(const char* text, const char* caption, uint32_t style);

struct AlertRecord {
    enum class Kind { Beep, Box } kind;
    uint32_t type;        // beep type, or the box's style
    std::string text;     // box only
    std::string caption;  // box only
};

// While on, beeps and boxes are recorded (and not printed); turning it on clears the record.
void FxRecordAlerts(bool on);
// The recorded beeps and boxes in the order they came, taken out of the record.
std::vector<AlertRecord> FxTakeRecordedAlerts();
