/*
 * Builds the page's child windows inside the skin's nodes, switches between the disconnected and
 * connected areas, and starts backups and restores. A connection notice sets m_bConnected, shows
 * the area and posts VM_HOME_REFRESH, whose handler fills the widgets afterwards. Child widgets
 * reach the page through private window messages, and the page reaches the main window through the
 * message numbers kept by SetFrameTarget. Calls to the phone run inside a DeviceOperationScope
 * that has to be tested first, and scopes are nested here. Backup and restore both pass through
 * RunBackupOrRestore, which holds the busy state and one device operation around the whole flow.
 */
#include "app/shell/home_page.h"

#include <fstream>

#include "app/backup/new_backup_dialog.h"
#include "app/backup/new_restore_dlg.h"
#include "app/backup/sel_backup_content_dlg.h"
#include "app/backup/sel_restore_dialogs.h"

#include "app/shell/home_page_messages.h"
#include "app/shell/home_page_rules.h"
#include "app/shell/kind_loads.h"
#include "app/shell/phone_data_state.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "common/device_info_system.h"
#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/other_system.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_convert.h"
#include "platform/base/win_time.h"
#include "platform/ui/dialog.h"
#include "platform/ui/shell_open.h"
#include "settings/QLM.h"

namespace skin = vexa::shell::home_page_skin;
using namespace vexa::shell;

namespace {

constexpr int kBackupUsageEvent = 75;
constexpr int kRestoreUsageEvent = 76;

// The current session; used only inside a device operation.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

// Asks the phone whether it offers its backup; false also when it cannot be asked.
bool PhoneOffersBackup() {
    vexa::TSession* session = CurrentSession();
    vexa::TOtherSystem* other = session ? session->GetOtherSystem() : nullptr;
    // The flag is inverted: 0 means the phone offers its backup. It starts at 1 so that a missing
    // bridge, session or system counts as not offered.
    int notSupported = 1;
    if (other) {
        other->QueryBackupSupport(&notSupported);
    }
    return notSupported == 0;
}

// The size of a file, or -1 when it cannot be opened for reading.
std::streamoff ReadableFileSize(const std::wstring& path) {
    // Opening at the end makes tellg the size at once. An empty file gives 0 and an unopened one
    // -1, and RunRestore answers the two differently.
    std::ifstream file(vexa::text::WideToUtf8(path), std::ios::binary | std::ios::ate);
    return file ? static_cast<std::streamoff>(file.tellg()) : -1;
}

void ShowPlainMessage(UINT textId) {
    ShowMessageBox(L"", LoadResString(textId).c_str(), MB_OK, nullptr, -1);
}

// After a restore the pages read the phone's kinds again.
void ForgetLoadedPhoneData() {
    PhoneDataLoadState& loaded = ThePhoneDataLoadState();
    loaded.contacts = 0;
    loaded.shortMessages = 0;
    loaded.callRecords = 0;
    loaded.mediaMessages = 0;
    loaded.apps = 0;
}

}  // namespace

// The row of nulls closes the table, so new events go above it.
const PluginEventEntry<CHomePage> CHomePage::kEvents[] = {
    {skin::kDisconnect, PLUGIN_EVENT_CLICK, &CHomePage::OnDisconnectNode},
    {skin::kMoreRecommend, PLUGIN_EVENT_CLICK, &CHomePage::OnMoreRecommendNode},
    {skin::kFindMore, PLUGIN_EVENT_CLICK, &CHomePage::OnFindMoreNode},
    {nullptr, 0, nullptr},
};

CHomePage::CHomePage() = default;

CHomePage::~CHomePage() {
    // The window has to go while this is still a CHomePage: once the base destructor runs,
    // OnDestroy would no longer be this class's and the child members would be gone.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CHomePage::GetMessageMap() const {
    using namespace vexa;
    // Built on the first call and then shared. Two messages lead to OnBackupRequest, which posts
    // VM_HOME_BACKUP, and only that one runs the backup.
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {
            OnMessage(WM_PLUGIN_EVENT, &CHomePage::OnPluginEventMessage),
            OnMessage(VM_HOME_CONNECT_REQUEST, &CHomePage::OnConnectRequest),
            OnMessage(VM_HOME_REFRESH, &CHomePage::OnRefreshMessage),
            OnMessage(VM_HOME_QUERY_PROCEED, &CHomePage::OnQueryProceed),
            OnMessage(VM_HOME_STOP_SCREEN, &CHomePage::OnStopScreen),
            OnMessage(VM_HOME_FIRMWARE_BACKUP, &CHomePage::OnBackupRequest),
            OnMessage(VM_HOME_BACKUP, &CHomePage::OnBackupMessage),
            OnMessage(VM_HOME_BACKUP_CLICKED, &CHomePage::OnBackupRequest),
            OnMessage(VM_HOME_RESTORE_CLICKED, &CHomePage::OnRestoreClicked),
        }};
    return &map;
}

