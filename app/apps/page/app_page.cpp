/*
 * Runs the apps page: a navigation tree switches between one of three app lists with a details
 * window and a store window. App data comes in a round trip: RequestAppData posts a request to the
 * main window, OnDataLoaded takes the result, and FillAllLists puts the session's apps into the
 * lists and their counts into the tree. The lists talk back through window messages handed to them
 * in CreateList. current_ is the marked tree entry, listsFilled_ tells that the rows are in place,
 * and appsReloaded_ points to a flag for reloads made elsewhere.
 */
#include "app/apps/page/app_page.h"

#include "app/apps/task/task_types.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::apps::app_page_skin;

namespace {

constexpr wchar_t kSourceName[] = L"AppPage";
constexpr UINT kLoadFailedText = 306;
constexpr UINT kInstallingText = 611;
constexpr UINT kUserAppsLabel = 594;
constexpr UINT kUpgradableLabel = 595;
constexpr UINT kSystemAppsLabel = 1139;
// Usage events.
constexpr int kUsageUserApps = 112;
constexpr int kUsageUpgradable = 113;
constexpr int kUsageStoreHome = 114;
constexpr int kUsageStoreApps = 115;
constexpr int kUsageStoreGames = 116;
constexpr int kUsageRefresh = 122;
constexpr int kUsageSystemApps = 127;

// Null without a bridge. A session that is there may still be disconnected, so callers check that
// too.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

// Builds labels such as the user apps label followed by "(12)".
std::wstring Counted(UINT labelId, int count) {
    wchar_t text[128];
    std::swprintf(text, 128, L"%ls(%d)", LoadResString(labelId).c_str(), count);
    return text;
}

}  // namespace

// The null entry ends the table; new events go before it.
const PluginEventEntry<CAppPage> CAppPage::kEvents[] = {
    {skin::kTree, PLUGIN_EVENT_ITEM_CLICK, &CAppPage::OnNavItemClick},
    {skin::kInstallFromPc, PLUGIN_EVENT_CLICK, &CAppPage::OnInstallFromPcClick},
    {nullptr, 0, nullptr},
};

CAppPage::CAppPage() = default;

// The window is destroyed here, while the lists, the details and the store window are still alive
// as members. In a base destructor they would be gone already.
CAppPage::~CAppPage() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CAppPage::GetMessageMap() const {
    // Built on the first call and shared by all pages. Messages without an entry go on to the map
    // of CWnd. kShowDetails and kUpdateDetails share a handler, since both read the current row
    // afresh.
    static const MessageMap map{CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_PLUGIN_EVENT, &CAppPage::OnPluginEventMessage),
                                    OnMessage(kShowDetails, &CAppPage::OnShowDetailsMessage),
                                    OnMessage(kUpdateDetails, &CAppPage::OnShowDetailsMessage),
                                    OnMessage(kUninstall, &CAppPage::OnUninstallMessage),
                                    OnMessage(kRefresh, &CAppPage::OnRefreshMessage),
                                    OnMessage(kReload, &CAppPage::OnReloadMessage),
                                    OnMessage(kMove, &CAppPage::OnMoveMessage),
                                    OnMessage(kExport, &CAppPage::OnExportMessage),
                                    OnMessage(kAppMoved, &CAppPage::OnAppMovedMessage),
                                    OnMessage(kWorkerRows, &CAppPage::OnWorkerRowsMessage),
                                    OnMessage(kInstallFromPc, &CAppPage::OnInstallFromPcMessage),
                                    OnMessage(kInstallFile, &CAppPage::OnInstallFileMessage),
                                    OnMessage(kAppInstalled, &CAppPage::OnAppInstalledMessage),
                                    OnMessage(kUpgradeEnded, &CAppPage::OnUpgradeEndedMessage),
                                }};
    return &map;
}

// ---------------------------------------------------------------------------------------
// Creation

