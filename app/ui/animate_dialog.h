// The modal wait dialogs of long phone or file operations: a skinned box with the busy
// animation and a tip line that the worker updates; CAnimateDialog adds a title and a close
// button that either cancels the dialog or asks the worker to cancel.
//
// Owner's sequence: construct on the user-interface thread; set m_strTitle, the tip
// (SetTipText) and the flags; start the worker with a pointer to the dialog; DoModal. The
// worker updates the tip, does its work and calls Close(1); IDCANCEL is the result when the
// user closed the dialog.
#pragma once

#include <atomic>
#include <string>

#include "app/ui/wait_dialog.h"

namespace vexa::app::animate_dialog_skin {
inline constexpr wchar_t kLayout[] = L"animate_dialog";
inline constexpr wchar_t kCloseButton[] = L"animate_close_btn";
inline constexpr wchar_t kNoCaptionLayout[] = L"animate_dialog_without_caption";
}  // namespace vexa::app::animate_dialog_skin

class CAnimateDialog : public CWaitDialog {
  public:
    explicit CAnimateDialog(CWnd* parent);

    // Any thread: shown on the tip line (kept for the opening when the dialog is not open).
    void SetTipText(const std::wstring& text) { SetTip(text); }
    // Any thread: as SetTipText, but dropped while the dialog is not open.
    void PostTipText(const std::wstring& text) { PostTip(text); }

    std::wstring m_strTitle;
    BOOL m_bCanClose = FALSE;
    BOOL m_bCancelOnClose = FALSE;
    std::atomic<bool> m_bCancelRequested{false};
    // Signalled at the end of the dialog's initialisation.
    vexa::platform::Event m_hShownEvent{vexa::platform::Event::ResetMode::Manual};

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CAnimateDialog> kEvents[];

    LRESULT OnCloseClick(IPlugin*, int, int);
    LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);

    IPlugin* root_ = nullptr;
};

class CAnimateDialogNoCaption : public CWaitDialog {
  public:
    explicit CAnimateDialogNoCaption(CWnd* parent);

    void SetTipText(const std::wstring& text) { SetTip(text); }

    vexa::platform::Event m_hShownEvent{vexa::platform::Event::ResetMode::Manual};
    // The screen rectangle to centre over; empty: the owner window.
    RECT m_rcCenter{};

  protected:
    BOOL OnInitDialog() override;
};
