// The account login dialog: name and password over the skin's edit placeholders, the login
// itself on the user-interface thread with the dialog in its busy look, and the ways on to
// the registration dialog (which the caller opens) and to the service's password page.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"
#include "app/ui/tbc_edit.h"

namespace vexa::account::login_skin {
inline constexpr wchar_t kLayout[] = L"user_log_in_dlg";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kCancel[] = L"cancel_btn";
inline constexpr wchar_t kRegister[] = L"register_btn";
inline constexpr wchar_t kForgetPassword[] = L"forget_passward_btn";
inline constexpr wchar_t kLogIn[] = L"log_in_btn";
inline constexpr wchar_t kUserName[] = L"user_name_edit";
inline constexpr wchar_t kPassword[] = L"pass_word_edit";
}  // namespace vexa::account::login_skin

class CLogInDlg : public CSkinDialog {
  public:
    explicit CLogInDlg(CWnd* parent = nullptr);
    ~CLogInDlg() override;

    // Esc and Alt+F4 are swallowed, Enter logs in, Tab moves between the edit boxes.
    BOOL PreTranslateMessage(MSG* msg) override;

    // The looks while the login runs (the name shown in place of its edit box) and after.
    void ShowBusyLook(const std::wstring& name);
    void ShowIdleLook();

    // 1 when the user left the dialog to register; the caller then opens the registration.
    int m_nRegisterWanted = 0;
    IPlugin* m_pRoot = nullptr;
    CTBCEdit m_passwordEdit;
    CTBCEdit m_userNameEdit;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    void OnOK() override { LogInStep(); }

  private:
    static const PluginEventEntry<CLogInDlg> kEvents[];

    LRESULT OnRegisterNode(IPlugin*, int, int);
    LRESULT OnForgetPasswordNode(IPlugin*, int, int);
    LRESULT OnLogInNode(IPlugin*, int, int);
    // Checks both boxes, then logs in: IDOK on success, back to the idle look otherwise.
    void LogInStep();
    void SetNodeState(const wchar_t* name, bool visible, bool enabled);
};
