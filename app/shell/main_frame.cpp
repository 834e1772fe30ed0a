/*
 * Runs the main window: its tab pages, caption buttons, tray icon, options menu and the messages
 * sent to it. Skin events arrive as WM_PLUGIN_EVENT and are looked up in kEvents, while other
 * requests come in through the message map. A page is built when its tab is first shown and
 * afterwards only hidden and shown, with m_nCurrentTab and m_pCurrentPage following the choice.
 * OnCreate has to bind the skin layout before it touches pages or buttons, and leaves the device
 * check to a posted VM_AFTER_CREATE. OnDestroy joins the workers before it destroys the pages they
 * may serve.
 */
#include "app/shell/main_frame.h"

#include <string_view>

#include "app/apps/page/app_page.h"
#include "app/apps/task/ui/task_animate_wnd.h"
#include "app/apps/task/ui/task_manage_wnd.h"
#include "app/contacts/contact_page.h"
#include "app/contacts/quick_add_contact_dlg.h"
#include "app/messages/message_page.h"
#include "app/pictures/ui/picture_page.h"
#include "app/shell/app_upgrade_info.h"
#include "app/shell/competitor_suites.h"
#include "app/shell/default_folders.h"
#include "app/shell/home_page.h"
#include "app/shell/log_in_dlg.h"
#include "app/shell/login_manager.h"
#include "app/shell/main_frame_placement.h"
#include "app/shell/new_version_info.h"
#include "app/shell/register_dlg.h"
#include "app/shell/session_callbacks.h"
#include "app/shell/settings_dlg.h"
#include "app/shell/suggestion_feedback_dlg.h"
#include "app/shell/update_info_cache.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/shell/zunaria_update.h"
#include "app/themes/ui/theme_page.h"
#include "app/ui/about_dlg.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/common_util.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/text_fitting.h"
#include "app/ui/version_text.h"
#include "common/appakg.h"
#include "common/korlib.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/dialog.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window_endpoint_adapter.h"
#include "platform/ui/window_move.h"
#include "settings/QLM.h"
#include "store/tivola.h"

using vexa::shell::Tab;

