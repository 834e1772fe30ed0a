/*
 * Leads the user from the packages in the backup folder to one package path and a mask of kinds.
 * In CSelRestoreFileDlg a row's restore button opens CSelRestoreModule to choose kinds, while the
 * start button takes the ticked row or a browsed file with all kinds. The ticked row and the
 * browsed file exclude each other: choosing one clears the other. Both routes go through
 * IsUsablePackage, and the path and mask are stored before the dialog closes with OK.
 * CSelRestoreModule keeps its own package open for its lifetime and lists only kinds with at least
 * one item.
 */
#include "app/backup/sel_restore_dialogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/backup/backup_kind.h"
#include "app/backup/dialog_support.h"
#include "app/files/backup/backup_package.h"
#include "app/ui/file_time_order.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "app/ui/text_fitting.h"
#include "platform/base/text_convert.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/geometry.h"
#include "settings/QLM.h"

namespace skin = vexa::backup::restore_choice_skin;
using namespace vexa::backup;

namespace {

// Name prefixes from which ItemOf gets a row's number. The patterns in kEvents spell them again
// with "*", so both places must change together.
constexpr wchar_t kItemBox[] = L"item_check";
constexpr wchar_t kItemRestore[] = L"item_restore";
constexpr int kAllKinds = kAllBackupKinds;

// Only the path's side is lowered, so the extension must be passed in lower case and with its dot:
// "A.BKG" matches ".bkg", but nothing matches "bkg".
bool HasExtensionIgnoringCase(const std::filesystem::path& path, std::string_view extension) {
    std::string actual = path.extension().string();
    std::transform(actual.begin(), actual.end(), actual.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return actual == extension;
}

// Only the first filter of the resource text is used. A text that yields no filter ends like a
// cancelled dialog.
bool ChooseWithOpenDialog(CWnd* owner, const std::wstring& folder, std::wstring& chosen) {
    const std::vector<FileDialogFilter> filters =
        FiltersFromText(LoadResString(kRestoreFilterText));
    if (filters.empty()) {
        return false;
    }
    return ChooseFileToOpen(owner ? owner->GetSafeHwnd() : nullptr, filters[0].description,
                            filters[0].pattern, folder, chosen);
}

// Whether this program can read the file now (it is there and nobody keeps it from us).
bool CanReadFile(const std::wstring& path) {
    // Really opening the file tests existence and permission in one step. The answer holds only
    // for this moment; OnStartClick tests the package again.
    const int fd = ::open(vexa::text::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CSelRestoreFileDlg

const PluginEventEntry<CSelRestoreFileDlg> CSelRestoreFileDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSelRestoreFileDlg::CancelNode},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CSelRestoreFileDlg::CancelNode},
    {L"item_check*", PLUGIN_EVENT_CHECK, &CSelRestoreFileDlg::OnItemCheck},
    {L"item_restore*", PLUGIN_EVENT_CLICK, &CSelRestoreFileDlg::OnItemRestoreClick},
    {skin::kChangePath, PLUGIN_EVENT_CLICK, &CSelRestoreFileDlg::OnChangePathClick},
    {skin::kStart, PLUGIN_EVENT_CLICK, &CSelRestoreFileDlg::OnStartClick},
    {nullptr, 0, nullptr},
};

CSelRestoreFileDlg::CSelRestoreFileDlg(CWnd* parent)
    : CSkinDialog(107, parent), m_chooseFile(&ChooseWithOpenDialog) {}

bool CSelRestoreFileDlg::IsUsablePackage(const std::wstring& path) {
    if (std::filesystem::path(vexa::text::WideToUtf8(path)).extension() == ".bkp") {
        return true;
    }
    // Opening serves as the test, with null meaning unusable. The package is released at once, and
    // CSelRestoreModule opens the file again for itself.
    BackupPackage* package = BackupPackage::Open(path.c_str());
    if (!package) {
        return false;
    }
    package->Release();
    return true;
}

const MessageMap* CSelRestoreFileDlg::GetMessageMap() const {
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {OnMessage(kRestoreItemMessage, &CSelRestoreFileDlg::OnRestoreItem)}};
    return &map;
}

BOOL CSelRestoreFileDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kFileLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pList = FindNode(skin::kFileList);
    // Must come before AddItems, which makes one row per listed package, and before the height is
    // worked out from their number.
    ListPackages();
    AddItems();
    // The window grows by kRowHeight per package up to kMaxShownRows and no further, however long
    // the list is.
    const int rows = std::min(static_cast<int>(m_packages.size()), kMaxShownRows);
    MoveWindow(CenteredRect(ReferenceRect(nullptr), m_pRoot->GetWidth(),
                            m_pRoot->GetHeight() + kRowHeight * rows));
    AttachShadow();
    return TRUE;
}

