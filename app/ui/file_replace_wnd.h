// The file replace prompt: when a copy to or from the phone meets a file that exists, the
// file pages ask whether to replace it, keep it or stop. The apply-to-all check box starts
// checked; with it set, replace and keep answer for the rest of the transfer. The dialog only
// reports the answer, the caller applies it.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"

namespace vexa::app::file_replace_skin {
inline constexpr wchar_t kLayout[] = L"file_replace_wnd";
inline constexpr wchar_t kYes[] = L"file_replace_wnd_btn_yes";
inline constexpr wchar_t kNo[] = L"file_replace_wnd_btn_no";
inline constexpr wchar_t kCancel[] = L"file_replace_wnd_btn_cancel";
inline constexpr wchar_t kTips[] = L"file_replace_tips";
inline constexpr wchar_t kContent[] = L"file_replace_contect";
inline constexpr wchar_t kApplyToAll[] = L"file_replace_check";
inline constexpr wchar_t kClose[] = L"file_replace_close_btn";
}  // namespace vexa::app::file_replace_skin

// What an answer with the apply-to-all box set adds to its result: replace all is
// IDYES + 10 (16), keep all IDNO + 10 (17). Stop is IDCANCEL either way.
inline constexpr int kApplyToAllOffset = 10;

class CFileReplaceWnd : public CSkinDialog {
  public:
    // Null texts are empty. The callers pass strings 884, 885 and 886 and set m_rcCenter to
    // their own window's rectangle before DoModal, which returns 6, 7, 16, 17 or 2.
    CFileReplaceWnd(CWnd* owner, const wchar_t* title, const wchar_t* tips, const wchar_t* content);

    BOOL PreTranslateMessage(MSG* msg) override;

    std::wstring m_strTitle;
    std::wstring m_strTips;
    std::wstring m_strContent;
    // The results of the buttons, set when the dialog initialises.
    int m_nResultYes = -1;
    int m_nResultNo = -1;
    int m_nResultCancel = -1;
    // FALSE hides the cancel button.
    BOOL m_bShowCancel = TRUE;
    // TRUE disables the close button and makes Esc do nothing.
    BOOL m_bNoClose = FALSE;
    // The screen rectangle to centre over; empty: the owner's window.
    RECT m_rcCenter{};
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pYes = nullptr;
    IPlugin* m_pNo = nullptr;
    IPlugin* m_pCancel = nullptr;
    IPlugin* m_pApplyToAll = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CFileReplaceWnd> kEvents[];

    LRESULT OnYes(IPlugin*, int, int);
    LRESULT OnNo(IPlugin*, int, int);
    LRESULT OnCancelButton(IPlugin*, int, int);
    // The button's result, plus the offset when the apply-to-all box is checked.
    int WithApplyToAll(int result) const;
};