namespace {

// What each tab shows and counts.
struct TabDescription {
    // Node name of the tab's button. The same name must stand in kEvents, or a selection of the
    // tab never reaches OnTabSelected.
    const wchar_t* button;
    // Skin node to which ShowPage attaches the page's window.
    const wchar_t* placeholder;
    // Identifies the page in VM_PAGE_DATA_LOADED and towards the load helper; it need not equal
    // the tab index.
    int pageType;
    int statisticsEvent;
};

// Rows must stay in the order of the Tab values, because Describe casts a tab straight to an
// index. SelectTab records the last column: choosing row 1, the messages tab, records 28.
constexpr TabDescription kTabs[vexa::shell::kTabCount] = {
    {L"tab_btn_home", L"home_page", vexa::kPageHome, 25},
    {L"tab_btn_message", L"message_page", vexa::kPageMessages, 28},
    {L"tab_btn_contact", L"contact_page", vexa::kPageContacts, 27},
    {L"tab_btn_app", L"app_page", vexa::kPageApps, 26},
    {L"tab_btn_picture", L"picture_page", vexa::kPagePictures, 29},
    {L"tab_btn_theme", L"theme_page", vexa::kPageThemes, 30},
};

constexpr UINT kCaptionTipId = 101;
// Has to be the message that the map routes to OnTrayNotify, otherwise clicks on the tray icon go
// nowhere.
constexpr UINT kTrayCallback = vexa::VM_TRAY_NOTIFY;
constexpr UINT kTitleTextId = 388;

const TabDescription& Describe(Tab tab) {
    return kTabs[static_cast<int>(tab)];
}

// Finds the tab by the node's name. A null node, a node without a name and an unknown name all
// give -1, which OnTabSelected ignores.
int TabIndexOfButton(IPlugin* node) {
    const wchar_t* name = node ? node->GetName() : nullptr;
    for (int i = 0; name && i < vexa::shell::kTabCount; ++i) {
        if (std::wstring_view(name) == kTabs[i].button) {
            return i;
        }
    }
    return -1;
}

// The right and bottom edges count as outside, so two adjoining rectangles never both claim a
// point: with left 0 and right 10, x = 9 is inside and x = 10 is not.
bool IsInside(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

}  // namespace

// Pairs a node name and an event code with a handler: the tab buttons answer a selection, the
// other nodes a click. The null row ends the table, so new rows go above it.
const PluginEventEntry<CMainFrame> CMainFrame::kEvents[] = {
    {L"sysOption", PLUGIN_EVENT_CLICK, &CMainFrame::OnOptionButton},
    {L"sysClose", PLUGIN_EVENT_CLICK, &CMainFrame::OnCloseNode},
    {L"sysMin", PLUGIN_EVENT_CLICK, &CMainFrame::OnMinimizeNode},
    {L"tab_btn_home", PLUGIN_EVENT_TAB_SELECT, &CMainFrame::OnTabSelected},
    {L"tab_btn_message", PLUGIN_EVENT_TAB_SELECT, &CMainFrame::OnTabSelected},
    {L"tab_btn_contact", PLUGIN_EVENT_TAB_SELECT, &CMainFrame::OnTabSelected},
    {L"tab_btn_app", PLUGIN_EVENT_TAB_SELECT, &CMainFrame::OnTabSelected},
    {L"tab_btn_picture", PLUGIN_EVENT_TAB_SELECT, &CMainFrame::OnTabSelected},
    {L"tab_btn_theme", PLUGIN_EVENT_TAB_SELECT, &CMainFrame::OnTabSelected},
    {L"Update_SW_Btn", PLUGIN_EVENT_CLICK, &CMainFrame::OnUpdateButton},
    {L"IssueFeedbackBtn", PLUGIN_EVENT_CLICK, &CMainFrame::OnFeedbackButton},
    {L"log_in_btn", PLUGIN_EVENT_CLICK, &CMainFrame::OnLoginButton},
    {L"exit_longin_btn", PLUGIN_EVENT_CLICK, &CMainFrame::OnLogoutButton},
    {L"task_click_button", PLUGIN_EVENT_CLICK, &CMainFrame::OnTaskCentreButton},
    {L"task_center_button", PLUGIN_EVENT_CLICK, &CMainFrame::OnTaskCentreButton},
    {nullptr, 0, nullptr},
};

// The TaskFlight lives as long as the frame; OnDestroy stops it but keeps the object, which is why
// the handlers use m_pTaskFlight without a null check.
CMainFrame::CMainFrame()
    : m_pTaskFlight(std::make_unique<vexa::task::TaskFlight>()), m_closeTipDlg(this) {}

CMainFrame::~CMainFrame() {
    // A window that is still alive is destroyed here, because from the base class destructor a
    // virtual call could no longer reach this class's OnDestroy.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    // Both waits come before the members are destroyed, so that neither the logout thread nor the
    // service starter works on a frame that is already gone.
    JoinLogoutThread();
    m_serviceStarter.Wait();
    m_initOver.Release();
    m_optionsMenu.m_menus.clear();
    // m_guardState goes last and writes the operations still open to the log.
}

const MessageMap* CMainFrame::GetMessageMap() const {
    using namespace vexa;
    // Built on the first call and kept, so the returned pointer stays valid. CWnd's map is given
    // as the base, where messages without a row here can still be found.
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {
            OnMessage(WM_PLUGIN_EVENT, &CMainFrame::OnPluginEventMessage),
            OnMessage(WM_COPYDATA, &CMainFrame::OnCopyData),
            OnMessage(VM_DEVICE_CONNECTED, &CMainFrame::OnDeviceConnected),
            OnMessage(VM_DEVICE_DISCONNECTED, &CMainFrame::OnDeviceDisconnected),
            OnMessage(VM_SELECT_TAB, &CMainFrame::OnSelectTab),
            OnMessage(VM_DEVICE_LIST_CHANGED, &CMainFrame::OnDeviceListChanged),
            OnMessage(VM_TRAY_NOTIFY, &CMainFrame::OnTrayNotify),
            OnMessage(VM_INCOMING_CALL, &CMainFrame::OnIncomingCall),
            OnMessage(VM_NEW_SHORT_MSG, &CMainFrame::OnNewShortMessage),
            OnMessage(VM_DEVICE_RELEASED, &CMainFrame::OnDeviceReleased),
            OnMessage(VM_REFRESH_DEVICE_LIST, &CMainFrame::OnRefreshDeviceList),
            OnMessage(VM_QUERY_TRUE, &CMainFrame::OnQueryTrue),
            OnMessage(VM_DISCONNECT_DEVICE, &CMainFrame::OnDisconnectDevice),
            OnMessage(VM_CONNECT_DEVICE, &CMainFrame::OnConnectDevice),
            OnMessage(VM_CONNECT_FINISHED, &CMainFrame::OnConnectFinished),
            OnMessage(VM_AUTO_CONNECT, &CMainFrame::OnAutoConnect),
            OnMessage(VM_CONNECT_RESULT, &CMainFrame::OnConnectResult),
            OnMessage(VM_CLOSE_APP_PAGE, &CMainFrame::OnCloseAppPage),
            OnMessage(VM_UPDATE_VERSION_CAPTION, &CMainFrame::OnUpdateVersionCaption),
            OnMessage(VM_AFTER_CREATE, &CMainFrame::OnAfterCreate),
            OnMessage(VM_LOGOUT_FINISHED, &CMainFrame::OnLogoutFinished),
            OnMessage(VM_FLASH_FIRMWARE_FILE, &CMainFrame::OnFlashFirmwareFile),
            OnMessage(VM_SHOW_ABOUT, &CMainFrame::OnShowAbout),
            OnMessage(VM_SHOW_SETTINGS, &CMainFrame::OnShowSettings),
            OnMessage(VM_OPEN_MAKER_SITE, &CMainFrame::OnOpenMakerSite),
            OnMessage(VM_OPEN_PHONE_SITE, &CMainFrame::OnOpenPhoneSite),
            OnMessage(VM_OPEN_FORUM, &CMainFrame::OnOpenForum),
            OnMessage(VM_OPEN_DOWNLOAD_SITE, &CMainFrame::OnOpenDownloadSite),
            OnMessage(VM_OPEN_FAQ, &CMainFrame::OnOpenFaq),
            OnMessage(VM_CHECK_PC_UPDATE, &CMainFrame::OnCheckProgramUpdate),
            OnMessage(VM_TASK_NOTIFY, &CMainFrame::OnTaskNotify),
            OnMessage(VM_LOGIN_STATE_CHANGED, &CMainFrame::OnLoginStateMessage),
            OnMessage(VM_TASK_ANIMATION_STEP, &CMainFrame::OnTaskAnimationStep),
            OnMessage(VM_SHOW_PUSHED_SMS, &CMainFrame::OnShowPushedSms),
            OnMessage(VM_REFRESH_MESSAGES, &CMainFrame::OnRefreshMessages),
            OnMessage(VM_PAGE_DATA_LOADED, &CMainFrame::OnPageDataLoaded),
            OnMessage(VM_LOAD_PAGE_DATA, &CMainFrame::OnLoadPageData),
            OnMessage(VM_SHOW_STORE_PAGE, &CMainFrame::OnShowStorePage),
            OnMessage(VM_QUERY_INSTALLING, &CMainFrame::OnQueryInstalling),
            OnMessage(VM_START_TASK_ANIMATION, &CMainFrame::OnStartTaskAnimation),
        }};
    return &map;
}

// Null until the tab has been shown once, and for the apps tab again after OnCloseAppPage, so
// callers have to check the result.
CTabPageWnd* CMainFrame::Page(Tab tab) const {
    return m_pages[static_cast<int>(tab)].get();
}

