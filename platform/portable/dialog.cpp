// Modal dialogs answered by a script that the host installs.
#include "dialog.h"

#include <mutex>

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
    UpdateData(false);

    dialogs::DialogBook& book = dialogs::TheDialogBook();
    DialogAnswer answer;
    answer.cancel = true;
    {
        std::lock_guard<std::mutex> lock(book.mutex);
        book.lastShown.templateId = templateId_;
        book.lastShown.caption = dialog->caption ? dialog->caption : "";
        book.lastShown.texts = texts_;
        book.lastShown.checks = checks_;
        ++book.lastShown.timesShown;
        const auto found = book.answers.find(templateId_);
        if (found != book.answers.end())
            answer = found->second;
    }

    for (const auto& [id, state] : answer.checks) {
        if (checks_.count(id))
            checks_[id] = state != 0 ? 1 : 0;
    }
    intptr_t result = kIdCancel;
    if (!answer.cancel && UpdateData(true))
        result = kIdOk;
    {
        std::lock_guard<std::mutex> lock(book.mutex);
        book.lastShown.result = result;
    }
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
