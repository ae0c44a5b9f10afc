#pragma once
// The two user options ("Enable Multiprocessing", "Enable MMX") held in word 2 of the global-data
// block and persisted in the settings store, and the options dialog over dialog resource 200.
//
// globalData is the host's out-data global_data: a MemHandle whose block is the 12-byte global data
// (byte 8: the option bits). Every function takes null, or a record without a block, as "no global
// data".
#include <cstdint>

#include "dialog.h"
#include "settings/mem_handle.h"
#include "text_object.h"

inline constexpr uint16_t kOptionsDialogId = 200;
inline constexpr int kOptionsAboutControl = 100;
inline constexpr int kOptionsMultiprocessingControl = 101;
inline constexpr int kOptionsMmxControl = 102;

// Bit 0 / bit 1 of the option word; false without global data.
bool IsMultiprocessingOn(const MemHandle* globalData);
bool IsMmxOn(const MemHandle* globalData);
// Without global data nothing happens. Otherwise sets the option's bit (the others stay) and
// writes the option to the settings store.
void SetMultiprocessingOn(MemHandle* globalData, bool on);
void SetMmxOn(MemHandle* globalData, bool on);

// The options dialog: the about text in control 100, check boxes 101 and 102.
class OptionsDialog : public CDialog {
public:
    OptionsDialog(const char* aboutText, int32_t multiprocessing, int32_t mmx, CWnd* parent = nullptr);

    CString about;
    int32_t multiprocessing;
    int32_t mmx;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

// The DO_DIALOG handler's work: opens the dialog with aboutText (cut to 255 characters) and the
// current options (both clear without global data); on OK sets multiprocessing, then MMX, from the
// boxes. Cancel changes nothing. Returns 1.
int32_t RunOptionsDialog(MemHandle* globalData, const char* aboutText);

// The host's scripted answer to the options dialog.
enum class OptionAnswer { Unchanged, On, Off };
struct OptionsDialogAnswer {
    OptionAnswer multiprocessing = OptionAnswer::Unchanged;
    OptionAnswer mmx = OptionAnswer::Unchanged;
    bool cancel = false;
};
// Installs the answer for every later options dialog (see dialog.h).
void SetOptionsDialogAnswer(const OptionsDialogAnswer& answer);
