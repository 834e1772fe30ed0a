/*
 * Shows the progress of a long job in a modal dialog that can be driven from the user-interface
 * thread or from another one. SetProgress and SetRemindText wait briefly for the dialog to be
 * ready, pack the change into an Update and pass it to Deliver, which applies it directly or posts
 * it, so that the nodes are changed on the user-interface thread. Apply then picks ShowRemind or
 * ShowProgress. The node pointers are set in OnInitDialog and cleared in OnDestroy, and a null
 * root means that there is nothing to draw on. Cancelling only records the wish and changes the
 * texts; the dialog stays open until something ends it.
 */
#include "app/ui/progress_dialog.h"

#include <algorithm>
#include <memory>

#include "app/ui/string_table.h"
#include "platform/ui/ui_thread.h"

namespace skin = vexa::app::progress_dialog_skin;

namespace {

// Carries the address of an Update in wParam; OnUpdate receives it on the dialog's thread.
constexpr UINT kUpdateMessage = WM_USER + 2;
constexpr UINT kReadyWaitMs = 500;
constexpr UINT kCancellingTip = 661;
constexpr UINT kCancellingButton = 662;

}  // namespace

// One change of the nodes, made on the user-interface thread.
struct CVexaProgressDlg::Update {
    // Progress uses the numbers and showCount, Remind only the text.
    enum class Kind { Progress, Remind } kind = Kind::Progress;
    UINT done = 0;
    UINT total = 0;
    bool showCount = false;
    int percent = 0;
    std::wstring text;
};

const PluginEventEntry<CVexaProgressDlg> CVexaProgressDlg::kEvents[] = {
    {skin::kComplete, PLUGIN_EVENT_CLICK, &CVexaProgressDlg::OnCompleteClick},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CVexaProgressDlg::OnCancelClick},
    {skin::kViewSync, PLUGIN_EVENT_CLICK, &CVexaProgressDlg::OnViewSyncClick},
    {nullptr, 0, nullptr},
};

CVexaProgressDlg::CVexaProgressDlg(CWnd* parent) : CWorkerModalDialog(109, parent) {}

CVexaProgressDlg::~CVexaProgressDlg() {
    // The window is destroyed here because a virtual call made from a base class destructor could
    // no longer reach this class's OnDestroy.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

// The work fills the range from the start percentage to 100: 50 of 200 with a start of 20 gives 50
// * 80 / 200 + 20 = 40. A total of 0 shows the start value, and done beyond total counts as total.
// The fraction is cut off, so with a start below 100 the result reaches 100 only when done reaches
// total; ShowProgress relies on that to change the buttons.
int CVexaProgressDlg::PercentOf(UINT done, UINT total, int startPercent) {
    const int start = std::clamp(startPercent, 0, 100);
    if (total == 0) {
        return start;
    }
    // Multiplying before dividing keeps whole percentages whole (57 of 100 is 57, not 56.99).
    const double share = static_cast<double>(std::min(done, total)) * (100 - start) / total;
    return std::clamp(static_cast<int>(share + start), 0, 100);
}

BOOL CVexaProgressDlg::OnInitDialog() {
    CWorkerModalDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    m_pRemindNode = FindNode(skin::kRemind);
    if (m_pRemindNode) {
        // Another thread may be storing a new text in SetRemindText at this moment.
        std::lock_guard lock(textMutex_);
        m_pRemindNode->SetText(m_strRemind.c_str());
    }
    m_pCancelButton = FindNode(skin::kCancel);
    if (m_pCancelButton && m_bCancellable) {
        Plugin_SetVisible(m_pCancelButton, 1);
    }
    m_pRateNode = FindNode(skin::kRate);
    m_pBarNode = FindNode(skin::kBar);
    m_pCompleteButton = FindNode(skin::kComplete);
    m_pViewSyncButton = FindNode(skin::kViewSync);
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    // Set only after the nodes have been looked up, because it releases callers waiting in
    // WaitReady. If the layout fails to bind, the function has already returned and the event is
    // not set here.
    m_hReadyEvent.Set();
    AttachShadow();
    return TRUE;
}

const MessageMap* CVexaProgressDlg::GetMessageMap() const {
    static const MessageMap map{CWorkerModalDialog::GetMessageMap(),
                                {OnMessage(kUpdateMessage, &CVexaProgressDlg::OnUpdate)}};
    return &map;
}

LRESULT CVexaProgressDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CVexaProgressDlg>(*this, kEvents, node, args);
}

