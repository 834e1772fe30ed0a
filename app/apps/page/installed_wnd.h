// One app list of the apps page (layout "installed_apps_wnd"): the user apps, the system
// apps or, as CUpgradeWnd, the apps the store offers a newer version of. Each row shows the
// app's name, version, size and storage with a check box and its upgrade and uninstall
// buttons; the header holds the select-all box, the sort buttons and the batch buttons.
// The rows keep the packages they name and what they show; whatever needs the app itself looks
// it up afresh in the session's app cache, which may have been read again meanwhile.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/page/app_list_rows.h"
#include "app/apps/task/task_observer.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"
#include "platform/ui/tray_icon.h"

namespace vexa {
class Appakg;
class TAppakgSystem;
}  // namespace vexa

namespace vexa::apps::installed_skin {
inline constexpr wchar_t kLayout[] = L"installed_apps_wnd";
inline constexpr wchar_t kRows[] = L"apps_listbox";
inline constexpr wchar_t kRowTemplate[] = L"apps_list_item_layout";
inline constexpr wchar_t kAllCheck[] = L"list_head_sel_checkbox";
inline constexpr wchar_t kSortByName[] = L"sort_by_name_btn";
inline constexpr wchar_t kSortBySize[] = L"sort_by_size_btn";
inline constexpr wchar_t kInstall[] = L"install_app_btn";
inline constexpr wchar_t kBatchUpgrade[] = L"upgrade_app_btn";
inline constexpr wchar_t kBatchUninstall[] = L"uninstall_app_btn";
inline constexpr wchar_t kBatchMove[] = L"transfer_app_btn";
inline constexpr wchar_t kBatchExport[] = L"export_app_btn";
inline constexpr wchar_t kRefresh[] = L"refresh_app_btn";
inline constexpr wchar_t kLoadAnimation[] = L"load_app_animation";
inline constexpr wchar_t kState[] = L"apps_list_state";
inline constexpr wchar_t kCheck[] = L"app_item_check";
inline constexpr wchar_t kIcon[] = L"app_item_icon";
inline constexpr wchar_t kName[] = L"app_item_name";
inline constexpr wchar_t kVersion[] = L"app_item_version";
inline constexpr wchar_t kSize[] = L"app_item_size";
inline constexpr wchar_t kStorage[] = L"app_item_storage";
inline constexpr wchar_t kUpgrade[] = L"app_item_upgrade";
inline constexpr wchar_t kUninstall[] = L"app_item_uninstall";
}  // namespace vexa::apps::installed_skin

// Which apps a list holds.
enum AppListKind { kUserApps = 0, kSystemApps = 1, kUpgradableApps = 2 };
// The state a list shows in place of its rows.
enum AppListLoadState { kAppListLoading = 0, kAppListLoaded = 1, kAppListFailed = 2 };

// Where a list sends what the user asks for: the page window and its message numbers
// (show details, install from the PC, uninstall, not used, refresh, install file, move,
// export).
struct AppListNotify {
    HWND page = nullptr;
    UINT messages[8] = {};
};

// What a list keeps of a task-centre event until its own thread handles it (the task may be
// gone by then).
struct AppTaskEvent {
    int event = 0;
    int state = 0;
    // The package the task upgrades, or the package of its APK once that was read.
    std::wstring packageName;
    // The package of the task's app description; empty without one.
    std::wstring appPackage;
};

class CPopupMenu;
class CMenuWnd;
class COleDropTarget;

// Queues the install of each APK file on the PC in the task centre ("add_task"), one task per
// path.
void QueuePackageInstalls(const std::vector<std::wstring>& paths);

class CInstalledWnd : public CSkinWnd, public vexa::task::ITaskObserver {
  public:
    // The list's own messages; the context menu's rows send them to the list.
    static constexpr UINT kMoveToPhoneMessage = WM_USER + 1;    // 1025
    static constexpr UINT kMoveToSdMessage = WM_USER + 2;       // 1026
    static constexpr UINT kTaskEventMessage = WM_USER + 3;      // 1027
    static constexpr UINT kUninstallRowsMessage = WM_USER + 4;  // 1028
    static constexpr UINT kUpgradeRowsMessage = WM_USER + 5;    // 1029
    static constexpr UINT kExportRowsMessage = WM_USER + 6;     // 1030
    // The context menu "ContectMenuOfAppPage": 升级, 卸载, 导出, 转移至手机内存, 转移至SD卡.
    static constexpr int kMenuUpgrade = 0;
    static constexpr int kMenuUninstall = 1;
    static constexpr int kMenuExport = 2;
    static constexpr int kMenuToPhone = 3;
    static constexpr int kMenuToSd = 4;

    static constexpr int kNotifyShowDetails = 0;
    static constexpr int kNotifyInstallFromPc = 1;
    static constexpr int kNotifyUninstall = 2;
    static constexpr int kNotifyRefresh = 4;
    static constexpr int kNotifyMove = 6;
    static constexpr int kNotifyExport = 7;

