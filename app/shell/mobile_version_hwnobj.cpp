/*
 * Drives the firmware area's window: it shows the connected phone and turns an online check, a web
 * offer file or a file on the PC into a firmware job. A check and a web offer fill the same offer
 * fields, which ShowOffer presents and AcceptOffer turns into a download task. A finished download
 * and a local file then meet again in a posted kFlashMessage. m_bDownloadRunning, m_bJobBusy and
 * m_bLocalFlash keep jobs apart, so a path that ends a job early has to clear what it set.
 * ShowDevice must come before a check, because the check parses the version text stored there.
 */
#include "app/shell/mobile_version_hwnobj.h"

#include "app/shell/firmware_flash_rules.h"
#include "app/shell/incompatible_model_tip.h"
#include "app/shell/mobile_update_dialogs.h"
#include "app/shell/phone_firmware_check.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/shell/web_firmware_offer.h"
#include "app/ui/action_manager.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/work_folder.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/tray_icon.h"
#include "platform/ui/window_endpoint_adapter.h"
#include "settings/QLM.h"

namespace skin = vexa::shell::mobile_version_skin;
using namespace vexa::shell;

namespace {

constexpr UINT kCheckTitleId = 320;
constexpr UINT kCheckTipId = 321;
constexpr UINT kNoRoomTextId = 634;
constexpr int kCheckUsageEvent = 71;
constexpr int kDownloadUsageEvent = 72;
constexpr int kLocalFlashUsageEvent = 89;
constexpr int kTaskComplete = 5;
constexpr int kTaskError = 9;
// The label of the file type in the open dialog; the patterns below it are joined by a semicolon.
constexpr wchar_t kFirmwareFileName[] = L"Update Files";
constexpr wchar_t kFirmwareFilePatterns[] = L"*.pkg;*.zip";
// Appended to the device type to name the task of a checked offer; a web offer brings its own task
// name.
constexpr wchar_t kTaskNameSuffix[] = L"升级固件";
constexpr UINT kWebOfferTitleId = 1162;
constexpr UINT kWebDownloadRunningId = 1164;
constexpr UINT kWebOfferUnreadableId = 1165;
constexpr UINT kWebOfferCheckQuestionId = 1166;

// Null both without a connection manager and without a session, so callers need to test just one
// pointer.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

bool ChooseWithDesktopDialog(CWnd* owner, const std::wstring& initialFolder, std::wstring& path) {
    return ChooseFileToOpen(owner ? owner->GetSafeHwnd() : nullptr, kFirmwareFileName,
                            kFirmwareFilePatterns, initialFolder, path);
}

}  // namespace

// The row of nulls stays last; a new handler goes above it.
const PluginEventEntry<CMobileVersionHwnobj> CMobileVersionHwnobj::kEvents[] = {
    {skin::kCheck, PLUGIN_EVENT_CLICK, &CMobileVersionHwnobj::OnCheckClick},
    {skin::kChangeDevice, PLUGIN_EVENT_CLICK, &CMobileVersionHwnobj::OnChangeDeviceClick},
    {skin::kLocalPackage, PLUGIN_EVENT_CLICK, &CMobileVersionHwnobj::OnLocalPackageClick},
    {skin::kRename, PLUGIN_EVENT_CLICK, &CMobileVersionHwnobj::OnRenameClick},
    {skin::kVersion, PLUGIN_EVENT_HOVER, &CMobileVersionHwnobj::OnVersionHover},
    {nullptr, 0, nullptr},
};

CMobileVersionHwnobj::CMobileVersionHwnobj() : m_chooseFile(ChooseWithDesktopDialog) {}

CMobileVersionHwnobj::~CMobileVersionHwnobj() = default;

// The map is built on the first call and shared by every instance. That works because it holds
// member function pointers and no object, and its static lifetime keeps the returned pointer
// valid.
const MessageMap* CMobileVersionHwnobj::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {OnMessage(kFlashMessage, &CMobileVersionHwnobj::OnFlash),
         OnMessage(VM_CHECK_MOBILE, &CMobileVersionHwnobj::OnCheckMessage),
         OnMessage(kWebOfferMessage, &CMobileVersionHwnobj::OnWebOffer),
         OnMessage(kTaskReportMessage, &CMobileVersionHwnobj::OnTaskReport),
         OnMessage(kFlashDialogMessage, &CMobileVersionHwnobj::OnFlashDialogMessage)}};
    return &map;
}

