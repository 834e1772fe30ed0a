// The common part of the modal wait dialogs: a busy animation in the node "animation_wnd",
// the keys that would close a dialog swallowed, and Close, by which the worker ends the
// dialog once its window exists. Dialogs with a tip line also take tip texts from any
// thread: before the dialog has found its tip node the text is kept for its opening, after
// that it travels to the dialog by a posted message.
#pragma once

#include <mutex>
#include <string>

#include "app/ui/animate_wnd.h"
#include "app/ui/worker_modal_dialog.h"
#include "platform/base/event.h"

namespace vexa::app::wait_dialog_skin {
inline constexpr wchar_t kAnimationHost[] = L"animation_wnd";
inline constexpr wchar_t kTip[] = L"animate_tip";
}  // namespace vexa::app::wait_dialog_skin

class CWaitDialog : public CWorkerModalDialog {
  public:
    // 1025 ends the dialog with wParam; 1026 carries a tip text (wParam: std::wstring*).
    static constexpr UINT kCloseMessage = WM_USER + 1;
    static constexpr UINT kTipMessage = WM_USER + 2;

    ~CWaitDialog() override;

    // Called by the worker: ends the dialog with the result as soon as its window exists.
    // Returns at once when the dialog has already ended or ended without coming up.
    void Close(int result);

    // Enter, Esc and Alt+F4 do nothing: only the worker (or a button) ends the dialog.
    BOOL PreTranslateMessage(MSG* msg) override;

    CBigAnimateWnd m_wndAnimate;

  protected:
    CWaitDialog(UINT templateId, CWnd* parent);

    // Creates the animation window as a hidden child with the background style and puts it
    // into the host node; false (logged) when that fails.
    bool CreateAnimation(const wchar_t* backgroundStyle);
    // Shows the animation and lets its frames run.
    void RunAnimation();

    // The tip: SetTipText and PostTipText of the dialogs with a tip line.
    void SetTip(const std::wstring& text);
    void PostTip(const std::wstring& text);
    // From OnInitDialog: the tip node was found; shows the kept text on it.
    void TipNodeFound(IPlugin* tipNode);

    // 1025: releases the shadow and ends the dialog.
    virtual LRESULT OnCloseMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTipMessage(WPARAM wParam, LPARAM lParam);
    const MessageMap* GetMessageMap() const override;
    void OnDestroy() override;

    // The tip text; the text lock guards it once the dialog may run.
    std::wstring m_strTip;
    IPlugin* tipNode_ = nullptr;

  private:
    std::mutex tipMutex_;
    bool tipNodeKnown_ = false;
};