void CHomePage::SetFrameTarget(HWND frame, UINT selectTabMessage, UINT queryTrueMessage,
                               UINT disconnectMessage, UINT connectMessage) {
    // The values are only stored here. CreateChildren copies the window and the tab message into
    // the counts widget, so a later change would not reach that widget.
    m_hFrame = frame;
    m_nSelectTabMessage = selectTabMessage;
    m_nQueryTrueMessage = queryTrueMessage;
    m_nDisconnectMessage = disconnectMessage;
    m_nConnectMessage = connectMessage;
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

int CHomePage::OnCreate() {
    const HWND window = GetSafeHwnd();
    // The layout must be attached before its root node can be looked up, and m_pRoot must be set
    // before CreateChildren, which finds every host node through it.
    if (!WindowManager_Attach(vexa::app::AppStyle(), window, skin::kLayout)) {
        LOG_Error("[CHomePage] The layout home_page cannot be attached.%s:%d", __FILE__, __LINE__);
        return -1;
    }
    m_pRoot = GetPluginByName(window, skin::kLayout);
    if (!m_pRoot) {
        LOG_Error("[CHomePage] The node home_page is missing.%s:%d", __FILE__, __LINE__);
        return -1;
    }
    m_pDisconnectedArea = m_pRoot->FindChild(skin::kDisconnectedArea);
    m_pConnectedArea = m_pRoot->FindChild(skin::kConnectedArea);
    CreateChildren();

    // A phone may already be connected when the page is made, so the connection notice is run by
    // hand here.
    if (IsDeviceConnected()) {
        OnConnected();
        return 0;
    }
    // m_bConnectRequest works once: while it is set, the next change of connection leaves the
    // visible area alone, and the flag is then cleared. ShowConnection and OnDisconnected treat it
    // the same way.
    if (!m_mobileVersion.m_bConnectRequest) {
        ShowDisconnectedArea();
        CreateConnectWindow();
    }
    StopPhoneScreen();
    m_mobileVersion.m_bConnectRequest = 0;
    RedrawPage();
    return 0;
}

// A missing node is not a failure: the window is still made and the result is true, but it is
// attached to no host.
bool CHomePage::CreateChild(CWnd& child, const wchar_t* node, UINT id, bool visible) {
    const DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0);
    if (!child.Create(nullptr, nullptr, style, RECT{}, this, id)) {
        LOG_Error("[CHomePage] The child window %u cannot be made.%s:%d", id, __FILE__, __LINE__);
        return false;
    }
    if (IPlugin* host = m_pRoot->FindChild(node)) {
        host->AttachWindow(child.GetSafeHwnd());
    }
    return true;
}

void CHomePage::CreateChildren() {
    using namespace vexa;
    // Each widget gets its targets only if its window was made. The message numbers passed here
    // are handled by this page, so they must stay in step with GetMessageMap.
    if (CreateChild(m_mobileVersion, L"mobile_version", kMobileVersionId, true)) {
        m_mobileVersion.SetHost(GetSafeHwnd(), VM_HOME_QUERY_PROCEED, VM_HOME_STOP_SCREEN,
                                VM_HOME_FIRMWARE_BACKUP);
        m_mobileVersion.SetSwitchTarget(GetSafeHwnd(), VM_HOME_CONNECT_REQUEST);
    }
    if (CreateChild(m_spinner, L"rotate_animate_ctrl", kSpinnerId, false)) {
        const std::wstring folder = app::AppSkinFolder();
        m_spinner.SetImages(folder + L"/spinner.png", folder + L"/spinner_bkg.png");
    }
    CreateChild(m_phonePlayer, L"phone_player", kPhonePlayerId, true);
    m_pRecommView = std::make_unique<CRecommAppView>();
    if (!CreateChild(*m_pRecommView, L"web_news_ctrl", kRecommendationsId, false)) {
        // A null pointer stands for "no recommendations"; OnConnected and OnDestroy test it before
        // using the view.
        m_pRecommView.reset();
    }
    if (CreateChild(m_deviceData, L"Device_Data_WndObj", kDeviceDataId, false)) {
        m_deviceData.SetTabTarget(m_hFrame, m_nSelectTabMessage);
    }
    if (CreateChild(m_memoryData, L"Memory_Data_WndObj", kMemoryDataId, false)) {
        m_memoryData.SetFileManagerTarget(GetSafeHwnd(), VM_HOME_STOP_SCREEN);
    }
}

