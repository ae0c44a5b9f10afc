// Modal dialogs over the system's dialog manager, from the module's own dialog resources.
//
// The members travel through the check and text tables of CDialog: data exchange fills them, the
// dialog's controls are set from them when it opens, and on OK they are read back from the
// controls before the saving exchange. An answer installed for the template (a test hook) is
// applied to the real controls, and the dialog is then closed with OK or Cancel.
#include "dialog.h"

#include <functional>

#include "message_box.h"
#include "shared/dialog_book.h"
#include "win32/win32_system.h"

namespace {

// The window of each running dialog (DoModal runs on the caller's thread and may nest).
thread_local std::map<const CDialog*, HWND> tRunning;

// A private message: apply the installed answer once the dialog is on the screen.
constexpr UINT kApplyAnswer = WM_APP + 1;

bool IsCheckBox(HWND control)
{
    char className[16] = {};
    GetClassNameA(control, className, sizeof(className));
    if (lstrcmpiA(className, "Button") != 0)
        return false;
    const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

std::string WindowText(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int n = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

// Every control's text and check state, as the dialog shows them now.
void ReadControls(HWND dialog, std::map<int, std::string>* texts, std::map<int, int>* checks)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        (*texts)[id] = WindowText(child);
        if (IsCheckBox(child))
            (*checks)[id] = SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    }
}

}  // namespace

// What the dialog procedure needs of the CDialog that runs it (set up by DoModal, which may reach
// the dialog's own tables).
struct RunningDialog {
    uint16_t templateId = 0;
    std::function<void(HWND)> open;        // the window is up: controls from the members
    std::function<void(HWND, int)> close;  // OK or Cancel pressed
};

namespace {

void RecordShown(const RunningDialog& running, HWND window)
{
    DialogShown shown;
    shown.caption = WindowText(window);
    ReadControls(window, &shown.texts, &shown.checks);
    if (dialogs::RecordShown(running.templateId, shown.caption, shown.texts, shown.checks, nullptr))
        PostMessageA(window, kApplyAnswer, 0, 0);
}

void ApplyAnswer(const RunningDialog& running, HWND window)
{
    DialogAnswer answer;
    if (!dialogs::FindAnswer(running.templateId, &answer))
        return;
    for (const auto& [id, state] : answer.checks) {
        HWND control = GetDlgItem(window, id);
        if (control != nullptr && IsCheckBox(control))
            SendMessageA(control, BM_SETCHECK, state != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer.cancel ? IDCANCEL : IDOK, BN_CLICKED), 0);
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* running = reinterpret_cast<RunningDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        running = reinterpret_cast<RunningDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        running->open(window);
        RecordShown(*running, window);
        return TRUE;
    case kApplyAnswer:
        if (running != nullptr)
            ApplyAnswer(*running, window);
        return TRUE;
    case WM_COMMAND:
        if (running != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            running->close(window, LOWORD(wParam));
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        if (running != nullptr) {
            running->close(window, IDCANCEL);
            EndDialog(window, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

intptr_t CDialog::DoModal()
{
    HINSTANCE module = FxModuleInstance();
    if (FindResourceA(module, MAKEINTRESOURCEA(templateId_), MAKEINTRESOURCEA(5)) == nullptr)  // RT_DIALOG
        return -1;
    RunningDialog running;
    running.templateId = templateId_;
    running.open = [this](HWND window) {
        tRunning[this] = window;
        texts_.clear();
        checks_.clear();
        ReadControls(window, &texts_, &checks_);
        UpdateData(false);  // members to controls: SetControlText and SetCheck reach the window
    };
    running.close = [this](HWND window, int button) {
        if (button == IDOK) {
            ReadControls(window, &texts_, &checks_);
            UpdateData(true);  // controls to members
        }
        tRunning.erase(this);
    };
    const INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(templateId_), nullptr, DialogProcedure,
                                           reinterpret_cast<LPARAM>(&running));
    tRunning.erase(this);
    dialogs::RecordResult(result);
    return result;
}

void CDialog::SetControlText(int controlId, const char* text)
{
    texts_[controlId] = text ? text : "";
    const auto running = tRunning.find(this);
    if (running != tRunning.end())
        SetDlgItemTextA(running->second, controlId, text ? text : "");
}

void CDialog::SetCheck(int controlId, int state)
{
    checks_[controlId] = state;
    const auto running = tRunning.find(this);
    if (running != tRunning.end())
        CheckDlgButton(running->second, controlId, state != 0 ? BST_CHECKED : BST_UNCHECKED);
}