// A layout that cannot be bound is reported as -1. A layout without the version node is accepted,
// which is why ShowDevice tests m_pVersion before using it.
int CMobileVersionHwnobj::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pVersion = m_pRoot->FindChild(skin::kVersion);
    return 0;
}

// Both child windows are made late, the edit by ShowDevice and the tip by the first hover, so
// either may not exist yet when the widget goes away.
void CMobileVersionHwnobj::OnDestroy() {
    if (m_nameEdit.GetSafeHwnd()) {
        m_nameEdit.DestroyWindow();
    }
    if (m_versionTip.GetSafeHwnd()) {
        m_versionTip.DestroyWindow();
    }
    CSkinWnd::OnDestroy();
}

LRESULT CMobileVersionHwnobj::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMobileVersionHwnobj>(*this, kEvents, node, args);
}

// Null before the layout is bound as well as for an unknown name; callers then skip the step or
// return.
IPlugin* CMobileVersionHwnobj::Node(const wchar_t* name) const {
    return m_pRoot ? m_pRoot->FindChild(name) : nullptr;
}

void CMobileVersionHwnobj::SetHost(HWND host, UINT queryMessage, UINT pauseMessage,
                                   UINT backupMessage) {
    m_hHost = host;
    m_nQueryMessage = queryMessage;
    m_nPauseMessage = pauseMessage;
    m_nBackupMessage = backupMessage;
}

void CMobileVersionHwnobj::SetSwitchTarget(HWND target, UINT message) {
    m_hSwitchTarget = target;
    m_nSwitchMessage = message;
}

// Sending instead of posting means the host has handled the pause before the check or the file
// dialog goes on. The window test covers a host that was destroyed after SetHost.
void CMobileVersionHwnobj::SendToHost(UINT message) {
    if (m_hHost && IsWindow(m_hHost) && message != 0) {
        ::SendMessage(m_hHost, message, 0, 0);
    }
}

// ---------------------------------------------------------------------------------------
// The phone and its name

void CMobileVersionHwnobj::ShowDevice(const std::wstring& serial) {
    m_strSerial = serial;
    vexa::TSession* session = CurrentSession();
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    // Has to be settled before LookUpName below, because NameKey chooses between device id and
    // serial number by this flag.
    m_bWifi = session && session->IsWifi();
    if (info) {
        m_strDeviceType = info->GetDeviceType();
        m_strFirmwareVersion = info->GetFirmwareVersion();
        m_strDeviceId = info->GetDeviceId();
    }
    if (m_pVersion) {
        m_pVersion->SetText(m_strFirmwareVersion.c_str());
    }
    // A new connection starts without a running download, otherwise the check posted below would
    // be refused by RunCheck.
    m_bDownloadRunning = false;
    ShowName(LookUpName());
    CreateNameEdit();
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
    const int type = theApp.m_cmdInfo.TypeNumber();
    LOG_Info("获取命令行类型%d%d\n%s:%d", type, m_bManualCheck, __FILE__, __LINE__);
    // Posted, not called: RunCheck opens a device operation of its own and gives up without one,
    // while this method still runs inside the caller's operation.
    if (type == 2 && !m_bManualCheck) {
        LOG_Info("发送VM_CHECK_MOBILE消息%s:%d", __FILE__, __LINE__);
        PostMessage(VM_CHECK_MOBILE, 0, 0);
    }
}

std::wstring CMobileVersionHwnobj::NameKey() const {
    return m_bWifi ? m_strDeviceId : m_strSerial;
}

// A key that is not found gets an empty name stored under it. The result is then whatever the
// failed lookup left in the string, which starts out empty.
std::wstring CMobileVersionHwnobj::LookUpName() {
    const std::wstring key = NameKey();
    std::wstring name;
    if (!theApp.GetDeviceDisplayName(key, m_strDeviceType, name)) {
        theApp.SetDeviceDisplayName(key, L"");
    }
    return name;
}

void CMobileVersionHwnobj::ShowName(const std::wstring& name) {
    if (IPlugin* node = Node(skin::kName)) {
        node->SetText(name.c_str());
        Plugin_Redraw(node, 0);
    }
}

void CMobileVersionHwnobj::CreateNameEdit() {
    // ShowDevice comes here on each connection, but the edit is made once and reused; after a
    // failed creation the next connection tries again.
    if (m_nameEdit.GetSafeHwnd()) {
        return;
    }
    if (!m_nameEdit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{}, this, kNameEditId)) {
        LOG_Error("[CMobileVersionHwnobj] The name edit cannot be made.%s:%d", __FILE__, __LINE__);
        return;
    }
    if (IPlugin* host = Node(skin::kEditHost)) {
        host->AttachWindow(m_nameEdit.GetSafeHwnd());
    }
    ApplySkinFont(m_nameEdit);
}