bool CVexaProgressDlg::WaitReady() {
    // On the user-interface thread nothing can make the dialog ready while we wait.
    return m_hReadyEvent.Wait(vexa::ui::IsUiThread() ? 0 : kReadyWaitMs);
}

void CVexaProgressDlg::SetProgress(UINT done, UINT total, BYTE showCount) {
    // A change that finds no ready dialog is dropped and not stored, unlike the remind text; the
    // next call brings newer numbers anyway.
    if (!WaitReady()) {
        return;
    }
    Update update;
    // Keeps the displayed count within its total: 12 of 10 appears as 10/10, and a total of 0 as
    // 0/0.
    update.done = total > 0 ? std::min(done, total) : 0;
    update.total = total;
    update.showCount = showCount != 0;
    update.percent = PercentOf(done, total, m_nStartPercent);
    Deliver(std::move(update));
}

void CVexaProgressDlg::SetRemindText(const std::wstring& text) {
    {
        // Storing comes before waiting, so no text is lost around the opening: either OnInitDialog
        // reads the new text, or the dialog becomes ready and the text is delivered below. The
        // lock is released before the wait, since OnInitDialog needs it to get as far as setting
        // the event.
        std::lock_guard lock(textMutex_);
        m_strRemind = text;
    }
    if (!WaitReady()) {
        return;  // the dialog shows the stored text when it opens
    }
    Update update;
    update.kind = Update::Kind::Remind;
    update.text = text;
    Deliver(std::move(update));
}