// Null when BindMainLayout found no node of that name; callers check before use.
IPlugin* CMainFrame::TabButton(Tab tab) const {
    return m_tabButtons[static_cast<int>(tab)];
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

int CMainFrame::OnCreate() {
    // A waiter on the init-over object (a web page handing over a firmware offer) wakes when
    // the window is ready or has failed: the object is released on every way out.
    m_initOver.Create(vexa::platform::object_names::kInitOver);
    struct ReleaseOnReturn {
        vexa::platform::NamedObject& object;
        ~ReleaseOnReturn() { object.Release(); }
    } releaseInitOver{m_initOver};

    // Everything below relies on the skin nodes, so creation is given up with -1 when they cannot
    // be bound.
    if (!BindMainLayout()) {
        return -1;
    }
    m_hSelf = GetSafeHwnd();
    // OnDestroy sets this back to null, so that session callbacks are not aimed at a window that
    // no longer exists.
    vexa::shell::SetSessionCallbackWindow(GetSafeHwnd());
    m_pCurrentPage = nullptr;
    SetPhoneTabsEnabled(false);
    // Set directly and not through SelectTab, which would also record a tab choice that the user
    // never made.
    m_nCurrentTab = static_cast<int>(Tab::Home);
    ShowPage(Tab::Home);
    PlaceWindow();
    AddTrayIcon();
    vexa::shell::EnsureDefaultFolders();
    CreateTaskCentreWindow();
    // Has to follow PlaceWindow, since the end point is kept in screen coordinates.
    PlaceTaskFlightEnd();
    AttachTaskAndAccountDisplays();
    m_serviceStarter.Start();
    BuildOptionsMenu();
    RefreshUpdateCaption();
    m_pShadow = AttachShadow(this);
    // Posted and not called, so that the message box and the device thread in OnAfterCreate wait
    // until creation has finished and messages are being handled.
    PostMessage(vexa::VM_AFTER_CREATE, 0, 0);
    return 0;
}

// Attaches the skin and looks up the nodes that are used later. Only a failed attach or a missing
// root makes it fail; a missing button leaves its pointer null, and the code that uses the pointer
// checks for that.
bool CMainFrame::BindMainLayout() {
    const HWND window = GetSafeHwnd();
    if (!WindowManager_Attach(vexa::app::AppStyle(), window, kMainFrameLayout)) {
        LOG_Error("[CMainFrame] The layout mainframe cannot be attached.%s:%d", __FILE__, __LINE__);
        return false;
    }
    m_pRoot = GetPluginByName(window, kMainFrameLayout);
    if (!m_pRoot) {
        LOG_Error("[CMainFrame] The node mainframe is missing.%s:%d", __FILE__, __LINE__);
        return false;
    }
    for (int i = 0; i < vexa::shell::kTabCount; ++i) {
        m_tabButtons[i] = GetPluginByName(window, kTabs[i].button);
    }
    // The apps tab does not depend on a phone: SetPhoneTabsEnabled switches only messages and
    // contacts, so this button is enabled once, here.
    if (IPlugin* apps = TabButton(Tab::Apps)) {
        apps->SetDisabled(0);
    }
    SetTextMeasuringNode(GetPluginByName(window, kMeasuringNodeName));
    m_pUpdateButton = GetPluginByName(window, L"Update_SW_Btn");
    m_pOptionButton = GetPluginByName(window, L"sysOption");
    m_pMinimizeButton = GetPluginByName(window, L"sysMin");
    m_pCloseButton = GetPluginByName(window, L"sysClose");
    m_pFeedbackButton = GetPluginByName(window, L"IssueFeedbackBtn");
    m_captionTip.Create(kCaptionTipId);
    return true;
}

void CMainFrame::PlaceWindow() {
    const RECT rect = vexa::shell::PlaceMainFrame(GetWorkArea());
    MoveWindow(rect, TRUE);
    RECT placed{};
    // Read back after the move, so the log shows where the window really landed and not merely
    // what was asked for.
    GetWindowRect(&placed);
    LOG_Info("[CMainFrame] Placed at %d,%d size %dx%d.%s:%d", static_cast<int>(placed.left),
             static_cast<int>(placed.top), static_cast<int>(placed.Width()),
             static_cast<int>(placed.Height()), __FILE__, __LINE__);
}

// OnCloseButton can call this again before hiding the window, with the same icon id, when the icon
// from OnCreate may still be there.
void CMainFrame::AddTrayIcon() {
    const std::wstring icon =
        vexa::text::Utf8ToWide(vexa::platform::ProgramFile("skin/app_icon.svg"));
    m_trayIcon.Add(GetSafeHwnd(), vexa::shell::kTrayIconId, kTrayCallback, icon,
                   LoadResString(kTitleTextId));
}

void CMainFrame::BuildOptionsMenu() {
    using namespace vexa;
    CMenuWnd* root = m_optionsMenu.CreateMenuWnd(this, nullptr);
    CMenuWnd* links = root ? m_optionsMenu.CreateMenuWnd(this, root) : nullptr;
    // Both menus must exist before the first item goes in, so a failure never leaves a menu that
    // is filled only in part.
    if (!root || !links) {
        LOG_Error("[CMainFrame] The options menu cannot be made.%s:%d", __FILE__, __LINE__);
        return;
    }
    // The third argument is one of the frame's own messages and needs a row in the message map.
    // The item that carries the links submenu has 0 there instead.
    root->InsertItem(0, 1047, VM_CHECK_PC_UPDATE, nullptr);
    root->InsertItem(1, 1049, 0, links);
    root->InsertItem(2, 1042, VM_SHOW_SETTINGS, nullptr);
    root->InsertItem(3, 1048, VM_OPEN_FAQ, nullptr);
    root->InsertItem(4, 1041, VM_SHOW_ABOUT, nullptr);
    links->InsertItem(0, 1043, VM_OPEN_MAKER_SITE, nullptr);
    links->InsertItem(1, 1044, VM_OPEN_PHONE_SITE, nullptr);
    links->InsertItem(2, 1045, VM_OPEN_FORUM, nullptr);
    links->InsertItem(3, 1046, VM_OPEN_DOWNLOAD_SITE, nullptr);
}

// Makes only what is missing: the object on the first call, the window whenever it has none.
// Calling it again therefore retries after a failure. Afterwards m_pTaskManageWnd is not null, but
// it may still have no window.
void CMainFrame::CreateTaskCentreWindow() {
    if (!m_pTaskManageWnd) {
        m_pTaskManageWnd = std::make_unique<vexa::task::CTaskManageWnd>();
    }
    if (!m_pTaskManageWnd->GetSafeHwnd() && !m_pTaskManageWnd->Create(nullptr)) {
        LOG_Error("[CMainFrame] The task centre window cannot be made.%s:%d", __FILE__, __LINE__);
    }
}

void CMainFrame::RefreshUpdateCaption() {
    if (!m_pUpdateButton) {
        return;
    }
    std::wstring text = LoadResString(857) + CModulePath::GetFileVersion();
    // Preset to 0, so the button stays disabled if the call below leaves the value untouched.
    int newVersionMark = 0;
    QLM_GetNewVersionMark(&newVersionMark);
    std::wstring description;
    std::wstring newVersion;
    vexa::shell::ReadNewVersionInfo(description, newVersion);
    // Both signs are required: a mark of 1 with an empty version text still disables the button
    // and shows text 1028 instead of 779.
    const bool haveNewVersion = newVersionMark == 1 && !newVersion.empty();
    m_pUpdateButton->SetDisabled(haveNewVersion ? 0 : 1);
    text += L"  " + LoadResString(haveNewVersion ? 779 : 1028);
    m_pUpdateButton->SetText(text.c_str());
    Plugin_Redraw(m_pUpdateButton, 1);
}

void CMainFrame::OnDestroy() {
    m_captionTip.m_bClosing = TRUE;
    // The tip is silenced first, with its timer stopped, because its window is destroyed only near
    // the end, after all the waits below.
    if (m_captionTip.GetSafeHwnd()) {
        m_captionTip.ShowWindow(SW_HIDE);
        m_captionTip.KillTimer(1);
    }
    // Comes ahead of the joins, so that whatever watches m_guardState can learn of the end while
    // its thread is still being waited for.
    m_guardState.SignalWindowDestroyed();
    vexa::shell::SetSessionCallbackWindow(nullptr);
    DetachTaskAndAccountDisplays();
    // The workers and page loads are waited for before DestroyPages, so none of them can deliver
    // to a page that is being destroyed.
    m_deviceListWorkers.JoinAll();
    m_loadHelper.WaitAll();
    DestroyPages();
    // Saved once the pages are gone, because the app page changes this cache through the services
    // from MakeAppPage and an earlier save could miss its last change.
    UpdateInfoCache::Save();
    // Freed only after the pages, since the app page's findOffer service looks up these products.
    AppUpgradeInfo::FreeProducts();
    // Null when OnAfterCreate has not run yet or found no connection manager.
    if (m_pDeviceCheck) {
        m_pDeviceCheck->Stop();
    }
    for (auto& toast : m_toasts) {
        if (toast->GetSafeHwnd()) {
            toast->DestroyWindow();
        }
    }
    m_toasts.clear();
    m_pTaskManageWnd.reset();
    m_pTaskFlight->Stop();
    m_trayIcon.Remove();
    if (m_pShadow) {
        m_pShadow->DestroyWindow();
        m_pShadow.reset();
    }
    if (m_captionTip.GetSafeHwnd()) {
        m_captionTip.DestroyWindow();
    }
    SetTextMeasuringNode(nullptr);
    m_pRoot = nullptr;
    // The loop in main does not stop when the last window closes, so the main window has to ask
    // for the end itself. A frame that is not the main window leaves the loop running.
    if (AfxGetMainWnd() == this) {
        PostQuitMessage(0);
    }
}

// m_pCurrentPage is a plain pointer to an object owned by m_pages, so it has to be cleared
// together with them.
void CMainFrame::DestroyPages() {
    for (auto& page : m_pages) {
        if (page) {
            page->DestroyWindow();
            page.reset();
        }
    }
    m_pCurrentPage = nullptr;
}

void CMainFrame::OnMove(int x, int y) {
    CWnd::OnMove(x, y);
    // PlaceWindow moves the window before OnCreate has attached the shadow, so the pointer can
    // still be null here.
    if (m_pShadow) {
        m_pShadow->FollowOwner();
    }
    PlaceTaskFlightEnd();
}

// Takes the bottom centre of the layout node, or of the button when that node is missing, as the
// end of the flight. A rectangle with left 100, right 160 and bottom 40 gives the client point
// (130, 40), which is then turned into screen coordinates. Since that goes stale with each move,
// OnMove calls this again. Without a usable node the previous end point stays.
void CMainFrame::PlaceTaskFlightEnd() {
    IPlugin* target = GetPluginByName(GetSafeHwnd(), L"task_center_layout");
    target = target ? target : GetPluginByName(GetSafeHwnd(), L"task_center_button");
    RECT rect{};
    if (!target || !target->GetRect(&rect)) {
        return;
    }
    POINT end{rect.left + (rect.right - rect.left) / 2, rect.bottom};
    ClientToScreen(&end);
    m_pTaskFlight->SetEndPoint(end);
}

// ---------------------------------------------------------------------------------------
// Pages and tabs

void CMainFrame::SetPhoneTabsEnabled(bool enabled) {
    for (Tab tab : {Tab::Messages, Tab::Contacts}) {
        if (IPlugin* button = TabButton(tab)) {
            button->SetDisabled(enabled ? 0 : 1);
        }
    }
}

// Builds the page on first use and reuses it later. OnShow is called here only for a page that
// existed already; a new page has just its Create to set itself up.
void CMainFrame::ShowPage(Tab tab) {
    const TabDescription& description = Describe(tab);
    IPlugin* placeholder = GetPluginByName(GetSafeHwnd(), description.placeholder);
    auto& page = m_pages[static_cast<int>(tab)];
    if (page && page->GetSafeHwnd()) {
        if (placeholder) {
            placeholder->AttachWindow(page->GetSafeHwnd());
        }
        page->ShowWindow(SW_SHOW);
        page->OnShow();
    } else {
        page = MakePage(tab);
        if (!page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{}, this, 1)) {
            LOG_Error("[CMainFrame] A page cannot be made.%s:%d", __FILE__, __LINE__);
            // The slot is emptied again, so the next choice of this tab starts over with a new
            // page.
            page.reset();
            return;
        }
        if (placeholder) {
            placeholder->AttachWindow(page->GetSafeHwnd());
        }
    }
    m_pCurrentPage = page.get();
}