    CInstalledWnd();
    ~CInstalledWnd() override;

    void SetNotify(const AppListNotify& notify) { notify_ = notify; }
    void SetListKind(AppListKind kind) { kind_ = kind; }
    AppListKind ListKind() const { return kind_; }
    void SetServices(const vexa::apps::AppPageServices* services) { services_ = services; }
    // Called on the list's thread when a package task completed or failed.
    void SetTaskEndedHandler(std::function<void(const AppTaskEvent&)> handler) {
        taskEnded_ = std::move(handler);
    }

    // From the task centre, on any thread: package tasks' additions, deletions, completions
    // and failures are handed to the list's own thread.
    void OnTaskEvent(int event, vexa::task::TaskBase* task) override;
    void OnTaskListLoaded(int, vexa::task::TaskManager*) override {}

    // Empties the list (the rows forget their packages).
    void ClearItems();
    // Adds a row for every app of the cache that belongs in this list, in the cache's order.
    void LoadApps(vexa::TAppakgSystem& apps);
    void SetLoadState(AppListLoadState state);
    // Adds the app's row at the end; false when it does not belong in this list.
    bool AddApp(vexa::Appakg* app);
    // Removes the package's row; false when the list has none.
    virtual bool RemoveAppItem(const std::wstring& package);
    // Enables (state 0) or disables (1) the upgrade button of the package's first row.
    void SetItemButtonState(const std::wstring& package, int state);
    bool UpgradeButtonEnabled(const std::wstring& package) const;
    // Right click on the row: a ticked row acts with every ticked row, another one alone (it
    // becomes the only ticked row); then the context menu opens at the pointer.
    void OpenContextMenu(int row);
    // Files dropped on the list: those whose names end in "apk" (any case) are installed.
    void DropFiles(const std::vector<std::wstring>& paths);
    // The open context menu, else null.
    CMenuWnd* ContextMenu() const;
    // The tip over the rows' upgrade and uninstall buttons.
    CVexaRemindTextPopupWnd& HoverTip() { return hoverTip_; }
    // Whether the package's row shows the app's own icon.
    bool ShowsIcon(const std::wstring& package) const;
    std::wstring UpgradeButtonText(const std::wstring& package) const;
    // Queues the store's newer version of the row's app in the task centre ("add_task") and
    // disables the row's upgrade button; false when that button is disabled or hidden, or
    // the store offers nothing.
    bool UpgradeItem(int row);
    // As a click on the row's upgrade button.
    void ClickUpgrade(int row);
    // Enables or disables the row's uninstall button.
    void SetUninstallButtonState(const std::wstring& package, bool enabled);
    bool UninstallButtonEnabled(const std::wstring& package) const;
    // Shows the storage text in the package's row (after a move).
    void SetItemStorageText(const std::wstring& package, const std::wstring& text);

    int RowCount() const { return static_cast<int>(order_.size()); }
    bool HasRowOf(const std::wstring& package) const { return RowOfPackage(package, false) != 0; }
    // The package of the row shown at the index (empty past the end), and its app as the
    // phone's app cache holds it now (null when the cache no longer does).
    std::wstring PackageAt(int index) const;
    vexa::Appakg* AppAt(int index) const;
    // The current row's package, else the first row's, else empty.
    std::wstring CurrentPackage() const;
    // The ticked rows' apps that the app cache still holds.
    std::vector<vexa::Appakg*> CheckedApps() const;
    // The transfer button's choices for the ticked apps: "到手机内存" (command 1) when one
    // lies on the SD card, "到SD卡" (command 2) when one lies in phone memory.
    std::vector<MenuCommand> MoveChoices() const;
    // Asks the page to move the ticked user apps that lie on the other storage to the target
    // (0 phone memory, 1 SD card), when they fit there with 10 MB to spare; nothing when there
    // is none or they do not fit.
    void RequestMove(int target);
    // Asks the page, synchronously, to export the ticked apps into the folder.
    void RequestExport(const std::wstring& folder);
    void RequestExport(const std::wstring& folder, const std::vector<vexa::Appakg*>& apps);
    // Sorts the rows by size or by name; each click on the same key flips the direction.
    void SortBySize(bool ascending);
    void SortByName(bool ascending);
    AppListLoadState LoadState() const { return state_; }
    IPlugin* Rows() const { return rows_; }
    IPlugin* Root() const { return root_; }

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    // The transfer menu's command comes back as WM_COMMAND too; the click handled it.
    BOOL OnCommand(WPARAM, LPARAM) override { return TRUE; }
    // Whether the app belongs in this list.
    virtual bool Accepts(const vexa::apps::AppRowRecord& app) const;
    // Fills the row's texts, icon and buttons.
    virtual void FillRow(int row, const vexa::apps::AppRowRecord& app);
    // A task of the package was added (3) or deleted (4) in the task centre.
    virtual void OnPackageTaskAdded(const std::wstring&) {}
    virtual void OnPackageTaskDeleted(const std::wstring& package);
    // After a click on the row's upgrade button queued the upgrade.
    virtual void OnUpgradeClicked(int) {}
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;
    // Whether an unfinished package task of the task centre upgrades or installs the package
    // (as the list last took them).
    bool HasUnfinishedTask(const std::wstring& package) const;
    // The first row of the package, its letters' case ignored or not; 0 when none.
    int RowOfPackage(const std::wstring& package, bool ignoreCase) const;
    bool Offered(const std::wstring& package, vexa::apps::UpgradeOffer* offer = nullptr) const;
    std::wstring PackageOfRow(int row) const;
    // The row's app as the app cache holds it now, or null.
    vexa::Appakg* AppOfRow(int row) const;

