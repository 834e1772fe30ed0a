// CSelBackUpContentDlg: the first dialog of a backup. It counts the items of every kind on the
// phone (its count thread loads the session's caches that the backup then writes), lets the
// user choose the kinds and the package file, and hands both to the progress dialog.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/backup/backup_kind.h"
#include "app/backup/dialog_worker.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/worker_modal_dialog.h"
#include "platform/base/win_types.h"

namespace vexa::backup::choice_skin {
inline constexpr wchar_t kLayout[] = L"sel_back_up_content_dialog";
inline constexpr wchar_t kList[] = L"check_items_list";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kCancel[] = L"cancel_button";
inline constexpr wchar_t kStart[] = L"start_backup_button";
inline constexpr wchar_t kChangePath[] = L"change_path_button";
inline constexpr wchar_t kSelectAll[] = L"type_checkbox";
inline constexpr wchar_t kPath[] = L"static_path";
}  // namespace vexa::backup::choice_skin

class CSelBackUpContentDlg : public CWorkerModalDialog {
  public:
    static constexpr UINT kStartCountMessage = WM_USER + 1;
    static constexpr UINT kRowCheckedMessage = WM_USER + 2;
    static constexpr UINT kCountDoneMessage = WM_USER + 3;
    // From the count thread: wParam the row, lParam 1 to show the busy animation over its
    // count, 0 to hide it.
    static constexpr UINT kBusyMessage = WM_USER + 4;

    // The loads that the shell runs under its kind locks (contacts, messages, call log, apps,
    // MMS): 0 when the kind's cache was loaded.
    struct KindLoaders {
        std::function<int()> contacts;
        std::function<int()> shortMessages;
        std::function<int()> callRecords;
        std::function<int()> apps;
        std::function<int()> mms;
    };
    // Asks for the package file: the proposed path in, the chosen one out; false when the
    // user cancelled. The desktop's save dialog by default.
    using ChooseFile =
        std::function<bool(CWnd* owner, const std::wstring& proposed, std::wstring& chosen)>;

    explicit CSelBackUpContentDlg(KindLoaders loaders, CWnd* parent = nullptr);
    // Waits for the count thread.
    ~CSelBackUpContentDlg() override;

    // After IDOK: the chosen kinds and the package file (folder and name).
    int GetKindMask() const { return m_nKindMask; }
    std::wstring GetBackupFilePath() const { return m_strFolder + m_strFileName; }

    // The default package name: the device type, then "(YYYY-MMDD-hhmm).bkg".
    static std::wstring DefaultPackageName(const std::wstring& deviceType, const SYSTEMTIME& now);

    ChooseFile m_chooseFile;

  protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    struct Row {
        int kind = 0;
        IPlugin* box = nullptr;
        IPlugin* count = nullptr;
    };
    static const PluginEventEntry<CSelBackUpContentDlg> kEvents[];

    LRESULT OnStartCount(WPARAM, LPARAM);
    LRESULT OnRowChecked(WPARAM, LPARAM);
    LRESULT OnCountDone(WPARAM, LPARAM);
    LRESULT OnElementUpdate(WPARAM, LPARAM);
    LRESULT OnBusy(WPARAM, LPARAM);
    LRESULT OnStartClick(IPlugin*, int, int);
    LRESULT OnChangePathClick(IPlugin*, int, int);
    LRESULT OnSelectAll(IPlugin*, int, int);
    LRESULT OnListItemClick(IPlugin*, int, int);

    void AddRows();
    void ShowPath();
    void EnableButtons(bool enable);
    void UpdateSelectAll();
    // The count thread's body.
    void CountKinds();
    // Loads the kind into the session's cache; the kind's item count, -1 on failure.
    int LoadKind(int kind);
    void PostUpdate(IPlugin* node, int operation, int argument, const std::wstring& text);

    KindLoaders m_loaders;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    std::array<Row, vexa::backup::kBackupKindCount> m_rows{};
    std::wstring m_strFolder;
    std::wstring m_strFileName;
    int m_nKindMask = 0;
    std::unique_ptr<CAnimateWnd> m_pBusy;
    vexa::backup::DialogWorker m_countThread;
};
