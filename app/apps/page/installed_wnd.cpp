/*
 * Runs a list of a phone's installed apps, with a variant that lists the apps that have an
 * upgrade. App records become rows: the row list gives each a number, which keys the record, while
 * a separate vector keeps the display order. Clicks, menu commands and dropped files either queue
 * tasks for the task centre or go as window messages to the owning page, which is left to do the
 * uninstalling, moving and exporting. Task events come back through an observer that copies them
 * into a posted message. Ticks live in the row list itself, so the batch buttons are recounted
 * after a change.
 */
#include "app/apps/page/installed_wnd.h"

#include <algorithm>
#include <cwctype>
#include <set>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/common_util.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/popup_menu.h"
#include "app/ui/string_table.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/ole_drop_target.h"
#include "settings/QLM.h"

namespace skin = vexa::apps::installed_skin;

namespace {

// Numbers passed to tlyo_record when the user takes the matching action.
constexpr int kUsageRowUpgrade = 121;
constexpr int kUsageBatchUpgrade = 120;
// String table ids, read through LoadResString.
constexpr UINT kUpgradingText = 580;
constexpr UINT kUninstallText = 609;
constexpr UINT kNoUpgradeAddressText = 1471;
constexpr UINT kAnimationId = 101;
constexpr UINT kHoverTipId = 102;
constexpr int kUsageFilesDropped = 128;
constexpr int kUsageMoveToPhone = 129;
constexpr int kUsageMoveToSd = 130;
// What a move leaves free on its target storage.
constexpr std::uint64_t kMoveReserve = 10 * 1024 * 1024;

// Used on both sides of the unfinished task lookup: names are stored lowered and the asked name is
// lowered too, so "Com.Demo" finds "com.demo".
std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// Where the task centre downloads the store's package of the app: its label made a plain
// local name in the app download folder.
std::optional<std::wstring> UpgradeDownloadPath(const std::wstring& appName) {
    std::wstring folder;
    if (!QLM_GetAppDownloadPath(folder) || folder.empty()) {
        return std::nullopt;
    }
    // The name comes from the store's offer, so it is not used as a path as it stands. If no local
    // name can be made of it there is no path, and UpgradeItem then treats the offer like one
    // without an address.
    const auto name = vexa::platform::LocalNameFromOutside(appName + L".apk");
    return name ? vexa::platform::JoinUnder(folder, *name) : std::nullopt;
}

// Takes the files that other programs drop on a list.
class AppListDropTarget : public COleDropTarget {
  public:
    // Holds a plain reference, so the list must outlive the target. It does, because the list owns
    // the target through dropTarget_ and revokes it in OnDestroy.
    explicit AppListDropTarget(CInstalledWnd& list) : list_(list) {}
    // Shows the copy cursor for whatever is dragged in; the choice of files is left to DropFiles
    // once they are dropped.
    DROPEFFECT OnDragEnter(CWnd*, POINT) override { return DROPEFFECT_COPY; }
    BOOL OnDrop(CWnd*, const std::vector<std::wstring>* files, POINT) override {
        if (files) {
            list_.DropFiles(*files);
        }
        // The files stay where they are.
        return FALSE;
    }

  private:
    CInstalledWnd& list_;
};

}  // namespace

// Posts one add_task action per path. The empty internet_uri and the given local_file describe a
// package that is already on this computer, whereas UpgradeItem fills in an address and a file yet
// to be downloaded.
void QueuePackageInstalls(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        ActionParams params;
        params.SetString("internet_uri", L"");
        params.SetString("task_name", CCommonUtil::GetFileTitle(path));
        params.SetString("local_file", path);
        params.SetString("task_type", L"package");
        g_pActionManager.Post("add_task", &params);
    }
}

// Links a layout node and an event to its handler. The entry with the null name closes the table,
// so new entries go above it. Clicks on the buttons inside a row have no entries here: they arrive
// as kRows item clicks, and OnRowClick tells them apart by part name.
const PluginEventEntry<CInstalledWnd> CInstalledWnd::kEvents[] = {
    {skin::kRows, PLUGIN_EVENT_ITEM_CLICK, &CInstalledWnd::OnRowClick},
    {skin::kInstall, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnInstallClick},
    {skin::kRows, PLUGIN_EVENT_ITEM_HOVER, &CInstalledWnd::OnItemHover},
    {skin::kRows, PLUGIN_EVENT_ROW_CLICK, &CInstalledWnd::OnRowRightClick},
    {skin::kAllCheck, PLUGIN_EVENT_CHECK, &CInstalledWnd::OnAllCheck},
    {skin::kSortByName, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnSortByName},
    {skin::kSortBySize, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnSortBySize},
    {skin::kBatchUninstall, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnBatchUninstall},
    {skin::kRefresh, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnRefresh},
    {skin::kBatchMove, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnBatchMove},
    {skin::kBatchExport, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnBatchExport},
    {skin::kBatchUpgrade, PLUGIN_EVENT_CLICK, &CInstalledWnd::OnUpgradeSelected},
    {nullptr, 0, nullptr},
};

CInstalledWnd::CInstalledWnd() : contextMenu_(std::make_unique<CPopupMenu>()) {
    if (vexa::task::TaskManager* manager = vexa::task::TaskManager::Instance()) {
        manager->AddObserver(this);
        // Remembers that the registration took place, so that the destructor takes back no more
        // than was registered.
        observing_ = true;
    }
}

// Stops observing before the window goes, so that OnTaskEvent is not called for a page that is
// being torn down.
CInstalledWnd::~CInstalledWnd() {
    // The program's task centre outlives the page; a manager of tests may be gone already.
    if (observing_) {
        if (vexa::task::TaskManager* manager = vexa::task::TaskManager::Instance()) {
            manager->RemoveObserver(this);
        }
    }
    DestroyWindow();
}

