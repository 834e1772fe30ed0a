/*
 * Counts each kind's items on a thread and then turns the user's ticks and path into the mask and
 * file path that the caller reads after IDOK. OnInitDialog builds the rows with disabled boxes and
 * posts kStartCountMessage; the thread then sends texts, box enabling and animation changes back
 * as messages. A box is enabled only when its kind loaded with a count above zero, so a disabled
 * box means "cannot be chosen" in all later steps. OnCountDone must run before the start button
 * works, because the three buttons stay disabled until then.
 */
#include "app/backup/sel_backup_content_dlg.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/backup/dialog_support.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/element_update.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "app/ui/text_fitting.h"
#include "common/bookmark_system.h"
#include "common/calendar_system.h"
#include "common/call_record_system.h"
#include "common/clock_system.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "common/setting_system.h"
#include "common/short_msg_system.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/win_time.h"
#include "platform/ui/file_dialog.h"
#include "settings/QLM.h"

namespace skin = vexa::backup::choice_skin;
using namespace vexa::backup;

namespace {

constexpr unsigned kAllContacts = 3;
constexpr int kPathMargin = 10;
// Waited once on the count thread, before the first load and with the device operation already
// held.
constexpr auto kSettleTime = std::chrono::milliseconds(200);

constexpr int kBusySize = 30;
constexpr UINT kBusyWindowId = 100;

// Picked by kind and not by row index, so a change to kBackupKindOrder needs this switch changed
// with it.
const wchar_t* BusyBackgroundStyle(int kind) {
    switch (kind) {
        case BACKUP_KIND_APPS:
        case BACKUP_KIND_BOOKMARKS:
            return L"style_rect_249";
        case BACKUP_KIND_CALENDAR:
        case BACKUP_KIND_SETTINGS:
            return L"style_rect_246";
        case BACKUP_KIND_ALARMS:
            return L"style_rect_243";
        default:
            return L"style_rect_252";
    }
}

// Compares the kind's number, so renumbering the kinds changes which boxes start ticked. The tick
// is provisional: OnCountDone clears it on rows that are still disabled.
bool CheckedByDefault(int kind) {
    return kind <= BACKUP_KIND_BOOKMARKS;
}

bool HighlightedKind(int kind) {
    return kind <= BACKUP_KIND_APPS;
}

// The extension is "bkg" in any case.
bool HasPackageExtension(const std::wstring& path) {
    // Only the last path part is searched, so a dot in a folder name does not count: "/a.bkg/file"
    // gives false.
    const std::wstring name = std::filesystem::path(path).filename().wstring();
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        return false;
    }
    // A name that is just ".bkg" passes here, although std::filesystem reports no extension for
    // it.
    std::wstring extension = name.substr(dot + 1);
    for (wchar_t& c : extension) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return extension == L"bkg";
}

bool ChooseWithSaveDialog(CWnd*, const std::wstring& proposed, std::wstring& chosen) {
    int filterIndex = 0;
    if (!GetSaveFileName(LoadResString(kSaveTitleText), proposed,
                         FiltersFromText(LoadResString(kPackageFilterText)), chosen, filterIndex)) {
        return false;
    }
    // The default extension, for a name typed without one.
    if (std::filesystem::path(chosen).extension().empty()) {
        // Any other extension is left as typed, and HasPackageExtension then makes
        // OnChangePathClick drop the choice: "a" becomes "a.bkg", but "a.zip" changes nothing.
        chosen += L".bkg";
    }
    return true;
}

// The kind indexes the table unchecked, so it must lie in 0 to kBackupKindCount - 1, and the names
// must stand in the order of the kinds' numbers.
void LogLoadFailure(int kind) {
    static const char* const kWhat[kBackupKindCount] = {"Contact",     "Message",     "Call Record",
                                                        "App",         "Book Remark", "Memorandum",
                                                        "Sys Setting", "Clock",       "Mms"};
    LOG_Error("Load %s Failed %d:%s", kWhat[kind], __LINE__, __FILE__);
}

}  // namespace

