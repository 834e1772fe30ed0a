/*
 * Lets worker threads end a modal dialog and change its tip by posted messages, whose handlers run
 * on the dialog's own thread. A tip takes one of two routes, chosen under the tip mutex: it is
 * stored while the tip node is unknown and posted once it is known. OnDestroy forgets the node,
 * which closes the second route again.
 */
#include "app/ui/wait_dialog.h"

#include <memory>

#include "outside/jotter/jotter.h"

namespace skin = vexa::app::wait_dialog_skin;

CWaitDialog::CWaitDialog(UINT templateId, CWnd* parent) : CWorkerModalDialog(templateId, parent) {}

CWaitDialog::~CWaitDialog() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

void CWaitDialog::Close(int result) {
    PostWhenOpen(kCloseMessage, static_cast<WPARAM>(result), 0);
}

BOOL CWaitDialog::PreTranslateMessage(MSG* msg) {
    // With Alt held, F4 arrives as WM_SYSKEYDOWN, hence the separate test.
    if ((msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) ||
        (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4)) {
        return TRUE;
    }
    return CWorkerModalDialog::PreTranslateMessage(msg);
}

bool CWaitDialog::CreateAnimation(const wchar_t* backgroundStyle) {
    IPlugin* host = FindNode(skin::kAnimationHost);
    m_wndAnimate.SetBkgStyle(backgroundStyle);
    if (!host || !m_wndAnimate.Create(0, RECT{}, this, 1)) {
        LOG_Error("[CWaitDialog] the animation window cannot be made.%s:%d", __FILE__, __LINE__);
        return false;
    }
    host->AttachWindow(m_wndAnimate.GetSafeHwnd());
    m_wndAnimate.ShowWindow(SW_HIDE);
    // The run event stays unset until RunAnimation, so a hidden animation does not run its frames.
    m_wndAnimate.m_hRunEvent.Reset();
    return true;
}

void CWaitDialog::RunAnimation() {
    m_wndAnimate.ShowWindow(SW_SHOWNA);
    m_wndAnimate.m_hRunEvent.Set();
}

void CWaitDialog::SetTip(const std::wstring& text) {
    {
        std::lock_guard lock(tipMutex_);
        if (!tipNodeKnown_) {
            m_strTip = text;
            return;
        }
    }
    // Called after the lock is released, because PostTip locks the same non-recursive mutex.
    PostTip(text);
}

void CWaitDialog::PostTip(const std::wstring& text) {
    {
        std::lock_guard lock(tipMutex_);
        if (!tipNodeKnown_) {
            return;
        }
    }
    // The copy travels as the message's data, which keeps the string behind wParam alive after
    // this function returns.
    auto copy = std::make_shared<std::wstring>(text);
    const WPARAM wParam = reinterpret_cast<WPARAM>(copy.get());
    PostIfOpen(kTipMessage, wParam, 0, std::move(copy));
}

// The stored text is shown and the route switched under one lock, so a concurrent SetTip either
// stores its text before this and has it shown here, or posts it afterwards. With a null node,
// texts go on being stored.
void CWaitDialog::TipNodeFound(IPlugin* tipNode) {
    std::lock_guard lock(tipMutex_);
    tipNode_ = tipNode;
    tipNodeKnown_ = tipNode != nullptr;
    if (tipNode_) {
        tipNode_->SetText(m_strTip.c_str());
    }
}

const MessageMap* CWaitDialog::GetMessageMap() const {
    static const MessageMap map{CWorkerModalDialog::GetMessageMap(),
                                {OnMessage(kCloseMessage, &CWaitDialog::OnCloseMessage),
                                 OnMessage(kTipMessage, &CWaitDialog::OnTipMessage)}};
    return &map;
}

LRESULT CWaitDialog::OnCloseMessage(WPARAM wParam, LPARAM) {
    ReleaseShadow();
    EndDialog(static_cast<int>(wParam));
    return 0;
}

LRESULT CWaitDialog::OnTipMessage(WPARAM wParam, LPARAM) {
    const auto* text = reinterpret_cast<const std::wstring*>(wParam);
    // The node is null again after OnDestroy; a tip that arrives then is dropped.
    if (text && tipNode_) {
        tipNode_->SetText(text->c_str());
        Plugin_Redraw(tipNode_, 1);
    }
    return 0;
}

void CWaitDialog::OnDestroy() {
    {
        std::lock_guard lock(tipMutex_);
        tipNode_ = nullptr;
        tipNodeKnown_ = false;
    }
    CWorkerModalDialog::OnDestroy();
}
