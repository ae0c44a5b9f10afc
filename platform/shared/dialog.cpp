// The parts of CDialog that do not depend on how the dialog is shown: its control tables, data
// exchange, and the host's answers (DoModal, SetControlText and SetCheck are each build's own).
#include "dialog.h"

#include "shared/dialog_book.h"

dialogs::DialogBook& dialogs::TheDialogBook()
{
    static DialogBook book;
    return book;
}

CDialog::CDialog(uint16_t templateId, CWnd* parent) : templateId_(templateId)
{
    (void)parent;  // the host gives no parent window
}

CDialog::~CDialog() = default;

std::string CDialog::GetControlText(int controlId) const
{
    const auto found = texts_.find(controlId);
    return found == texts_.end() ? std::string() : found->second;
}

int CDialog::GetCheck(int controlId) const
{
    const auto found = checks_.find(controlId);
    return found == checks_.end() ? 0 : found->second;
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
    dialogs::DialogBook& book = dialogs::TheDialogBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    book.answers[templateId] = answer;
}

void FxClearDialogAnswers()
{
    dialogs::DialogBook& book = dialogs::TheDialogBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    book.answers.clear();
}

DialogShown FxLastDialogShown()
{
    dialogs::DialogBook& book = dialogs::TheDialogBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    return book.lastShown;
}