// Posts the command instead of ending the dialog directly, so a worker thread can call it and the
// dialog handles it in its own message loop.
void CVexaProgressDlg::PostEnd(int command) {
    PostWhenOpen(WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void CVexaProgressDlg::Deliver(Update update) {
    if (vexa::ui::IsUiThread()) {
        Apply(update);
        return;
    }
    auto owned = std::make_shared<Update>(std::move(update));
    // The address is taken before the call because `owned` is moved away within it. The shared
    // pointer travels with the message to keep the Update alive until it has been handled.
    const WPARAM wParam = reinterpret_cast<WPARAM>(owned.get());
    PostIfOpen(kUpdateMessage, wParam, 0, std::move(owned));
}

LRESULT CVexaProgressDlg::OnUpdate(WPARAM wParam, LPARAM) {
    if (const auto* update = reinterpret_cast<const Update*>(wParam)) {
        Apply(*update);
    }
    return 0;
}

void CVexaProgressDlg::Apply(const Update& update) {
    if (!m_pRoot) {
        return;  // not open, or the nodes went with the window
    }
    if (update.kind == Update::Kind::Remind) {
        ShowRemind(update.text);
    } else {
        ShowProgress(update.done, update.total, update.showCount, update.percent);
    }
}

void CVexaProgressDlg::ShowRemind(const std::wstring& text) {
    if (m_pRemindNode) {
        m_pRemindNode->SetText(text.c_str());
        Plugin_Redraw(m_pRemindNode, 1);
    }
}

void CVexaProgressDlg::ShowProgress(UINT done, UINT total, bool showCount, int percent) {
    // The count or the percentage appears as text, for example "3/8" or "37 %"; the bar takes the
    // percentage either way.
    const std::wstring text = showCount ? std::to_wstring(done) + L"/" + std::to_wstring(total)
                                        : std::to_wstring(percent) + L" %";
    if (m_pRateNode) {
        m_pRateNode->SetText(text.c_str());
        Plugin_Redraw(m_pRateNode, 1);
    }
    if (m_pBarNode) {
        m_pBarNode->SetPos(percent);
        Plugin_Redraw(m_pBarNode, 1);
    }
    if (percent == 100 && m_bShowViewSync) {
        SwitchToFinalButtons();
    }
    Plugin_Redraw(m_pRoot, 0);
}

void CVexaProgressDlg::SwitchToFinalButtons() {
    // All three buttons are needed before any is touched, or Cancel could vanish with nothing in
    // its place.
    if (!m_pCancelButton || !m_pViewSyncButton || !m_pCompleteButton) {
        return;
    }
    Plugin_SetVisible(m_pCancelButton, 0);
    Plugin_Redraw(m_pCancelButton, 1);
    Plugin_SetVisible(m_pViewSyncButton, 1);
    Plugin_Redraw(m_pViewSyncButton, 1);
    // Puts Complete 5 pixels to the right of the view button: left 100 and width 80 give 185. The
    // position comes from a button that does not move here, so repeated updates at 100 percent
    // give the same result.
    m_pCompleteButton->SetLeft(m_pViewSyncButton->GetWidth() + m_pViewSyncButton->GetLeft() + 5);
    m_pCompleteButton->UpdateLayout(0);
    Plugin_SetVisible(m_pCompleteButton, 1);
    Plugin_Redraw(m_pCompleteButton, 1);
}

LRESULT CVexaProgressDlg::OnCompleteClick(IPlugin*, int, int) {
    OnOK();
    return 0;
}

LRESULT CVexaProgressDlg::OnCancelClick(IPlugin*, int, int) {
    if (m_bNotifyCancel) {
        if (CWnd* parent = GetParent()) {
            // Posted, so the parent's handler runs later and does not hold up the change of texts
            // below.
            parent->PostMessage(m_nCancelMessage, 0, 0);
        }
    }
    if (m_pRemindNode) {
        m_pRemindNode->SetText(LoadResString(kCancellingTip).c_str());
        Plugin_Redraw(m_pRemindNode, 1);
    }
    if (m_pCancelButton) {
        m_pCancelButton->SetText(LoadResString(kCancellingButton).c_str());
        Plugin_Redraw(m_pCancelButton, 1);
    }
    // The dialog does not stop the job itself; this flag is what the click leaves behind for the
    // code that runs the job.
    m_bCancelRequested = true;
    return 0;
}

LRESULT CVexaProgressDlg::OnViewSyncClick(IPlugin*, int, int) {
    // Ends with a result of its own, so the caller can tell this choice from Complete, which goes
    // through OnOK.
    EndDialog(kViewResult);
    return 0;
}

void CVexaProgressDlg::OnTimer(UINT_PTR id) {
    if (id == kCreepTimer) {
        // Advances by one per tick up to and including the target: with a target of 30 the last
        // value passed on is 30, and the counter then rests at 31 until the target is raised. A
        // negative counter is passed on as 0.
        if (m_nAnimPercent <= m_nTargetPercent) {
            SetProgress(static_cast<UINT>(std::max(m_nAnimPercent, 0)), 100, 0);
            ++m_nAnimPercent;
        }
    } else if (id == kLoopTimer) {
        if (WaitReady() && m_pRoot) {
            if (m_pRateNode) {
                Plugin_SetVisible(m_pRateNode, 0);
            }
            if (m_pBarNode) {
                // Without a known total the bar runs in circles: from 0 it goes in steps of 4 up
                // to 96 and starts again at 0. It is set directly and not through SetProgress, so
                // the loop cannot bring up the final buttons.
                m_pBarNode->SetPos(m_nAnimPercent % 100);
            }
            Plugin_Redraw(m_pRoot, 0);
        }
        m_nAnimPercent += 4;
    }
    CWorkerModalDialog::OnTimer(id);
}

void CVexaProgressDlg::OnDestroy() {
    // Updates still in the queue may arrive after this; the null root makes Apply ignore them
    // instead of using nodes that are gone.
    m_pRoot = m_pRemindNode = m_pRateNode = m_pBarNode = nullptr;
    m_pCompleteButton = m_pCancelButton = m_pViewSyncButton = nullptr;
    CWorkerModalDialog::OnDestroy();
}

BOOL CVexaProgressDlg::PreTranslateMessage(MSG* msg) {
    // Esc, Enter and Alt+F4 are swallowed before the dialog's standard handling could turn them
    // into Cancel, OK or a close, which would end the dialog while the job is still running.
    const bool closingKey =
        (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) ||
        (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4);
    if (closingKey) {
        return TRUE;
    }
    return CWorkerModalDialog::PreTranslateMessage(msg);
}
