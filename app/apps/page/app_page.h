// The apps page, the Apps tab of the main window (layout "app_page"). On the left the
// navigation tree: the store group ("软件下载": home, apps, games) always, and while a phone
// is connected the management group ("软件管理": user, system and upgradable apps, each
// counted) and the install-from-PC entry. On the right either the store area or one of the
// three app lists beside the details pane.
//
// The main window creates the page on the first click of its tab and then calls the tab-page
// notices; the page asks it for the phone's app list (VM_LOAD_PAGE_DATA with the apps page
// type) and fills its lists from the session's app cache once it is loaded. Every handler
// that reads the app cache runs inside the device-operation guard.
//
// The store area shows the store's pages (CMobileInternetWnd); the details pane beside the
// lists shows the current app (CAppsDetailsWnd).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/page/app_list_rows.h"
#include "app/apps/page/installed_wnd.h"
#include "app/apps/store/apps_details_wnd.h"
#include "app/apps/store/mobile_internet_wnd.h"
#include "app/ui/tab_page_wnd.h"
#include "outside/qorvel/qorvel.h"

namespace vexa {
class TAppakgSystem;
}

namespace vexa::apps::app_page_skin {
inline constexpr wchar_t kLayout[] = L"app_page";
inline constexpr wchar_t kTree[] = L"listboxex_ctrl";
inline constexpr wchar_t kGroupTemplate[] = L"tree_ctrl_node";
inline constexpr wchar_t kEntryTemplate[] = L"list_item_template";
inline constexpr wchar_t kEntryMark[] = L"list_item_mark";
inline constexpr wchar_t kInstallFromPc[] = L"install_from_pc_btn";
inline constexpr wchar_t kUserListLayout[] = L"user_app_list_layout";
inline constexpr wchar_t kSystemListLayout[] = L"sys_app_list_layout";
inline constexpr wchar_t kUpgradeListLayout[] = L"update_APPS_list_layout";
inline constexpr wchar_t kDetailsLayout[] = L"apps_details_show_layout";
inline constexpr wchar_t kStoreLayout[] = L"web_iternet_layout";
inline constexpr wchar_t kUserListHost[] = L"user_app_list_ctrl";
inline constexpr wchar_t kSystemListHost[] = L"sys_app_list_ctrl";
inline constexpr wchar_t kUpgradeListHost[] = L"update_APPS_list_ctrl";
inline constexpr wchar_t kStoreHost[] = L"web_iternet_show_obj";
inline constexpr wchar_t kDetailsHost[] = L"apps_details_show_ctrl";
}  // namespace vexa::apps::app_page_skin

// The entries of the navigation tree.
enum NavEntryId {
    kNavManagement = 2,
    kNavUserApps = 3,
    kNavSystemApps = 4,
    kNavUpgradableApps = 5,
    kNavStore = 6,
    kNavStoreHome = 7,
    kNavStoreApps = 8,
    kNavStoreGames = 9,
    kNavInstallFromPc = 10,
};

// The tree of the page: group and entry clones of the skin's templates, each with its id.
class AppNavTree {
  public:
    void SetNodes(IPlugin* tree, IPlugin* groupTemplate, IPlugin* entryTemplate,
                  IPlugin* installFromPc);
    // Builds the store group and, shown or hidden, the management group; returns the store
    // home entry, which carries the selection mark.
    IPlugin* Build(bool management);
    void ShowManagementGroup(bool shown);
    IPlugin* Find(int id) const;
    int IdOf(IPlugin* node) const;
    void SetLabel(int id, const std::wstring& text);
    std::wstring Label(int id) const;
    void SetMark(IPlugin* entry, bool marked);
    bool IsShown(int id) const;

  private:
    IPlugin* Add(IPlugin* templateNode, int id, UINT labelId, bool shown);

    IPlugin* tree_ = nullptr;
    IPlugin* groupTemplate_ = nullptr;
    IPlugin* entryTemplate_ = nullptr;
    int cloneCount_ = 0;
    std::map<IPlugin*, int> ids_;
};

class CVexaProgressDlg;

class CAppPage : public CTabPageWnd {
  public:
    // The page's messages.
    static constexpr UINT kShowDetails = WM_USER + 1;     // 1025
    static constexpr UINT kUninstall = WM_USER + 2;       // 1026
    static constexpr UINT kRefresh = WM_USER + 4;         // 1028
    static constexpr UINT kInstallFile = WM_USER + 5;     // 1029
    static constexpr UINT kMove = WM_USER + 6;            // 1030
    static constexpr UINT kInstallFromPc = WM_USER + 7;   // 1031
    static constexpr UINT kExport = WM_USER + 8;          // 1032
    static constexpr UINT kReload = WM_USER + 11;         // 1035
    static constexpr UINT kUpdateDetails = WM_USER + 12;  // 1036
    static constexpr UINT kAppInstalled = WM_USER + 13;   // 1037
    static constexpr UINT kUpgradeEnded = WM_USER + 14;   // 1038
    static constexpr UINT kAppMoved = WM_USER + 15;       // 1039
    // The uninstall worker hands its row changes to the page's thread.
    static constexpr UINT kWorkerRows = WM_USER + 30;