// Built once, on the first call, on top of the base window's map. The five row messages are also
// the commands of the entries in OpenContextMenu, so a new menu entry needs its own line here.
const MessageMap* CInstalledWnd::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {
            OnMessage(kTaskEventMessage, &CInstalledWnd::OnTaskEventMessage),
            OnMessage(kUpgradeRowsMessage, &CInstalledWnd::OnUpgradeRowsMessage),
            OnMessage(kUninstallRowsMessage, &CInstalledWnd::OnUninstallRowsMessage),
            OnMessage(kExportRowsMessage, &CInstalledWnd::OnExportRowsMessage),
            OnMessage(kMoveToPhoneMessage, &CInstalledWnd::OnMoveToPhoneMessage),
            OnMessage(kMoveToSdMessage, &CInstalledWnd::OnMoveToSdMessage),
        }};
    return &map;
}

// Undoes OnCreate while the window still exists: the drop target is revoked, then the animation is
// told to stop before its window is destroyed, and the base class comes last.
void CInstalledWnd::OnDestroy() {
    if (dropTarget_) {
        dropTarget_->Revoke();
    }
    loading_.m_hRunEvent.Reset();
    loading_.DestroyWindow();
    hoverTip_.DestroyWindow();
    // Replaced by an empty menu instead of being reset to null, because ContextMenu reads the
    // pointer without a check.
    contextMenu_ = std::make_unique<CPopupMenu>();
    CSkinWnd::OnDestroy();
}

// Returning -1 makes the creation of the window fail, as is usual for WM_CREATE. Without the
// layout there is no node to bind the rows or buttons to.
int CInstalledWnd::OnCreate() {
    root_ = BindLayout(skin::kLayout);
    if (!root_) {
        return -1;
    }
    rows_ = root_->FindChild(skin::kRows);
    // No row exists yet, so this starts the batch buttons disabled and the "all" box unticked.
    UpdateBatchButtons();
    loading_.SetBkgStyle(L"style_rect_239");
    // The animation is a real child window placed inside a layout node. It starts hidden with its
    // run event cleared, and SetLoadState later shows it and sets the event.
    if (loading_.Create(WS_CHILD, RECT{}, this, kAnimationId)) {
        if (IPlugin* host = root_->FindChild(skin::kLoadAnimation)) {
            host->AttachWindow(loading_.GetSafeHwnd());
        }
        loading_.ShowWindow(SW_HIDE);
    }
    loading_.m_hRunEvent.Reset();
    hoverTip_.Create(kHoverTipId);
    dropTarget_ = std::make_unique<AppListDropTarget>(*this);
    dropTarget_->Register(this);
    return 0;
}

LRESULT CInstalledWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CInstalledWnd>(*this, kEvents, node, args);
}

// ---------------------------------------------------------------------------------------
// Rows

bool CInstalledWnd::Accepts(const vexa::apps::AppRowRecord& app) const {
    // A list of any other kind than kUserApps takes the system apps. CUpgradeWnd replaces this
    // test with one for an offer.
    return kind_ == kUserApps ? app.type == vexa::Appakg::kUser : app.type == vexa::Appakg::kSystem;
}

// Called from AddRow before the record is in records_ but after the row is in order_. An override
// must therefore work from the record it is given: a search such as RowOfPackage could reach the
// new row, and records_.at would throw.
void CInstalledWnd::FillRow(int row, const vexa::apps::AppRowRecord& app) {
    // Stands in when no services are set, so that the texts can still be made.
    static const vexa::apps::AppPageServices kNone;
    const auto texts = vexa::apps::RowTextsOf(app, services_ ? *services_ : kNone);
    RowList_SetPartText(rows_, row, skin::kName, texts.name.c_str());
    RowList_SetPartText(rows_, row, skin::kVersion, texts.version.c_str());
    RowList_SetPartText(rows_, row, skin::kSize, texts.size.c_str());
    RowList_SetPartText(rows_, row, skin::kStorage, texts.storage.c_str());
    // The phone's picture, drawn 40 by 40; a row without one shows none.
    RowList_SetPartImage(rows_, row, skin::kIcon, app.icon.empty() ? nullptr : app.icon.data(),
                         static_cast<int>(app.icon.size()));
    // The upgrade button shows when there is an offer, and is greyed when a task for the package
    // was unfinished at the last TakeUnfinishedTasks. Without an offer it is hidden and the
    // greying does not matter.
    const bool offered = Offered(app.package);
    RowList_SetPartVisible(rows_, row, skin::kUpgrade, offered ? 1 : 0);
    RowList_SetPartDisabled(rows_, row, skin::kUpgrade,
                            offered && HasUnfinishedTask(app.package) ? 1 : 0);
    // The phone's own apps cannot be uninstalled.
    RowList_SetPartVisible(rows_, row, skin::kUninstall, app.type == vexa::Appakg::kUser);
}

// Returns the number the row list gave the row, or 0 when there is no row list or it refused. Zero
// thus means "no row" throughout the class, and callers test it as false.
int CInstalledWnd::AddRow(vexa::apps::AppRowRecord app) {
    const int row = rows_ ? RowList_AddRow(rows_) : 0;
    if (row == 0) {
        return 0;
    }
    order_.push_back(row);
    // Must come before the next line, which moves the record away and leaves it without usable
    // content.
    FillRow(row, app);
    records_[row] = std::move(app);
    return row;
}

// Empties the row list together with the maps keyed by its rows, so that no record is left for a
// row that is gone. The buttons are updated last, when the count of ticked rows is already zero.
void CInstalledWnd::ClearItems() {
    if (rows_) {
        RowList_DeleteAllRows(rows_);
        Plugin_Redraw(rows_, 0);
    }
    records_.clear();
    order_.clear();
    uninstallDisabled_.clear();
    current_ = 0;
    UpdateBatchButtons();
}