void CHomePage::OnDestroy() {
    if (m_pRecommView) {
        // The window is destroyed before the object that owns it is freed.
        m_pRecommView->DestroyWindow();
        m_pRecommView.reset();
    }
    for (CWnd* child :
         std::initializer_list<CWnd*>{&m_spinner, &m_connectWnd, &m_memoryData, &m_deviceData,
                                      &m_phonePlayer, &m_mobileVersion}) {
        // The connect window exists only while the page is disconnected, and a failed creation
        // leaves other children without a window, so each handle is checked.
        if (child->GetSafeHwnd()) {
            child->DestroyWindow();
        }
    }
    // With the nodes cleared, a late RedrawPage, UpdateBackupTime or CreateConnectWindow does
    // nothing instead of touching the old layout.
    m_pRoot = m_pDisconnectedArea = m_pConnectedArea = nullptr;
}

void CHomePage::CreateConnectWindow() {
    // Calling this twice keeps the window already there; without the layout there is no node to
    // host one.
    if (m_connectWnd.GetSafeHwnd() || !m_pRoot) {
        return;
    }
    if (CreateChild(m_connectWnd, L"device_connect_hwndobj", kConnectWindowId, true)) {
        m_connectWnd.SetNotify(this, vexa::VM_HOME_CONNECT_REQUEST);
    }
}

void CHomePage::DestroyConnectWindow() {
    if (m_connectWnd.GetSafeHwnd()) {
        m_connectWnd.DestroyWindow();
    }
}

// ---------------------------------------------------------------------------------------
// The connection

void CHomePage::ShowDisconnectedArea() {
    Plugin_SetVisible(m_pDisconnectedArea, 1);
    Plugin_SetVisible(m_pConnectedArea, 0);
}

void CHomePage::ShowConnectedArea() {
    Plugin_SetVisible(m_pDisconnectedArea, 0);
    Plugin_SetVisible(m_pConnectedArea, 1);
}

void CHomePage::RedrawPage() {
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
}

void CHomePage::StopPhoneScreen() {
    // The flag is decided by the first refresh of a connection, so until a phone has been found to
    // support the screen there is nothing to stop.
    if (m_bPhoneScreenSupported) {
        m_phonePlayer.StopAutoplay();
    }
}

// Runs both for a new connection and each time the tab is shown again with a phone. OnRefresh
// therefore repeats, while m_bFirstRefreshDone limits starting the player to once per connection.
void CHomePage::ShowConnection() {
    if (!m_mobileVersion.m_bConnectRequest) {
        ShowConnectedArea();
    }
    DestroyConnectWindow();
    // Posted, not called, so the refresh runs from the message loop after the area has been
    // switched and the connect window removed.
    PostMessage(vexa::VM_HOME_REFRESH, 0, 0);
    UpdateBackupTime();
    m_mobileVersion.m_bConnectRequest = 0;
    RedrawPage();
}

void CHomePage::OnConnected() {
    m_bConnected = true;
    {
        // The braces end this operation before ShowConnection, where UpdateBackupTime enters one
        // of its own.
        DeviceOperationScope operation(__FILE__, __LINE__);
        vexa::TSession* session = operation ? CurrentSession() : nullptr;
        // Only a USB session fills m_device. If reading the record fails it is zeroed, so no
        // serial of another phone can be used as the key for the backup time.
        if (session && !session->IsWifi() && !theApp.GetCurrentDevice(m_device)) {
            m_device = {};
        }
    }
    ShowConnection();
    if (m_pRecommView) {
        m_pRecommView->ShowRecommendations();
    }
}

