/*
 * Builds a notice window whose wording depends on whether shortMsg is set, puts it in the corner
 * of the work area and closes it by timer, button or close node. OnInitDialog binds the layout
 * first, because the node lookups, texts and redraws need it, and starts the timer last. The
 * timer, the button and the close node all end in OnCancel, which destroys the window but not the
 * object. A pointer move inside the client area stops the timer for good, as nothing here starts
 * it again.
 */
#include "app/messages/sms_and_call_remind_dlg.h"

#include "app/ui/string_table.h"
#include "common/vm_messages.h"

namespace skin = vexa::app::remind_toast_skin;

namespace {

constexpr UINT kSmsCaption = 1023;  // "信息提醒"
constexpr UINT kCallCaption = 623;  // "来电提醒"
constexpr UINT kCloseButton = 772;  // "关闭"

}  // namespace

const PluginEventEntry<CSmsAndCallRemindDlg> CSmsAndCallRemindDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSmsAndCallRemindDlg::OnCancelButtonClicked},
    {skin::kButton, PLUGIN_EVENT_CLICK, &CSmsAndCallRemindDlg::OnButtonClicked},
    {nullptr, 0, nullptr},
};

// With a work area ending at 1920 by 1040 and a width of 300, the toast spans 1620 to 1920 across
// and 875 to 1040 down.
RECT RemindToastRect(const RECT& workArea, int width) {
    return RECT{workArea.right - width, workArea.bottom - CSmsAndCallRemindDlg::kHeight,
                workArea.right, workArea.bottom};
}

CSmsAndCallRemindDlg::CSmsAndCallRemindDlg() : CSkinDialog(kTemplateId, nullptr) {}

BOOL CSmsAndCallRemindDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        DestroyWindow();
        return FALSE;
    }
    FindNodes();
    PlaceAtWorkAreaCorner();
    SetTexts();
    // The delay is read once, so changing closeDelayMs after this point has no effect.
    SetTimer(kCloseTimer, closeDelayMs);
    return TRUE;
}

void CSmsAndCallRemindDlg::FindNodes() {
    m_pTipText = FindNode(skin::kTipText);
    m_pButton = FindNode(skin::kButton);
    // viewEnabled is looked at only while the window is being set up; the close node is not
    // disabled with the button.
    if (m_pButton && !viewEnabled) {
        m_pButton->SetDisabled(1);
        Plugin_Redraw(m_pButton, 1);
    }
}

void CSmsAndCallRemindDlg::PlaceAtWorkAreaCorner() {
    RECT window{};
    GetWindowRect(&window);
    const RECT place = RemindToastRect(GetWorkArea(), window.right - window.left);
    SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSmsAndCallRemindDlg::SetTexts() {
    const bool sms = shortMsg != nullptr;
    m_pRoot->SetText(LoadResString(sms ? kSmsCaption : kCallCaption).c_str());
    if (m_pTipText) {
        m_pTipText->SetText(sms ? L"您有新的短信" : L"您有新的来电");
        Plugin_Redraw(m_pTipText, 1);
    }
    if (m_pButton) {
        m_pButton->SetText(sms ? L"查看" : LoadResString(kCloseButton).c_str());
        Plugin_Redraw(m_pButton, 1);
    }
    Plugin_Redraw(m_pRoot, 1);
}

void CSmsAndCallRemindDlg::OnTimer(UINT_PTR id) {
    if (id != kCloseTimer) {
        CSkinDialog::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed.
    KillTimer(kCloseTimer);
    OnCancel();
}

BOOL CSmsAndCallRemindDlg::PreTranslateMessage(MSG* msg) {
    // The nodes take the pointer's moves over the toast; its own handler sees them here.
    if (msg->message == WM_MOUSEMOVE && msg->hwnd == GetSafeHwnd()) {
        OnMouseMove(POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)});
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

void CSmsAndCallRemindDlg::OnMouseMove(POINT point) {
    RECT client{};
    GetClientRect(&client);
    if (point.x >= client.left && point.x < client.right && point.y >= client.top &&
        point.y < client.bottom) {
        hovered = true;
        KillTimer(kCloseTimer);
    }
}

LRESULT CSmsAndCallRemindDlg::OnButtonClicked(IPlugin*, int, int) {
    if (shortMsg) {
        if (CWnd* main = AfxGetMainWnd()) {
            // Posted, so the click does not wait for the main window. Only the pointer travels,
            // and the message must still exist when it is handled.
            main->PostMessage(vexa::VM_SHOW_PUSHED_SMS, reinterpret_cast<WPARAM>(shortMsg), 0);
        }
    }
    KillTimer(kCloseTimer);
    OnCancel();
    return 0;
}

LRESULT CSmsAndCallRemindDlg::OnCancelButtonClicked(IPlugin*, int, int) {
    OnCancel();
    return 0;
}

void CSmsAndCallRemindDlg::OnCancel() {
    // A second close finds no window and does nothing.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

LRESULT CSmsAndCallRemindDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSmsAndCallRemindDlg>(*this, kEvents, node, args);
}