// Appends the accepted apps and does not clear first, so a reload needs ClearItems beforehand or
// the apps appear twice.
void CInstalledWnd::LoadApps(vexa::TAppakgSystem& apps) {
    // Has to run before the rows are added, because FillRow greys the upgrade button from this
    // snapshot.
    TakeUnfinishedTasks();
    const int count = apps.GetCount();
    for (int i = 0; i < count; ++i) {
        if (vexa::Appakg* app = apps.GetAt(i)) {
            vexa::apps::AppRowRecord record = vexa::apps::RecordOf(*app);
            if (Accepts(record)) {
                AddRow(std::move(record));
            }
        }
    }
    // Ends the loading animation and enables the buttons that need a loaded list, even if no app
    // was accepted.
    SetLoadState(kAppListLoaded);
}

// Returns false for a null app, for one this list does not accept and when no row could be added.
// The unfinished tasks are not read again here, so the snapshot of the last load decides the
// button.
bool CInstalledWnd::AddApp(vexa::Appakg* app) {
    if (!app) {
        return false;
    }
    vexa::apps::AppRowRecord record = vexa::apps::RecordOf(*app);
    if (!Accepts(record) || AddRow(std::move(record)) == 0) {
        return false;
    }
    Plugin_Redraw(rows_, 0);
    return true;
}

// Removes the first row with exactly this package name and returns false if there is none.
bool CInstalledWnd::RemoveAppItem(const std::wstring& package) {
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        if (package == records_[*it].package) {
            RowList_DeleteRow(rows_, *it);
            records_.erase(*it);
            if (current_ == *it) {
                current_ = 0;
            }
            // Comes after the other removals because they still read the row number through the
            // iterator. The function returns straight afterwards, so the invalid iterator is not
            // advanced.
            order_.erase(it);
            Plugin_Redraw(rows_, 0);
            UpdateBatchButtons();
            return true;
        }
    }
    return false;
}

// Any state other than 0 greys the upgrade button and 0 enables it. An unknown package changes
// nothing.
void CInstalledWnd::SetItemButtonState(const std::wstring& package, int state) {
    if (const int row = RowOfPackage(package, false)) {
        RowList_SetPartDisabled(rows_, row, skin::kUpgrade, state != 0 ? 1 : 0);
    }
    Plugin_Redraw(rows_, 0);
}

// Both conditions are needed: a hidden button may well not be marked as disabled, since FillRow
// clears that mark for an app without an offer.
bool CInstalledWnd::UpgradeButtonEnabled(const std::wstring& package) const {
    const int row = RowOfPackage(package, false);
    return row && RowList_IsPartVisible(rows_, row, skin::kUpgrade) == 1 &&
           RowList_IsPartDisabled(rows_, row, skin::kUpgrade) == 0;
}

bool CInstalledWnd::ShowsIcon(const std::wstring& package) const {
    const int row = RowOfPackage(package, false);
    return row && RowList_HasPartImage(rows_, row, skin::kIcon) == 1;
}

std::wstring CInstalledWnd::UpgradeButtonText(const std::wstring& package) const {
    const int row = RowOfPackage(package, false);
    const wchar_t* text = row ? RowList_GetPartText(rows_, row, skin::kUpgrade) : nullptr;
    return text ? text : L"";
}

// Searches in display order and returns the first match, or 0. Names from task events are compared
// ignoring case, while the list's own names are compared exactly.
int CInstalledWnd::RowOfPackage(const std::wstring& package, bool ignoreCase) const {
    for (int row : order_) {
        const std::wstring& own = records_.at(row).package;
        if (ignoreCase ? vexa::text::EqualsIgnoringCase(own, package) : own == package) {
            return row;
        }
    }
    return 0;
}

std::wstring CInstalledWnd::PackageOfRow(int row) const {
    const auto found = records_.find(row);
    return found == records_.end() ? std::wstring() : found->second.package;
}

// The record keeps no pointer to the app, just its package name. The app is looked up afresh here,
// so the result is null once it is no longer found among the installed apps.
vexa::Appakg* CInstalledWnd::AppOfRow(int row) const {
    const auto found = records_.find(row);
    return found == records_.end() ? nullptr : FindInstalledApp(found->second.package);
}

// Answers false when the services or the lookup function are not set, so a true result also proves
// that services_ is not null. A null offer asks merely whether one exists.
bool CInstalledWnd::Offered(const std::wstring& package, vexa::apps::UpgradeOffer* offer) const {
    return services_ && services_->findOffer && services_->findOffer(package, offer);
}

// ---------------------------------------------------------------------------------------
// Upgrades and the task centre

void CInstalledWnd::TakeUnfinishedTasks() {
    // Cleared before the manager is asked for, so that without one no package counts as busy.
    unfinishedTasks_.clear();
    vexa::task::TaskManager* manager = vexa::task::TaskManager::Instance();
    if (!manager) {
        return;
    }
    // The lock covers both the listing and the reading of the tasks, as the vector holds bare
    // pointers. Only copies of the names are kept past the unlock.
    manager->LockTasks();
    std::vector<vexa::task::TaskBase*> tasks;
    manager->GetDoingTasks(tasks);
    for (vexa::task::TaskBase* task : tasks) {
        // The cast below is valid just for this task type, so the check must stay in front of it.
        if (task->GetType() == vexa::task::TASK_TYPE_PACKAGE) {
            const auto& package = static_cast<vexa::task::TaskPackage*>(task)->packageName;
            if (!package.empty()) {
                unfinishedTasks_.push_back(Lower(package));
            }
        }
    }
    manager->UnlockTasks();
}

bool CInstalledWnd::HasUnfinishedTask(const std::wstring& package) const {
    return std::find(unfinishedTasks_.begin(), unfinishedTasks_.end(), Lower(package)) !=
           unfinishedTasks_.end();
}

