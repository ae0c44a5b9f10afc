#pragma once
// Modal dialogs with data exchange, after the class library's CDialog.
//
// The portable form shows no window. DoModal builds the controls of the dialog template (a module
// resource), moves the members into them (DoDataExchange without saving), applies the answer that
// the host installed for this dialog (check-box states, then OK or Cancel), and on OK moves the
// controls back into the members (DoDataExchange with saving). Without an installed answer the
// dialog is answered with Cancel. What the dialog showed when it opened is kept for the host.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text_object.h"

class CWnd;

class CDataExchange {
public:
    bool m_bSaveAndValidate = false;  // true: controls to members; false: members to controls
    class CDialog* m_pDlgWnd = nullptr;
};

class CDialog {
public:
    explicit CDialog(uint16_t templateId, CWnd* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // 1 (IDOK) or 2 (IDCANCEL); -1 when the template does not exist.
    virtual intptr_t DoModal();

    // Text and check state of a control of the running dialog (0 for unknown ids).
    std::string GetControlText(int controlId) const;
    void SetControlText(int controlId, const char* text);
    int GetCheck(int controlId) const;
    void SetCheck(int controlId, int state);

protected:
    virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
    bool UpdateData(bool saveAndValidate);

private:
    uint16_t templateId_;
    std::map<int, std::string> texts_;
    std::map<int, int> checks_;
};

// Data exchange of a static or edit control's text with value.
void DDX_Text(CDataExchange* dx, int controlId, CString& value);
// Data exchange of a check box: the member's non-zero value ticks the box; saving gives 0 or 1.
void DDX_Check(CDataExchange* dx, int controlId, int32_t& value);

// The host's answer to a dialog: check states to set (control id -> 0 or 1; controls not named
// keep what the dialog showed), then OK or Cancel.
struct DialogAnswer {
    std::map<int, int> checks;
    bool cancel = false;
};
// Installs the answer for every later DoModal of templateId (until cleared).
void FxSetDialogAnswer(uint16_t templateId, const DialogAnswer& answer);
void FxClearDialogAnswers();

// What the last DoModal showed when it opened: the template, each control's text and check state.
struct DialogShown {
    uint16_t templateId = 0;
    std::string caption;
    std::map<int, std::string> texts;
    std::map<int, int> checks;
    intptr_t result = 0;
    int timesShown = 0;  // DoModal calls since the program began
};
DialogShown FxLastDialogShown();