int CAppPage::OnCreate() {
    const HWND window = GetSafeHwnd();
    if (WindowManager_Attach(vexa::app::AppStyle(), window, skin::kLayout)) {
        root_ = GetPluginByName(window, skin::kLayout);
    }
    if (!root_) {
        // The page stays empty, as a page without its skin.
        LOG_Error("[CAppPage] The layout app_page cannot be attached.%s:%d", __FILE__, __LINE__);
        // Returning 0 lets the creation succeed. root_ stays null, and the methods that need the
        // layout test it first.
        return 0;
    }
    tree_.SetNodes(root_->FindChild(skin::kTree), root_->FindChild(skin::kGroupTemplate),
                   root_->FindChild(skin::kEntryTemplate), root_->FindChild(skin::kInstallFromPc));
    // The windows are made before the tree is built and the lists are filled, because FillAllLists
    // loads straight into them.
    CreateList(userList_, skin::kUserListHost, kUserListId, kUserApps);
    CreateList(systemList_, skin::kSystemListHost, kSystemListId, kSystemApps);
    CreateList(upgradeList_, skin::kUpgradeListHost, kUpgradeListId, kUpgradableApps);
    CreateStoreWindows();
    ShowNode(skin::kStoreLayout, true);

    vexa::TSession* session = CurrentSession();
    const bool connected = session && session->IsConnected();
    // Without a phone the management entries are built but hidden. The store's home entry becomes
    // the current one either way.
    current_ = tree_.Build(connected);
    if (connected) {
        vexa::TAppakgSystem* apps = session->GetAppakgSystem();
        if (apps && apps->IsLoaded()) {
            FillAllLists();
        } else {
            // Posted, so that the reload runs from the message queue after the creation is
            // finished.
            PostMessage(kReload);
        }
    }
    return 0;
}

bool CAppPage::CreateList(CInstalledWnd& list, const wchar_t* host, UINT id, AppListKind kind) {
    // Services, kind, handler and messages are set before the window is made, so they are in place
    // for whatever the list does during its creation.
    list.SetServices(&services_);
    list.SetListKind(kind);
    // The handler keeps a bare pointer to the page; this holds because the list is a member of the
    // page.
    list.SetTaskEndedHandler([this](const AppTaskEvent& task) { OnPackageTaskEnded(task); });
    AppListNotify notify;
    notify.page = GetSafeHwnd();
    // The list tells its notices apart by position in this array, so the order must stay as it is.
    // The fourth place has no message.
    const UINT messages[8] = {kShowDetails, kInstallFromPc, kUninstall, 0,
                              kRefresh,     kInstallFile,   kMove,      kExport};
    std::copy(std::begin(messages), std::end(messages), notify.messages);
    list.SetNotify(notify);
    IPlugin* hostNode = root_->FindChild(host);
    // Made with an empty rectangle and then attached to the host node. On failure the page goes on
    // without this list, as OnCreate does not look at the result.
    if (!list.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{}, GetSafeHwnd(), id)) {
        LOG_Error("[CAppPage] An app list cannot be made.%s:%d", __FILE__, __LINE__);
        return false;
    }
    if (hostNode) {
        hostNode->AttachWindow(list.GetSafeHwnd());
    }
    return true;
}

void CAppPage::CreateStoreWindows() {
    // The details window may be missing afterwards; users of details_ test its handle before they
    // call it.
    if (details_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{}, GetSafeHwnd(),
                          kDetailsId)) {
        details_.SetNotify(GetSafeHwnd(), kUninstall);
        if (IPlugin* host = root_->FindChild(skin::kDetailsHost)) {
            host->AttachWindow(details_.GetSafeHwnd());
        }
    }
    if (store_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{}, GetSafeHwnd(),
                        kStoreId)) {
        if (IPlugin* host = root_->FindChild(skin::kStoreHost)) {
            host->AttachWindow(store_.GetSafeHwnd());
        }
    } else {
        LOG_Error("[CAppPage] The store area cannot be made.%s:%d", __FILE__, __LINE__);
    }
}

// ---------------------------------------------------------------------------------------
// Tab-page notices

vexa::TAppakgSystem* CAppPage::ConnectedApps() const {
    vexa::TSession* session = CurrentSession();
    // A result says that a phone is connected, not that its apps were read; callers that need the
    // rows test IsLoaded as well.
    return session && session->IsConnected() ? session->GetAppakgSystem() : nullptr;
}

// Three cases: without a phone nothing happens, apps not read yet are requested, and apps already
// read are filled in again if the flag says that they were reloaded elsewhere.
void CAppPage::OnShow() {
    vexa::TAppakgSystem* apps = root_ ? ConnectedApps() : nullptr;
    if (!apps) {
        return;
    }
    if (!apps->IsLoaded()) {
        ReloadApps();
        return;
    }
    RefreshIfReloadedElsewhere();
}