// Passes package tasks on to the window. Added, deleted and failed events need a package name,
// since there would be no row to find without one. A completed event goes through even unnamed,
// because the app read from the package may still supply a name in appPackage.
void CInstalledWnd::OnTaskEvent(int event, vexa::task::TaskBase* task) {
    if (!task || task->GetType() != vexa::task::TASK_TYPE_PACKAGE) {
        return;
    }
    const auto& package = *static_cast<vexa::task::TaskPackage*>(task);
    const bool named = !package.packageName.empty();
    const bool forwarded =
        event == vexa::task::TASK_COMPLETED ||
        (named && (event == vexa::task::TASK_ADDED || event == vexa::task::TASK_DELETED ||
                   event == vexa::task::TASK_FAILED));
    const HWND window = GetSafeHwnd();
    if (!forwarded || !window) {
        return;
    }
    // The message is handled later, when the task may be gone, so the strings and the state are
    // copied now and no task pointer is sent along.
    AppTaskEvent copy;
    copy.event = event;
    copy.state = task->GetState();
    copy.packageName = package.packageName;
    if (const vexa::Appakg* app = package.GetAppakg()) {
        copy.appPackage = app->GetPackage();
    }
    PostMessageWithData(window, kTaskEventMessage, std::move(copy));
}

// The window's side of OnTaskEvent. Added and deleted events change the row's button; completed
// and failed ones both go to taskEnded_, if set, which tells them apart by the event field.
LRESULT CInstalledWnd::OnTaskEventMessage(WPARAM wParam, LPARAM) {
    const auto* event = reinterpret_cast<const AppTaskEvent*>(wParam);
    if (!event) {
        return 0;
    }
    switch (event->event) {
        case vexa::task::TASK_ADDED:
            OnPackageTaskAdded(event->packageName);
            break;
        case vexa::task::TASK_DELETED:
            OnPackageTaskDeleted(event->packageName);
            break;
        case vexa::task::TASK_COMPLETED:
        case vexa::task::TASK_FAILED:
            if (taskEnded_) {
                taskEnded_(*event);
            }
            break;
        default:
            break;
    }
    return 0;
}

// Makes the upgrade button usable again after UpgradeItem or an added task greyed it, so that the
// user can start over.
void CInstalledWnd::OnPackageTaskDeleted(const std::wstring& package) {
    if (const int row = RowOfPackage(package, true)) {
        RowList_SetPartDisabled(rows_, row, skin::kUpgrade, 0);
        Plugin_Redraw(rows_, 0);
    }
}

// Queues the download and installation of the offered version and returns whether it did. It is
// shared by the button, the context menu and the batch upgrade, so rows without a usable button
// are refused here and those callers need not filter them.
bool CInstalledWnd::UpgradeItem(int row) {
    if (!records_.count(row) || RowList_IsPartVisible(rows_, row, skin::kUpgrade) != 1 ||
        RowList_IsPartDisabled(rows_, row, skin::kUpgrade) == 1) {
        return false;
    }
    const std::wstring package = records_[row].package;
    vexa::apps::UpgradeOffer offer;
    // The offer may have gone since the row was drawn, so it is asked for again; this also fetches
    // the name, address and version.
    if (!Offered(package, &offer)) {
        return false;
    }
    const auto localFile = UpgradeDownloadPath(offer.appName);
    if (offer.fileUrl.empty() || !localFile) {
        // The store's address could not be deciphered (or there is nowhere to put the
        // package): the row keeps its button and says so.
        LOG_Error("[CInstalledWnd] No upgrade of %s: the download has no address.%s:%d",
                  vexa::text::WideToUtf8(package).c_str(), __FILE__, __LINE__);
        ShowRowTip(row, skin::kUpgrade, LoadResString(kNoUpgradeAddressText));
        return false;
    }
    ActionParams params;
    params.SetString("internet_uri", offer.fileUrl);
    params.SetString("task_name", offer.appName);
    params.SetString("task_type", L"package");
    params.SetString("upgrade_package", package);
    params.SetString("local_file", *localFile);
    g_pActionManager.Post("add_task", &params);
    // Greyed as soon as the task is posted. A second call then fails the check at the top, which
    // keeps the same upgrade from being queued twice.
    RowList_SetPartDisabled(rows_, row, skin::kUpgrade, 1);
    Plugin_Redraw(rows_, 0);
    return true;
}

// The click is counted even if the upgrade is refused. OnUpgradeClicked follows only a queued
// upgrade, and the batch and menu paths call UpgradeItem directly and so skip both.
void CInstalledWnd::ClickUpgrade(int row) {
    tlyo_record(kUsageRowUpgrade);
    if (UpgradeItem(row)) {
        OnUpgradeClicked(row);
    }
}

// The state is kept by package as well as shown, because OnRowClick and OnItemHover consult
// uninstallDisabled_. Enabling does not bring the button to a system app, which has none.
// ClearItems forgets these states.
void CInstalledWnd::SetUninstallButtonState(const std::wstring& package, bool enabled) {
    uninstallDisabled_[package] = !enabled;
    for (int row : order_) {
        if (package == records_[row].package) {
            // A disabled button is shown as absent: the row list has no disabled parts.
            RowList_SetPartVisible(rows_, row, skin::kUninstall,
                                   enabled && records_[row].type == vexa::Appakg::kUser);
        }
    }
    Plugin_Redraw(rows_, 0);
}

bool CInstalledWnd::UninstallButtonEnabled(const std::wstring& package) const {
    for (int row : order_) {
        if (package == records_.at(row).package) {
            return RowList_IsPartVisible(rows_, row, skin::kUninstall) == 1;
        }
    }
    return false;
}

void CInstalledWnd::SetItemStorageText(const std::wstring& package, const std::wstring& text) {
    for (int row : order_) {
        if (package == records_[row].package) {
            RowList_SetPartText(rows_, row, skin::kStorage, text.c_str());
        }
    }
    Plugin_Redraw(rows_, 0);
}

// The index is a position in the display order, from 0 to RowCount() - 1, and not a row number.
// Outside that range the result is empty.
std::wstring CInstalledWnd::PackageAt(int index) const {
    if (index < 0 || index >= RowCount()) {
        return std::wstring();
    }
    return records_.at(order_[static_cast<std::size_t>(index)]).package;
}

vexa::Appakg* CInstalledWnd::AppAt(int index) const {
    const std::wstring package = PackageAt(index);
    return package.empty() ? nullptr : FindInstalledApp(package);
}

