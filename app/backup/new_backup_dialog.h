// CNewBackUpDialog: the backup's progress dialog. Its worker writes every chosen kind into a
// member file of a private staging folder and packs the members into the package file; the
// dialog shows one row per kind with its progress and outcome, lets the user cancel kinds,
// and ends with the finish and open-folder buttons or closes at once.
#pragma once

#include <atomic>
#include <functional>
#include <map>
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

class CNewBackUpDialog : public CWorkerModalDialog, private vexa::backup::BackupRunSink {
  public:
    static constexpr UINT kStartMessage = WM_USER + 1;
    // wParam: 1 when the package file was written.
    static constexpr UINT kFinishedMessage = WM_USER + 2;
    // wParam: the kind to cancel.
    static constexpr UINT kCancelKindMessage = WM_USER + 3;
    // wParam: the row's count node or 0 for the overall bar; lParam: a Progress record.
    static constexpr UINT kProgressMessage = WM_USER + 4;
    // wParam: the kind; lParam: its outcome.
    static constexpr UINT kKindEndedMessage = WM_USER + 6;
    // Each row adds this to the layout's height.
    static constexpr int kRowHeight = 40;

    struct Progress {
        int done = 0;
        int total = 0;
    };

    CNewBackUpDialog(int kindMask, std::wstring packagePath, CWnd* parent = nullptr);
    // Waits for the worker.
    ~CNewBackUpDialog() override;

    // Shows the package's folder in the desktop's file manager; replaceable for tests.
    std::function<bool(const std::wstring& folder)> m_openFolder;
    // Told the staging folder's path once it is made (tests).
    std::function<void(const std::string& folder)> m_onStaging;
    // The progress records the worker has posted so far.
    int ProgressPosts() const { return m_progressPosts; }

  protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;
    // Removes the staging folder and ends with IDOK.
    void OnOK() override;
    void OnCancel() override;

  private:
    struct Row {
        int kind = 0;
        IPlugin* label = nullptr;
        IPlugin* count = nullptr;
        IPlugin* cancel = nullptr;
    };
    static const PluginEventEntry<CNewBackUpDialog> kEvents[];

    LRESULT OnStart(WPARAM, LPARAM);
    LRESULT OnFinished(WPARAM, LPARAM);
    LRESULT OnCancelKind(WPARAM, LPARAM);
    LRESULT OnProgress(WPARAM, LPARAM);
    LRESULT OnKindEnded(WPARAM, LPARAM);
    LRESULT OnElementUpdate(WPARAM, LPARAM);
    LRESULT OnCloseClick(IPlugin*, int, int);
    LRESULT OnOpenFolderClick(IPlugin*, int, int);
    LRESULT OnRowClick(IPlugin*, int, int);
    LRESULT OnCancelAllClick(IPlugin*, int, int);

    // The worker's body.
    void BackupThread();
    // The sink of the run: every report becomes a posted message.
    void KindStarted(int kind, int total) override;
    void KindProgress(int kind, int done, int total) override;
    void KindEnded(int kind, int state, int total) override;
    void PackingStarted() override;
    void PackingProgress(int done, int total) override;

    void AddRows();
    const Row* RowOf(int kind) const;
    void PostProgress(IPlugin* countNode, int done, int total);
    void PostUpdate(IPlugin* node, int operation, int argument, const std::wstring& text);
    void ShowNode(const wchar_t* name, bool show);
    void RemoveStaging();
    bool EveryRowCancelled() const;

    int m_nKindMask;
    std::wstring m_strPackagePath;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    // Looked up on the dialog's thread, for the worker's element updates.
    IPlugin* m_pStatus = nullptr;
    IPlugin* m_pCancelAll = nullptr;
    std::vector<Row> m_rows;
    std::map<int, int> m_counts;
    vexa::backup::BackupCancelFlags m_cancel;
    std::optional<vexa::platform::WorkFolder> m_staging;
    std::atomic<int> m_progressPosts{0};
    vexa::backup::DialogWorker m_worker;
};
