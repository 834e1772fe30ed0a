/*
 * Shows a transfer's counts and remaining time while the transfer may run on another thread. The
 * setters format a text and give it to SetNodeText, which changes the node directly on the UI
 * thread and otherwise waits for OnInitDialog to signal that the nodes are bound, then posts the
 * change. Hiding and showing go by message too, so the window work stays on the UI thread.
 */
#include "app/files/ui/file_progress_dlg.h"

#include "app/files/ui/file_texts.h"
#include "app/ui/shadow_dialog.h"
#include "platform/ui/ui_thread.h"

namespace skin = vexa::files::progress_skin;

namespace {

constexpr UINT kNodeTextMessage = WM_USER + 20;
constexpr UINT kShowMessage = WM_USER + 21;
constexpr UINT kReadyWaitMs = 500;

// One text change on its way to the UI thread. The node name is not copied and must outlive the
// message, as the skin constants do; the text is owned here.
struct NodeText {
    const wchar_t* node;
    std::wstring text;
};

}  // namespace

CFileProgressDlg::CFileProgressDlg(CWnd* parent) : CVexaProgressDlg(parent) {
    m_bCancellable = 1;
}

BOOL CFileProgressDlg::OnInitDialog() {
    // Goes past the direct base class's OnInitDialog, because the layout and its nodes are bound
    // below.
    CWorkerModalDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    m_pRemindNode = FindNode(vexa::app::progress_dialog_skin::kRemind);
    if (m_pRemindNode) {
        m_pRemindNode->SetText(m_strRemind.c_str());
    }
    m_pCancelButton = FindNode(vexa::app::progress_dialog_skin::kCancel);
    if (m_pCancelButton) {
        Plugin_SetVisible(m_pCancelButton, 1);
    }
    m_pRateNode = FindNode(vexa::app::progress_dialog_skin::kRate);
    m_pBarNode = FindNode(vexa::app::progress_dialog_skin::kBar);
    m_pCompleteButton = FindNode(vexa::app::progress_dialog_skin::kComplete);
    m_pViewSyncButton = FindNode(vexa::app::progress_dialog_skin::kViewSync);
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    // Set last: a worker released by it may post texts at once, and OnNodeText needs the bound
    // root by then.
    m_hReadyEvent.Set();
    return TRUE;
}

const MessageMap* CFileProgressDlg::GetMessageMap() const {
    static const MessageMap map{CVexaProgressDlg::GetMessageMap(),
                                {OnMessage(kNodeTextMessage, &CFileProgressDlg::OnNodeText),
                                 OnMessage(kShowMessage, &CFileProgressDlg::OnShowMessage)}};
    return &map;
}

void CFileProgressDlg::SetTotalCount(int n) {
    SetNodeText(skin::kTotal, L"/" + std::to_wstring(n));
}

void CFileProgressDlg::SetDoneCount(int n) {
    SetNodeText(skin::kDone, std::to_wstring(n));
}

void CFileProgressDlg::SetTimeLeft(const std::wstring& text) {
    SetNodeText(skin::kTimeLeft, files_text::WithText(files_text::kTimeLeft, text));
}

void CFileProgressDlg::SetNodeText(const wchar_t* node, const std::wstring& text) {
    NodeText change{node, text};
    // Waiting here would block the very thread that has to open the dialog, so the change is made
    // directly, or dropped while there is no window.
    if (vexa::ui::IsUiThread()) {
        if (GetSafeHwnd()) {
            OnNodeText(0, reinterpret_cast<LPARAM>(&change));
        }
        return;
    }
    // A dialog that is not ready within 500 ms loses this text, and the worker goes on.
    if (!m_hReadyEvent.Wait(kReadyWaitMs)) {
        return;
    }
    // This call returns before the message is handled, so the change moves to the heap; the shared
    // pointer goes along because the raw pointer in lParam owns nothing.
    auto data = std::make_shared<NodeText>(std::move(change));
    PostIfOpen(kNodeTextMessage, 0, reinterpret_cast<LPARAM>(data.get()), data);
}

LRESULT CFileProgressDlg::OnNodeText(WPARAM, LPARAM lParam) {
    const auto* change = reinterpret_cast<const NodeText*>(lParam);
    if (IPlugin* node = m_pRoot ? m_pRoot->FindChild(change->node) : nullptr) {
        node->SetText(change->text.c_str());
    }
    return 0;
}

void CFileProgressDlg::ShowAround(bool show) {
    PostIfOpen(kShowMessage, show ? 1 : 0, 0);
}

LRESULT CFileProgressDlg::OnShowMessage(WPARAM show, LPARAM) {
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (CShadowDialog* shadow = Shadow()) {
        shadow->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    return 0;
}