void CMainFrame::HidePage(Tab tab) {
    CTabPageWnd* page = Page(tab);
    if (!page || !page->GetSafeHwnd()) {
        return;
    }
    page->ShowWindow(SW_HIDE);
    page->OnHide();
    // A load for a page that leaves the screen is cancelled, except for the home page. When the
    // cancelled result reaches OnPageDataLoaded, the page then on screen gets its data requested.
    if (tab != Tab::Home) {
        m_loadHelper.CancelLoading(static_cast<PageType>(Describe(tab).pageType));
    }
}

void CMainFrame::SelectTab(Tab tab) {
    const int index = static_cast<int>(tab);
    // The page is tested as well as the index: after a failed Create or after OnCloseAppPage the
    // tab is still current but has no page, and choosing it again has to build one.
    if (index == m_nCurrentTab && Page(tab)) {
        return;  // the tab that is shown already
    }
    const Tab previous = static_cast<Tab>(m_nCurrentTab);
    if (Page(previous)) {
        HidePage(previous);
    }
    // Set before ShowPage, because OnLoadPageData drops a request for the apps page unless this
    // index already names the apps tab.
    m_nCurrentTab = index;
    ShowPage(tab);
    tlyo_record(Describe(tab).statisticsEvent);
}

LRESULT CMainFrame::OnTabSelected(IPlugin* node, int, int) {
    const int index = TabIndexOfButton(node);
    if (index >= 0) {
        SelectTab(static_cast<Tab>(index));
    }
    return 0;
}