BOOL CSelRestoreFileDlg::PreTranslateMessage(MSG* msg) {
    return IsClosingKey(*msg) ? TRUE : CSkinDialog::PreTranslateMessage(msg);
}

LRESULT CSelRestoreFileDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSelRestoreFileDlg>(*this, kEvents, node, args);
}

// Fills m_packages with full paths, whose positions then serve as row numbers. It runs once,
// before the rows are made, so the numbers stay valid while the dialog is open.
void CSelRestoreFileDlg::ListPackages() {
    std::wstring folder;
    QLM_GetBackupPath(folder);
    // Without this return the line below would add "/" to an empty setting and list the root
    // folder.
    if (folder.empty()) {
        return;
    }
    if (folder.back() != L'/') {
        folder += L'/';
    }
    // With an error code the iterator does not throw for a folder that cannot be opened; the loop
    // then has nothing to visit and the list stays empty.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(vexa::text::WideToUtf8(folder), error)) {
        // The type test keeps out a folder whose name happens to end in ".bkg".
        if (entry.is_regular_file(error) && HasExtensionIgnoringCase(entry.path(), ".bkg")) {
            m_packages.push_back(folder + vexa::text::Utf8ToWide(entry.path().filename().string()));
        }
    }
    // The listing's own order for packages of the same minute, as the folder gave them.
    std::stable_sort(m_packages.begin(), m_packages.end(), &IsNewerFile);
}

void CSelRestoreFileDlg::AddItems() {
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kTemplate);
    if (!rowTemplate || !m_pList) {
        return;
    }
    for (std::size_t i = 0; i < m_packages.size(); ++i) {
        IPlugin* row =
            Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(), static_cast<int>(i));
        IPlugin* box = row ? row->GetFirstChild() : nullptr;
        // Pushed even when null, so that m_boxes[i] always belongs to m_packages[i]. Users of
        // m_boxes therefore check the pointer.
        m_boxes.push_back(box);
        if (!box) {
            continue;
        }
        // Leading folders go first while the path does not fit.
        std::wstring shown = m_packages[i];
        while (IsTextTooWide(box, shown)) {
            // The search starts at 1 to pass the leading slash; from 0 it would find that slash
            // again and never shorten the text. "/home/x/a.bkg" becomes "/x/a.bkg", then "/a.bkg",
            // where the loop stops even if the text is still too wide.
            const std::size_t slash = shown.find(L'/', 1);
            if (slash == std::wstring::npos) {
                break;
            }
            shown = shown.substr(slash);
        }
        box->SetText(shown.c_str());
        Plugin_SetClonedVisible(row, 1);
    }
    m_pList->RelayoutItems();
}

// Callers take a negative result as "not a row". A null node is passed on as a null name.
int CSelRestoreFileDlg::ItemOf(IPlugin* node, const wchar_t* prefix) const {
    return ItemIndexFromName(node ? node->GetName() : nullptr, prefix,
                             static_cast<int>(m_packages.size()));
}

// Unticks the former row only; the new row's box already got its tick from the click. With row 2
// selected, SelectItem(5) clears box 2 and stores 5, and -1 stands for no selection.
void CSelRestoreFileDlg::SelectItem(int item) {
    if (m_nSelected >= 0 && m_nSelected != item && m_boxes[m_nSelected]) {
        m_boxes[m_nSelected]->SetCheck(0);
    }
    m_nSelected = item;
    Plugin_Redraw(m_pList, 0);
}

LRESULT CSelRestoreFileDlg::OnItemCheck(IPlugin* node, int, int) {
    const int item = ItemOf(node, kItemBox);
    if (item < 0) {
        return 0;
    }
    // OnStartClick prefers the browsed file, so a path left here would win over the row just
    // ticked.
    m_strBrowsed.clear();
    if (IPlugin* path = FindNode(skin::kPath)) {
        path->SetText(L"");
    }
    // A second click on the selected item clears the selection.
    SelectItem(node->GetCheck() ? item : -1);
    return 0;
}

