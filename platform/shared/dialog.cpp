// The parts of CDialog that do not depend on how the dialog is shown: its control tables, data
// exchange, and the host's answers (DoModal, SetControlText and SetCheck are each build's own).
#include "dialog.h"

#include <mutex>

#include "shared/dialog_book.h"

namespace {

// Keeps the host's prepared answers and a record of the last dialog shown, and moves data between
// a dialog's controls and its variables. UpdateData sets the direction and calls DoDataExchange,
// whose DDX calls then copy each value one way or the other. The answers and the record are shared
// by all dialogs, so the functions that touch them take one mutex.
std::mutex gMutex;  // guards the two below
// By template id. A lookup copies the answer and leaves it here, so it serves every later showing
// until it is replaced or cleared.
std::map<uint16_t, DialogAnswer> gAnswers;
DialogShown gLastShown;

}  // namespace

bool dialogs::RecordShown(uint16_t templateId, const std::string& caption, const std::map<int, std::string>& texts,
                          const std::map<int, int>& checks, DialogAnswer* answer)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLastShown.templateId = templateId;
    gLastShown.caption = caption;
    gLastShown.texts = texts;
    gLastShown.checks = checks;
    // Counted before the lookup, so a dialog without an answer counts too.
    ++gLastShown.timesShown;
    const auto found = gAnswers.find(templateId);
    if (found == gAnswers.end())
        return false;
    if (answer)
        *answer = found->second;
    return true;
}

// Carries no template id: the result goes to whichever dialog was recorded last.
void dialogs::RecordResult(intptr_t result)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLastShown.result = result;
}

bool dialogs::FindAnswer(uint16_t templateId, DialogAnswer* answer)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const auto found = gAnswers.find(templateId);
    if (found == gAnswers.end())
        return false;
    *answer = found->second;
    return true;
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

// True reads the controls into the variables, false writes the variables to the controls.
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
    // The text passes as a zero-terminated string, so it ends at its first zero.
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->GetControlText(controlId).c_str();
    else
        dx->m_pDlgWnd->SetControlText(controlId, value.GetString());
}

// Any nonzero state becomes 1 in both directions, so a 2 does not survive the exchange.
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