// Falls back to the first row when none was chosen or the chosen one is gone. The result is empty
// for an empty list.
std::wstring CInstalledWnd::CurrentPackage() const {
    if (current_ && records_.count(current_)) {
        return records_.at(current_).package;
    }
    return PackageAt(0);
}

// Reads the ticks from the row list in display order, so the batch actions work from top to bottom
// as the user sees the rows.
std::vector<int> CInstalledWnd::CheckedRows() const {
    std::vector<int> checked;
    for (int row : order_) {
        if (RowList_GetPartCheck(rows_, row, skin::kCheck) == 1) {
            checked.push_back(row);
        }
    }
    return checked;
}

std::vector<vexa::Appakg*> CInstalledWnd::CheckedApps() const {
    std::vector<vexa::Appakg*> checked;
    for (int row : CheckedRows()) {
        // An app that left the phone's app cache meanwhile is passed over.
        if (vexa::Appakg* app = AppOfRow(row)) {
            checked.push_back(app);
        }
    }
    return checked;
}

// Brings the toolbar, the animation and the failure text in line with the state. The state is
// stored even before the layout exists, when there is nothing to show yet.
void CInstalledWnd::SetLoadState(AppListLoadState state) {
    state_ = state;
    if (!root_) {
        return;
    }
    const auto node = [this](const wchar_t* name) { return root_->FindChild(name); };
    // The card is asked about only once the list is loaded. In the other states the flag stays
    // false and the move button stays disabled.
    bool sdCard = false;
    if (state == kAppListLoaded) {
        IsSdCardMounted(sdCard);
    }
    if (IPlugin* transfer = node(skin::kBatchMove)) {
        transfer->SetDisabled(state == kAppListLoaded && sdCard ? 0 : 1);
    }
    if (IPlugin* install = node(skin::kInstall)) {
        install->SetDisabled(state == kAppListLoaded ? 0 : 1);
    }
    // The phone's own apps are neither moved, uninstalled nor exported.
    for (const wchar_t* name : {skin::kBatchMove, skin::kBatchUninstall, skin::kBatchExport}) {
        if (IPlugin* button = node(name)) {
            Plugin_SetVisible(button, kind_ != kSystemApps);
        }
    }
    if (IPlugin* refresh = node(skin::kRefresh)) {
        Plugin_SetVisible(refresh, state != kAppListLoading);
    }
    // The loading animation runs over the rows while they load; a failed load says so.
    const bool loading = state == kAppListLoading;
    if (IPlugin* animation = node(skin::kLoadAnimation)) {
        Plugin_SetVisible(animation, loading);
    }
    // The run event follows the visibility, so the animation does not run while it is hidden.
    if (loading_.GetSafeHwnd()) {
        loading_.ShowWindow(loading ? SW_SHOW : SW_HIDE);
        if (loading) {
            loading_.m_hRunEvent.Set();
        } else {
            loading_.m_hRunEvent.Reset();
        }
    }
    if (IPlugin* text = node(skin::kState)) {
        text->SetText(state == kAppListFailed ? L"加载数据失败" : L"");
        Plugin_SetVisible(text, state == kAppListFailed);
    }
    Plugin_Redraw(root_, 0);
}

// ---------------------------------------------------------------------------------------
// Sorting

std::vector<vexa::apps::AppRowRecord> CInstalledWnd::RecordsInOrder() const {
    // Returns copies, because RebuildRows clears records_ before it adds the sorted records again.
    std::vector<vexa::apps::AppRowRecord> records;
    records.reserve(order_.size());
    for (int row : order_) {
        records.push_back(records_.at(row));
    }
    return records;
}

// Sorting changes no row in place: the list is emptied and filled again in the new order. The
// ticks would be lost with the old rows, so they are remembered by package name, which outlasts
// the row numbers.
void CInstalledWnd::RebuildRows(std::vector<vexa::apps::AppRowRecord> records) {
    std::set<std::wstring> checked;
    for (int row : CheckedRows()) {
        checked.insert(records_.at(row).package);
    }
    ClearItems();
    for (vexa::apps::AppRowRecord& record : records) {
        // Must be read before the record is moved into AddRow.
        const bool wasChecked = checked.count(record.package) != 0;
        const int row = AddRow(std::move(record));
        if (row && wasChecked) {
            RowList_SetPartCheck(rows_, row, skin::kCheck, 1);
        }
    }
    UpdateBatchButtons();
    Plugin_Redraw(rows_, 0);
}

void CInstalledWnd::SortBySize(bool ascending) {
    std::vector<vexa::apps::AppRowRecord> records = RecordsInOrder();
    vexa::apps::SortAppsBySize(records, ascending);
    RebuildRows(std::move(records));
}

void CInstalledWnd::SortByName(bool ascending) {
    std::vector<vexa::apps::AppRowRecord> records = RecordsInOrder();
    vexa::apps::SortAppsByName(records, ascending);
    RebuildRows(std::move(records));
}

// ---------------------------------------------------------------------------------------
// Node events

void CInstalledWnd::UpdateBatchButtons() {
    // Call this after any change to the ticks or the rows. It touches only the buttons, not the
    // rows, and does nothing before the layout is bound.
    if (!root_) {
        return;
    }
    const std::size_t checked = CheckedRows().size();
    for (const wchar_t* name : {skin::kBatchUpgrade, skin::kBatchUninstall, skin::kBatchExport}) {
        if (IPlugin* button = root_->FindChild(name)) {
            button->SetDisabled(checked > 0 ? 0 : 1);
            Plugin_Redraw(button, 0);
        }
    }
    if (IPlugin* all = root_->FindChild(skin::kAllCheck)) {
        // Ticked when every row is: with three rows, three ticks give 1 and two give 0. The test
        // for an empty list is needed because 0 == 0 would otherwise tick the box.
        all->SetCheck(!order_.empty() && checked == order_.size() ? 1 : 0);
        Plugin_Redraw(all, 0);
    }
}