void CHomePage::OnDisconnected() {
    // A repeated notice, or one before any connection, changes nothing.
    if (!m_bConnected) {
        return;
    }
    // Makes the next phone go through the first refresh again, which decides anew whether it
    // supports the phone screen.
    m_bFirstRefreshDone = false;
    m_bConnected = false;
    m_device = {};
    if (!m_mobileVersion.m_bConnectRequest) {
        ShowDisconnectedArea();
        CreateConnectWindow();
    }
    StopPhoneScreen();
    m_mobileVersion.m_bConnectRequest = 0;
    RedrawPage();
    // m_bPhoneScreenSupported still describes the phone that left, because only OnRefresh changes
    // it; that is why it can decide here whether the player needs a reset.
    if (m_bPhoneScreenSupported) {
        m_phonePlayer.Reset();
    }
}

void CHomePage::OnShow() {
    // Both are needed: m_bConnected says this page has had its notice, and IsDeviceConnected that
    // the phone is still there now.
    if (m_bConnected && IsDeviceConnected()) {
        ShowConnection();
    }
}

void CHomePage::OnHide() {
    StopPhoneScreen();
}

void CHomePage::RefreshDeviceList() {
    if (m_connectWnd.GetSafeHwnd()) {
        m_connectWnd.OnDeviceListChanged();
    }
}

// ---------------------------------------------------------------------------------------
// Refresh and the last backup

LRESULT CHomePage::OnRefreshMessage(WPARAM, LPARAM) {
    OnRefresh();
    return 0;
}

void CHomePage::OnRefresh() {
    DeviceOperationScope operation(__FILE__, __LINE__);
    // A refused operation drops this refresh whole. m_bFirstRefreshDone stays false, so the next
    // refresh still does the first-time steps.
    if (!operation) {
        return;
    }
    RedrawPage();
    if (!m_bFirstRefreshDone) {
        m_bPhoneScreenSupported = IsPhoneScreenSupported();
        if (m_bPhoneScreenSupported) {
            m_phonePlayer.ShowWindow(SW_SHOW);
            m_phonePlayer.EnableWindow(TRUE);
            m_phonePlayer.Start();
        } else {
            m_phonePlayer.ShowWindow(SW_HIDE);
        }
        // The record is filled over USB only, so over Wi-Fi the serial passed here is empty.
        m_mobileVersion.ShowDevice(m_device.serial);
        m_bFirstRefreshDone = true;
    }
    m_memoryData.Refresh();
    m_deviceData.Refresh();
}

bool CHomePage::IsPhoneScreenSupported() const {
    // Enters its own operation because it is public and can be called from outside one; from
    // OnRefresh it nests in the one already held.
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TSession* session = operation ? CurrentSession() : nullptr;
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    return info && IsPhoneScreenVersion(info->GetAndroidVersion());
}

std::wstring CHomePage::PhoneKey() const {
    vexa::TSession* session = CurrentSession();
    // Over Wi-Fi m_device stays zero, so the id is asked from the phone. The result is empty when
    // the phone's information is missing, and RunBackup stores no time under an empty key.
    if (session && session->IsWifi()) {
        vexa::TDeviceInfoSystem* info = session->GetDeviceInfoSystem();
        return info ? info->GetDeviceId() : L"";
    }
    return m_device.serial;
}

void CHomePage::UpdateBackupTime() {
    IPlugin* node = m_pRoot ? m_pRoot->FindChild(skin::kBackupTime) : nullptr;
    DeviceOperationScope operation(__FILE__, __LINE__);
    // Without the node or the operation the text stays as it was; the node is hidden only after
    // the phone has been asked.
    if (!node || !operation) {
        return;
    }
    if (!PhoneOffersBackup()) {
        Plugin_SetVisible(node, 0);
        return;
    }
    // If no time is filled in, the string stays empty and BackupTimeText gives its text for an
    // unknown time.
    std::wstring stored;
    theApp.GetLastBackupTime(PhoneKey(), stored);
    const std::wstring text = BackupTimeText(stored, std::time(nullptr));
    node->SetText(text.c_str());
    Plugin_SetVisible(node, 1);
    Plugin_Redraw(node, 0);
}

// ---------------------------------------------------------------------------------------
// Skin events

LRESULT CHomePage::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    // lParam carries the address of the event's arguments and wParam the node that sent it;
    // without arguments there is nothing to dispatch.
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? DispatchPluginEvent<CHomePage>(*this, kEvents, reinterpret_cast<IPlugin*>(wParam),
                                                 *args)
                : 0;
}