// Opens the edit over the name with the present name selected, so typing replaces it. Nothing is
// stored here: losing the focus is what commits the name, through OnCommand and
// OnNameEditLostFocus.
LRESULT CMobileVersionHwnobj::OnRenameClick(IPlugin*, int, int) {
    IPlugin* name = Node(skin::kName);
    IPlugin* editLayout = Node(skin::kEditLayout);
    if (!name || !editLayout || !m_nameEdit.GetSafeHwnd()) {
        return 0;
    }
    m_nameEdit.SetWindowText(name->GetText() ? name->GetText() : L"");
    Plugin_SetVisible(editLayout, 1);
    m_nameEdit.SetFocus();
    m_nameEdit.SetSel(0, -1);
    return 0;
}

// Stores the typed name only when it differs from the one shown: "Desk" over "Phone" is stored and
// shown, "Phone" over "Phone" is not written again. An emptied edit stores the empty name and then
// asks LookUpName what to show in its place.
void CMobileVersionHwnobj::OnNameEditLostFocus() {
    IPlugin* name = Node(skin::kName);
    if (!name) {
        return;
    }
    const std::wstring typed = m_nameEdit.GetWindowText();
    std::wstring shown = name->GetText() ? name->GetText() : L"";
    if (typed != shown) {
        theApp.SetDeviceDisplayName(NameKey(), typed);
        shown = typed;
    }
    if (typed.empty()) {
        shown = LookUpName();
    }
    ShowName(shown);
    if (IPlugin* editLayout = Node(skin::kEditLayout)) {
        Plugin_SetVisible(editLayout, 0);
        Plugin_Redraw(editLayout, 0);
    }
}

LRESULT CMobileVersionHwnobj::OnVersionHover(IPlugin* node, int, int) {
    // The tip window is made on the first hover and kept; if that fails, the next hover tries
    // again.
    if (!m_versionTip.GetSafeHwnd() && !m_versionTip.Create(0)) {
        return 0;
    }
    ShowRemindPopup(node, this, &m_versionTip, m_strFirmwareVersion);
    return 0;
}

// A control's notification carries its window handle in lParam, with the control id in the low
// word of wParam and the notification code in the high word. A menu command has lParam 0, so 2 in
// the low word means the phone at index 2.
BOOL CMobileVersionHwnobj::OnCommand(WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (lParam != 0) {
        if (id == kNameEditId && code == EN_KILLFOCUS) {
            OnNameEditLostFocus();
            return TRUE;
        }
        return CSkinWnd::OnCommand(wParam, lParam);
    }
    // A command of the device menu: the index of the chosen phone.
    ChooseDevice(id);
    return CSkinWnd::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// The device menu

LRESULT CMobileVersionHwnobj::OnChangeDeviceClick(IPlugin* node, int, int) {
    std::vector<MenuCommand> commands;
    const int count = theApp.GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        vexa::DeviceRecord record{};
        // The command number is the position in the device list, not in the menu. If index 1 of
        // three cannot be read, the menu holds commands 0 and 2, and ChooseDevice still finds the
        // right records.
        if (theApp.GetDeviceAt(index, record)) {
            commands.push_back(
                {static_cast<UINT>(index), record.model, m_strSerial == record.serial});
        }
    }
    if (commands.empty()) {
        return 0;
    }
    RECT button{};
    // The menu opens at the button's lower left corner, converted because popup menus are placed
    // in screen coordinates.
    node->GetRect(&button);
    POINT corner{button.left, button.bottom};
    ClientToScreen(&corner);
    TrackPopupMenu(commands, corner, GetSafeHwnd());
    return 0;
}

void CMobileVersionHwnobj::ChooseDevice(int index) {
    vexa::DeviceRecord record{};
    // The list may have become shorter while the menu was open; an index that no longer has a
    // record is ignored.
    if (!theApp.GetDeviceAt(index, record)) {
        return;
    }
    m_strChosenSerial = record.serial;
    if (!IsModelAccepted(record.model, this)) {
        return;
    }
    // Set before the message goes out, so the request is already visible when the target handles
    // it. The message carries a pointer into m_strChosenSerial, which is a member because the
    // target reads it after this method has returned; the string must stay unchanged until then.
    m_bConnectRequest = 1;
    if (m_hSwitchTarget && m_nSwitchMessage != 0) {
        ::PostMessage(m_hSwitchTarget, m_nSwitchMessage,
                      reinterpret_cast<WPARAM>(m_strChosenSerial.c_str()), 0);
    }
}