void CInstalledWnd::Post(int notifyIndex, WPARAM wParam, LPARAM lParam) {
    // A message number of 0 means that the page does not want this notification, so nothing is
    // posted.
    const UINT message = notify_.messages[notifyIndex];
    if (notify_.page && message) {
        ::PostMessage(notify_.page, message, wParam, lParam);
    }
}

// Sorts the click by the part that was hit. A part without an action of its own selects the row
// and asks the page for its details, as does the uninstall part of a package marked as disabled.
LRESULT CInstalledWnd::OnRowClick(IPlugin*, int, int) {
    const int row = RowList_GetEventRow(rows_);
    if (!row || !records_.count(row)) {
        return 0;
    }
    const std::wstring part = RowList_GetEventPart(rows_);
    const std::wstring& package = records_[row].package;
    if (part == skin::kCheck) {
        UpdateBatchButtons();
    } else if (part == skin::kUpgrade) {
        ClickUpgrade(row);
    } else if (part == skin::kUninstall && !uninstallDisabled_[package]) {
        Post(kNotifyUninstall, reinterpret_cast<WPARAM>(new std::vector<std::wstring>{package}));
    } else {
        current_ = row;
        RowList_SetFocusRow(rows_, row);
        Post(kNotifyShowDetails);
    }
    return 0;
}

// While a tip is visible further hover events are ignored, so it is not built again with each move
// of the mouse.
LRESULT CInstalledWnd::OnItemHover(IPlugin*, int row, int) {
    if (!records_.count(row) || hoverTip_.IsWindowVisible()) {
        return 0;
    }
    // Only a button that takes clicks is hovered.
    const std::wstring part = RowList_GetHotPart(rows_);
    std::wstring tip;
    if (part == skin::kUpgrade && RowList_IsPartDisabled(rows_, row, skin::kUpgrade) == 0) {
        tip = L"升级";
    } else if (part == skin::kUninstall && !uninstallDisabled_[records_[row].package]) {
        tip = LoadResString(kUninstallText);
    }
    if (!tip.empty()) {
        ShowRowTip(row, part.c_str(), tip);
    }
    return 0;
}

// Does nothing if the tip window was not created or the row list has no area for that part.
// UpgradeItem also uses it to explain a refused upgrade.
void CInstalledWnd::ShowRowTip(int row, const wchar_t* part, const std::wstring& text) {
    RECT area{};
    if (hoverTip_.GetSafeHwnd() && RowList_GetRowRect(rows_, row, part, &area)) {
        hoverTip_.ShowAtArea(rows_, this, CutRemindText(text), area);
    }
}

LRESULT CInstalledWnd::OnInstallClick(IPlugin*, int, int) {
    Post(kNotifyInstallFromPc);
    return 0;
}

// Copies the state of the box to the rows; without a node they are unticked.
LRESULT CInstalledWnd::OnAllCheck(IPlugin* node, int, int) {
    const int check = node ? node->GetCheck() : 0;
    for (int row : order_) {
        RowList_SetPartCheck(rows_, row, skin::kCheck, check);
    }
    Plugin_Redraw(rows_, 0);
    // Runs after the loop because it counts the ticks that were just set.
    UpdateBatchButtons();
    return 0;
}

LRESULT CInstalledWnd::OnSortByName(IPlugin* node, int, int) {
    // Flipped before sorting, so the arrow set below shows the order the rows are now in.
    nameAscending_ = !nameAscending_;
    SortByName(nameAscending_);
    if (node) {
        node->SetText(nameAscending_ ? L"名称↑" : L"名称↓");
        Plugin_Redraw(node, 0);
    }
    return 0;
}

LRESULT CInstalledWnd::OnSortBySize(IPlugin* node, int, int) {
    sizeAscending_ = !sizeAscending_;
    SortBySize(sizeAscending_);
    if (node) {
        node->SetText(sizeAscending_ ? L"大小↑" : L"大小↓");
        Plugin_Redraw(node, 0);
    }
    return 0;
}

LRESULT CInstalledWnd::OnBatchUninstall(IPlugin*, int, int) {
    std::vector<int> checked;
    for (int row : order_) {
        if (RowList_GetPartCheck(rows_, row, skin::kCheck) == 1) {
            checked.push_back(row);
        }
    }
    RequestUninstall(checked);
    return 0;
}

// Keeps the user apps among the given rows and skips row numbers without a record. If none is
// left, the page is not bothered.
void CInstalledWnd::RequestUninstall(const std::vector<int>& rows) {
    auto packages = std::make_unique<std::vector<std::wstring>>();
    for (int row : rows) {
        const auto found = records_.find(row);
        if (found != records_.end() && found->second.type == vexa::Appakg::kUser) {
            packages->push_back(found->second.package);
        }
    }
    if (!packages->empty()) {
        // A posted message is read after this function has returned, so the vector lives on the
        // heap and is given up here to the receiver.
        Post(kNotifyUninstall, reinterpret_cast<WPARAM>(packages.release()));
    }
}

// ---------------------------------------------------------------------------------------
// The context menu