// True means that the lists were refilled and a kUpdateDetails is on its way, so the caller need
// not update the details itself.
bool CAppPage::RefreshIfReloadedElsewhere() {
    // The app cache was read again elsewhere (the backup, an install): the lists show it.
    vexa::TAppakgSystem* apps = ConnectedApps();
    // FillAllLists sets the flag back to 0. The kUpdateDetails it posts leads here again, finds 0
    // and stops, so the refill does not repeat itself.
    if (!root_ || !appsReloaded_ || *appsReloaded_ == 0 || !apps || !apps->IsLoaded()) {
        return false;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    // When the device operation is not granted the flag stays set, and a later call tries again.
    if (!operation) {
        return false;
    }
    // The cast gives the three pointers one common type, which the list in braces needs.
    for (CInstalledWnd* list :
         {&userList_, &systemList_, static_cast<CInstalledWnd*>(&upgradeList_)}) {
        list->SetLoadState(kAppListLoaded);
    }
    if (details_.GetSafeHwnd()) {
        // Emptied first, as the details may still show an app of the old cache; the message posted
        // by FillAllLists shows the current one.
        details_.ShowApp(nullptr);
    }
    FillAllLists();
    return true;
}

void CAppPage::OnConnected() {
    if (!root_) {
        return;
    }
    tree_.ShowManagementGroup(true);
    // The store section shown opens again, now with the phone's model in its address.
    const int current = tree_.IdOf(current_);
    // The comparison relies on the ids of the three store entries following one another.
    if (current >= kNavStoreHome && current <= kNavStoreGames) {
        OpenStoreSection(current);
    }
    // A hidden page does not load now; OnShow requests the apps when the page is shown and they
    // are still not read.
    if (IsWindowVisible()) {
        RequestAppData();
        Invalidate();
    }
}

void CAppPage::OnDisconnected() {
    if (!root_) {
        return;
    }
    ClearLists();
    // From here on OnPackageTaskEnded ignores ended tasks until the lists are filled again.
    listsFilled_ = 0;
    tree_.ShowManagementGroup(false);
    ShowNode(skin::kUserListLayout, false);
    ShowNode(skin::kSystemListLayout, false);
    ShowNode(skin::kUpgradeListLayout, false);
    ShowNode(skin::kDetailsLayout, false);
    ShowNode(skin::kStoreLayout, true);
    if (details_.GetSafeHwnd()) {
        details_.ShowApp(nullptr);
    }
    Plugin_Redraw(root_, 0);
    const int current = tree_.IdOf(current_);
    // A store section that was open stays as it is. From a management entry the page goes to the
    // store's home; the store area is visible by now, so ShowStoreSection just moves the mark and
    // opens the page.
    if (current < kNavStoreHome || current > kNavStoreGames) {
        ShowStoreSection(kNavStoreHome);
    }
}

void CAppPage::OnDataLoaded(int result) {
    // Ends the busy state set by RequestAppData. It comes before the cases, so that a failed or
    // cancelled load does not leave the device busy.
    SetDeviceBusyState(vexa::kDeviceIdle);
    if (result == 1) {
        DeviceOperationScope operation(kSourceName, __LINE__);
        // The phone may have gone while the data was loading; then the result is dropped.
        if (operation && ConnectedApps()) {
            FillAllLists();
        }
    } else if (result == 0) {
        for (CInstalledWnd* list :
             {&userList_, &systemList_, static_cast<CInstalledWnd*>(&upgradeList_)}) {
            list->SetLoadState(kAppListFailed);
        }
        ShowMessageBoxById(0, kLoadFailedText, MB_OK, this);
    }
    // 2 (cancelled): the lists keep loading until the next reload.
}

// ---------------------------------------------------------------------------------------
// Loading and filling

void CAppPage::ClearLists() {
    userList_.ClearItems();
    systemList_.ClearItems();
    upgradeList_.ClearItems();
}

void CAppPage::ReloadApps() {
    // Reset before the request, so that tasks ending during the load do not change lists that are
    // being emptied.
    listsFilled_ = 0;
    ClearLists();
    if (details_.GetSafeHwnd()) {
        details_.ShowApp(nullptr);
    }
    RequestAppData();
}

void CAppPage::RequestAppData() {
    SetDeviceBusyState(vexa::kDeviceReloadingApps);
    for (CInstalledWnd* list :
         {&userList_, &systemList_, static_cast<CInstalledWnd*>(&upgradeList_)}) {
        list->SetLoadState(kAppListLoading);
    }
    // Posted, so this returns before anything is loaded; the result arrives in OnDataLoaded.
    // Without a main window no request is sent.
    if (CWnd* frame = AfxGetMainWnd()) {
        frame->PostMessage(vexa::VM_LOAD_PAGE_DATA, vexa::kPageApps, 1);
    }
}

void CAppPage::FillAllLists() {
    vexa::TAppakgSystem* apps = ConnectedApps();
    if (!apps) {
        return;
    }
    ClearLists();
    userList_.LoadApps(*apps);
    systemList_.LoadApps(*apps);
    upgradeList_.LoadApps(*apps);
    if (services_.cacheUpgradableApp) {
        for (int i = 0; i < apps->GetCount(); ++i) {
            vexa::Appakg* app = apps->GetAt(i);
            // Just the apps that got a row in the upgrade list go into the update cache, so the
            // list has to be loaded before this loop.
            if (app && upgradeList_.HasRowOf(app->GetPackage())) {
                services_.cacheUpgradableApp(*app);
            }
        }
    }
    // Counts rows, so it comes after the three lists are loaded.
    UpdateListCounts();
    listsFilled_ = 1;
    // Posted, so the details are chosen after this fill has finished and the flag below is back at
    // 0.
    PostMessage(kUpdateDetails);
    if (appsReloaded_) {
        *appsReloaded_ = 0;
    }
}

void CAppPage::UpdateListCounts() {
    tree_.SetLabel(kNavUserApps, Counted(kUserAppsLabel, userList_.RowCount()));
    tree_.SetLabel(kNavSystemApps, Counted(kSystemAppsLabel, systemList_.RowCount()));
    tree_.SetLabel(kNavUpgradableApps, Counted(kUpgradableLabel, upgradeList_.RowCount()));
    // The number stored is that of the rows, so it agrees with the count in the tree's label.
    if (services_.storeUpgradeCount) {
        services_.storeUpgradeCount(upgradeList_.RowCount());
    }
}

// ---------------------------------------------------------------------------------------
// Navigation

void CAppPage::ShowNode(const wchar_t* name, bool shown) {
    // Without a layout, or for an unknown name, nothing happens.
    if (IPlugin* node = root_ ? root_->FindChild(name) : nullptr) {
        Plugin_SetVisible(node, shown ? 1 : 0);
    }
}

bool CAppPage::StoreAreaShown() const {
    IPlugin* store = root_ ? root_->FindChild(skin::kStoreLayout) : nullptr;
    return store && Plugin_IsVisible(store);
}

void CAppPage::SelectEntry(IPlugin* entry) {
    // A null entry leaves the old mark in place, so a failed Find does not leave the tree without
    // a marked entry.
    if (!entry || entry == current_) {
        return;
    }
    tree_.SetMark(current_, false);
    current_ = entry;
    tree_.SetMark(current_, true);
}

LRESULT CAppPage::OnNavItemClick(IPlugin* node, int, int) {
    // The event comes from the tree, and the clicked entry is its current item. A null item gives
    // id 0 and ends below.
    IPlugin* entry = node ? node->GetCurrentItem() : nullptr;
    const int id = tree_.IdOf(entry);
    if (id == 0 || id == kNavStore || id == kNavManagement || entry == current_) {
        return 0;  // group nodes and the current entry do nothing
    }
    SelectEntry(entry);
    Navigate(id);
    return 0;
}

LRESULT CAppPage::OnInstallFromPcClick(IPlugin*, int, int) {
    // Posted, so the click event is over before the install begins.
    PostMessage(kInstallFromPc);
    return 0;
}

void CAppPage::Navigate(int id) {
    switch (id) {
        case kNavUserApps:
            ShowManagementArea(id);
            tlyo_record(kUsageUserApps);
            break;
        case kNavSystemApps:
            ShowManagementArea(id);
            tlyo_record(kUsageSystemApps);
            break;
        case kNavUpgradableApps:
            ShowManagementArea(id);
            tlyo_record(kUsageUpgradable);
            break;
        case kNavStoreHome:
            tlyo_record(kUsageStoreHome);
            ShowStoreSection(id);
            break;
        case kNavStoreApps:
            tlyo_record(kUsageStoreApps);
            ShowStoreSection(id);
            break;
        case kNavStoreGames:
            tlyo_record(kUsageStoreGames);
            ShowStoreSection(id);
            break;
        default:
            break;
    }
}

void CAppPage::ShowManagementArea(int id) {
    if (!root_) {
        return;
    }
    // Does nothing after a click, where the entry is selected already; it is needed when the area
    // is opened by other code.
    SelectEntry(tree_.Find(id));
    ShowNode(skin::kStoreLayout, false);
    // Each list is shown or hidden by comparing ids, so at most one of the three is visible.
    // OnShowDetailsMessage depends on this to find the right list.
    ShowNode(skin::kUserListLayout, id == kNavUserApps);
    ShowNode(skin::kSystemListLayout, id == kNavSystemApps);
    ShowNode(skin::kUpgradeListLayout, id == kNavUpgradableApps);
    ShowNode(skin::kDetailsLayout, true);
    // Posted after the switch, because the details follow the list that is visible when the
    // message is handled.
    PostMessage(kUpdateDetails);
    Plugin_Redraw(root_, 0);
}

void CAppPage::ShowStoreSection(int id) {
    if (!root_) {
        return;
    }
    SelectEntry(tree_.Find(id));
    // Going from one store section to another needs no switch of layouts and no redraw; just the
    // page in the store window changes.
    if (!StoreAreaShown()) {
        ShowNode(skin::kUserListLayout, false);
        ShowNode(skin::kSystemListLayout, false);
        ShowNode(skin::kUpgradeListLayout, false);
        ShowNode(skin::kDetailsLayout, false);
        ShowNode(skin::kStoreLayout, true);
        Plugin_Redraw(root_, 0);
    }
    OpenStoreSection(id);
}

void CAppPage::OpenStoreSection(int id) {
    if (!store_.GetSafeHwnd()) {
        return;
    }
    switch (id) {
        case kNavStoreHome:
            store_.ShowPage(L"home", L"");
            break;
        case kNavStoreApps:
            store_.ShowPage(L"application", L"");
            break;
        case kNavStoreGames:
            store_.ShowPage(L"game", L"");
            break;
        default:
            break;
    }
}

void CAppPage::ShowStoreDetail(int section, const wchar_t* url) {
    // The section is an offset from the home entry: 0 marks home, and 2 the id two above it. Other
    // values open the detail page and leave the mark where it was.
    if (section >= 0 && section <= 2) {
        SelectEntry(tree_.Find(kNavStoreHome + section));
    }
    if (root_ && !StoreAreaShown()) {
        ShowNode(skin::kUserListLayout, false);
        ShowNode(skin::kSystemListLayout, false);
        ShowNode(skin::kUpgradeListLayout, false);
        ShowNode(skin::kDetailsLayout, false);
        ShowNode(skin::kStoreLayout, true);
        Plugin_Redraw(root_, 0);
    }
    if (store_.GetSafeHwnd()) {
        // A null address is passed on as an empty text.
        store_.ShowPage(L"detail", url ? url : L"");
    }
}

// ---------------------------------------------------------------------------------------
// Messages

LRESULT CAppPage::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? DispatchPluginEvent<CAppPage>(*this, kEvents, reinterpret_cast<IPlugin*>(wParam),
                                                *args)
                : 0;
}