    const vexa::apps::AppPageServices* services_ = nullptr;

  private:
    static const PluginEventEntry<CInstalledWnd> kEvents[];

    // Copies the packages of the task centre's unfinished package tasks.
    void TakeUnfinishedTasks();
    LRESULT OnTaskEventMessage(WPARAM wParam, LPARAM lParam);
    int AddRow(vexa::apps::AppRowRecord app);
    std::vector<vexa::apps::AppRowRecord> RecordsInOrder() const;
    std::vector<int> CheckedRows() const;
    void RebuildRows(std::vector<vexa::apps::AppRowRecord> records);
    // The hover tip at a part of the row.
    void ShowRowTip(int row, const wchar_t* part, const std::wstring& text);
    void UpdateBatchButtons();
    void Post(int notifyIndex, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnRowClick(IPlugin*, int, int);
    LRESULT OnInstallClick(IPlugin*, int, int);
    LRESULT OnItemHover(IPlugin*, int row, int);
    LRESULT OnRowRightClick(IPlugin*, int row, int);
    LRESULT OnUpgradeRowsMessage(WPARAM, LPARAM);
    LRESULT OnUninstallRowsMessage(WPARAM, LPARAM);
    LRESULT OnExportRowsMessage(WPARAM, LPARAM);
    LRESULT OnMoveToPhoneMessage(WPARAM, LPARAM);
    LRESULT OnMoveToSdMessage(WPARAM, LPARAM);
    // The context selection's rows that are still there.
    std::vector<int> ContextRows() const;
    void RequestUninstall(const std::vector<int>& rows);
    void RequestExportOfChosenFolder(const std::vector<vexa::Appakg*>& apps);
    LRESULT OnAllCheck(IPlugin*, int, int);
    LRESULT OnSortByName(IPlugin*, int, int);
    LRESULT OnSortBySize(IPlugin*, int, int);
    LRESULT OnBatchUninstall(IPlugin*, int, int);
    LRESULT OnRefresh(IPlugin*, int, int);
    LRESULT OnBatchMove(IPlugin*, int, int);
    LRESULT OnBatchExport(IPlugin*, int, int);
    LRESULT OnUpgradeSelected(IPlugin*, int, int);

    AppListKind kind_ = kUserApps;
    AppListNotify notify_;
    AppListLoadState state_ = kAppListLoaded;
    IPlugin* root_ = nullptr;
    IPlugin* rows_ = nullptr;
    std::map<int, vexa::apps::AppRowRecord> records_;  // by row id
    std::vector<int> order_;                           // row ids in shown order
    std::map<std::wstring, bool> uninstallDisabled_;   // by package
    std::vector<std::wstring> unfinishedTasks_;        // packages, in lower case
    std::function<void(const AppTaskEvent&)> taskEnded_;
    bool observing_ = false;
    CVexaRemindTextPopupWnd hoverTip_;
    CAnimateWnd loading_;
    std::unique_ptr<CPopupMenu> contextMenu_;
    std::unique_ptr<COleDropTarget> dropTarget_;
    std::vector<int> contextRows_;
    int current_ = 0;
    bool nameAscending_ = false;
    bool sizeAscending_ = false;
};

// The upgradable apps: system apps too, with the store's version beside the app's own.
class CUpgradeWnd : public CInstalledWnd {
  public:
    CUpgradeWnd() { SetListKind(kUpgradableApps); }
    // The app leaves the update cache with its row.
    bool RemoveAppItem(const std::wstring& package) override;

  protected:
    bool Accepts(const vexa::apps::AppRowRecord& app) const override;
    void FillRow(int row, const vexa::apps::AppRowRecord& app) override;
    void OnPackageTaskAdded(const std::wstring& package) override;
    // The clicked row says "升级中.." on its disabled button, beside the store's version.
    void OnUpgradeClicked(int row) override;
    void OnDestroy() override;
};