// New entries go above the closing null entry.
const PluginEventEntry<CSelBackUpContentDlg> CSelBackUpContentDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSelBackUpContentDlg::CancelNode},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CSelBackUpContentDlg::CancelNode},
    {skin::kStart, PLUGIN_EVENT_CLICK, &CSelBackUpContentDlg::OnStartClick},
    {skin::kChangePath, PLUGIN_EVENT_CLICK, &CSelBackUpContentDlg::OnChangePathClick},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CSelBackUpContentDlg::OnSelectAll},
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CSelBackUpContentDlg::OnListItemClick},
    {nullptr, 0, nullptr},
};

CSelBackUpContentDlg::CSelBackUpContentDlg(KindLoaders loaders, CWnd* parent)
    : CWorkerModalDialog(107, parent),
      m_chooseFile(&ChooseWithSaveDialog),
      m_loaders(std::move(loaders)) {}

// The thread's lambda holds this and reads m_rows and m_loaders, so it has to end before the
// members are destroyed.
CSelBackUpContentDlg::~CSelBackUpContentDlg() {
    m_countThread.WaitPumping();
}

// An empty device type is accepted and gives a name that starts with the bracket. Fields are
// zero-padded, so a time of 9:05 ends the name with "-0905).bkg".
std::wstring CSelBackUpContentDlg::DefaultPackageName(const std::wstring& deviceType,
                                                      const SYSTEMTIME& now) {
    wchar_t stamp[64];
    // The text takes 20 characters for usual values and 33 even if each field had five digits, so
    // 64 is enough.
    std::swprintf(stamp, 64, L"(%04d-%02d%02d-%02d%02d).bkg", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute);
    return deviceType + stamp;
}

const MessageMap* CSelBackUpContentDlg::GetMessageMap() const {
    static const MessageMap map{
        CWorkerModalDialog::GetMessageMap(),
        {OnMessage(kStartCountMessage, &CSelBackUpContentDlg::OnStartCount),
         OnMessage(kRowCheckedMessage, &CSelBackUpContentDlg::OnRowChecked),
         OnMessage(kCountDoneMessage, &CSelBackUpContentDlg::OnCountDone),
         OnMessage(vexa::app::kElementUpdateMessage, &CSelBackUpContentDlg::OnElementUpdate),
         OnMessage(kBusyMessage, &CSelBackUpContentDlg::OnBusy)}};
    return &map;
}

// When the layout cannot be bound this returns before kStartCountMessage is posted, so no count
// thread starts.
BOOL CSelBackUpContentDlg::OnInitDialog() {
    CWorkerModalDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pList = FindNode(skin::kList);
    AddRows();

    QLM_GetBackupPath(m_strFolder);
    // GetBackupFilePath and ShowPath join folder and name by plain concatenation, so a non-empty
    // m_strFolder must end in "/".
    if (!m_strFolder.empty() && m_strFolder.back() != L'/') {
        m_strFolder += L'/';
    }
    std::wstring deviceType;
    {
        // The inner block gives the operation back as soon as the type is copied. Without the
        // operation, a session or a type, deviceType stays empty and the dialog still opens.
        DeviceOperationScope operation(__FILE__, __LINE__);
        vexa::TSession* session = operation ? CurrentBackupSession() : nullptr;
        vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
        if (info && info->GetDeviceType()) {
            deviceType = info->GetDeviceType();
        }
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The stamp is the time at which the dialog opened; starting the backup later does not renew
    // it.
    m_strFileName = DefaultPackageName(deviceType, now);
    ShowPath();

    m_pBusy = std::make_unique<CAnimateWnd>();
    // A failed creation is tolerated, since OnBusy checks the window handle and then shows
    // nothing.
    if (m_pBusy->Create(0, RECT{0, 0, kBusySize, kBusySize}, this, kBusyWindowId)) {
        m_pBusy->PostMessage(CAnimateWnd::kStartMessage, 0, 0);
    }

    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    // Posted so that counting begins after this method has returned. AddRows must have filled
    // m_rows by then, because the thread reads it without a lock.
    PostMessage(kStartCountMessage, 0, 0);
    return TRUE;
}

BOOL CSelBackUpContentDlg::PreTranslateMessage(MSG* msg) {
    if (IsClosingKey(*msg)) {
        return TRUE;
    }
    return CWorkerModalDialog::PreTranslateMessage(msg);
}

LRESULT CSelBackUpContentDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSelBackUpContentDlg>(*this, kEvents, node, args);
}

