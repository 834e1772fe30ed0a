/*
 * Makes a window from a dialog template and runs it modally in a nested QEventLoop or leaves it
 * modeless. Both ways send WM_INITDIALOG before showing the window, so OnInitDialog can fill it or
 * even end it unseen. Enter, Esc and button clicks arrive as WM_COMMAND, and OnCommand turns them
 * into OnOK or OnCancel, which by default call EndDialog. EndDialog records the result and stops
 * the loop; DoModal then destroys the window itself.
 */
#include "platform/ui/dialog.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/ui_thread.h"

int DialogUnitsToPixelsX(int units) {
    // Multiplying first keeps precision, and the division rounds down: 200 units give 300 pixels,
    // 5 units give 7.
    return units * 6 / 4;
}
int DialogUnitsToPixelsY(int units) {
    return units * 13 / 8;
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_pParentWnd(parent), template_(dialogTemplate) {}

CDialog::~CDialog() {
    // Done here while the object is still a CDialog, so messages sent during destruction still
    // find this class's overrides.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CDialog::CreateFromTemplate(HWND owner) {
    const int width = DialogUnitsToPixelsX(template_.cx);
    const int height = DialogUnitsToPixelsY(template_.cy);
    RECT area{};
    if (CWnd* ownerWindow = CWnd::FromHandle(owner)) {
        ownerWindow->GetWindowRect(&area);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = ToRECT(screen->availableGeometry());
    }
    const RECT rect = CenteredRect(area, width, height);
    // WS_VISIBLE is held back so that WM_INITDIALOG runs before anything is seen; the callers show
    // the window later.
    const DWORD style = template_.style & ~(WS_VISIBLE | WS_CHILD);
    return CreateEx(template_.exStyle, L"#32770", template_.caption, style, rect, owner, 0);
}

namespace {
int g_modalDepth = 0;  // UI thread only
}  // namespace

int ModalDialogDepth() {
    return g_modalDepth;
}

INT_PTR CDialog::DoModal() {
    if (!vexa::ui::IsUiThread()) {
        LOG_Error("[CDialog] DoModal runs on the user-interface thread only.%s:%d", __FILE__,
                  __LINE__);
        return -1;
    }
    // inDoModal_ covers the time when the window is already gone but an outer DoModal call has not
    // yet returned.
    if (GetSafeHwnd() || inDoModal_) {
        LOG_Error("[CDialog] the dialog is already open.%s:%d", __FILE__, __LINE__);
        return -1;
    }
    CWnd* owner = m_pParentWnd && m_pParentWnd->GetSafeHwnd() ? m_pParentWnd->GetTopLevelParent()
                                                              : AfxGetMainWnd();
    // The main window can be this very dialog, which must not own itself.
    if (owner == this) {
        owner = nullptr;
    }
    // Reset before the window exists, because EndDialog may be called as early as OnInitDialog and
    // its result must survive.
    ended_ = false;
    result_ = -1;
    inDoModal_ = true;
    if (!CreateFromTemplate(owner ? owner->GetSafeHwnd() : nullptr)) {
        inDoModal_ = false;
        return -1;
    }
    ++g_modalDepth;
    // Qt applies a change of modality only while the window is hidden, so this precedes
    // ShowWindow.
    GetWidget()->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    const LRESULT setFocus = SendMessage(WM_INITDIALOG, 0, 0);
    if (GetSafeHwnd() && !ended_) {
        // Showing activates the dialog; the focus the dialog chose (it may lie in a window
        // the dialog owns, such as an edit placed over it) is given back afterwards.
        const CWnd* chosen = setFocus ? nullptr : LastFocusRequest();
        // The handle is kept, not the pointer, because showing the dialog can run handlers that
        // destroy the control; it is looked up again afterwards.
        const HWND chosenFocus = chosen && IsOfDialog(chosen) ? chosen->GetSafeHwnd() : nullptr;
        ShowWindow(SW_SHOW);
        if (setFocus && GetSafeHwnd()) {
            CWnd::SetFocus();
        } else if (CWnd* focus = FromHandle(chosenFocus); focus && GetSafeHwnd()) {
            focus->SetFocus();
        }
        QEventLoop loop;
        loop_ = &loop;
        // Asked again because showing and focusing may already have ended the dialog. A quit()
        // before exec() has no effect, so the loop would then keep running.
        if (!ended_ && GetSafeHwnd()) {
            loop.exec(QEventLoop::DialogExec);
        }
        loop_ = nullptr;
    }
    if (GetSafeHwnd()) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    --g_modalDepth;
    inDoModal_ = false;
    // If the loop stopped without EndDialog, as when the program quits, the result is -1.
    return ended_ ? result_ : -1;
}

BOOL CDialog::Create(CWnd* parent) {
    if (parent) {
        m_pParentWnd = parent;
    }
    ended_ = false;
    if (!CreateFromTemplate(m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr)) {
        return FALSE;
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    // A dialog ended in OnInitDialog stays hidden, yet Create still returns TRUE as long as its
    // window exists.
    if (GetSafeHwnd() && (template_.style & WS_VISIBLE) && !ended_) {
        ShowWindow(SW_SHOW);
    }
    return GetSafeHwnd() ? TRUE : FALSE;
}

void CDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    // A running loop is stopped. Before the loop starts, the flag alone is enough, since DoModal
    // tests it; a modeless dialog is only hidden and keeps its window.
    if (loop_) {
        loop_->quit();
    } else if (!inDoModal_ && GetSafeHwnd()) {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The return value travels back through SendMessage to DoModal, which uses it to decide
        // who gets the focus.
        return OnInitDialog();
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

bool CDialog::IsOfDialog(const CWnd* window) const {
    // Children and owned windows alike have their widgets below the dialog's.
    const QWidget* dialog = GetWidget();
    for (const QWidget* w = window->GetWidget(); w; w = w->parentWidget()) {
        if (w == dialog) {
            return true;
        }
    }
    return false;
}

bool CDialog::TakesReturn(HWND keyTarget) const {
    const CWnd* control = CWnd::FromHandle(keyTarget);
    // In a multi-line edit Enter belongs to the text, so PreTranslateMessage leaves the key alone
    // there.
    return control && control != this &&
           (control->GetClassName() == L"EDIT" || control->GetClassName() == L"RichEdit20W") &&
           (control->GetStyle() & ES_MULTILINE);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN) {
        return FALSE;
    }
    if (msg->wParam == VK_ESCAPE) {
        // Sent as a command, so an OnCommand override sees Esc as it sees a Cancel button, except
        // that lParam is 0. Returning TRUE keeps the key from the control.
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg->wParam == VK_RETURN && !TakesReturn(msg->hwnd)) {
        SendMessage(WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    return FALSE;
}
