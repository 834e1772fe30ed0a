// CFileProgressDlg: the progress dialog of the file manager's transfers, with the counts of
// items in all and done and the remaining time beside the base dialog's bar.
#pragma once

#include <string>

#include "app/ui/progress_dialog.h"

namespace vexa::files::progress_skin {
inline constexpr wchar_t kLayout[] = L"file_progress_dialog";
inline constexpr wchar_t kTotal[] = L"progress_total_num";
inline constexpr wchar_t kDone[] = L"progress_done_num";
inline constexpr wchar_t kTimeLeft[] = L"progress_time_left";
}  // namespace vexa::files::progress_skin

class CFileProgressDlg : public CVexaProgressDlg {
  public:
    explicit CFileProgressDlg(CWnd* parent);

    // Any thread; each waits for the dialog as SetProgress does. "/n", "n", "大约剩余..."
    void SetTotalCount(int n);
    void SetDoneCount(int n);
    void SetTimeLeft(const std::wstring& text);
    // Any thread: hides or shows the dialog and its shadow around a question to the user.
    void ShowAround(bool show);
    // Any thread: ends the run with WM_CLOSE (a failure) or a command (IDOK, IDCANCEL) as
    // soon as the window exists.
    void PostClose() { PostWhenOpen(WM_CLOSE, 0, 0); }

    // The window that runs the transfer (handed to its progress callback).
    void* m_pRunOwner = nullptr;

  protected:
    BOOL OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnNodeText(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowMessage(WPARAM wParam, LPARAM lParam);
    void SetNodeText(const wchar_t* node, const std::wstring& text);
};
