// The reply dialog of a pushed short message: shows the sender's number, the time it opened
// and the message, and takes a reply with one reply button on a single-SIM phone or one per
// SIM card on a dual-SIM phone. It ends with IDOK once a reply was typed and a button chosen;
// the main frame then sends the reply itself.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"
#include "platform/base/win_types.h"
#include "platform/ui/edit.h"
#include "platform/ui/point_font.h"

namespace vexa::app::pushed_sms_skin {
inline constexpr wchar_t kLayout[] = L"Pushed_Sms_Show_And_Reply_Dlg";
inline constexpr wchar_t kReply[] = L"Reply_Btn";
inline constexpr wchar_t kSim1Reply[] = L"Sim1_Reply_Btn";
inline constexpr wchar_t kSim2Reply[] = L"Sim2_Reply_Btn";
inline constexpr wchar_t kTime[] = L"Time_Show";
inline constexpr wchar_t kContact[] = L"Contact_Show";
inline constexpr wchar_t kContentArea[] = L"Msg_Content_Show_Area";
inline constexpr wchar_t kReplyArea[] = L"Msg_Reply_Area_WndObj";
inline constexpr wchar_t kClose[] = L"Close_button";
}  // namespace vexa::app::pushed_sms_skin

class CPushedSmsShowAndReplyDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 1174;
    static constexpr UINT kEmptyButtonId = 1213;
    static constexpr UINT kContentEditId = 1231;
    static constexpr UINT kReplyEditId = 1232;

    // How the reply goes out, as the message's storage byte takes it.
    enum ReplyChoice : int {
        kReplyDefault = 1,  // "Reply_Btn"
        kReplySim1 = 2,     // "Sim1_Reply_Btn"
        kReplySim2 = 3,     // "Sim2_Reply_Btn"
    };

    CPushedSmsShowAndReplyDlg();
    ~CPushedSmsShowAndReplyDlg() override;

    void SetNumber(const std::wstring& text) { number = text; }
    void SetContent(const std::wstring& text) { content = text; }

    std::wstring number;
    std::wstring content;
    // Set when a reply button was clicked: the typed reply and the button's choice.
    std::wstring replyText;
    int replyChoice = 0;

    IPlugin* m_pRoot = nullptr;
    CEdit m_contentEdit;
    CEdit m_replyEdit;

  protected:
    BOOL OnInitDialog() override;
    // Enter outside the editors chooses no way to send: only the reply buttons end the dialog.
    void OnOK() override {}
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CPushedSmsShowAndReplyDlg> kEvents[];

    bool InitControls();
    bool CreateEditor(CEdit& editor, UINT id, const wchar_t* area);
    void ShowSimButtons();
    void OnReplyClicked(int choice);
    LRESULT OnReply(IPlugin*, int, int);
    LRESULT OnSim1Reply(IPlugin*, int, int);
    LRESULT OnSim2Reply(IPlugin*, int, int);

    CWnd m_emptyButton;
    CPointFont m_font;
};

// The time as "Time_Show" shows it: the hour, ":" and the minute in two digits ("9:05").
std::wstring ClockText(int hour, int minute);
