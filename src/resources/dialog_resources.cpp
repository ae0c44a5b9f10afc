// Dialog templates, language 1033, in dialog units; font "MS Sans Serif" 8 point.
#include "resources/dialog_resources.h"

#include <iterator>

namespace {

// 200 "Talmo AE Options": the about text (control 100) over the two option boxes.
constexpr DialogControl kOptionsControls[] = {
    {100, DialogControlKind::StaticText, "Dynamic", 7, 7, 166, 57},
    {101, DialogControlKind::CheckBox, "Enable Multiprocessing", 15, 66, 89, 16},
    {102, DialogControlKind::CheckBox, "Enable MMX", 115, 66, 58, 16},
    {1, DialogControlKind::DefaultButton, "OK", 33, 90, 50, 14},
    {2, DialogControlKind::Button, "Cancel", 99, 90, 50, 14},
};

// 300 "TextSelection": a font list, an edit box, OK and Cancel. Nothing opens it.
constexpr DialogControl kTextSelectionControls[] = {
    {1000, DialogControlKind::StaticText, "Choose A Font:", 7, 7, 60, 10},
    {1001, DialogControlKind::ComboBox, "", 7, 19, 120, 80},
    {1002, DialogControlKind::EditText, "", 7, 40, 120, 14},
    {1, DialogControlKind::DefaultButton, "OK", 7, 60, 50, 14},
    {2, DialogControlKind::Button, "Cancel", 77, 60, 50, 14},
};

constexpr DialogTemplate kDialogs[] = {
    {200, "Talmo AE Options", "MS Sans Serif", 8, 186, 118, kOptionsControls, std::size(kOptionsControls)},
    {kTextSelectionDialogId, "TextSelection", "MS Sans Serif", 8, 134, 80, kTextSelectionControls,
     std::size(kTextSelectionControls)},
};

}  // namespace

const DialogTemplate* ModuleDialog(uint16_t id)
{
    for (const DialogTemplate& dialog : kDialogs) {
        if (dialog.id == id)
            return &dialog;
    }
    return nullptr;
}
