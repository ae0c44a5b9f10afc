// Modal dialogs answered by a script that the host installs.
#include "dialog.h"

#include <mutex>

#include "message_box.h"
#include "module_resources.h"

namespace {

std::mutex gMutex;
std::map<uint16_t, DialogAnswer> gAnswers;
DialogShown gLastShown;

}  // namespace

CDialog::CDialog(uint16_t templateId, CWnd* parent) : templateId_(templateId)
{
    (void)parent;
}

CDialog::~CDialog() = default;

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

    DialogAnswer answer;
    answer.cancel = true;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLastShown.templateId = templateId_;
        gLastShown.caption = dialog->caption ? dialog->caption : "";
        gLastShown.texts = texts_;
        gLastShown.checks = checks_;
        ++gLastShown.timesShown;
        const auto found = gAnswers.find(templateId_);
        if (found != gAnswers.end())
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
        std::lock_guard<std::mutex> lock(gMutex);
        gLastShown.result = result;
    }
    return result;
}

std::string CDialog::GetControlText(int controlId) const
{
    const auto found = texts_.find(controlId);
    return found == texts_.end() ? std::string() : found->second;
}

void CDialog::SetControlText(int controlId, const char* text)
{
    texts_[controlId] = text ? text : "";
}

int CDialog::GetCheck(int controlId) const
{
    const auto found = checks_.find(controlId);
    return found == checks_.end() ? 0 : found->second;
}

void CDialog::SetCheck(int controlId, int state)
{
    checks_[controlId] = state;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx;
    dx.m_bSaveAndValidate = saveAndValidate;
    dx.m_pDlgWnd = this;
    DoDataExchange(&dx);
    return true;
}

void DDX_Text(CDataExchange* dx, int controlId, CString& value)
{
    if (!dx || !dx->m_pDlgWnd)
        return;
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->GetControlText(controlId).c_str();
    else
        dx->m_pDlgWnd->SetControlText(controlId, value.GetString());
}

void DDX_Check(CDataExchange* dx, int controlId, int32_t& value)
{
    if (!dx || !dx->m_pDlgWnd)
        return;
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->GetCheck(controlId) != 0 ? 1 : 0;
    else
        dx->m_pDlgWnd->SetCheck(controlId, value != 0 ? 1 : 0);
}

void FxSetDialogAnswer(uint16_t templateId, const DialogAnswer& answer)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gAnswers[templateId] = answer;
}

void FxClearDialogAnswers()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gAnswers.clear();
}

DialogShown FxLastDialogShown()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gLastShown;
}
