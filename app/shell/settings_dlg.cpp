/*
 * Runs the settings dialog: it loads the stored options into skin nodes, lets the user change them
 * and writes them back on OK. The nodes hold the state of the boxes and radios, while m_fields
 * holds the real text of the paths and proxy fields. One edit control is shared by the text
 * fields: StartEditing lays it over a field, and CommitEditing moves its text into m_fields. OK
 * commits, checks the folders, applies autostart and the file association, saves and closes. Most
 * click handlers just record statistics, as the choices are read from the nodes at the end.
 */
#include "app/shell/settings_dlg.h"

#include <sys/stat.h>

#include "app/shell/autostart_entry.h"
#include "app/ui/center_on_main_window.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "common/settings_records.h"
#include "outside/jotter/jotter.h"
#include "outside/kestrine/apk_default_handler.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/process.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/file_dialog.h"
#include "settings/QLM.h"

namespace {

constexpr UINT kDialogTemplate = 112;
constexpr UINT kProgramNameText = 388;

namespace node {
constexpr wchar_t kRoot[] = L"settings_dialog";
constexpr wchar_t kDownloadTab[] = L"tab_btn_download_settings";
constexpr wchar_t kMinimizeOnClose[] = L"minimize_when_close_bt";
// This node's name differs from the one above just in "minimum" for "minimize"; it stands for the
// stored close option 0.
constexpr wchar_t kExitOnClose[] = L"minimum_when_close_bt";
constexpr wchar_t kRemindCall[] = L"remind_when_call_come_check";
constexpr wchar_t kRemindMessage[] = L"remind_when_message_come_check";
constexpr wchar_t kAutoRun[] = L"auto_run_check";
constexpr wchar_t kLinkApk[] = L"link_apk_files";
constexpr wchar_t kPhoneStorage[] = L"phone_innercard_check";
constexpr wchar_t kSdCard[] = L"sd_card_check";
constexpr wchar_t kDownloadPath[] = L"downloads_savepath_bt";
constexpr wchar_t kBackupPath[] = L"backup_data_savepath_bt";
constexpr wchar_t kDownloadArea[] = L"downloads_savepath";
constexpr wchar_t kNoProxy[] = L"no_proxy_radio";
constexpr wchar_t kSystemProxy[] = L"IE_proxy_radio";
constexpr wchar_t kProxyAccount[] = L"ie_proxy_account_bt";
constexpr wchar_t kProxyPassword[] = L"ie_proxy_pw_bt";
constexpr wchar_t kProxyAccountArea[] = L"ie_proxy_account_hwnd";
constexpr wchar_t kProxyPasswordArea[] = L"ie_proxy_pw_hwnd";
// The place in this array is the stored option value, 0 to 2, both when reading and when saving,
// so the order must stay.
constexpr const wchar_t* kFirmwareChannels[] = {L"default_firmware_update_option",
                                                L"beta_to_official", L"official_to_beta"};
}  // namespace node

bool NameIs(IPlugin* plugin, const wchar_t* name) {
    // A missing node or one without a name matches nothing, so callers may pass the result of a
    // failed lookup.
    return plugin && plugin->GetName() && std::wstring(plugin->GetName()) == name;
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

namespace vexa::shell {

bool PrepareSettingFolder(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    const std::string folder = text::WideToUtf8(path);
    // mkdir makes one level, so the parent folder must exist. A plain file of the same name also
    // fails: it is no folder, and mkdir refuses the name.
    return FolderExists(folder) || ::mkdir(folder.c_str(), 0755) == 0;
}

std::wstring WithTrailingSlash(const std::wstring& path) {
    // An empty path stays empty; with a slash added it would mean the root folder.
    if (path.empty() || path.back() == L'/') {
        return path;
    }
    return path + L"/";
}

bool IsApkAssociated() {
    return kestrine::IsApkDefault();
}

void SetApkAssociation(bool enable) {
    platform::Process kestrine;
    // The change is made by the helper program. A failed start is logged and not returned, so the
    // caller goes on either way.
    if (!kestrine.Start({platform::ProgramFile("Kestrine"), enable ? "-i" : "-u"})) {
        LOG_Error("[CSettingsDlg] Kestrine cannot be started: %s.%s:%d",
                  kestrine.StartError().c_str(), __FILE__, __LINE__);
    }
}

}  // namespace vexa::shell

// Connects node names and event kinds to handlers. A name ending in a star stands for a group of
// nodes, whose handler tells them apart by name, and the null entry ends the table.
const PluginEventEntry<CSettingsDlg> CSettingsDlg::kEvents[] = {
    {L"btn_settings_dlg_ok", PLUGIN_EVENT_CLICK, &CSettingsDlg::OnOkClicked},
    {L"close_button", PLUGIN_EVENT_CLICK, &CSettingsDlg::CancelNode},
    {L"btn_settings_dlg_cancel", PLUGIN_EVENT_CLICK, &CSettingsDlg::CancelNode},
    {L"tab_btn_*", PLUGIN_EVENT_TAB_SELECT, &CSettingsDlg::OnTab},
    {L"minimize_when_close_bt", PLUGIN_EVENT_RADIO, &CSettingsDlg::OnCloseRadio},
    {L"minimum_when_close_bt", PLUGIN_EVENT_RADIO, &CSettingsDlg::OnCloseRadio},
    {L"remind_when_*", PLUGIN_EVENT_CHECK, &CSettingsDlg::OnCheckBox},
    {L"auto_upgrade_check", PLUGIN_EVENT_CHECK, &CSettingsDlg::OnCheckBox},
    {L"auto_run_check", PLUGIN_EVENT_CHECK, &CSettingsDlg::OnCheckBox},
    {L"phone_innercard_check", PLUGIN_EVENT_RADIO, &CSettingsDlg::OnInstallPlaceRadio},
    {L"sd_card_check", PLUGIN_EVENT_RADIO, &CSettingsDlg::OnInstallPlaceRadio},
    {L"link_*", PLUGIN_EVENT_CHECK, &CSettingsDlg::OnLinkCheck},
    {L"downloads_savepath_bt", PLUGIN_EVENT_CLICK, &CSettingsDlg::OnPathText},
    {L"backup_data_savepath_bt", PLUGIN_EVENT_CLICK, &CSettingsDlg::OnPathText},
    {L"ie_proxy_account_bt", PLUGIN_EVENT_CLICK, &CSettingsDlg::OnProxyText},
    {L"ie_proxy_pw_bt", PLUGIN_EVENT_CLICK, &CSettingsDlg::OnProxyText},
    {L"select_downloads_savepath_bt", PLUGIN_EVENT_CLICK, &CSettingsDlg::OnBrowseFolder},
    {L"select_backup_data_savepath_bt", PLUGIN_EVENT_CLICK, &CSettingsDlg::OnBrowseFolder},
    {L"no_proxy_radio", PLUGIN_EVENT_RADIO, &CSettingsDlg::OnNoProxy},
    {L"IE_proxy_radio", PLUGIN_EVENT_RADIO, &CSettingsDlg::OnSystemProxy},
    {nullptr, 0, nullptr},
};

CSettingsDlg::CSettingsDlg(CWnd* parent) : CSkinDialog(kDialogTemplate, parent) {
    // The dialog reaches the SD card query, the folder chooser and the association change through
    // these members, and their callers test for an empty one first. The card counts as mounted
    // when the query returns 1 and also sets the flag.
    m_isSdCardMounted = [] {
        bool mounted = false;
        return IsSdCardMounted(mounted) == 1 && mounted;
    };
    m_chooseFolder = [this](const std::wstring& title, std::wstring& path) {
        // The window handle is fetched at the time of the call, since no window exists yet in the
        // constructor. The path serves as both the starting folder and the result.
        return ChooseFolder(GetSafeHwnd(), title, path, path);
    };
    m_setApkAssociation = vexa::shell::SetApkAssociation;
}

IPlugin* CSettingsDlg::Node(const wchar_t* name) const {
    // Without a window there are no nodes to find, so this gives null; the readers and setters
    // built on it then give empty or false, or do nothing.
    return GetSafeHwnd() ? GetPluginByName(GetSafeHwnd(), name) : nullptr;
}

std::wstring CSettingsDlg::FieldText(const wchar_t* name) const {
    // Texts are kept by node pointer and read from here, not from the node, because the password
    // node shows dots. SetField stores nothing under null, so a missing node yields an empty text.
    const auto found = m_fields.find(Node(name));
    return found == m_fields.end() ? std::wstring() : found->second;
}

bool CSettingsDlg::Checked(const wchar_t* name) const {
    IPlugin* plugin = Node(name);
    return plugin && plugin->GetCheck();
}

void CSettingsDlg::Check(const wchar_t* name, bool checked) {
    if (IPlugin* plugin = Node(name)) {
        plugin->SetCheck(checked ? 1 : 0);
    }
}

BOOL CSettingsDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(node::kRoot);
    if (!m_pRoot) {
        return FALSE;
    }
    RECT area{};
    if (IPlugin* downloadArea = Node(node::kDownloadArea)) {
        downloadArea->GetRect(&area);
    }
    // The edit starts hidden over the download path; StartEditing makes it anew for the field
    // being edited.
    m_edit.Create(WS_CHILD | ES_AUTOHSCROLL, area, this, kEditId);
    m_edit.LimitText(kEditLimit);
    m_edit.ShowWindow(SW_HIDE);
    CenterOnMainWindow(*this, m_pRoot);
    // Opening the settings is answer enough to the close question: stop asking.
    QLM_SetEnquiryOfAppCloseOption(0);
    ReadSettings();
    m_edit.SetFont(SkinFont(), TRUE);
    AttachShadow();
    return TRUE;
}

void CSettingsDlg::ReadSettings() {
    int closeOption = 0;
    QLM_GetAppCloseOption(&closeOption);
    Check(closeOption != 0 ? node::kMinimizeOnClose : node::kExitOnClose, true);
    ReadInstallPlace();

    int notify = 0;
    QLM_IsNotifyCallIn(&notify);
    Check(node::kRemindCall, notify == 1);
    // Reset so that a query that leaves its argument untouched does not pass on the answer about
    // calls. The path is cleared below for the same reason.
    notify = 0;
    QLM_IsNotifyMessageIn(&notify);
    Check(node::kRemindMessage, notify == 1);

    std::wstring path;
    QLM_GetBackupPath(path);
    SetField(Node(node::kBackupPath), path);
    path.clear();
    QLM_GetDownloadPath(path);
    SetField(Node(node::kDownloadPath), path);

    InternetSettings internet{};
    QLM_GetInternetSettings(&internet);
    if (internet.proxyUsage != 0) {
        Check(node::kSystemProxy, true);
        SetField(Node(node::kProxyAccount), internet.proxyAccount);
        SetField(Node(node::kProxyPassword), internet.proxyPassword);
        // The texts are set first because showing keeps them, whereas hiding clears them.
        ShowProxyFields(true);
    } else {
        Check(node::kNoProxy, true);
        ShowProxyFields(false);
    }

    Check(node::kAutoRun, vexa::shell::IsAutoRunEnabled());
    int channel = 0;
    QLM_GetFirmwareUpdateOption(&channel);
    // A stored value outside 0 to 2, such as 5, selects channel 0, so that one of the options is
    // checked.
    Check(node::kFirmwareChannels[channel == 1 || channel == 2 ? channel : 0], true);
    Check(node::kLinkApk, vexa::shell::IsApkAssociated());
}

void CSettingsDlg::ReadInstallPlace() {
    IPlugin* phone = Node(node::kPhoneStorage);
    IPlugin* sdCard = Node(node::kSdCard);
    if (!phone || !sdCard) {
        return;
    }
    int place = 0;
    QLM_GetAppInstallPlaceOption(&place);
    // Without a phone neither place is checked, which SaveSettings takes as the sign to leave the
    // stored choice alone.
    if (!m_bPhoneConnected) {
        phone->SetDisabled(1);
        sdCard->SetDisabled(1);
        phone->SetCheck(0);
        sdCard->SetCheck(0);
        return;
    }
    if (m_isSdCardMounted && m_isSdCardMounted()) {
        (place == 1 ? sdCard : phone)->SetCheck(1);
        return;
    }
    // With a phone but no card, phone storage is the one place left, so it is checked and both
    // radios are locked.
    phone->SetDisabled(1);
    sdCard->SetDisabled(1);
    phone->SetCheck(1);
    if (place == 1) {
        // Without an SD card the phone cannot install there.
        QLM_SetAppInstallPlaceOption(0);
    }
}

void CSettingsDlg::SetField(IPlugin* field, const std::wstring& text) {
    if (!field) {
        return;
    }
    m_fields[field] = text;
    const bool masked = NameIs(field, node::kProxyPassword);
    // The node shows one dot for each character of the password, so "abc" appears as three dots
    // while m_fields keeps "abc".
    field->SetText(masked ? std::wstring(text.size(), L'●').c_str() : text.c_str());
    Plugin_Redraw(field, 1);
}

void CSettingsDlg::ShowProxyFields(bool shown) {
    for (const wchar_t* name : {node::kProxyAccount, node::kProxyPassword}) {
        if (IPlugin* field = Node(name)) {
            if (!shown) {
                // Hiding also empties the account and password, so switching to no proxy and back
                // shows blank fields.
                SetField(field, L"");
            }
            Plugin_SetVisible(field, shown ? 1 : 0);
        }
    }
    for (const wchar_t* name : {node::kProxyAccountArea, node::kProxyPasswordArea}) {
        if (IPlugin* area = Node(name)) {
            area->SetDisabled(shown ? 0 : 1);
        }
    }
}

LRESULT CSettingsDlg::OnPluginEvent(IPlugin* plugin, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSettingsDlg>(*this, kEvents, plugin, args);
}

LRESULT CSettingsDlg::OnTab(IPlugin* plugin, int, int) {
    static const struct {
        const wchar_t* name;
        int event;
    } kTabs[] = {{L"tab_btn_normal_settings", 544},
                 {L"tab_btn_task_settings", 545},
                 {node::kDownloadTab, 546},
                 {L"tab_btn_proxy_settings", 547}};
    for (const auto& tab : kTabs) {
        if (NameIs(plugin, tab.name)) {
            tlyo_record(tab.event);
        }
    }
    return 0;
}

LRESULT CSettingsDlg::OnCloseRadio(IPlugin* plugin, int, int) {
    // Just the statistics are kept here; the choice is read from the node in SaveSettings.
    tlyo_record(NameIs(plugin, node::kMinimizeOnClose) ? 549 : 548);
    return 0;
}

LRESULT CSettingsDlg::OnCheckBox(IPlugin* plugin, int checked, int) {
    static const struct {
        const wchar_t* name;
        int onEvent;
    } kBoxes[] = {{node::kRemindCall, 550},
                  {node::kRemindMessage, 552},
                  {L"auto_upgrade_check", 554},
                  {node::kAutoRun, 556}};
    for (const auto& box : kBoxes) {
        if (NameIs(plugin, box.name)) {
            // Each box owns two neighbouring numbers, on and then off: checking the call reminder
            // records 550, clearing it 551. New entries must leave room for the second one.
            tlyo_record(checked == 1 ? box.onEvent : box.onEvent + 1);
        }
    }
    return 0;
}

LRESULT CSettingsDlg::OnInstallPlaceRadio(IPlugin* plugin, int, int) {
    tlyo_record(NameIs(plugin, node::kPhoneStorage) ? 562 : 563);
    return 0;
}

LRESULT CSettingsDlg::OnLinkCheck(IPlugin* plugin, int, int) {
    tlyo_record(NameIs(plugin, node::kLinkApk) ? 564 : 565);
    return 0;
}

LRESULT CSettingsDlg::OnPathText(IPlugin* plugin, int, int) {
    tlyo_record(NameIs(plugin, node::kDownloadPath) ? 558 : 559);
    StartEditing(plugin);
    return 0;
}

LRESULT CSettingsDlg::OnProxyText(IPlugin* plugin, int, int) {
    StartEditing(plugin);
    return 0;
}

LRESULT CSettingsDlg::OnBrowseFolder(IPlugin* plugin, int, int) {
    const bool download = NameIs(plugin, L"select_downloads_savepath_bt");
    tlyo_record(download ? 558 : 559);
    // A path being typed must reach m_fields before it is read as the starting folder. It also
    // ends the editing, so that a later commit cannot overwrite the chosen folder.
    CommitEditing();
    IPlugin* field = Node(download ? node::kDownloadPath : node::kBackupPath);
    std::wstring path = FieldText(download ? node::kDownloadPath : node::kBackupPath);
    const std::wstring title = LoadResString(download ? 285 : 284) + L"：";
    if (m_chooseFolder && m_chooseFolder(title, path)) {
        // A chosen folder is cut to the same length the edit allows for a typed one.
        SetField(field, path.substr(0, kEditLimit));
    }
    return 0;
}

LRESULT CSettingsDlg::OnNoProxy(IPlugin*, int, int) {
    tlyo_record(561);
    // Commit before hiding: an edit still open would otherwise write its text into the field after
    // it was cleared.
    CommitEditing();
    ShowProxyFields(false);
    return 0;
}

LRESULT CSettingsDlg::OnSystemProxy(IPlugin*, int, int) {
    tlyo_record(560);
    ShowProxyFields(true);
    return 0;
}

void CSettingsDlg::StartEditing(IPlugin* field) {
    // The single edit may still belong to another field, whose text would be lost when the control
    // is destroyed below.
    CommitEditing();
    if (!field) {
        return;
    }
    // The password is typed masked: the edit is made again with the style the field asks.
    const bool masked = NameIs(field, node::kProxyPassword);
    const DWORD style = WS_CHILD | ES_AUTOHSCROLL | (masked ? ES_PASSWORD : 0);
    RECT rect{};
    // The edit takes the rectangle of the field's parent node, or the field's own when it has
    // none.
    IPlugin* area = field->GetParent() ? field->GetParent() : field;
    area->GetRect(&rect);
    m_edit.DestroyWindow();
    m_edit.Create(style, rect, this, kEditId);
    m_edit.LimitText(kEditLimit);
    m_edit.SetFont(SkinFont(), TRUE);
    // Set once the new edit exists. CommitEditing left it null, so a focus notice caused by
    // destroying the old edit commits nothing.
    m_pEditedNode = field;
    // The text comes from m_fields; for the password the node would give back dots.
    m_edit.SetWindowText(FieldText(field->GetName()).c_str());
    // CommitEditing disables the edit when it hides it, so it has to be enabled before it can take
    // the focus.
    m_edit.EnableWindow(TRUE);
    m_edit.ShowWindow(SW_SHOW);
    m_edit.SetFocus();
}

void CSettingsDlg::CommitEditing() {
    if (!m_pEditedNode) {
        return;
    }
    IPlugin* field = m_pEditedNode;
    // Cleared before the edit is disabled and hidden. Either step can take the focus away, and the
    // resulting EN_KILLFOCUS calls this method again, which then returns at the test above.
    m_pEditedNode = nullptr;
    SetField(field, m_edit.GetWindowText());
    m_edit.EnableWindow(FALSE);
    m_edit.ShowWindow(SW_HIDE);
}

BOOL CSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kEditId) {
        if (HIWORD(wParam) == EN_SETFOCUS) {
            // Puts the caret behind the last character with nothing selected, so that typing adds
            // to the text and does not replace it.
            const int end = static_cast<int>(m_edit.GetWindowText().size());
            m_edit.SetSel(end, end);
            m_edit.SendMessage(EM_SCROLLCARET);
        } else if (HIWORD(wParam) == EN_KILLFOCUS) {
            CommitEditing();
        }
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CSettingsDlg::OnOK() {
    // Closing by the dialog's own OK command goes through the same checks and saving as the
    // button.
    OnOkClicked(nullptr, 0, 0);
}

bool CSettingsDlg::ValidateFolders() {
    const struct {
        const wchar_t* field;
        UINT message;
    } kFolders[] = {{node::kDownloadPath, 665}, {node::kBackupPath, 666}};
    // Stops at the first folder that cannot be used and shows its message. The download folder is
    // tried first and may have been created by then, even when the backup folder fails.
    for (const auto& folder : kFolders) {
        if (vexa::shell::PrepareSettingFolder(FieldText(folder.field))) {
            continue;
        }
        ShowMessageBox(L"", LoadResString(folder.message).c_str(), MB_OK, this);
        // Brings the download tab forward for either folder, so the user sees the page after the
        // message.
        IPlugin* tab = Node(node::kDownloadTab);
        if (tab && !tab->GetCheck()) {
            tab->SetCheck(1);
        }
        return false;
    }
    return true;
}

LRESULT CSettingsDlg::OnOkClicked(IPlugin*, int, int) {
    // Text still in the edit is not in m_fields yet, and both the folder check and the saving read
    // from there.
    CommitEditing();
    if (!ValidateFolders()) {
        return 0;
    }
    vexa::shell::SetAutoRun(Checked(node::kAutoRun), LoadResString(kProgramNameText),
                            vexa::platform::ProgramFile("VexaPhoneZunari"));
    const bool link = Checked(node::kLinkApk);
    // The helper program is started just when the box differs from the present association.
    if (link != vexa::shell::IsApkAssociated() && m_setApkAssociation) {
        m_setApkAssociation(link);
    }
    // Must come before the dialog ends, since the options are read from its nodes.
    SaveSettings();
    EndDialog(IDOK);
    return 0;
}

void CSettingsDlg::SaveSettings() {
    QLM_SetAppCloseOption(Checked(node::kMinimizeOnClose) ? 1 : 0);
    // With neither place checked (no phone) the stored place stays as it is.
    if (Checked(node::kPhoneStorage) || Checked(node::kSdCard)) {
        QLM_SetAppInstallPlaceOption(Checked(node::kPhoneStorage) ? 0 : 1);
    }
    QLM_SetNotifyCallIn(Checked(node::kRemindCall) ? 1 : 0);
    QLM_SetNotifyMessageIn(Checked(node::kRemindMessage) ? 1 : 0);
    QLM_SetDownloadPath(vexa::shell::WithTrailingSlash(FieldText(node::kDownloadPath)).c_str());
    QLM_SetBackupPath(vexa::shell::WithTrailingSlash(FieldText(node::kBackupPath)).c_str());

    // Zeroed first, so with no proxy the stored account and password are replaced by empty ones.
    InternetSettings internet{};
    internet.proxyUsage = Checked(node::kSystemProxy) ? 1 : 0;
    if (internet.proxyUsage == 1) {
        const std::wstring account = FieldText(node::kProxyAccount).substr(0, 255);
        const std::wstring password = FieldText(node::kProxyPassword).substr(0, 255);
        // copy writes no ending zero; the zeroed record supplies it behind the text, which is cut
        // to 255 characters.
        account.copy(internet.proxyAccount, account.size());
        password.copy(internet.proxyPassword, password.size());
    }
    QLM_SetInternetSettings(&internet);

    // The first checked option is stored by its index; with none checked the stored channel stays
    // as it is.
    for (int channel = 0; channel < 3; ++channel) {
        if (Checked(node::kFirmwareChannels[channel])) {
            QLM_SetFirmwareUpdateOption(channel);
            break;
        }
    }
}