// Puts kind i of kBackupKindOrder at m_rows[i], the same index that kBusyMessage carries. A row
// that cannot be cloned keeps null nodes, which the message handlers test for.
void CSelBackUpContentDlg::AddRows() {
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kTemplate);
    if (!rowTemplate || !m_pList) {
        return;
    }
    for (int i = 0; i < kBackupKindCount; ++i) {
        const int kind = kBackupKindOrder[i];
        IPlugin* row = Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(), i);
        if (!row) {
            continue;
        }
        Row& entry = m_rows[i];
        entry.kind = kind;
        // The template must have the check box as its first child and the count text as its last.
        entry.box = row->GetFirstChild();
        entry.count = row->GetLastChild();
        if (entry.box) {
            entry.box->SetText(LoadResString(KindLabelId(kind)).c_str());
            if (HighlightedKind(kind)) {
                entry.box->SetStyle(L"style_check_box_for_backup_special_colour");
            }
            entry.box->SetCheck(CheckedByDefault(kind) ? 1 : 0);
            // Stays disabled until CountKinds posts kEnableElement for it, even if it is ticked by
            // default.
            entry.box->SetDisabled(1);
        }
        Plugin_SetClonedVisible(row, 1);
    }
    m_pList->RelayoutItems();
}

void CSelBackUpContentDlg::ShowPath() {
    if (IPlugin* path = FindNode(skin::kPath)) {
        // Only the shown text is fitted to the node; the members keep the full path.
        SetPluginTextFitted(path, kPathMargin, m_strFolder + m_strFileName, L"");
    }
}

// The change-path button and the select-all box are not in this list, so counting does not block
// them.
void CSelBackUpContentDlg::EnableButtons(bool enable) {
    for (const wchar_t* name : {skin::kClose, skin::kStart, skin::kCancel}) {
        if (IPlugin* button = FindNode(name)) {
            button->SetDisabled(enable ? 0 : 1);
        }
    }
}

LRESULT CSelBackUpContentDlg::OnStartCount(WPARAM, LPARAM) {
    // Disabled before the thread starts; OnCountDone is the step that enables them again.
    EnableButtons(false);
    m_countThread.Start([this] { CountKinds(); });
    return 0;
}

void CSelBackUpContentDlg::PostUpdate(IPlugin* node, int operation, int argument,
                                      const std::wstring& text) {
    auto update = std::make_shared<vexa::app::ElementUpdate>(
        CCommonUtil::MakeElementUpdate(node, operation, argument, text));
    // The shared pointer goes along with the raw one because the local is gone when this returns,
    // while OnElementUpdate reads the struct later.
    PostIfOpen(vexa::app::kElementUpdateMessage, reinterpret_cast<WPARAM>(update.get()), 0, update);
}

// Holds one device operation over the whole loop and gives it back before the done message is
// posted. Without a connected phone no kind is loaded and all boxes stay disabled.
void CSelBackUpContentDlg::CountKinds() {
    {
        DeviceOperationScope operation(__FILE__, __LINE__);
        vexa::TSession* session = operation ? CurrentBackupSession() : nullptr;
        if (session && session->IsConnected()) {
            std::this_thread::sleep_for(kSettleTime);
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                const Row& row = m_rows[i];
                // The show and hide messages enclose each load, so the animation sits on the row
                // being loaded and is hidden before the next row's turn.
                PostIfOpen(kBusyMessage, i, 1);
                const int count = LoadKind(row.kind);
                PostIfOpen(kBusyMessage, i, 0);
                // One failed kind does not stop the others; its row shows the failure text and its
                // box stays disabled.
                if (count < 0) {
                    LogLoadFailure(row.kind);
                    PostUpdate(row.count, vexa::app::kSetElementText, 0,
                               LoadResString(kLoadFailedText));
                    continue;
                }
                PostUpdate(row.count, vexa::app::kSetElementText, 0, std::to_wstring(count));
                // A count of 0 is shown as "0", but the box is not enabled.
                if (count > 0) {
                    PostUpdate(row.box, vexa::app::kEnableElement, 0, L"");
                }
            }
        }
    }
    // Sent on every path, also when nothing could be counted; without it the buttons would stay
    // disabled.
    PostWhenOpen(kCountDoneMessage, 0, 0);
}