// ---------------------------------------------------------------------------------------
// The firmware check

LRESULT CMobileVersionHwnobj::OnCheckClick(IPlugin*, int, int) {
    m_bManualCheck = 1;
    RunCheck();
    return 0;
}

LRESULT CMobileVersionHwnobj::OnCheckMessage(WPARAM, LPARAM) {
    LOG_Info("执行版本检查\n%s:%d", __FILE__, __LINE__);
    RunCheck();
    LOG_Info("结束版本检查\n%s:%d", __FILE__, __LINE__);
    return 0;
}

void CMobileVersionHwnobj::RunCheck() {
    // The scope lives until the method returns, so the wait dialog, the offer dialog and the
    // handing over of the download all count as one device operation. Without the scope the check
    // ends silently.
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return;
    }
    tlyo_record(kCheckUsageEvent);
    if (m_bDownloadRunning) {
        ShowMessageBox(nullptr, kDownloadRunningText, MB_OK, this);
        return;
    }
    // ShowOffer and AddDownloadTask read the source later, so a value left by a web offer or a
    // local file must be replaced here.
    m_nSource = FW_SOURCE_CHECK;
    SendToHost(m_nPauseMessage);

    CAnimateDialog dialog(this);
    dialog.m_strTitle = LoadResString(kCheckTitleId);
    dialog.SetTipText(LoadResString(kCheckTipId) + L"...");
    // Written by the worker and read after the inner block, whose end waits for the worker; that
    // order is what makes the unlocked sharing work.
    UINT failureText = 0;
    INT_PTR result = 0;
    {
        WorkerTask worker([&] {
            // Waits until the dialog is up, since closing it earlier would leave nothing to end
            // the modal loop.
            dialog.m_hShownEvent.Wait();
            failureText = CheckOnWorker();
            dialog.Close(failureText == 0 ? 1 : 2);
        });
        worker.Start();
        result = dialog.DoModal();
        // Releases the worker if the dialog ended without ever being shown; otherwise the worker
        // would wait for the event and the end of this block for the worker.
        dialog.m_hShownEvent.Set();
    }  // the worker has ended here
    if (result != 1) {
        SetDeviceBusyState(vexa::kDeviceIdle);
        ShowMessageBoxById(0, failureText, MB_OK, this);
        return;
    }
    ShowOffer();
}

// Fills the offer members while the window's thread sits in the wait dialog; ShowOffer reads them
// once the worker has ended. A result other than a newer firmware leaves the previous offer's
// values in place, so they count only after a return of 0.
UINT CMobileVersionHwnobj::CheckOnWorker() {
    if (!m_bVersionReviseFetched) {
        // Set before the fetch and whatever its outcome, so a widget tries this once in its
        // lifetime.
        m_bVersionReviseFetched = 1;
        FetchVersionReviseFile();
    }
    FirmwareVersionInfo phone;
    if (!ParseFirmwareVersion(m_strFirmwareVersion, phone)) {
        return kVersionUnparsableText;
    }
    FirmwareCheckResult offer;
    int switched = 0;
    const FirmwareCheckStatus status = CheckPhoneFirmware(phone, offer, switched);
    m_bChannelSwitched = switched;
    if (status == FW_CHECK_NEWER) {
        m_strNewVersion = offer.version;
        m_strUrl = offer.url;
        // Holds the bare number as text: ShowOffer appends the unit and NeededBytes turns the text
        // back into bytes.
        m_strSizeMb = MegabyteText(offer.sizeBytes);
        m_strReleaseDate = offer.releaseDate;
        m_strDescription = offer.description;
        m_strTaskName = m_strDeviceType + kTaskNameSuffix;
    }
    return CheckResultTextId(status, switched);
}

// ---------------------------------------------------------------------------------------
// The offer and its download