LRESULT CAppPage::OnRefreshMessage(WPARAM, LPARAM) {
    tlyo_record(kUsageRefresh);
    int installing = 0;
    if (CWnd* frame = AfxGetMainWnd()) {
        // Has to be SendMessage: the receiver writes through the address of a local variable,
        // which would be gone by the time a posted message arrived. Without a main window the
        // value stays 0 and the reload goes ahead.
        frame->SendMessage(vexa::VM_QUERY_INSTALLING, reinterpret_cast<WPARAM>(&installing),
                           reinterpret_cast<LPARAM>(this));
    }
    if (installing != 0) {
        ShowMessageBox(L"", LoadResString(kInstallingText).c_str(), MB_OK);
        return 0;
    }
    ReloadApps();
    return 0;
}

LRESULT CAppPage::OnReloadMessage(WPARAM, LPARAM) {
    ReloadApps();
    return 0;
}

LRESULT CAppPage::OnShowDetailsMessage(WPARAM, LPARAM) {
    // After a refill this message is dropped, because the kUpdateDetails posted by FillAllLists
    // does the same work on the new rows.
    if (!details_.GetSafeHwnd() || RefreshIfReloadedElsewhere()) {
        return 0;  // a refill posts its own
    }
    // The current row of the first visible list (user, system, upgradable apps).
    std::wstring package;
    // The order decides if more than one layout is visible. With the store shown none of them is,
    // the package stays empty and the details are cleared.
    for (const auto& [layout, list] :
         {std::pair<const wchar_t*, CInstalledWnd*>{skin::kUserListLayout, &userList_},
          {skin::kSystemListLayout, &systemList_},
          {skin::kUpgradeListLayout, static_cast<CInstalledWnd*>(&upgradeList_)}}) {
        IPlugin* node = root_ ? root_->FindChild(layout) : nullptr;
        if (node && Plugin_IsVisible(node)) {
            package = list->CurrentPackage();
            break;
        }
    }
    // The row keeps just the package name, so the app is looked up again in the present cache; a
    // pointer kept from before a reload could be stale.
    details_.ShowApp(package.empty() ? nullptr : FindInstalledApp(package));
    return 0;
}

