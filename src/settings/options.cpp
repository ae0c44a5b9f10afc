// The two user options and the options dialog.
#include "settings/options.h"

#include <cstring>

#include "message_box.h"
#include "settings/settings_store.h"

namespace {

constexpr std::size_t kOptionWordOffset = 8;  // word 2 of the 12-byte global data

// The option word's address, or null without global data (no record, no block, or too small).
uint8_t* OptionWord(const MemHandle* globalData)
{
    // The word occupies bytes 8 to 11, so a block under 12 bytes is refused; the size is asked for
    // only once the record and its pointer are known to exist.
    if (!globalData || !globalData->pointer || MemHandleSize(globalData) < kOptionWordOffset + 4)
        return nullptr;
    return static_cast<uint8_t*>(globalData->pointer) + kOptionWordOffset;
}

uint32_t ReadWord(const uint8_t* at)
{
    // Copying the bytes avoids assuming that the address is aligned for a uint32_t.
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

bool IsOptionOn(const MemHandle* globalData, uint32_t bit)
{
    const uint8_t* at = OptionWord(globalData);
    return at && (ReadWord(at) & bit) != 0;
}

void SetOption(MemHandle* globalData, uint32_t bit, int16_t settingId, bool on)
{
    uint8_t* at = OptionWord(globalData);
    // Returning here also skips the settings store, so an option is not saved when there is no
    // block to hold it.
    if (!at)
        return;
    // Only the given bit changes: with word 3 and bit 2, off gives 3 & ~2 = 1, and on leaves 3.
    const uint32_t word = on ? (ReadWord(at) | bit) : (ReadWord(at) & ~bit);
    std::memcpy(at, &word, 4);
    // The block is already updated, and the store reports no result, so the option holds in memory
    // even if saving it fails.
    WriteOptionSetting(settingId, on);
}

DialogAnswer ToDialogAnswer(const OptionsDialogAnswer& answer)
{
    DialogAnswer dialog;
    dialog.cancel = answer.cancel;
    const auto put = [&dialog](int control, OptionAnswer a) {
        // Unchanged adds no entry at all, which keeps it distinct from Off, whose entry is 0.
        if (a != OptionAnswer::Unchanged)
            dialog.checks[control] = a == OptionAnswer::On ? 1 : 0;
    };
    put(kOptionsMultiprocessingControl, answer.multiprocessing);
    put(kOptionsMmxControl, answer.mmx);
    return dialog;
}

}  // namespace

bool IsMultiprocessingOn(const MemHandle* globalData)
{
    return IsOptionOn(globalData, kOptionMultiprocessingBit);
}

bool IsMmxOn(const MemHandle* globalData)
{
    return IsOptionOn(globalData, kOptionMmxBit);
}

void SetMultiprocessingOn(MemHandle* globalData, bool on)
{
    SetOption(globalData, kOptionMultiprocessingBit, kSettingMultiprocessing, on);
}

void SetMmxOn(MemHandle* globalData, bool on)
{
    SetOption(globalData, kOptionMmxBit, kSettingMmx, on);
}

OptionsDialog::OptionsDialog(const char* aboutText, int32_t multiprocessingState, int32_t mmxState, CWnd* parent)
    : CDialog(kOptionsDialogId, parent), about(aboutText), multiprocessing(multiprocessingState), mmx(mmxState)
{
}

void OptionsDialog::DoDataExchange(CDataExchange* dx)
{
    // The same calls serve both directions: they fill the controls from the members when the
    // dialog opens and the members from the controls on OK.
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kOptionsAboutControl, about);
    DDX_Check(dx, kOptionsMultiprocessingControl, multiprocessing);
    DDX_Check(dx, kOptionsMmxControl, mmx);
}

int32_t RunOptionsDialog(MemHandle* globalData, const char* aboutText)
{
    // The about text travels in a text object with room for 256 characters.
    char about[256] = {};
    // At most 255 characters go into the zeroed array, so its last byte stays 0 and a cut text is
    // still terminated; null leaves the text empty.
    if (aboutText)
        std::strncpy(about, aboutText, sizeof about - 1);
    OptionsDialog dialog(about, IsMultiprocessingOn(globalData) ? 1 : 0, IsMmxOn(globalData) ? 1 : 0);
    // The members hold the user's choices only after OK. Both setters then run even if no box
    // changed, so both settings are written again.
    if (dialog.DoModal() == kIdOk) {
        SetMultiprocessingOn(globalData, dialog.multiprocessing != 0);
        SetMmxOn(globalData, dialog.mmx != 0);
    }
    return 1;
}

void SetOptionsDialogAnswer(const OptionsDialogAnswer& answer)
{
    FxSetDialogAnswer(kOptionsDialogId, ToDialogAnswer(answer));
}
