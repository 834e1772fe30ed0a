/*
 * Runs a modal login dialog whose skin nodes and keys lead to one login step. OnInitDialog binds
 * the skin layout and creates the two edit windows for it; clicks come in through the event table,
 * keys through PreTranslateMessage. The login step reads both boxes, switches to the busy look and
 * calls the login manager on the same thread, so the dialog stands still until that call returns.
 * Success ends the dialog with IDOK, failure brings back the idle look for another try.
 */
#include "app/shell/log_in_dlg.h"

#include "app/shell/account_pages.h"
#include "app/shell/login_manager.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"

namespace skin = vexa::account::login_skin;

namespace {

constexpr UINT kEnterAccountText = 1123;
constexpr UINT kEnterPasswordText = 1124;
constexpr UINT kLoggingInText = 1125;
constexpr UINT kLogInText = 1126;

constexpr DWORD kUserNameStyle = WS_POPUP | WS_VISIBLE | ES_AUTOHSCROLL;
constexpr DWORD kPasswordStyle = kUserNameStyle | ES_PASSWORD;

void ShowEdit(const CTBCEdit& edit, bool visible) {
    if (CWnd* window = edit.GetEdit()) {
        window->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    }
}

// A box that was not created reads as empty text, so LogInStep stops at its checks instead of
// using a null window.
std::wstring EditText(const CTBCEdit& edit) {
    const CWnd* window = edit.GetEdit();
    return window ? window->GetWindowText() : std::wstring();
}

}  // namespace

const PluginEventEntry<CLogInDlg> CLogInDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CLogInDlg::EndCancelNode},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CLogInDlg::EndCancelNode},
    {skin::kRegister, PLUGIN_EVENT_CLICK, &CLogInDlg::OnRegisterNode},
    {skin::kForgetPassword, PLUGIN_EVENT_CLICK, &CLogInDlg::OnForgetPasswordNode},
    {skin::kLogIn, PLUGIN_EVENT_CLICK, &CLogInDlg::OnLogInNode},
    {nullptr, 0, nullptr},
};

CLogInDlg::CLogInDlg(CWnd* parent) : CSkinDialog(111, parent) {}

CLogInDlg::~CLogInDlg() {
    // The window goes while this object is still whole: after this body the edit members are
    // destroyed and virtual calls no longer reach this class.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    CTBCEdit::ReleaseAll();
}

BOOL CLogInDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    // Without the layout no edit box is made and m_pRoot stays null, a state the look and node
    // methods check for.
    if (!m_pRoot) {
        return FALSE;
    }
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    m_passwordEdit.Create(GetSafeHwnd(), skin::kLayout, skin::kPassword, kPasswordStyle);
    m_userNameEdit.Create(GetSafeHwnd(), skin::kLayout, skin::kUserName, kUserNameStyle);
    AttachShadow();
    if (CWnd* edit = m_userNameEdit.GetEdit()) {
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose a
        // control itself.
        edit->SetFocus();
        return FALSE;
    }
    return TRUE;
}

BOOL CLogInDlg::PreTranslateMessage(MSG* msg) {
    // Alt+F4 arrives as a system key message, so it is caught before the WM_KEYDOWN filter below
    // passes it on.
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
        return TRUE;
    }
    if (msg->message != WM_KEYDOWN) {
        return CSkinDialog::PreTranslateMessage(msg);
    }
    switch (msg->wParam) {
        case VK_ESCAPE:
            return TRUE;
        case VK_RETURN:
            LogInStep();
            return TRUE;
        case VK_TAB:
            CTBCEdit::FocusNext(GetSafeHwnd());
            return TRUE;
        default:
            return CSkinDialog::PreTranslateMessage(msg);
    }
}

LRESULT CLogInDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CLogInDlg>(*this, kEvents, node, args);
}

LRESULT CLogInDlg::OnRegisterNode(IPlugin*, int, int) {
    // Registering also ends with IDCANCEL, so this flag is what sets it apart from a plain cancel
    // for the caller.
    m_nRegisterWanted = 1;
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CLogInDlg::OnForgetPasswordNode(IPlugin*, int, int) {
    EndDialog(IDCANCEL);
    vexa::account::OpenInBrowser(vexa::account::PasswordPageAddress());
    return 0;
}

LRESULT CLogInDlg::OnLogInNode(IPlugin*, int, int) {
    LogInStep();
    return 0;
}

void CLogInDlg::LogInStep() {
    // The text is taken as typed, without trimming, so a name of one space passes the empty check.
    const std::wstring name = EditText(m_userNameEdit);
    const std::wstring password = EditText(m_passwordEdit);
    if (name.empty()) {
        ShowMessageBox(L"", LoadResString(kEnterAccountText).c_str(), MB_OK, nullptr, -1);
        return;
    }
    if (password.empty()) {
        ShowMessageBox(L"", LoadResString(kEnterPasswordText).c_str(), MB_OK, nullptr, -1);
        return;
    }
    ShowBusyLook(name);
    // A missing manager and a failed login end the same way: the dialog stays open in its idle
    // look, with no message from here.
    LoginManager* manager = LoginManager::Instance();
    if (manager && manager->Login(name, password)) {
        EndDialog(IDOK);
        return;
    }
    ShowIdleLook();
}

void CLogInDlg::SetNodeState(const wchar_t* name, bool visible, bool enabled) {
    if (IPlugin* node = m_pRoot ? m_pRoot->FindChild(name) : nullptr) {
        Plugin_SetVisible(node, visible ? 1 : 0);
        node->SetDisabled(enabled ? 0 : 1);
    }
}

void CLogInDlg::ShowBusyLook(const std::wstring& name) {
    if (!m_pRoot) {
        return;
    }
    // The edit windows give way to their skin nodes, which is why the name is copied into its node
    // further down.
    ShowEdit(m_userNameEdit, false);
    ShowEdit(m_passwordEdit, false);
    SetNodeState(skin::kClose, true, false);
    SetNodeState(skin::kCancel, true, false);
    SetNodeState(skin::kLogIn, true, false);
    SetNodeState(skin::kRegister, false, true);
    SetNodeState(skin::kForgetPassword, false, true);
    if (IPlugin* button = m_pRoot->FindChild(skin::kLogIn)) {
        button->SetText(LoadResString(kLoggingInText).c_str());
    }
    if (IPlugin* userName = m_pRoot->FindChild(skin::kUserName)) {
        userName->SetText(name.c_str());
    }
    SetNodeState(skin::kUserName, true, false);
    SetNodeState(skin::kPassword, true, false);
    // The login holds this thread: the busy look must be on the screen before it starts.
    Plugin_Redraw(m_pRoot, 1);
}

void CLogInDlg::ShowIdleLook() {
    if (!m_pRoot) {
        return;
    }
    // The edit windows were only hidden, so they come back with the typed text for the user to
    // correct.
    ShowEdit(m_userNameEdit, true);
    ShowEdit(m_passwordEdit, true);
    SetNodeState(skin::kClose, true, true);
    SetNodeState(skin::kCancel, true, true);
    SetNodeState(skin::kLogIn, true, true);
    SetNodeState(skin::kUserName, true, true);
    SetNodeState(skin::kPassword, true, true);
    SetNodeState(skin::kRegister, true, true);
    SetNodeState(skin::kForgetPassword, true, true);
    if (IPlugin* button = m_pRoot->FindChild(skin::kLogIn)) {
        button->SetText(LoadResString(kLogInText).c_str());
    }
    Plugin_Redraw(m_pRoot, 1);
}