LRESULT CAppPage::OnUninstallMessage(WPARAM wParam, LPARAM) {
    OnUninstall(reinterpret_cast<std::vector<std::wstring>*>(wParam));
    return 0;
}

LRESULT CAppPage::OnMoveMessage(WPARAM wParam, LPARAM lParam) {
    OnMove(reinterpret_cast<std::vector<vexa::Appakg*>*>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CAppPage::OnExportMessage(WPARAM wParam, LPARAM lParam) {
    const auto* folder = reinterpret_cast<const std::wstring*>(lParam);
    // A null folder is handed on as an empty text.
    OnExport(reinterpret_cast<std::vector<vexa::Appakg*>*>(wParam),
             folder ? *folder : std::wstring());
    return 0;
}

void CAppPage::OnPackageTaskEnded(const AppTaskEvent& task) {
    // Comes first, as the ended task may have caused a reload; the rest then works on refilled
    // lists.
    RefreshIfReloadedElsewhere();
    vexa::TAppakgSystem* apps = ConnectedApps();
    // With lists that are not filled there is no row to change, and the next fill reads the
    // phone's apps anyway.
    if (!apps || !apps->IsLoaded() || listsFilled_ != 1 || task.appPackage.empty()) {
        return;
    }
    // The task is gone when the posted message is handled, so the text travels as a heap copy. One
    // more character is copied for the terminator: "abc" takes four. The handler that receives it
    // frees it.
    const auto heapCopy = [](const std::wstring& text) {
        auto* copy = new wchar_t[text.size() + 1];
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
        return reinterpret_cast<WPARAM>(copy);
    };
    // A completed task names the app by appPackage, any other end by packageName, and the latter
    // may be empty, in which case nothing is posted.
    if (task.state == vexa::task::TASK_STATE_COMPLETE) {
        // The offer is dropped before the message is posted, so it is gone when the lists are
        // changed.
        if (services_.dropOffer) {
            services_.dropOffer(task.appPackage);
        }
        PostMessage(kAppInstalled, heapCopy(task.appPackage));
    } else if (!task.packageName.empty()) {
        PostMessage(kUpgradeEnded, heapCopy(task.packageName));
    }
}

LRESULT CAppPage::OnAppInstalledMessage(WPARAM wParam, LPARAM) {
    // Takes over the copy made in OnPackageTaskEnded before the first return, so that it is freed
    // on each way out.
    std::unique_ptr<wchar_t[]> package(reinterpret_cast<wchar_t*>(wParam));
    DeviceOperationScope operation(kSourceName, __LINE__);
    vexa::TAppakgSystem* apps = ConnectedApps();
    if (!operation || !package || !apps) {
        return 0;
    }
    const std::wstring name = package.get();
    // Removed from the three lists first, so that an app installed over an older version does not
    // get a second row. The row in the upgrade list is not made again.
    userList_.RemoveAppItem(name);
    systemList_.RemoveAppItem(name);
    upgradeList_.RemoveAppItem(name);
    // The app goes back into one list by its type: user apps into the user list, other types into
    // the system list. A package that is not in the cache stays removed.
    for (int i = 0; i < apps->GetCount(); ++i) {
        vexa::Appakg* app = apps->GetAt(i);
        if (app && name == app->GetPackage()) {
            (app->GetType() == vexa::Appakg::kUser ? userList_ : systemList_).AddApp(app);
            break;
        }
    }
    // The rows have changed, so the labels and the stored upgrade count follow.
    UpdateListCounts();
    return 0;
}

LRESULT CAppPage::OnUpgradeEndedMessage(WPARAM wParam, LPARAM) {
    // Owns the heap copy posted for a task that ended without completing.
    std::unique_ptr<wchar_t[]> package(reinterpret_cast<wchar_t*>(wParam));
    if (package) {
        for (CInstalledWnd* list :
             {&userList_, &systemList_, static_cast<CInstalledWnd*>(&upgradeList_)}) {
            // The three lists are told, because an app with an upgrade can have a row in the
            // upgrade list and another in the user or system list.
            list->SetItemButtonState(package.get(), 0);
        }
    }
    return 0;
}