LRESULT CMainFrame::OnSelectTab(WPARAM wParam, LPARAM) {
    // Home, messages, contacts, apps and pictures; the themes tab is never chosen this way.
    if (wParam > static_cast<WPARAM>(Tab::Pictures)) {
        // WPARAM is unsigned, so a negative number arrives as a very large one and ends here too.
        return 0;
    }
    const Tab tab = static_cast<Tab>(wParam);
    if (IPlugin* button = TabButton(tab)) {
        // Should this raise a selection event of its own, the SelectTab below finds the tab
        // already shown and returns without recording it twice.
        button->SetCheck(1);
    }
    SelectTab(tab);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Caption, close and tray

LRESULT CMainFrame::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    // The node travels in wParam and the event's arguments in lParam; without arguments nothing is
    // dispatched.
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? DispatchPluginEvent<CMainFrame>(*this, kEvents,
                                                  reinterpret_cast<IPlugin*>(wParam), *args)
                : 0;
}

LRESULT CMainFrame::OnOptionButton(IPlugin* node, int, int) {
    RECT rect{};
    node->GetRect(&rect);
    // The node's rectangle is in client coordinates, while the menu is placed on the screen.
    ClientToScreen(&rect);
    m_optionsMenu.Toggle(rect);
    return 0;
}

LRESULT CMainFrame::OnCloseNode(IPlugin*, int, int) {
    OnCloseButton();
    return 0;
}