// Runs on the count thread under the operation held by CountKinds. The session is fetched again
// for each kind, so one that has gone between two kinds yields -1.
int CSelBackUpContentDlg::LoadKind(int kind) {
    vexa::TSession* session = CurrentBackupSession();
    if (!session) {
        return -1;
    }
    // An empty loader counts as a failure, the same as a non-zero result.
    const auto loaded = [](const std::function<int()>& load) { return load && load() == 0; };
    switch (kind) {
        case BACKUP_KIND_CONTACTS:
            return loaded(m_loaders.contacts)
                       ? session->GetContactSystem()->GetContactCount(kAllContacts)
                       : -1;
        case BACKUP_KIND_SMS:
            return loaded(m_loaders.shortMessages) ? session->GetShortMsgSystem()->GetCount() : -1;
        case BACKUP_KIND_CALL_LOG:
            return loaded(m_loaders.callRecords) ? session->GetCallRecordSystem()->GetCount() : -1;
        case BACKUP_KIND_APPS:
            return loaded(m_loaders.apps) ? CountUserApps() : -1;
        case BACKUP_KIND_MMS:
            return loaded(m_loaders.mms) ? session->GetMediaMsgSystem()->GetCount() : -1;
        case BACKUP_KIND_BOOKMARKS: {
            // This kind and the three below have no loader and call ListAll directly, where true
            // means success; the loaders report success as 0.
            vexa::TBookmarkSystem* system = session->GetBookmarkSystem();
            return system->ListAll() ? system->GetCount() : -1;
        }
        case BACKUP_KIND_CALENDAR: {
            vexa::TCalendarSystem* system = session->GetCalendarSystem();
            return system->ListAll() ? system->GetCount() : -1;
        }
        case BACKUP_KIND_SETTINGS: {
            vexa::TSettingSystem* system = session->GetSettingSystem();
            return system->ListAll() ? system->GetCount() : -1;
        }
        case BACKUP_KIND_ALARMS: {
            vexa::TClockSystem* system = session->GetClockSystem();
            return system->ListAll() ? system->GetCount() : -1;
        }
        default:
            return -1;
    }
}

LRESULT CSelBackUpContentDlg::OnElementUpdate(WPARAM wParam, LPARAM) {
    vexa::app::ApplyElementUpdate(*reinterpret_cast<const vexa::app::ElementUpdate*>(wParam),
                                  m_pRoot);
    return 0;
}

// The animation takes the background of the row's place in the list and covers its count.
LRESULT CSelBackUpContentDlg::OnBusy(WPARAM rowIndex, LPARAM show) {
    if (!m_pBusy || !m_pBusy->GetSafeHwnd() || rowIndex >= m_rows.size()) {
        return 0;
    }
    const Row& row = m_rows[rowIndex];
    // A row without a count node takes the hide path too, as there is no place to put the
    // animation.
    if (!show || !row.count) {
        m_pBusy->m_hRunEvent.Reset();
        m_pBusy->ShowWindow(SW_HIDE);
        return 0;
    }
    m_pBusy->SetBkgStyle(BusyBackgroundStyle(row.kind));
    RECT place{};
    row.count->GetRect(&place);
    // Narrows the window by the animation's size: a count from 300 to 400 gives 300 to 370.
    place.right -= kBusySize;
    m_pBusy->MoveWindow(place);
    m_pBusy->ShowWindow(SW_SHOW);
    // Set only once the window is in place and visible; hiding goes the other way and resets the
    // event first.
    m_pBusy->m_hRunEvent.Set();
    return 0;
}