void CMobileVersionHwnobj::ShowOffer() {
    CMobileUpdateInfoDlg dialog(this);
    dialog.m_strVersion = m_strNewVersion;
    dialog.m_strDate = m_strReleaseDate;
    dialog.m_strSize = m_strSizeMb + L"MB";
    dialog.m_strDescription = m_strDescription;
    if (m_bChannelSwitched) {
        dialog.m_nTitleId = CMobileUpdateInfoDlg::kSwitchedTitleId;
    }
    // Tested after the channel switch so that the web title wins; m_bChannelSwitched may still be
    // set from an earlier check.
    if (m_nSource == FW_SOURCE_WEB) {
        dialog.m_nTitleId = CMobileUpdateInfoDlg::kWebOfferTitleId;
    }
    // A download that could never be flashed is not offered for download at all.
    dialog.m_bSigningKeyMissing = !FirmwareSigningKeyIsSet();
    if (dialog.DoModal() == IDOK && !dialog.m_bSigningKeyMissing) {
        AcceptOffer(dialog.m_bBackupFirst != 0);
        return;
    }
    // Declining ends the job, including the m_bJobBusy that OnWebOffer leaves set when it hands
    // over to this dialog.
    SetDeviceBusyState(vexa::kDeviceIdle);
    m_bDownloadRunning = false;
    m_bJobBusy = false;
}

void CMobileVersionHwnobj::AcceptOffer(bool backupFirst) {
    // Asked again here because the phone may have been disconnected while the offer was open.
    vexa::TSession* session = CurrentSession();
    if (!session || !session->IsConnected()) {
        SetDeviceBusyState(vexa::kDeviceNotConnected);
        m_bJobBusy = false;
        return;
    }
    if (!ChooseStorageForOffer()) {
        return;
    }
    // Choosing a backup ends this job without a download: the host is told to start the backup,
    // and the offer has to be fetched again afterwards. The room on the phone has been checked by
    // then, so an offer that does not fit never leads to a backup.
    if (backupFirst) {
        if (m_hHost && m_nBackupMessage != 0) {
            ::PostMessage(m_hHost, m_nBackupMessage, 0, 0);
        }
        m_bJobBusy = false;
        return;
    }
    tlyo_record(kDownloadUsageEvent);
    AddDownloadTask();
}

// Without a session or file system nothing can be measured, so the offer passes with the phone
// storage as its place.
bool CMobileVersionHwnobj::ChooseStorageForOffer() {
    m_bUseSdCard = false;
    vexa::TSession* session = CurrentSession();
    if (!session || !session->GetFileSystem()) {
        return true;
    }
    // Reading the free space refreshes the mount states as well.
    const std::int64_t needed = NeededBytes(m_strSizeMb);
    const std::int64_t phoneFree = GetPhoneStorageFreeSpace();
    // The card is read only when the phone storage is too small. With 600 MB needed, 2 GB free on
    // the phone gives 0 here without a query, while 300 MB free makes the card's space count.
    const std::int64_t sdFree = phoneFree >= needed ? 0 : GetSdCardFreeSpace();
    bool phoneMounted = false;
    bool sdMounted = false;
    GetStorageMountState(phoneMounted, sdMounted);
    const FirmwarePlace place = ChooseFirmwarePlace(needed, phoneFree, sdMounted, sdFree);
    if (place == FirmwarePlace::kNoRoom) {
        SetDeviceBusyState(vexa::kDeviceIdle);
        ShowMessageBoxById(0, kNoRoomTextId, MB_OK, this);
        m_bJobBusy = false;
        return false;
    }
    m_bUseSdCard = place == FirmwarePlace::kSdCard;
    return true;
}

void CMobileVersionHwnobj::AddDownloadTask() {
    ActionParams params;
    params.SetString("internet_uri", m_strUrl);
    params.SetString("task_name", m_strTaskName);
    params.SetString("task_ext", FirmwareTaskFileName(m_nSource, m_strUrl, m_strNewVersion));
    params.SetString("task_type", L"firmware");
    g_pActionManager.Post("add_network_task", &params);
    // Stays set after this method returns and blocks further jobs until a report of deletion or
    // failure, or another reset such as a new connection, clears it.
    m_bDownloadRunning = true;
}