// Option 1 hides the window, 0 closes it, and any other value does nothing. The option is read
// after the dialog, so a choice stored there takes effect at once. Leaving the dialog without IDOK
// keeps the window as it is.
void CMainFrame::OnCloseButton() {
    tlyo_record(23);
    int enquiry = 0;
    QLM_GetEnquiryOfAppCloseOption(&enquiry);
    const bool asked = enquiry == 1;
    if (asked && m_closeTipDlg.DoModal() != IDOK) {
        return;
    }
    int option = 0;
    QLM_GetAppCloseOption(&option);
    if (option == 1) {
        if (!asked) {
            AddTrayIcon();
        }
        HideToTray();
    } else if (option == 0) {
        // Posted, so that the window is closed after this click has been handled and not while the
        // skin is still working on the button.
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// Without a tray icon there would be nothing to bring a hidden window back with, so it is
// minimized instead.
void CMainFrame::HideToTray() {
    if (m_trayIcon.IsShown()) {
        ShowWindow(SW_HIDE);
    } else {
        ShowWindow(SW_MINIMIZE);
    }
}

LRESULT CMainFrame::OnMinimizeNode(IPlugin*, int, int) {
    tlyo_record(24);
    ShowWindow(SW_MINIMIZE);
    return 0;
}

LRESULT CMainFrame::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    // While a modal dialog is open the tray is ignored; otherwise the frame could be hidden or
    // closed underneath it.
    if (ModalDialogDepth() > 0 || wParam != vexa::shell::kTrayIconId) {
        return 0;
    }
    if (lParam == WM_LBUTTONDBLCLK) {
        ToggleFromTray();
    } else if (lParam == WM_RBUTTONUP) {
        RestoreAndRaise(*this);
        POINT cursor{};
        GetCursorPos(&cursor);
        // The chosen command comes back to this window in OnCommand.
        TrackPopupMenu({{vexa::shell::kTrayRestoreCommand, L"还原窗口"},
                        {vexa::shell::kTrayExitCommand, L"退出程序"}},
                       cursor, GetSafeHwnd());
    }
    return 0;
}

void CMainFrame::ToggleFromTray() {
    if (IsWindowVisible()) {
        HideToTray();
    } else {
        ShowWindow(SW_SHOWNORMAL);
        RestoreAndRaise(*this);
    }
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM) {
    switch (LOWORD(wParam)) {
        case vexa::shell::kTrayRestoreCommand:
            RestoreAndRaise(*this);
            return TRUE;
        case vexa::shell::kTrayExitCommand:
            // Goes straight to WM_CLOSE and past OnCloseButton, so the option to hide in the tray
            // does not apply to an exit chosen from the tray menu.
            PostMessage(WM_CLOSE, 0, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

// Looks at mouse messages before they are dispatched. A press on the free part of the caption
// becomes a window move, and is swallowed only when that move could be started.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
    // Moves with the left or right button held are left out, so no tip appears during a drag.
    if (msg->message == WM_MOUSEMOVE && !(msg->wParam & (MK_LBUTTON | MK_RBUTTON))) {
        ShowCaptionTip(msg->pt);
    } else if (msg->message == WM_LBUTTONDOWN && IsOnCaption(msg->pt)) {
        // The skin draws the caption, so the window is moved from here.
        return StartWindowMove(*this) ? TRUE : FALSE;
    }
    return CWnd::PreTranslateMessage(msg);
}

// True on the caption row except over the option, minimize and close buttons: a press there must
// go on to the skin as a click and not start a window move.
bool CMainFrame::IsOnCaption(POINT cursor) const {
    IPlugin* caption = GetPluginByName(GetSafeHwnd(), L"caption_row");
    RECT rect{};
    if (!caption || !caption->GetRect(&rect)) {
        return false;
    }
    // The message gives a screen position, whereas the nodes' rectangles are client coordinates.
    // The cursor is a copy, so the caller's point is unchanged.
    ScreenToClient(&cursor);
    if (!IsInside(rect, cursor)) {
        return false;
    }
    for (IPlugin* button : {m_pOptionButton, m_pMinimizeButton, m_pCloseButton}) {
        RECT area{};
        if (button && button->GetRect(&area) && IsInside(area, cursor)) {
            return false;
        }
    }
    return true;
}

// Runs for each mouse move without a pressed button, so it returns early while a tip is up or the
// options menu is open. A button missing from the skin is passed over.
void CMainFrame::ShowCaptionTip(POINT cursor) {
    if (!m_captionTip.GetSafeHwnd() || m_captionTip.IsWindowVisible() ||
        m_optionsMenu.IsVisible()) {
        return;
    }
    ScreenToClient(&cursor);
    const struct {
        IPlugin* node;
        UINT text;
    } buttons[] = {{m_pOptionButton, 770}, {m_pMinimizeButton, 771}, {m_pCloseButton, 772}};
    for (const auto& button : buttons) {
        RECT rect{};
        if (button.node && button.node->GetRect(&rect) && IsInside(rect, cursor)) {
            ShowRemindPopupByValue(button.node, this, &m_captionTip, LoadResString(button.text));
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Buttons of the tab row and the status row

LRESULT CMainFrame::OnUpdateButton(IPlugin*, int, int) {
    // OnCheckProgramUpdate starts the same check from the options menu but records 17, which keeps
    // the two ways apart.
    tlyo_record(34);
    vexa::shell::ZunariaUpdate().CheckManually(this);
    return 0;
}

LRESULT CMainFrame::OnFeedbackButton(IPlugin*, int, int) {
    tlyo_record(16);
    CSuggestionFeedbackDlg dialog(this);
    if (dialog.DoModal() == IDOK) {
        ShowMessageBox(LoadResString(1030).c_str(), LoadResString(1029).c_str(), MB_OK, this);
    }
    return 0;
}

LRESULT CMainFrame::OnLoginButton(IPlugin*, int, int) {
    CLogInDlg login(this);
    // Registration opens only once the login dialog has closed without IDOK and with
    // m_nRegisterWanted set; a plain cancel ends here.
    if (login.DoModal() != IDOK && login.m_nRegisterWanted) {
        CRegisterDlg registration(this);
        registration.DoModal();
    }
    return 0;
}

LRESULT CMainFrame::OnTaskCentreButton(IPlugin*, int, int) {
    tlyo_record(36);
    CreateTaskCentreWindow();
    // The object exists after the call above, but its window may have failed again, so the handle
    // is what counts.
    if (m_pTaskManageWnd->GetSafeHwnd()) {
        m_pTaskManageWnd->ShowWindow(SW_SHOW);
        // A null window to insert after means HWND_TOP: with these flags the call raises the
        // window and keeps its position and size.
        m_pTaskManageWnd->SetWindowPos(nullptr, 0, 0, 0, 0,
                                       SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Messages

LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // dwData tells what the sender wants; any request other than the firmware one is answered with
    // FALSE.
    if (!data || data->dwData != vexa::shell::kWebFirmwareRequest) {
        return FALSE;
    }
    CHomePage* home = HomePage();
    // FALSE also tells the sender that there is no home page yet or that the page turned the
    // request down.
    return home && home->OnWebFirmwareRequest(data) ? TRUE : FALSE;
}

LRESULT CMainFrame::OnRefreshDeviceList(WPARAM, LPARAM) {
    if (CHomePage* home = HomePage()) {
        home->RefreshDeviceList();
    }
    return 0;
}

// A cast of a null page gives null, so the result is null as long as the home page has not been
// made.
CHomePage* CMainFrame::HomePage() const {
    return dynamic_cast<CHomePage*>(Page(Tab::Home));
}

CMessagePage* CMainFrame::MessagePage() const {
    return dynamic_cast<CMessagePage*>(Page(Tab::Messages));
}

// Makes the page object and wires it up; ShowPage creates the window afterwards. The pages keep
// pointers to flags in ThePhoneDataLoadState(), which therefore has to outlive them. Any tab not
// named below gets the home page.
std::unique_ptr<CTabPageWnd> CMainFrame::MakePage(Tab tab) {
    if (tab == Tab::Messages) {
        auto messages = std::make_unique<CMessagePage>();
        messages->SetReloadedFlags(&ThePhoneDataLoadState().shortMessages,
                                   &ThePhoneDataLoadState().mediaMessages);
        // The dialog's results are the page's: 0 stored, 1 failed, 2 cancelled.
        messages->quickAddContact = [](const std::wstring& number, CWnd* parent) {
            return static_cast<int>(RunQuickAddContact(number, parent, false, nullptr));
        };
        return messages;
    }
    if (tab == Tab::Contacts) {
        auto contacts = std::make_unique<CContactPage>();
        contacts->SetReloadedFlags(&ThePhoneDataLoadState().contacts,
                                   &ThePhoneDataLoadState().callRecords);
        return contacts;
    }
    if (tab == Tab::Apps) {
        return MakeAppPage();
    }
    if (tab == Tab::Themes) {
        return std::make_unique<CThemePage>();
    }
    if (tab == Tab::Pictures) {
        return std::make_unique<CPicturePage>();
    }
    auto home = std::make_unique<CHomePage>();
    // The home page talks to the frame through this handle and these message numbers, so the
    // frame's window must exist by now and each number needs its row in the message map.
    home->SetFrameTarget(GetSafeHwnd(), vexa::VM_SELECT_TAB, vexa::VM_QUERY_TRUE,
                         vexa::VM_DISCONNECT_DEVICE, vexa::VM_CONNECT_DEVICE);
    return home;
}

// Gives the app page its access to the upgrade data as callbacks. Two stores are involved:
// AppUpgradeInfo holds the products on offer, UpdateInfoCache the upgradable apps that are saved.
std::unique_ptr<CTabPageWnd> CMainFrame::MakeAppPage() {
    vexa::apps::AppPageServices services;
    // The result says whether a product exists. The offer may be null when only that answer is
    // wanted, and it is left unchanged when nothing is found.
    services.findOffer = [](const std::wstring& package, vexa::apps::UpgradeOffer* offer) {
        const StoreProduct* product = AppUpgradeInfo::FindProduct(package);
        if (product && offer) {
            offer->versionName =
                product->versionName ? vexa::text::AnsiToWide(product->versionName) : L"";
            offer->appName = product->appName ? vexa::text::AnsiToWide(product->appName) : L"";
            offer->fileUrl = product->fileUrl ? vexa::text::AnsiToWide(product->fileUrl) : L"";
        }
        return product != nullptr;
    };
    services.formatVersion = FormatVersionName;
    services.storeUpgradeCount = [](int count) { UpdateInfoCache::SetUpgradeCount(count); };
    // An app without a product in AppUpgradeInfo is not cached at all.
    services.cacheUpgradableApp = [](const vexa::Appakg& app) {
        if (const StoreProduct* product = AppUpgradeInfo::FindProduct(app.GetPackage())) {
            // A second filling from the same check replaces the app's entry.
            UpdateInfoCache::RemoveApp(app.GetPackage());
            UpdateInfoCache::AddApp(app, *product);
        }
    };
    // Drops the product only; the app's entry in UpdateInfoCache stays until uncacheUpgradableApp
    // is called.
    services.dropOffer = [](const std::wstring& package) {
        AppUpgradeInfo::DropProduct(package.c_str());
    };
    services.saveUpdateCache = [] { UpdateInfoCache::Save(); };
    services.uncacheUpgradableApp = [](const std::wstring& package) {
        UpdateInfoCache::RemoveApp(package);
    };
    auto apps = std::make_unique<CAppPage>();
    apps->SetServices(std::move(services));
    apps->SetReloadedFlag(&ThePhoneDataLoadState().apps);
    return apps;
}

LRESULT CMainFrame::OnQueryTrue(WPARAM wParam, LPARAM) {
    // The sender's int has to live until this handler returns, so a caller that passes a pointer
    // must send the message and not post it.
    if (auto* answer = reinterpret_cast<int*>(wParam)) {
        *answer = 1;
    }
    return 1;
}

LRESULT CMainFrame::OnCloseAppPage(WPARAM, LPARAM) {
    auto& page = m_pages[static_cast<int>(Tab::Apps)];
    if (page) {
        // Cleared before the page goes, so the pointer never refers to a deleted page.
        // m_nCurrentTab stays as it is, and SelectTab can build the page anew.
        if (m_pCurrentPage == page.get()) {
            m_pCurrentPage = nullptr;
        }
        page->DestroyWindow();
        page.reset();
    } else {
        // There is no app page to save the cache through its service, so the frame does it.
        UpdateInfoCache::Save();
    }
    return 0;
}

LRESULT CMainFrame::OnUpdateVersionCaption(WPARAM, LPARAM) {
    RefreshUpdateCaption();
    return 0;
}

LRESULT CMainFrame::OnAfterCreate(WPARAM, LPARAM) {
    // The flag limits the warning to one for each frame, even if this message comes again.
    if (!m_bCompetitorWarned && vexa::shell::IsCompetitorSuiteRunning()) {
        m_bCompetitorWarned = true;
        ShowMessageBox(L"", LoadResString(1002).c_str(), MB_OK, nullptr, -1);
    }
    m_hConnectTarget = GetSafeHwnd();
    m_nConnectTargetMessage = vexa::VM_CONNECT_FINISHED;
    // The test for m_pDeviceCheck keeps a repeated message from starting a second thread. Without
    // a connection manager nothing is made, and a later message can try again.
    if (vexa::IConnectionManager* bridge = korGetBridge(); bridge && !m_pDeviceCheck) {
        m_pConnector =
            std::make_unique<CDeviceConnector>(*bridge, theApp, [this] { DisconnectDevice(); });
        // The thread starts after m_pConnector is set, so the connector is already there when the
        // first VM_DEVICE_LIST_CHANGED arrives.
        m_pDeviceCheck = std::make_unique<CDeviceCheckThread>(*bridge);
        m_pDeviceCheck->Start(GetSafeHwnd(), vexa::VM_DEVICE_LIST_CHANGED);
    }
    return 0;
}

LRESULT CMainFrame::OnFlashFirmwareFile(WPARAM, LPARAM lParam) {
    // The window layer frees the posted path after this handler.
    const auto* path = reinterpret_cast<const std::wstring*>(lParam);
    if (!m_bConnected) {
        ShowMessageBox(L"", LoadResString(1137).c_str(), MB_OK, nullptr, -1);
        return 0;
    }
    CHomePage* home = HomePage();
    // An empty path or a missing firmware widget ends the request silently; only a missing
    // connection is shown to the user.
    if (!path || path->empty() || !home || !home->FirmwareWidget().GetSafeHwnd()) {
        return 0;
    }
    home->FirmwareWidget().FlashFileFromPc(*path);
    return 0;
}

LRESULT CMainFrame::OnShowAbout(WPARAM, LPARAM) {
    CAbout dialog(this);
    dialog.DoModal();
    return 0;
}

LRESULT CMainFrame::OnShowSettings(WPARAM, LPARAM) {
    CSettingsDlg dialog(this);
    // Copied before the dialog opens, so it holds the connection state of that moment.
    dialog.m_bPhoneConnected = m_bConnected ? TRUE : FALSE;
    dialog.DoModal();
    return 0;
}

// The address comes from the string table and is changed there. A failure is only logged, and the
// event is recorded whether or not the link opens.
void CMainFrame::OpenWebLink(int statisticsEvent, UINT linkTextId) {
    tlyo_record(statisticsEvent);
    if (!ShellOpenAddress(LoadResString(linkTextId))) {
        LOG_Error("[CMainFrame] A web link cannot be opened.%s:%d", __FILE__, __LINE__);
    }
}

LRESULT CMainFrame::OnOpenMakerSite(WPARAM, LPARAM) {
    OpenWebLink(18, 159);
    return 0;
}

LRESULT CMainFrame::OnOpenPhoneSite(WPARAM, LPARAM) {
    OpenWebLink(19, 160);
    return 0;
}

LRESULT CMainFrame::OnOpenForum(WPARAM, LPARAM) {
    OpenWebLink(20, 161);
    return 0;
}

LRESULT CMainFrame::OnOpenDownloadSite(WPARAM, LPARAM) {
    OpenWebLink(21, 162);
    return 0;
}

LRESULT CMainFrame::OnOpenFaq(WPARAM, LPARAM) {
    OpenWebLink(22, 801);
    return 0;
}

LRESULT CMainFrame::OnCheckProgramUpdate(WPARAM, LPARAM) {
    tlyo_record(17);
    vexa::shell::ZunariaUpdate().CheckManually(this);
    return 0;
}

LRESULT CMainFrame::OnTaskAnimationStep(WPARAM, LPARAM) {
    // OnStartTaskAnimation gave the flight this message number; each message advances it by one
    // step.
    m_pTaskFlight->Step();
    return 0;
}

LRESULT CMainFrame::OnRefreshMessages(WPARAM, LPARAM) {
    CMessagePage* page = MessagePage();
    if (!page || !page->GetSafeHwnd()) {
        return 0;
    }
    page->RebuildConversations();
    page->draftViewStale = true;
    page->UpdateDraftCount();
    page->totalViewStale = true;
    page->conversationViewStale = true;
    // Comes last, so that the view on screen is refreshed after the conversations are rebuilt and
    // the views are marked stale.
    page->RefreshCurrentView();
    return 0;
}

LRESULT CMainFrame::OnPageDataLoaded(WPARAM wParam, LPARAM lParam) {
    if (!IsDeviceConnected()) {
        return 0;
    }
    // Cannot be entered while a disconnect runs, and is held until the handler returns.
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;
    }
    const int pageType = static_cast<int>(wParam);
    const int result = static_cast<int>(lParam);
    CTabPageWnd* page = nullptr;
    // The page is found by its type. An unknown type, or a page that has not been made, leaves the
    // pointer null.
    for (int i = 0; i < vexa::shell::kTabCount; ++i) {
        if (kTabs[i].pageType == pageType) {
            page = m_pages[i].get();
        }
    }
    // Example: the user leaves messages for pictures. HidePage cancels the messages load, its
    // cancelled result arrives here, and since m_nCurrentTab already names pictures, the data of
    // that page is requested.
    if (result == kPageDataCancelled || !page || page != m_pCurrentPage) {
        // The page now on screen asks for its own data once the cancel is over.
        m_loadHelper.WaitForCancel();
        PostMessage(vexa::VM_LOAD_PAGE_DATA, kTabs[m_nCurrentTab].pageType, 0);
    }
    ActionParams params;
    // Sent for cancelled and failed loads too: data_load_result is 1 only for kPageDataLoaded and
    // 0 for any other result.
    params.SetInt("page_model", pageType);
    params.SetInt("data_load_result", result == kPageDataLoaded ? 1 : 0);
    g_pActionManager.Post("Load_data_Over", &params);
    // The page gets the raw result even when it is no longer on screen, so its OnDataLoaded has to
    // handle a cancelled load.
    if (page) {
        page->OnDataLoaded(result);
    }
    return 0;
}

LRESULT CMainFrame::OnLoadPageData(WPARAM wParam, LPARAM lParam) {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;  // a disconnect runs; the pages ask again when connected
    }
    const auto pageType = static_cast<PageType>(wParam);
    // The request may have been posted before the user left the apps tab, and is then dropped.
    // Other page types are loaded whichever tab is shown.
    if (pageType == vexa::kPageApps && m_nCurrentTab != static_cast<int>(Tab::Apps)) {
        return 0;
    }
    m_loadHelper.RequestLoad(pageType, lParam != 0);
    return 0;
}

LRESULT CMainFrame::OnShowStorePage(WPARAM wParam, LPARAM lParam) {
    CTabPageWnd* apps = Page(Tab::Apps);
    // The apps tab must be on screen first: SelectTab builds the page if needed, and the button is
    // checked to match.
    if (!apps || !apps->IsWindowVisible()) {
        if (IPlugin* button = TabButton(Tab::Apps)) {
            button->SetCheck(1);
        }
        SelectTab(Tab::Apps);
    }
    // The window layer frees the posted address after this handler.
    const auto* address = reinterpret_cast<const std::wstring*>(wParam);
    // Looked up again, because SelectTab may have just made the page or failed to make it. A null
    // address is passed on as an empty text.
    if (auto* page = dynamic_cast<CAppPage*>(Page(Tab::Apps))) {
        page->ShowStoreDetail(static_cast<int>(lParam), address ? address->c_str() : L"");
    }
    return 0;
}

LRESULT CMainFrame::OnQueryInstalling(WPARAM wParam, LPARAM) {
    // Answers 0 both through the pointer and as the result; a null pointer gets the result alone.
    if (auto* installing = reinterpret_cast<int*>(wParam)) {
        *installing = 0;
    }
    return 0;
}

LRESULT CMainFrame::OnStartTaskAnimation(WPARAM wParam, LPARAM) {
    // Without a start point there is no flight. The end point is the one last set by
    // PlaceTaskFlightEnd.
    if (const auto* start = reinterpret_cast<const POINT*>(wParam)) {
        m_pTaskFlight->Start(this, *start, vexa::VM_TASK_ANIMATION_STEP);
    }
    return 0;
}