LRESULT CSelRestoreFileDlg::OnItemRestoreClick(IPlugin* node, int, int) {
    const int item = ItemOf(node, kItemRestore);
    if (item >= 0) {
        // Posted because the handler runs a modal dialog, which should not start inside the click
        // event of a node.
        PostMessage(kRestoreItemMessage, static_cast<WPARAM>(item), 0);
    }
    return 0;
}

LRESULT CSelRestoreFileDlg::OnRestoreItem(WPARAM item, LPARAM) {
    // WPARAM is unsigned, so the upper bound is the only one to test.
    if (item >= m_packages.size()) {
        return 0;
    }
    const std::wstring& package = m_packages[item];
    if (!IsUsablePackage(package)) {
        ShowMessageBoxById(0, kDamagedPackageText, MB_OK, this);
        return 0;
    }
    CSelRestoreModule kinds(package, this);
    // Cancelling the kinds dialog leads back to the list with the stored path and mask unchanged.
    if (kinds.DoModal() != IDOK) {
        return 0;
    }
    m_strPath = kinds.GetPackagePath();
    m_nKindMask = kinds.GetKindMask();
    // The phone may have gone while the kinds dialog was open; the choice then ends as a cancel.
    if (IsDeviceConnected()) {
        OnOK();
    } else {
        OnCancel();
    }
    return 0;
}

LRESULT CSelRestoreFileDlg::OnChangePathClick(IPlugin*, int, int) {
    std::wstring folder;
    QLM_GetBackupPath(folder);
    std::wstring chosen;
    if (!m_chooseFile || !m_chooseFile(this, folder, chosen) || chosen.empty()) {
        return 0;
    }
    // An unreadable file leaves the earlier choice, browsed or ticked, as it was.
    if (!CanReadFile(chosen)) {
        ShowMessageBoxById(0, kFileBusyText, MB_OK, this);
        return 0;
    }
    // Keeps the full path for OnStartClick, while the path node shows only the file name.
    m_strBrowsed = chosen;
    if (IPlugin* path = FindNode(skin::kPath)) {
        const std::string name = std::filesystem::path(vexa::text::WideToUtf8(chosen)).filename();
        path->SetText(vexa::text::Utf8ToWide(name).c_str());
    }
    // The browsed file replaces a ticked row, so the tick goes and m_nSelected returns to -1.
    if (m_nSelected >= 0 && m_boxes[m_nSelected]) {
        m_boxes[m_nSelected]->SetCheck(0);
    }
    m_nSelected = -1;
    Plugin_Redraw(m_pRoot, 0);
    return 0;
}

LRESULT CSelRestoreFileDlg::OnStartClick(IPlugin*, int, int) {
    if (!IsDeviceConnected()) {
        OnCancel();
        return 0;
    }
    // The browsed path comes first and the ticked row is used only when that is empty. With
    // neither, the user gets a message and the dialog stays open.
    std::wstring path = m_strBrowsed;
    if (path.empty() && m_nSelected >= 0) {
        path = m_packages[m_nSelected];
    }
    if (path.empty()) {
        ShowMessageBoxById(0, kChoosePackageText, MB_OK, this);
        return 0;
    }
    if (!IsUsablePackage(path)) {
        ShowMessageBoxById(0, kDamagedPackageText, MB_OK, this);
        return 0;
    }
    m_strPath = path;
    // All bits are set even if the package holds fewer kinds; RestoreRun::ReadKind reports
    // kItemSkipped for those it has none of.
    m_nKindMask = kAllKinds;
    OnOK();
    return 0;
}

// ---------------------------------------------------------------------------------------
// CSelRestoreModule

const PluginEventEntry<CSelRestoreModule> CSelRestoreModule::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSelRestoreModule::CancelNode},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CSelRestoreModule::CancelNode},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CSelRestoreModule::OnSelectAll},
    {skin::kModuleList, PLUGIN_EVENT_ITEM_CLICK, &CSelRestoreModule::OnListItemClick},
    {skin::kStart, PLUGIN_EVENT_CLICK, &CSelRestoreModule::OnStartClick},
    {nullptr, 0, nullptr},
};

// The package is opened from m_strPath, as the parameter has been moved from by then. Members are
// initialised in declaration order, so m_strPath must stay declared before m_pPackage.
CSelRestoreModule::CSelRestoreModule(std::wstring path, CWnd* parent)
    : CSkinDialog(107, parent),
      m_strPath(std::move(path)),
      m_pPackage(BackupPackage::Open(m_strPath.c_str())) {}

// Gives back the package opened in the constructor, which is null if the open failed.
CSelRestoreModule::~CSelRestoreModule() {
    if (m_pPackage) {
        m_pPackage->Release();
    }
}

