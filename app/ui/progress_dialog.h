// The modal progress window of long phone operations: a title, a tip line, a progress text
// ("3/10" or "30 %"), a progress bar and up to three buttons (cancel, complete, view). The
// owner runs it modally on the user-interface thread while a worker reports progress into it
// and finally ends it. The bar can also creep towards a target percentage on timer 1, or run
// in a loop on timer 2 while the total is not known yet.
//
// Owner's sequence: construct; set m_strTitle, m_strRemind and the flags; start the worker;
// DoModal. The worker calls SetRemindText and SetProgress, reads m_bCancelRequested between
// steps and ends the dialog with PostEnd (or by posting WM_COMMAND with IDOK or IDCANCEL to
// the dialog's window once it is ready). DoModal returns IDOK, IDCANCEL, or 6 for the view
// button; m_bCancelRequested tells a cancel by the user from a failure.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/ui/worker_modal_dialog.h"
#include "platform/base/event.h"

// The skin names the progress dialog relies on.
namespace vexa::app::progress_dialog_skin {
inline constexpr wchar_t kLayout[] = L"progress_dialog";
inline constexpr wchar_t kRemind[] = L"remind";
inline constexpr wchar_t kRate[] = L"progress_rate";
inline constexpr wchar_t kBar[] = L"import_progress";
inline constexpr wchar_t kComplete[] = L"complete_button";
inline constexpr wchar_t kCancel[] = L"cancel_button";
inline constexpr wchar_t kViewSync[] = L"view_sync_button";
}  // namespace vexa::app::progress_dialog_skin

class CVexaProgressDlg : public CWorkerModalDialog {
  public:
    // The result of the view button.
    static constexpr int kViewResult = 6;
    // Timers the owner starts on the dialog's window.
    static constexpr UINT_PTR kCreepTimer = 1;
    static constexpr UINT_PTR kLoopTimer = 2;

    explicit CVexaProgressDlg(CWnd* parent);
    ~CVexaProgressDlg() override;

    // Any thread. Shows done of total (as "done/total" when showCount is set, else as a
    // percentage mapped onto the range from m_nStartPercent to 100) on the text and the bar.
    // A worker waits up to 500 ms for the dialog to be ready and drops the value when it is
    // not. A total of 0 counts as no progress yet; a done count beyond the total as all done.
    void SetProgress(UINT done, UINT total, BYTE showCount);
    // Any thread. The text is kept for the dialog's opening when it is not open yet.
    void SetRemindText(const std::wstring& text);
    // Any thread. Ends the modal run with the command (IDOK or IDCANCEL) as soon as the
    // window exists; returns at once when the run is already over.
    void PostEnd(int command);

    // The percentage that SetProgress shows for these values.
    static int PercentOf(UINT done, UINT total, int startPercent);

    BOOL PreTranslateMessage(MSG* msg) override;

    IPlugin* m_pRoot = nullptr;
    std::wstring m_strTitle;
    // Set by the owner before the dialog opens; SetRemindText changes it under the text lock.
    std::wstring m_strRemind;
    BYTE m_bCancellable = 0;
    std::atomic<bool> m_bCancelRequested{false};
    // Signalled once the dialog has looked up its nodes.
    vexa::platform::Event m_hReadyEvent{vexa::platform::Event::ResetMode::Manual};
    IPlugin* m_pRateNode = nullptr;
    IPlugin* m_pBarNode = nullptr;
    IPlugin* m_pCompleteButton = nullptr;
    IPlugin* m_pCancelButton = nullptr;
    IPlugin* m_pViewSyncButton = nullptr;
    BYTE m_bNotifyCancel = 0;
    UINT m_nCancelMessage = 0;
    BYTE m_bShowViewSync = 0;
    int m_nTargetPercent = 0;
    int m_nAnimPercent = 0;
    // Read by SetProgress on the worker, set by the owner on the user-interface thread.
    std::atomic<int> m_nStartPercent{0};
    IPlugin* m_pRemindNode = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

  private:
    static const PluginEventEntry<CVexaProgressDlg> kEvents[];
    struct Update;

    LRESULT OnCompleteClick(IPlugin*, int, int);
    LRESULT OnCancelClick(IPlugin*, int, int);
    LRESULT OnViewSyncClick(IPlugin*, int, int);
    LRESULT OnUpdate(WPARAM wParam, LPARAM lParam);

    // Waits for readiness as SetProgress and SetRemindText do; true when ready.
    bool WaitReady();
    // Hands the update to the nodes: directly on the user-interface thread, else posted.
    void Deliver(Update update);
    void Apply(const Update& update);
    void ShowProgress(UINT done, UINT total, bool showCount, int percent);
    void ShowRemind(const std::wstring& text);
    void SwitchToFinalButtons();

    std::mutex textMutex_;
};
