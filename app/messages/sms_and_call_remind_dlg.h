// The reminder toast: a small modeless notice in the bottom-right corner of the work area
// for a short message the phone pushed or for an incoming call. It closes itself after five
// seconds unless the pointer touches it; then it stays until one of its buttons closes it.
// On an SMS toast the button asks the main window to show the message with its reply
// dialog. The main frame creates one toast per event and keeps every toast it made.
#pragma once

#include "app/ui/skinned_window.h"

namespace vexa {
class ShortMsg;
}

namespace vexa::app::remind_toast_skin {
inline constexpr wchar_t kLayout[] = L"Msg_And_Call_Remind_Dlg";
inline constexpr wchar_t kTipText[] = L"Tip_Text";
inline constexpr wchar_t kButton[] = L"The_Button";
inline constexpr wchar_t kClose[] = L"Close_button";
}  // namespace vexa::app::remind_toast_skin

class CSmsAndCallRemindDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 1175;
    static constexpr UINT_PTR kCloseTimer = 12;
    static constexpr UINT kCloseDelayMs = 5000;
    static constexpr int kHeight = 165;

    CSmsAndCallRemindDlg();

    // The pushed message; null for an incoming call. Not owned: the session's SMS store
    // keeps it.
    vexa::ShortMsg* shortMsg = nullptr;
    // Whether the button can be used (the main frame clears it while it runs a modal dialog).
    bool viewEnabled = true;
    // The pointer has been over the toast: it no longer closes by itself.
    bool hovered = false;
    // How long the untouched toast stays, set before it is created.
    UINT closeDelayMs = kCloseDelayMs;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pTipText = nullptr;
    IPlugin* m_pButton = nullptr;

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    // Closing ends the window; the object stays with its creator.
    void OnCancel() override;
    void OnOK() override {}
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CSmsAndCallRemindDlg> kEvents[];

    void FindNodes();
    void PlaceAtWorkAreaCorner();
    void SetTexts();
    void OnMouseMove(POINT point);
    LRESULT OnButtonClicked(IPlugin*, int, int);
    LRESULT OnCancelButtonClicked(IPlugin*, int, int);
};

// Where the toast of that width goes: its right and bottom edges on those of the work area,
// `CSmsAndCallRemindDlg::kHeight` high.
RECT RemindToastRect(const RECT& workArea, int width);