LRESULT CMobileVersionHwnobj::OnTaskReport(WPARAM wParam, LPARAM lParam) {
    const auto* report = reinterpret_cast<const FirmwareTaskReport*>(wParam);
    if (!report) {
        return 0;
    }
    // A deleted task ends its job in whatever state it was deleted: waiting for a download
    // slot, paused, downloaded while the phone was gone, or already finished (the record
    // only); a failed one likewise. Only a completed one goes on to the flash.
    if (lParam == kTaskDeleted || report->state == kTaskError) {
        m_strChosenFile.clear();
        m_bDownloadRunning = false;
        m_bJobBusy = false;
    } else if (report->state == kTaskComplete) {
        // Copied because the report is freed after this handler, while the posted flash message
        // runs later.
        m_strChosenFile = report->localFile;
        // A finished download, also one that outlived its phone's session: the flash asks
        // first and checks its signature.
        m_bDownloadRunning = true;
        PostMessage(kFlashMessage, 0, 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Firmware files

LRESULT CMobileVersionHwnobj::OnLocalPackageClick(IPlugin*, int, int) {
    tlyo_record(kLocalFlashUsageEvent);
    if (m_bDownloadRunning || m_bJobBusy) {
        ShowMessageBox(nullptr, kFirmwareJobRunningText, MB_OK, this);
        return 0;
    }
    // Set before the file dialog, whose modal loop still delivers messages: a file handed to
    // FlashFileFromPc meanwhile is refused. It is cleared below if no file was chosen, and
    // otherwise stays set for the posted flash.
    m_bLocalFlash = true;
    SendToHost(m_nPauseMessage);
    std::wstring folder;
    // Without a download path the dialog gets an empty initial folder.
    if (!QLM_GetDownloadPath(folder)) {
        folder.clear();
    }
    std::wstring path;
    if (m_chooseFile && m_chooseFile(this, folder, path) && !path.empty()) {
        FlashLocalFile(path);
    } else {
        m_bLocalFlash = false;
    }
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
    return 0;
}

// Expects m_bLocalFlash to be set by the caller. Posting lets the click handler or the main
// window's call return before the flash begins.
void CMobileVersionHwnobj::FlashLocalFile(const std::wstring& path) {
    m_strChosenFile = path;
    m_nSource = FW_SOURCE_LOCAL_FILE;
    PostMessage(kFlashMessage, 1, 0);
}

void CMobileVersionHwnobj::FlashFileFromPc(const std::wstring& path) {
    // One firmware job at a time: a second flash must not start inside the first one's
    // dialog.
    if (m_bDownloadRunning || m_bJobBusy || m_bLocalFlash) {
        ShowMessageBox(nullptr, kFirmwareJobRunningText, MB_OK, this);
        return;
    }
    m_bLocalFlash = true;
    FlashLocalFile(path);
}

LRESULT CMobileVersionHwnobj::OnWebOffer(WPARAM wParam, LPARAM) {
    // Taken first because the message boxes below run message loops in which another job could be
    // asked for. The early returns give it back; after ShowOffer, that dialog's path or the
    // download's end does so.
    m_bJobBusy = true;
    const auto* text = reinterpret_cast<const std::wstring*>(wParam);
    // The path is copied, and a null pointer becomes an empty path that is turned away below.
    const std::wstring path = text ? *text : std::wstring();
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        RestoreAndRaise(*main);
    }
    if (m_bDownloadRunning) {
        ShowMessageBoxById(kWebOfferTitleId, kWebDownloadRunningId, MB_OK, this);
        m_bJobBusy = false;
        return 0;
    }
    // Only the offer file of this user's browser control is read, and only it is deleted.
    if (path.find_first_not_of(L" \t\r\n") == std::wstring::npos || !IsAcceptedWebOfferFile(path)) {
        LOG_Info("[CMobileVersionHwnobj] A web offer without an offer file of ours.%s:%d", __FILE__,
                 __LINE__);
        m_bJobBusy = false;
        return 0;
    }
    ReleaseInfo offer;
    if (!ReadWebFirmwareRequest(path, offer)) {
        ShowMessageBoxById(kWebOfferTitleId, kWebOfferUnreadableId, MB_OK, this);
        m_bJobBusy = false;
        return 0;
    }
    unsigned reason = 0;
    if (CheckWebOffer(offer, m_strFirmwareVersion, reason)) {
        m_nSource = FW_SOURCE_WEB;
        m_strUrl = offer.Url;
        m_strNewVersion = offer.Version;
        m_strSizeMb = offer.Size;
        m_strReleaseDate = offer.ReleaseDate;
        m_strDescription = offer.Descriptions;
        m_strTaskName = offer.DescripName;
        ShowOffer();
        return 0;
    }
    const std::wstring question = LoadResString(reason) + LoadResString(kWebOfferCheckQuestionId);
    if (ShowMessageBox(LoadResString(kWebOfferTitleId).c_str(), question.c_str(), MB_OKCANCEL,
                       this) == IDOK) {
        // Sent, so the check has finished before m_bJobBusy is cleared. RunCheck does not test
        // that flag and is therefore not refused; a download it starts is covered by
        // m_bDownloadRunning.
        SendMessage(VM_CHECK_MOBILE, 0, 0);
    }
    m_bJobBusy = false;
    return 0;
}