    static constexpr UINT kUserListId = 150;
    static constexpr UINT kSystemListId = 151;
    static constexpr UINT kUpgradeListId = 152;
    static constexpr UINT kDetailsId = 153;
    static constexpr UINT kStoreId = 154;

    CAppPage();
    ~CAppPage() override;

    // Before Create: the program's upgrade check and update cache, and the flag the app
    // loader sets after every reload of the app cache (null: none).
    void SetServices(vexa::apps::AppPageServices services) { services_ = std::move(services); }
    void SetReloadedFlag(std::atomic<int>* flag) { appsReloaded_ = flag; }

    void OnShow() override;
    void OnHide() override {}
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataLoaded(int result) override;

    // Opens the store's section 0 home, 1 apps, 2 games with a detail address.
    void ShowStoreDetail(int section, const wchar_t* url);
    void ReloadApps();
    void FillAllLists();
    // Fills the lists again when the app cache was read again by someone else (the backup's
    // count of the apps, for one) since the page filled them; true when it did.
    bool RefreshIfReloadedElsewhere();
    void ShowManagementArea(int id);
    void ShowStoreSection(int id);
    void Navigate(int id);
    // The batch operations (app_page_batch.cpp), each confirmed and run by a worker behind
    // a progress dialog. Uninstall takes the user apps among the packages off the phone and
    // stops at the first failure; move takes apps to phone memory (0) or the SD card (1);
    // export copies the apps' package files into the folder, each under a name of its own.
    void OnUninstall(std::vector<std::wstring>* request);
    void OnMove(std::vector<vexa::Appakg*>* apps, int target);
    void OnExport(std::vector<vexa::Appakg*>* apps, const std::wstring& folder);
    // Queues the install of each APK file in the task centre ("add_task"); none for none.
    void InstallFiles(const std::vector<std::wstring>& paths);
    // Asks for APK files on the PC and installs them.
    void InstallFromPc();
    // A package task of the task centre completed (the app's rows are replaced, the store's
    // offer forgotten) or failed (the upgrade buttons of its package come back).
    void OnPackageTaskEnded(const AppTaskEvent& task);
    // The batch's progress dialog while it runs (null otherwise).
    CVexaProgressDlg* ActiveProgress() const { return progress_; }

    // For the main window and tests.
    CInstalledWnd& UserList() { return userList_; }
    CInstalledWnd& SystemList() { return systemList_; }
    CUpgradeWnd& UpgradeList() { return upgradeList_; }
    CMobileInternetWnd& StoreHost() { return store_; }
    CAppsDetailsWnd& Details() { return details_; }
    AppNavTree& Tree() { return tree_; }
    int CurrentEntry() const { return tree_.IdOf(current_); }
    bool ListsFilled() const { return listsFilled_ != 0; }
    bool StoreAreaShown() const;

  protected:
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CAppPage> kEvents[];

    bool CreateList(CInstalledWnd& list, const wchar_t* host, UINT id, AppListKind kind);
    void CreateStoreWindows();
    void OpenStoreSection(int id);
    void RequestAppData();
    void UpdateListCounts();
    void SelectEntry(IPlugin* entry);
    void ShowNode(const wchar_t* name, bool shown);
    vexa::TAppakgSystem* ConnectedApps() const;
    void ClearLists();

    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNavItemClick(IPlugin*, int, int);
    LRESULT OnInstallFromPcClick(IPlugin*, int, int);
    LRESULT OnRefreshMessage(WPARAM, LPARAM);
    LRESULT OnReloadMessage(WPARAM, LPARAM);
    LRESULT OnShowDetailsMessage(WPARAM, LPARAM);
    LRESULT OnUninstallMessage(WPARAM, LPARAM);
    LRESULT OnMoveMessage(WPARAM, LPARAM);
    LRESULT OnExportMessage(WPARAM, LPARAM);
    LRESULT OnAppMovedMessage(WPARAM, LPARAM);
    LRESULT OnWorkerRowsMessage(WPARAM, LPARAM);
    // Runs the worker behind a progress dialog; the dialog is cancellable for more than one
    // item. True when the worker ended early (cancelled or the phone lost).
    bool RunBatch(const std::wstring& title, const std::wstring& remind, std::size_t count,
                  const std::function<bool(CVexaProgressDlg&)>& worker);
    void SetUninstallButtons(const std::vector<std::wstring>& packages, bool enabled);
    LRESULT OnAppInstalledMessage(WPARAM, LPARAM);
    LRESULT OnUpgradeEndedMessage(WPARAM, LPARAM);
    LRESULT OnInstallFromPcMessage(WPARAM, LPARAM);
    LRESULT OnInstallFileMessage(WPARAM, LPARAM);

    vexa::apps::AppPageServices services_;
    std::atomic<int>* appsReloaded_ = nullptr;
    IPlugin* root_ = nullptr;
    IPlugin* current_ = nullptr;
    AppNavTree tree_;
    CInstalledWnd userList_;
    CInstalledWnd systemList_;
    CUpgradeWnd upgradeList_;
    CAppsDetailsWnd details_;
    CMobileInternetWnd store_;
    int listsFilled_ = 0;
    CVexaProgressDlg* progress_ = nullptr;
};