LRESULT CSelBackUpContentDlg::OnCountDone(WPARAM, LPARAM) {
    // The thread is finished with before the steps below, which may end the dialog.
    m_countThread.WaitPumping();
    // Rows that stayed disabled (nothing to back up, or not loaded) cannot be chosen.
    for (const Row& row : m_rows) {
        if (row.box && row.box->IsDisabled()) {
            row.box->SetCheck(0);
        }
    }
    UpdateSelectAll();
    EnableButtons(true);
    Plugin_Redraw(m_pRoot, 0);
    // A phone lost during the count ends the dialog as a cancel.
    if (!IsDeviceConnected()) {
        OnCancel();
    }
    return 0;
}

// Disabled rows do not take part: with five enabled boxes and four ticked the result is 0. If no
// row is enabled, the select-all box ends up ticked.
void CSelBackUpContentDlg::UpdateSelectAll() {
    bool all = true;
    for (const Row& row : m_rows) {
        if (row.box && !row.box->IsDisabled() && !row.box->GetCheck()) {
            all = false;
        }
    }
    if (IPlugin* selectAll = FindNode(skin::kSelectAll)) {
        selectAll->SetCheck(all ? 1 : 0);
    }
}

LRESULT CSelBackUpContentDlg::OnSelectAll(IPlugin* node, int, int) {
    const int check = node->GetCheck();
    for (const Row& row : m_rows) {
        // Skipping disabled rows keeps kinds that cannot be backed up unticked.
        if (row.box && !row.box->IsDisabled()) {
            row.box->SetCheck(check);
        }
    }
    Plugin_Redraw(m_pList, 0);
    return 0;
}

LRESULT CSelBackUpContentDlg::OnListItemClick(IPlugin*, int, int) {
    // Posted so that UpdateSelectAll reads the boxes after this click event has returned.
    PostMessage(kRowCheckedMessage, 0, 0);
    return 0;
}

LRESULT CSelBackUpContentDlg::OnRowChecked(WPARAM, LPARAM) {
    UpdateSelectAll();
    return 0;
}

// A cancelled dialog or a name without the package extension leaves the old path in place.
LRESULT CSelBackUpContentDlg::OnChangePathClick(IPlugin*, int, int) {
    std::wstring chosen;
    if (!m_chooseFile || !m_chooseFile(this, m_strFolder + m_strFileName, chosen) ||
        !HasPackageExtension(chosen)) {
        return 0;
    }
    const std::size_t slash = chosen.rfind(L'/');
    if (slash == std::wstring::npos || slash + 1 == chosen.size()) {
        return 0;
    }
    // The slash stays with the folder: "/data/x/a.bkg" splits into "/data/x/" and "a.bkg".
    m_strFolder = chosen.substr(0, slash + 1);
    m_strFileName = chosen.substr(slash + 1);
    ShowPath();
    return 0;
}

// A lost phone or an unusable folder closes the dialog, while an empty choice only shows a message
// so that the user can tick something.
LRESULT CSelBackUpContentDlg::OnStartClick(IPlugin*, int, int) {
    if (!IsDeviceConnected()) {
        OnCancel();
        return 0;
    }
    std::error_code error;
    const std::filesystem::path folder(vexa::text::WideToUtf8(m_strFolder));
    // The return value is not used because it is also false for a folder that already exists. The
    // is_directory test decides, and it fails as well for an empty path or a file of that name.
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        ShowMessageBoxById(0, kPackageFailedText, MB_OK, this);
        OnCancel();
        return 0;
    }
    int mask = 0;
    for (const Row& row : m_rows) {
        if (row.box && !row.box->IsDisabled() && row.box->GetCheck()) {
            mask |= KindBit(row.kind);
        }
    }
    if (mask == 0) {
        ShowMessageBoxById(0, kNothingChosenText, MB_OK, this);
        return 0;
    }
    // Stored before EndDialog, so the mask is ready when the caller sees IDOK.
    m_nKindMask = mask;
    EndDialog(IDOK);
    return 0;
}
