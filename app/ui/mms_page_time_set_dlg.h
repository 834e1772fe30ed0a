// The dialog in which the MMS editor sets how many seconds a slide is shown: an edit for the
// number between a minus and a plus button, OK and Cancel. Values run from 1 to 60 seconds;
// OK (its button or Enter) takes the edit's number, and an entry out of range is refused
// with a message and gives the default of 5 seconds.
#pragma once

#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

namespace vexa::app::page_time_skin {
inline constexpr wchar_t kLayout[] = L"page_time_set_dlg";
inline constexpr wchar_t kEditHost[] = L"page_time_set";
inline constexpr wchar_t kOk[] = L"ok_button";
inline constexpr wchar_t kCancel[] = L"cancel_button";
inline constexpr wchar_t kReduce[] = L"reduce_time_button";
inline constexpr wchar_t kPlus[] = L"plus_time_button";
}  // namespace vexa::app::page_time_skin

class CMmsPageTimeSetDlg : public CSkinDialog {
  public:
    static constexpr UINT kEditId = 101;
    static constexpr int kMinSeconds = 1;
    static constexpr int kMaxSeconds = 60;
    static constexpr int kDefaultSeconds = 5;
    // String table texts of the limits.
    static constexpr UINT kMaxMessageId = 332;
    static constexpr UINT kMinMessageId = 333;

    explicit CMmsPageTimeSetDlg(CWnd* parent = nullptr);

    // The edit's text read as a signed decimal number: leading blanks, a sign and the digits
    // that follow, 0 when there are none, saturating at the limits of int.
    static int ReadNumber(const std::wstring& text);

    // Shown when the dialog opens; the caller sets the slide's present duration.
    int m_nInitSeconds = kDefaultSeconds;
    // The duration chosen, after IDOK.
    int m_nSeconds = kDefaultSeconds;
    IPlugin* m_pRoot = nullptr;
    CEdit m_edit;

  protected:
    BOOL OnInitDialog() override;
    // OK by its button or by Enter: takes the edit's number.
    void OnOK() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CMmsPageTimeSetDlg> kEvents[];

    LRESULT OnReduce(IPlugin*, int, int);
    LRESULT OnPlus(IPlugin*, int, int);
    LRESULT OnCaretToStart(WPARAM, LPARAM);

    int EditNumber() const;
    void SetEditNumber(int value);
};
