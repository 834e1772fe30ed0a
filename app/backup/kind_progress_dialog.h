// CKindProgressDialog: what the backup and the restore progress dialogs share on the layout
// "new_backup_dialog": one row per kind with its label, its count and a cancel button, the
// overall bar, the cancel flags set from the rows and the cancel-all button, and a worker
// whose reports arrive as posted messages (the worker never touches a node). The derived
// dialog starts the worker and handles its end.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"
#include "app/backup/dialog_worker.h"
#include "app/ui/worker_modal_dialog.h"
#include "platform/base/work_folder.h"

namespace vexa::backup::progress_skin {
inline constexpr wchar_t kLayout[] = L"new_backup_dialog";
inline constexpr wchar_t kList[] = L"backup_items_list";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kFinish[] = L"finish_button";
inline constexpr wchar_t kOpenFolder[] = L"open_back_up_path";
inline constexpr wchar_t kCancelAll[] = L"cancel_all_button";
inline constexpr wchar_t kStatus[] = L"static_doing_backup";
inline constexpr wchar_t kBar[] = L"backup_progress";
inline constexpr wchar_t kRate[] = L"progress_rate";
inline constexpr wchar_t kProgressLayout[] = L"progress_layout";
}  // namespace vexa::backup::progress_skin

class CKindProgressDialog : public CWorkerModalDialog, protected vexa::backup::BackupRunSink {
  public:
    static constexpr UINT kStartMessage = WM_USER + 1;
    // wParam: the worker's result.
    static constexpr UINT kFinishedMessage = WM_USER + 2;
    // wParam: the kind to cancel.
    static constexpr UINT kCancelKindMessage = WM_USER + 3;
    // wParam: the row's count node or 0 for the overall bar; lParam: a Progress record.
    static constexpr UINT kProgressMessage = WM_USER + 4;
    // wParam: the kind; lParam: its outcome and item count.
    static constexpr UINT kKindEndedMessage = WM_USER + 6;
    // Each row adds this to the layout's height.
    static constexpr int kRowHeight = 40;
    // What DoModal gives when the work failed as a whole (no package was written).
    static constexpr int kFailedResult = IDABORT;

    struct Progress {
        int done = 0;
        int total = 0;
    };

    // Waits for the worker.
    ~CKindProgressDialog() override;

    // The progress records the worker has posted so far.
    int ProgressPosts() const { return m_progressPosts; }
    // Told the staging folder's path once it is made (tests).
    std::function<void(const std::string& folder)> m_onStaging;

  protected:
    CKindProgressDialog(int kindMask, CWnd* parent);

    // The kinds that get a row, and what the row's count node shows at first.
    virtual bool HasRow(int kind) const = 0;
    virtual std::wstring InitialCount(int kind) const;
    // The text of a kind's row in a state (running, done, failed, cancelled).
    virtual unsigned RowTextId(int kind, int state) const = 0;
    // The text shown while the package is packed or unpacked.
    virtual unsigned PackageTextId() const = 0;
    // The dialog's title; empty keeps the layout's.
    virtual std::wstring Title() const { return {}; }
    // Failed and cancelled rows in red.
    virtual bool RedFailures() const { return false; }
    // 0x401 and 0x402.
    virtual void StartWork() = 0;
    virtual void WorkFinished(WPARAM result) = 0;
    virtual void OnOpenFolder() { OnOK(); }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;
    // Remove the staging folder (after the worker) and end the dialog.
    void OnOK() override;
    void OnCancel() override;
    // The same, ending with kFailedResult: the work left nothing to keep.
    void EndFailed();

    // The sink of the runs: every report becomes a posted message.
    void KindStarted(int kind, int total) override;
    void KindProgress(int kind, int done, int total) override;
    void KindEnded(int kind, int state, int total) override;
    void PackingStarted() override;
    void PackingProgress(int done, int total) override;

    // Any thread.
    void PostProgress(IPlugin* countNode, int done, int total);
    void PostUpdate(IPlugin* node, int operation, int argument, const std::wstring& text);
    // UI thread.
    void ShowNode(const wchar_t* name, bool show);
    void SetNodeText(const wchar_t* name, const std::wstring& text);
    void EnableNode(const wchar_t* name, bool enable);
    bool EveryRowCancelled() const;
    void RemoveStaging();

    int m_nKindMask;
    IPlugin* m_pRoot = nullptr;
    // Looked up on the dialog's thread, for the worker's element updates.
    IPlugin* m_pStatus = nullptr;
    IPlugin* m_pCancelAll = nullptr;
    vexa::backup::BackupCancelFlags m_cancel;
    std::optional<vexa::platform::WorkFolder> m_staging;
    vexa::backup::DialogWorker m_worker;

  private:
    struct Row {
        int kind = 0;
        IPlugin* label = nullptr;
        IPlugin* count = nullptr;
        IPlugin* cancel = nullptr;
    };
    static const PluginEventEntry<CKindProgressDialog> kEvents[];

    LRESULT OnStart(WPARAM, LPARAM);
    LRESULT OnFinished(WPARAM, LPARAM);
    LRESULT OnCancelKind(WPARAM, LPARAM);
    LRESULT OnProgress(WPARAM, LPARAM);
    LRESULT OnKindEnded(WPARAM, LPARAM);
    LRESULT OnElementUpdate(WPARAM, LPARAM);
    LRESULT OnCloseClick(IPlugin*, int, int);
    LRESULT OnOpenFolderClick(IPlugin*, int, int);
    LRESULT OnRowCancelClick(IPlugin*, int, int);
    LRESULT OnCancelAllClick(IPlugin*, int, int);

    void AddRows();
    const Row* RowOf(int kind) const;

    IPlugin* m_pList = nullptr;
    std::vector<Row> m_rows;
    std::atomic<int> m_progressPosts{0};
};