const MessageMap* CSelRestoreModule::GetMessageMap() const {
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {OnMessage(kRowCheckedMessage, &CSelRestoreModule::OnRowChecked),
         OnMessage(kNothingHeldMessage, &CSelRestoreModule::OnNothingHeld)}};
    return &map;
}

BOOL CSelRestoreModule::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kModuleLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pList = FindNode(skin::kModuleList);
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kTemplate);
    for (const int kind : kBackupKindOrder) {
        // A package that did not open counts as -1 for each kind, so no rows are made and the
        // dialog takes the empty-package path below.
        const int count = m_pPackage ? m_pPackage->GetCount(kind) : -1;
        if (count < 1 || !rowTemplate || !m_pList) {
            continue;
        }
        // Numbered by the rows made so far and not by kind, so skipped kinds leave no gaps.
        IPlugin* row = Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(),
                                    static_cast<int>(m_rows.size()));
        if (!row) {
            continue;
        }
        Row entry{kind, row->GetFirstChild()};
        if (entry.box) {
            entry.box->SetText(LoadResString(KindLabelId(kind)).c_str());
            // Each row starts ticked, which is why the select-all box is set to 1 further down
            // without being computed.
            entry.box->SetCheck(1);
        }
        if (IPlugin* countNode = row->GetLastChild()) {
            countNode->SetText(std::to_wstring(count).c_str());
        }
        Plugin_SetClonedVisible(row, 1);
        m_rows.push_back(entry);
    }
    if (m_pList) {
        m_pList->RelayoutItems();
    }
    if (IPlugin* selectAll = FindNode(skin::kSelectAll)) {
        selectAll->SetCheck(1);
    }
    // No upper limit on the rows is needed here, since there is at most one for each kind.
    MoveWindow(CenteredRect(ReferenceRect(nullptr), m_pRoot->GetWidth(),
                            m_pRoot->GetHeight() + kRowHeight * static_cast<int>(m_rows.size())));
    AttachShadow();
    if (m_rows.empty()) {
        // Posted so that the message box and the cancel come after the dialog has finished
        // opening.
        PostMessage(kNothingHeldMessage, 0, 0);
    }
    return TRUE;
}

BOOL CSelRestoreModule::PreTranslateMessage(MSG* msg) {
    return IsClosingKey(*msg) ? TRUE : CSkinDialog::PreTranslateMessage(msg);
}

LRESULT CSelRestoreModule::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSelRestoreModule>(*this, kEvents, node, args);
}

LRESULT CSelRestoreModule::OnNothingHeld(WPARAM, LPARAM) {
    ShowMessageBoxById(0, kEmptyPackageText, MB_OK, this);
    OnCancel();
    return 0;
}

LRESULT CSelRestoreModule::OnSelectAll(IPlugin* node, int, int) {
    for (const Row& row : m_rows) {
        if (row.box) {
            row.box->SetCheck(node->GetCheck());
        }
    }
    Plugin_Redraw(m_pList, 0);
    return 0;
}

LRESULT CSelRestoreModule::OnListItemClick(IPlugin*, int, int) {
    // The boxes are read in OnRowChecked, once this event has returned.
    PostMessage(kRowCheckedMessage, 0, 0);
    return 0;
}

LRESULT CSelRestoreModule::OnRowChecked(WPARAM, LPARAM) {
    // A row without a box counts as not ticked, so a single one keeps the select-all box clear.
    const bool all = std::all_of(m_rows.begin(), m_rows.end(),
                                 [](const Row& row) { return row.box && row.box->GetCheck(); });
    if (IPlugin* selectAll = FindNode(skin::kSelectAll)) {
        selectAll->SetCheck(all ? 1 : 0);
    }
    return 0;
}

// Does not look at the connection; OnRestoreItem does that after this dialog has closed.
LRESULT CSelRestoreModule::OnStartClick(IPlugin*, int, int) {
    int mask = 0;
    for (const Row& row : m_rows) {
        if (row.box && row.box->GetCheck()) {
            mask |= KindBit(row.kind);
        }
    }
    // Returns without closing, so the user can still tick a kind.
    if (mask == 0) {
        ShowMessageBoxById(0, kNoKindChosenText, MB_OK, this);
        return 0;
    }
    // Stored before OnOK because OnRestoreItem reads it as soon as DoModal returns IDOK.
    m_nKindMask = mask;
    OnOK();
    return 0;
}