std::vector<int> CInstalledWnd::ContextRows() const {
    // Rows can disappear while the menu is open, so those remembered when it opened are checked
    // against records_ again before a command uses them.
    std::vector<int> rows;
    for (int row : contextRows_) {
        if (records_.count(row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Null while no menu is shown; the visibility test also guards the call of front().
CMenuWnd* CInstalledWnd::ContextMenu() const {
    return contextMenu_->IsVisible() ? contextMenu_->m_menus.front().get() : nullptr;
}

LRESULT CInstalledWnd::OnRowRightClick(IPlugin*, int row, int) {
    OpenContextMenu(row);
    return 0;
}

// A right click on a ticked row acts on the ticked rows, and one on an unticked row first makes it
// the single ticked one. With A and B ticked, a click on B takes both, while a click on C unticks
// them and takes C alone.
void CInstalledWnd::OpenContextMenu(int row) {
    if (!records_.count(row)) {
        return;
    }
    contextRows_.clear();
    if (RowList_GetPartCheck(rows_, row, skin::kCheck) == 1) {
        for (int other : order_) {
            if (RowList_GetPartCheck(rows_, other, skin::kCheck) == 1) {
                contextRows_.push_back(other);
            }
        }
    } else {
        for (int other : order_) {
            RowList_SetPartCheck(rows_, other, skin::kCheck, other == row ? 1 : 0);
        }
        contextRows_.push_back(row);
        UpdateBatchButtons();
        Plugin_Redraw(rows_, 0);
    }
    bool sdCard = false;
    IsSdCardMounted(sdCard);
    struct Entry {
        const wchar_t* text;
        UINT message;
        bool enabled;
    };
    const bool system = kind_ == kSystemApps;
    // The message of an entry is the command sent to this window. Entries that do not apply are
    // greyed instead of left out, so the positions stay the same. Moves need a mounted card in
    // either direction.
    const Entry entries[] = {
        {L"升级", kUpgradeRowsMessage, true},
        {L"卸载", kUninstallRowsMessage, !system},
        {L"导出", kExportRowsMessage, !system},
        {L"转移至手机内存", kMoveToPhoneMessage, !system && sdCard},
        {L"转移至SD卡", kMoveToSdMessage, !system && sdCard},
    };
    contextMenu_ = std::make_unique<CPopupMenu>();
    CMenuWnd* menu = contextMenu_->CreateMenuWnd(this, nullptr);
    if (!menu) {
        return;
    }
    int index = 0;
    for (const Entry& entry : entries) {
        menu->AddItem(index, entry.text, entry.message, nullptr);
        menu->SetItemDisabled(index++, !entry.enabled);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // An empty rectangle at the cursor makes the menu open at that point.
    contextMenu_->Toggle(RECT{cursor.x, cursor.y, cursor.x, cursor.y});
}

LRESULT CInstalledWnd::OnUpgradeRowsMessage(WPARAM, LPARAM) {
    // Rows without an offer or with a greyed button are refused by UpgradeItem, so a mixed
    // selection upgrades what it can.
    for (int row : ContextRows()) {
        UpgradeItem(row);
    }
    return 0;
}

LRESULT CInstalledWnd::OnUninstallRowsMessage(WPARAM, LPARAM) {
    RequestUninstall(ContextRows());
    return 0;
}

LRESULT CInstalledWnd::OnExportRowsMessage(WPARAM, LPARAM) {
    std::vector<vexa::Appakg*> apps;
    for (int row : ContextRows()) {
        if (vexa::Appakg* app = AppOfRow(row)) {
            apps.push_back(app);
        }
    }
    RequestExportOfChosenFolder(apps);
    return 0;
}

// The context selection is the ticked rows, which a move takes.
LRESULT CInstalledWnd::OnMoveToPhoneMessage(WPARAM, LPARAM) {
    RequestMove(0);
    return 0;
}

LRESULT CInstalledWnd::OnMoveToSdMessage(WPARAM, LPARAM) {
    RequestMove(1);
    return 0;
}

// Offers a direction only if a ticked user app could go that way. The command ids are the move
// target plus one: 1 is to the phone (target 0) and 2 is to the card (target 1).
std::vector<MenuCommand> CInstalledWnd::MoveChoices() const {
    bool onSd = false;
    bool inPhone = false;
    for (int row : CheckedRows()) {
        const vexa::apps::AppRowRecord& app = records_.at(row);
        // The conditional picks one of the two flags itself, and the assignment then sets that
        // flag. Any storage other than the card counts as phone memory.
        if (app.type == vexa::Appakg::kUser) {
            (app.storage == vexa::Appakg::kSdCard ? onSd : inPhone) = true;
        }
    }
    std::vector<MenuCommand> choices;
    if (onSd) {
        choices.push_back({1, L"到手机内存"});
    }
    if (inPhone) {
        choices.push_back({2, L"到SD卡"});
    }
    return choices;
}

// Target 0 moves from the card to the phone and 1 the other way. Ticked apps that already are at
// the target, and system apps, are left out of both the request and the sum.
void CInstalledWnd::RequestMove(int target) {
    tlyo_record(target == 0 ? kUsageMoveToPhone : kUsageMoveToSd);
    const int source = target == 0 ? vexa::Appakg::kSdCard : vexa::Appakg::kPhoneMemory;
    auto apps = std::make_unique<std::vector<vexa::Appakg*>>();
    std::uint64_t total = 0;
    for (vexa::Appakg* app : CheckedApps()) {
        if (app->GetType() == vexa::Appakg::kUser && app->GetStorage() == source) {
            apps->push_back(app);
            total += app->GetSize();
        }
    }
    if (apps->empty()) {
        return;
    }
    // Apps go to the application-data partition when they leave the SD card.
    const std::int64_t free = target == 0 ? GetPhoneDataFreeSpace() : GetSdCardFreeSpace();
    // A negative number of free bytes counts as unknown and stops the move; it must be tested
    // before the cast, which would turn it into a huge value. Apps of 50 MiB need 60 MiB free,
    // with the reserve of 10 MiB, and exactly 60 is enough.
    if (free < 0 || total + kMoveReserve > static_cast<std::uint64_t>(free)) {
        return;
    }
    Post(kNotifyMove, reinterpret_cast<WPARAM>(apps.release()), target);
}

// Picks the packages by the last three letters in any case, so "Demo.apk" and "Demo.APK" both
// pass. The length test keeps size() - 3 from wrapping round for shorter paths.
void CInstalledWnd::DropFiles(const std::vector<std::wstring>& paths) {
    tlyo_record(kUsageFilesDropped);
    std::vector<std::wstring> packages;
    for (const std::wstring& path : paths) {
        if (path.size() >= 3 && vexa::text::EqualsIgnoringCase(
                                    std::wstring_view(path).substr(path.size() - 3), L"APK")) {
            packages.push_back(path);
        }
    }
    QueuePackageInstalls(packages);
}

void CInstalledWnd::RequestExport(const std::wstring& folder) {
    RequestExport(folder, CheckedApps());
}

void CInstalledWnd::RequestExport(const std::wstring& folder,
                                  const std::vector<vexa::Appakg*>& apps) {
    // This one is sent and not posted: SendMessage returns after the page has handled it, so the
    // address of the caller's folder string stays valid for that long. The vector is a heap copy
    // that is not deleted here.
    const UINT message = notify_.messages[kNotifyExport];
    if (notify_.page && message) {
        ::SendMessage(notify_.page, message,
                      reinterpret_cast<WPARAM>(new std::vector<vexa::Appakg*>(apps)),
                      reinterpret_cast<LPARAM>(&folder));
    }
}

// The folder dialog is not opened for an empty selection, and nothing is requested if no folder is
// chosen.
void CInstalledWnd::RequestExportOfChosenFolder(const std::vector<vexa::Appakg*>& apps) {
    std::wstring folder;
    if (!apps.empty() && ChooseFolder(GetSafeHwnd(), L"请选择软件本地保存路径", L"", folder)) {
        RequestExport(folder, apps);
    }
}

LRESULT CInstalledWnd::OnBatchMove(IPlugin* node, int, int) {
    const std::vector<MenuCommand> choices = MoveChoices();
    if (choices.empty()) {
        return 0;
    }
    RECT rect{};
    if (node) {
        node->GetRect(&rect);
    }
    // The menu hangs from the lower left corner of the button. The node's rectangle is relative to
    // the window, so the point is converted to screen coordinates.
    POINT at{rect.left, rect.bottom};
    ClientToScreen(&at);
    const UINT chosen = TrackPopupMenu(choices, at, GetSafeHwnd());
    // Command ids 1 and 2 become targets 0 and 1. Any other result, such as a dismissed menu,
    // moves nothing.
    if (chosen == 1 || chosen == 2) {
        RequestMove(static_cast<int>(chosen) - 1);
    }
    return 0;
}

LRESULT CInstalledWnd::OnUpgradeSelected(IPlugin*, int, int) {
    tlyo_record(kUsageBatchUpgrade);
    // UpgradeItem greys buttons but adds and removes no rows, so order_ can be walked directly.
    for (int row : order_) {
        if (RowList_GetPartCheck(rows_, row, skin::kCheck) == 1) {
            UpgradeItem(row);
        }
    }
    return 0;
}

LRESULT CInstalledWnd::OnBatchExport(IPlugin*, int, int) {
    RequestExportOfChosenFolder(CheckedApps());
    return 0;
}

LRESULT CInstalledWnd::OnRefresh(IPlugin*, int, int) {
    // Just asks the page; the rows stay as they are until the page loads them anew.
    Post(kNotifyRefresh);
    return 0;
}

// ---------------------------------------------------------------------------------------
// The upgrade list

bool CUpgradeWnd::Accepts(const vexa::apps::AppRowRecord& app) const {
    // Takes user and system apps alike, as long as the lookup finds an offer. Without services the
    // list stays empty.
    return (app.type == vexa::Appakg::kUser || app.type == vexa::Appakg::kSystem) && services_ &&
           services_->findOffer && services_->findOffer(app.package, nullptr);
}

// The base fills the row first and this then overrides parts of it, so the order matters. The
// version part shows the step: installed 1.2 and offered 1.3 read "1.2 → 1.3" when no
// formatVersion is set.
void CUpgradeWnd::FillRow(int row, const vexa::apps::AppRowRecord& app) {
    CInstalledWnd::FillRow(row, app);
    vexa::apps::UpgradeOffer offer;
    if (services_ && services_->findOffer && services_->findOffer(app.package, &offer)) {
        const std::wstring own =
            services_->formatVersion ? services_->formatVersion(app.version) : app.version;
        const std::wstring store = services_->formatVersion
                                       ? services_->formatVersion(offer.versionName)
                                       : offer.versionName;
        const std::wstring text = own + L" → " + store;
        RowList_SetPartText(Rows(), row, vexa::apps::installed_skin::kVersion, text.c_str());
    }
    // Shown whatever the base decided; its greying for an unfinished task is left in place.
    RowList_SetPartVisible(Rows(), row, vexa::apps::installed_skin::kUpgrade, 1);
}

// The app is dropped from the cache of upgradable apps only if it had a row here.
bool CUpgradeWnd::RemoveAppItem(const std::wstring& package) {
    if (!CInstalledWnd::RemoveAppItem(package)) {
        return false;
    }
    if (services_ && services_->uncacheUpgradableApp) {
        services_->uncacheUpgradableApp(package);
    }
    return true;
}

// Greys the button also for a task that was started elsewhere than in this list. The base's
// OnPackageTaskDeleted enables it again.
void CUpgradeWnd::OnPackageTaskAdded(const std::wstring& package) {
    if (const int row = RowOfPackage(package, true)) {
        RowList_SetPartDisabled(Rows(), row, skin::kUpgrade, 1);
        Plugin_Redraw(Rows(), 0);
    }
}

// Runs after UpgradeItem has queued the task and turns the button into a progress label. Offered
// has shown that services_ is set, so it is used below without another check.
void CUpgradeWnd::OnUpgradeClicked(int row) {
    vexa::apps::UpgradeOffer offer;
    if (!Offered(PackageOfRow(row), &offer)) {
        return;
    }
    const std::wstring version =
        services_->formatVersion ? services_->formatVersion(offer.versionName) : offer.versionName;
    RowList_SetPartText(Rows(), row, skin::kUninstall, version.c_str());
    RowList_SetPartText(Rows(), row, skin::kUpgrade, LoadResString(kUpgradingText).c_str());
    RowList_SetPartDisabled(Rows(), row, skin::kUpgrade, 1);
    Plugin_Redraw(Rows(), 0);
}

// The cache is saved after the base has taken the window's parts down, and only if a save function
// is set.
void CUpgradeWnd::OnDestroy() {
    CInstalledWnd::OnDestroy();
    if (services_ && services_->saveUpdateCache) {
        services_->saveUpdateCache();
    }
}
