// Modal dialogs answered by a script that the host installs.
#include "dialog.h"

#include <cstddef>

#include "message_box.h"
#include "module_resources.h"
#include "shared/dialog_book.h"

intptr_t CDialog::DoModal()
{
    const DialogTemplate* dialog = ModuleDialog(templateId_);
    if (!dialog)
        return -1;
    texts_.clear();
    checks_.clear();
    for (std::size_t i = 0; i < dialog->controlCount; ++i) {
        const DialogControl& control = dialog->controls[i];
        texts_[control.id] = control.text ? control.text : "";
        if (control.kind == DialogControlKind::CheckBox)
            checks_[control.id] = 0;
    }
    // Runs after the maps hold the template's defaults, so anything it stores through
    // SetControlText or SetCheck replaces them instead of being cleared.
    UpdateData(false);

    DialogAnswer answer;
    // Cancel is preset, so an answer that RecordShown leaves untouched ends the dialog with
    // kIdCancel.
    answer.cancel = true;
    dialogs::RecordShown(templateId_, dialog->caption ? dialog->caption : "", texts_, checks_, &answer);

    // Answers for ids not in checks_ are ignored, and a nonzero state such as 2 is stored as 1.
    for (const auto& [id, state] : answer.checks) {
        if (checks_.count(id))
            checks_[id] = state != 0 ? 1 : 0;
    }
    intptr_t result = kIdCancel;
    // On cancel UpdateData(true) is not called; when it returns false the result stays kIdCancel.
    if (!answer.cancel && UpdateData(true))
        result = kIdOk;
    dialogs::RecordResult(result);
    return result;
}

void CDialog::SetControlText(int controlId, const char* text)
{
    texts_[controlId] = text ? text : "";
}

void CDialog::SetCheck(int controlId, int state)
{
    checks_[controlId] = state;
}
