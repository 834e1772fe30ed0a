// The close-option question of the main window: hide the window to the notification area or
// end the program, and whether to ask again next time. On OK it stores the answer in the
// settings; the main window keeps one instance for its whole life.
#pragma once

#include "app/ui/skinned_window.h"

namespace vexa::app::close_tip_skin {
inline constexpr wchar_t kLayout[] = L"Close_Tip_Dlg";
inline constexpr wchar_t kNoNotifyAgain[] = L"no_notify_again_checkbox";
inline constexpr wchar_t kDirectClose[] = L"Direct_Close_Radio";
inline constexpr wchar_t kMinimizeToTray[] = L"Minimize_To_salver_Radio";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kCancel[] = L"button_cancle";
inline constexpr wchar_t kClose[] = L"Button_Close";
}  // namespace vexa::app::close_tip_skin

class CCloseTipDlg : public CSkinDialog {
  public:
    explicit CCloseTipDlg(CWnd* parent = nullptr);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pNoNotifyAgain = nullptr;
    IPlugin* m_pDirectClose = nullptr;
    IPlugin* m_pMinimizeToTray = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    // Enter confirms as the OK button does.
    void OnOK() override;

  private:
    static const PluginEventEntry<CCloseTipDlg> kEvents[];

    // Stores what the dialog shows: ask again unless "do not ask again" is ticked, and the
    // chosen close option; then ends with IDOK.
    LRESULT OnOkNode(IPlugin*, int, int);
};