LRESULT CHomePage::OnDisconnectNode(IPlugin*, int, int) {
    tlyo_record(74);
    StopPhoneScreen();
    // This only asks. The page keeps its connected look until the main window calls
    // OnDisconnected. A message number of 0 means SetFrameTarget gave none.
    if (m_hFrame && m_nDisconnectMessage != 0) {
        ::PostMessage(m_hFrame, m_nDisconnectMessage, 0, 0);
    }
    return 0;
}

LRESULT CHomePage::OnMoreRecommendNode(IPlugin*, int, int) {
    std::wstring address;
    QLM_GetTivolaUrlOfHomePage(address);
    // The window layer frees the text once the main window has handled it.
    PostMessageWithData(m_hFrame, vexa::VM_SHOW_STORE_PAGE, std::move(address), 0);
    return 0;
}

LRESULT CHomePage::OnFindMoreNode(IPlugin*, int, int) {
    if (!ShellOpenAddress(kInformationSiteAddress)) {
        LOG_Error("[CHomePage] The web site cannot be opened.%s:%d", __FILE__, __LINE__);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Requests of the connect window and the widgets

LRESULT CHomePage::OnConnectRequest(WPARAM wParam, LPARAM lParam) {
    // The two parameters change places on the way: the device text arrives in wParam and leaves in
    // lParam, while the kind becomes wParam. Any lParam other than 1 is passed on as 0, USB.
    const WPARAM kind = lParam == 1 ? 1 : 0;
    if (m_hFrame && m_nConnectMessage != 0) {
        ::PostMessage(m_hFrame, m_nConnectMessage, kind, static_cast<LPARAM>(wParam));
    }
    return 0;
}

int CHomePage::QueryFrameProceed() {
    // Starts at 1, so the flow goes on when nobody can answer; the callers take 0 as a refusal.
    // The message has to be sent, not posted, because the main window writes into this local
    // variable.
    int answer = 1;
    if (m_hFrame && IsWindow(m_hFrame) && m_nQueryTrueMessage != 0) {
        ::SendMessage(m_hFrame, m_nQueryTrueMessage, reinterpret_cast<WPARAM>(&answer), 0);
    }
    return answer;
}

LRESULT CHomePage::OnQueryProceed(WPARAM wParam, LPARAM) {
    if (auto* answer = reinterpret_cast<int*>(wParam)) {
        *answer = QueryFrameProceed();
    }
    return 0;
}

LRESULT CHomePage::OnStopScreen(WPARAM, LPARAM) {
    StopPhoneScreen();
    return 0;
}

// The firmware area and the storage widget both ask for a backup this way.
LRESULT CHomePage::OnBackupRequest(WPARAM, LPARAM) {
    // Posting lets the widget that asked finish its own handler first; the modal dialogs then open
    // from a message of their own.
    PostMessage(vexa::VM_HOME_BACKUP, 0, 0);
    return 0;
}

LRESULT CHomePage::OnBackupMessage(WPARAM, LPARAM) {
    OnBackup();
    return 0;
}

LRESULT CHomePage::OnRestoreClicked(WPARAM, LPARAM) {
    OnRestore();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Backup and restore

void CHomePage::OnBackup() {
    RunBackupOrRestore(kBackupUsageEvent, &CHomePage::RunBackup);
}

// The busy state is set before the operation is entered and cleared after it ends, so it covers
// the whole flow, dialogs included. If the operation is refused, run is skipped, but the usage
// event has already been counted.
void CHomePage::RunBackupOrRestore(int usageEvent, void (CHomePage::*run)()) {
    StopPhoneScreen();
    tlyo_record(usageEvent);
    SetDeviceBusyState(vexa::kDeviceBackupOrRestore);
    {
        DeviceOperationScope operation(__FILE__, __LINE__);
        if (operation) {
            (this->*run)();
        }
    }
    SetDeviceBusyState(vexa::kDeviceIdle);
}

void CHomePage::RunBackup() {
    if (QueryFrameProceed() == 0) {
        // Set idle before the message box, which stays open until the user answers, so that the
        // page does not count as busy meanwhile. The caller sets idle again, which does no harm.
        SetDeviceBusyState(vexa::kDeviceIdle);
        ShowPlainMessage(645);
        return;
    }
    CSelBackUpContentDlg choice({&LoadContactsLocked, &LoadShortMsgsLocked, &LoadCallRecordsLocked,
                                 &LoadAppsLocked, &LoadMmsLocked},
                                this);
    // Leaving early needs no clean-up here, because RunBackupOrRestore resets the busy state.
    if (choice.DoModal() != IDOK) {
        return;
    }
    CNewBackUpDialog backup(choice.GetKindMask(), choice.GetBackupFilePath(), this);
    const INT_PTR result = backup.DoModal();
    SetDeviceBusyState(vexa::kDeviceIdle);
    // Read only after the dialog has closed: if OnDisconnected ran meanwhile, a USB phone's record
    // is zero, the key is empty and no time is stored.
    const std::wstring key = PhoneKey();
    // Only a package written is a backup: a failed or cancelled one keeps the last time.
    if (result == IDOK && !key.empty()) {
        SYSTEMTIME now{};
        // Local time, because the rules read the stored digits back as local time.
        GetLocalTime(&now);
        theApp.SetLastBackupTime(key, FormatBackupTime(now));
        UpdateBackupTime();
    }
}

void CHomePage::OnRestore() {
    RunBackupOrRestore(kRestoreUsageEvent, &CHomePage::RunRestore);
}

void CHomePage::RunRestore() {
    if (QueryFrameProceed() == 0) {
        SetDeviceBusyState(vexa::kDeviceIdle);
        ShowPlainMessage(646);
        return;
    }
    CSelRestoreFileDlg choice(this);
    if (choice.DoModal() != IDOK) {
        return;
    }
    const std::wstring path = choice.GetSelectedFile();
    const std::streamoff size = ReadableFileSize(path);
    // A negative size means the file could not be opened and sets only the last error; an empty
    // file is told to the user.
    if (size < 0) {
        korSetLastError(err_file_open_failed);
        return;
    }
    if (size == 0) {
        SetDeviceBusyState(vexa::kDeviceIdle);
        ShowMessageBoxById(0, 766, MB_OK);
        return;
    }
    // The name's extension alone picks the flow; the content is not looked at here.
    switch (RestoreKindOf(path)) {
        case RestoreKind::Backup: {
            CNewRestoreDlg restore(path, choice.GetKindMask(), this);
            restore.DoModal();
            // The dialog's result is not consulted, so the kinds are read again even if it was
            // cancelled, since part of the data may already be on the phone. The flags are cleared
            // before the counts are refreshed.
            ForgetLoadedPhoneData();
            m_deviceData.Refresh();
            break;
        }
        case RestoreKind::OlderBackup:
            // The phone carries out this restore itself, so it must be present and offer its
            // backup before RestoreOldBackup starts.
            if (!CurrentSession()) {
                LOG_Info("[CHomePage] No phone to restore an older backup to.%s:%d", __FILE__,
                         __LINE__);
            } else if (!PhoneOffersBackup()) {
                SetDeviceBusyState(vexa::kDeviceIdle);
                ShowMessageBoxById(0, 896, MB_OK);
            } else {
                RestoreOldBackup(path);
            }
            break;
        case RestoreKind::Unknown:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Web firmware offers

bool CHomePage::OnWebFirmwareRequest(const COPYDATASTRUCT* data) {
    if (m_bConnected) {
        if (data && data->lpData && !m_mobileVersion.m_bJobBusy && !m_mobileVersion.m_bLocalFlash &&
            m_mobileVersion.GetSafeHwnd()) {
            // The text ends at the first NUL but never beyond cbData. The four bytes "abc" plus
            // NUL give three characters; without a NUL, find returns npos and all bytes are kept.
            std::string_view bytes(static_cast<const char*>(data->lpData), data->cbData);
            bytes = bytes.substr(0, bytes.find('\0'));
            // The sender's memory is valid only while its message is handled, so the offer is
            // posted as a converted copy of its own.
            PostMessageWithData(m_mobileVersion.GetSafeHwnd(),
                                CMobileVersionHwnobj::kWebOfferMessage,
                                vexa::text::AnsiToWide(bytes), 0);
        }
        return true;
    }
    if (ModalDialogDepth() > 0) {
        return false;
    }
    // The request comes from a web page, so the main window is brought to the front before the
    // message box appears.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        RestoreAndRaise(*main);
    }
    ShowMessageBoxById(1162, 1163, MB_OK);
    return false;
}
