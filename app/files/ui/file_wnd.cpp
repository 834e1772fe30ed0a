// The file manager window: its controls, commands, clipboard, search and model events. The
// transfers are in file_wnd_transfers.cpp.
#include "app/files/ui/file_wnd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>

#include "app/files/model/fs_texts.h"
#include "app/files/ui/file_texts.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/file_system.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/edit.h"
#include "platform/ui/key_state.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/ui_thread.h"

namespace skin = vexa::files::window_skin;

namespace {

constexpr UINT kSearchBoxId = 33003;
// Milliseconds the wait dialog stays up before ShowFolder begins to add the rows.
constexpr UINT kWaitDialogRest = 100;

// towupper follows the process's C locale, so that locale decides which letters beyond ASCII match
// regardless of case.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

// A keyword that starts with "*." and has no further dot is matched against the end of the name;
// other keywords may stand anywhere in it. "*.txt" has 5 characters, so its last 4, ".txt", are
// compared with the last 4 of the name, and "A.TXT" matches. "*.tar.gz" has two dots and is looked
// for as it stands, asterisk included.
bool KeywordMatches(const std::wstring& name, const std::wstring& keyword) {
    const bool suffix = keyword.size() >= 2 && keyword.compare(0, 2, L"*.") == 0 &&
                        std::count(keyword.begin(), keyword.end(), L'.') == 1;
    if (suffix) {
        const std::size_t tail = keyword.size() - 1;
        return name.size() >= tail && Upper(name.substr(name.size() - tail)) ==
                                          Upper(keyword.substr(keyword.size() - tail));
    }
    return Upper(name).find(Upper(keyword)) != std::wstring::npos;
}

}  // namespace

// The folder tree and the file list, telling the window what the user does on them.
class CFileWnd::Tree : public CDirTree {
  public:
    explicit Tree(CFileWnd& owner) : owner_(owner) {}

  protected:
    void OnSelChanged(HTREEITEM item) override { owner_.OnTreeSelChanged(item); }
    void OnRightClick(POINT client) override {
        // Kept for the menu's commands, which act on the node under the pointer and not on the
        // selected one. Null when the click hit no node, which greys those commands.
        owner_.m_treeMenuTarget = HitTest(client);
        owner_.ShowTreeMenu(client);
    }
    // A node without a parent is a storage root, and its name cannot be edited.
    bool OnBeginLabelEdit(HTREEITEM item) override { return GetParentItem(item) != nullptr; }
    bool OnEndLabelEdit(HTREEITEM item, const std::wstring& text) override {
        if (FsItem* folder = GetFsItem(item)) {
            owner_.RenameItem(text, folder);
        }
        return false;  // the model's events put the new name in
    }

  private:
    CFileWnd& owner_;
};

// Passes the list's row events to the window. A left or right click records its row in
// m_nClickedRow, which renaming uses instead of the selection and exporting falls back on when
// nothing is selected.
class CFileWnd::List : public CFileListCtrl {
  public:
    explicit List(CFileWnd& owner) : owner_(owner) {}

  protected:
    void OnRowClick(int row, POINT) override {
        owner_.m_nClickedRow = row;
        owner_.UpdateButtons();
    }
    void OnRowDoubleClick(int row) override { owner_.OpenOnPc(row); }
    void OnRowRightClick(int row, POINT client) override {
        owner_.m_nClickedRow = row;
        owner_.ShowListMenu(client);
    }
    bool OnEndLabelEdit(int row, const std::wstring& text) override {
        if (FsItem* item = ItemAt(row)) {
            owner_.RenameItem(text, item);
        }
        return false;
    }

  private:
    CFileWnd& owner_;
};

CFileWnd::CFileWnd(FsModel* model, CWnd* parent)
    : CSkinDialog(802, parent),
      m_pModel(model),
      m_tree(std::make_unique<Tree>(*this)),
      m_list(std::make_unique<List>(*this)) {
    // Search results point to items of the model's tree, so this holder must not delete them as
    // its own children.
    m_searchResults.ownsChildren = false;
    // The model's texts (storage names, columns, kinds) come from the program's string table.
    fs_text::SetTextSource([](unsigned id) { return LoadResString(id); });
    m_desktop.openFile = [](const std::wstring& path) { return ShellOpenFile(path); };
}

CFileWnd::~CFileWnd() {
    // The search thread uses the model and this window's members, so it has to end before any of
    // them goes. Destroying a std::thread that is still joinable would also end the program.
    if (m_searchThread.joinable()) {
        m_stopRequested = true;
        m_searchThread.join();
    }
    ClearClipboard();
    m_searchResults.DestroyChildren();
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    if (m_pModel) {
        m_pModel->RemoveObserver(this);
    }
    // Files downloaded for opening on the PC last as long as the window does. The error code form
    // is used because an exception leaving a destructor would end the program.
    if (!m_openFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(vexa::text::WideToUtf8(m_openFolder), error);
    }
}

CDirTree& CFileWnd::TreeCtrl() {
    return *m_tree;
}

CFileListCtrl& CFileWnd::ListCtrl() {
    return *m_list;
}

// The folder is looked up through its node on each call, not stored. Null means that no folder is
// shown, as during a search, or that the node leads to no item.
FsItem* CFileWnd::ShownFolder() const {
    return m_shownNode ? m_tree->GetFsItem(m_shownNode) : nullptr;
}

const MessageMap* CFileWnd::GetMessageMap() const {
    static const MessageMap map{CSkinDialog::GetMessageMap(),
                                {OnMessage(VM_FILE_DROPPED, &CFileWnd::OnFilesDropped),
                                 OnMessage(VM_FILE_PASTE_CUT, &CFileWnd::OnPasteCut),
                                 OnMessage(VM_FILE_PASTE_COPY, &CFileWnd::OnPasteCopy),
                                 OnMessage(VM_FILE_REPLACE_ASK, &CFileWnd::OnReplaceAsk),
                                 OnMessage(VM_FILE_SEARCH, &CFileWnd::OnSearchMessage),
                                 OnMessage(VM_FILE_REPLACE_PROMPT, &CFileWnd::OnReplacePrompt),
                                 OnMessage(VM_FILE_PROGRESS, &CFileWnd::OnProgressMessage),
                                 OnMessage(VM_FILE_ITEM_STARTED, &CFileWnd::OnItemStarted),
                                 OnMessage(VM_FILE_CANCEL_CLEANUP, &CFileWnd::OnCancelCleanup),
                                 OnMessage(VM_FILE_SHOW_ERROR, &CFileWnd::OnShowError),
                                 OnMessage(VM_FILE_MODEL_EVENT, &CFileWnd::OnModelEvent),
                                 OnMessage(VM_FILE_SEARCH_MATCH, &CFileWnd::OnSearchMatch),
                                 OnMessage(VM_FILE_SEARCH_ENDED, &CFileWnd::OnSearchEnded)}};
    return &map;
}

// ---- opening ----

BOOL CFileWnd::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pModel->AddObserver(this);
    m_pModel->SetTransferProgress(&CFileWnd::OnTransferProgress);
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    PlaceOver(m_pRoot, ReferenceRect(m_pParentWnd));
    const DWORD treeStyle = WS_CHILD | WS_VISIBLE;
    if (!m_tree->Create(treeStyle, RECT{7, 72, 188, 515}, this, CDirTree::kControlId) ||
        !m_list->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, RECT{202, 72, 790, 515},
                        this, CFileListCtrl::kControlId)) {
        LOG_Error("[CFileWnd] The folder tree or the file list cannot be made.%s:%d", __FILE__,
                  __LINE__);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_tree->InitImages();
    m_list->Init(m_tree.get(), this);  // opens in the icon view
    m_updater = std::make_unique<FileViewsUpdater>(*m_tree, *m_list);
    auto* search = new CEdit;
    m_searchBox.reset(search);
    search->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{}, this, kSearchBoxId);
    if (IPlugin* host = FindNode(skin::kSearchHost)) {
        host->AttachWindow(search->GetSafeHwnd());
    }
    if (IPlugin* host = FindNode(skin::kTreeHost)) {
        host->AttachWindow(m_tree->GetSafeHwnd());
    }
    if (IPlugin* host = FindNode(skin::kListHost)) {
        host->AttachWindow(m_list->GetSafeHwnd());
    }
    // No row is selected yet; UpdateButtons enables these two as soon as one is.
    SetNodeEnabled(skin::kDownload, false);
    SetNodeEnabled(skin::kDelete, false);
    FillRoots();
    AttachShadow();
    m_tip = std::make_unique<CVexaRemindTextPopupWnd>();
    m_tip->Create(kFileWndTipId);
    // Comes last, so the callback finds the controls made and the storage roots in the tree.
    if (m_onOpen) {
        m_onOpen(GetSafeHwnd());
    }
    return TRUE;
}

// Puts the storages into the tree and remembers them for the search and for OnUpFolder. A root
// without a name is left out. The card is selected when it is inserted and the phone afterwards,
// so with both present the phone ends up selected.
void CFileWnd::FillRoots() {
    auto lock = m_pModel->Lock();
    FsItem* phone = m_pModel->phoneStorageRoot;
    FsItem* card = m_pModel->sdCardRoot;
    if (phone && !phone->name.empty()) {
        m_phoneRoot = phone;
        m_tree->InsertFolder(phone);
    }
    if (card && !card->name.empty()) {
        m_cardRoot = card;
        m_tree->SelectFolder(m_tree->InsertFolder(card));
    }
    if (m_phoneRoot) {
        m_tree->SelectFolder(m_tree->FindTreeItem(m_phoneRoot));
    }
}

// ---- model events ----

void CFileWnd::Update(int event, FsItem* item) {
    // For an error event the item pointer carries an error code, which FsErrorOf reads. It must
    // not be followed as an item, so this case is settled before the event can reach the views.
    if (event == kFsEventError) {
        unsigned text = 0;
        switch (FsErrorOf(item)) {
            case kFsErrorPathTooLong:
                text = files_text::kPathTooLong;
                break;
            case kFsErrorUnknown:
                text = files_text::kUnknownError;
                break;
            case kFsErrorNoSpace:
                text = files_text::kNoSpace;
                break;
            default:
                return;
        }
        ::SendMessage(GetSafeHwnd(), VM_FILE_SHOW_ERROR, text, 0);
        return;
    }
    if (vexa::ui::IsUiThread()) {
        ApplyModelEvent(event, item);
    } else {
        // Sent: the item lives while the sender waits.
        ::SendMessage(GetSafeHwnd(), VM_FILE_MODEL_EVENT, static_cast<WPARAM>(event),
                      reinterpret_cast<LPARAM>(item));
    }
}

LRESULT CFileWnd::OnModelEvent(WPARAM event, LPARAM item) {
    ApplyModelEvent(static_cast<int>(event), reinterpret_cast<FsItem*>(item));
    return 0;
}

void CFileWnd::ApplyModelEvent(int event, FsItem* item) {
    // The window observes the model before its views are made. Events that come before
    // OnInitDialog has created the updater are dropped, and FillRoots puts the roots in
    // afterwards.
    if (!m_updater) {
        return;
    }
    if (event == kFsEventSelectionChanged) {
        UpdateButtons();
        return;
    }
    // The updater takes out just the removed item's own row. Results come from many folders, so
    // rows for things inside a removed folder may be on show too and have to go with it.
    if (event == kFsEventItemRemoved && (m_searchRunning || m_resultsShown)) {
        RemoveFromResults(item);
    }
    if (event == kFsEventFolderListed && item && (item->isPhoneStorageRoot || item->isSdCardRoot)) {
        m_updater->Apply(event, item);
        return;
    }
    m_updater->Apply(event, item);
    if (event == kFsEventFolderDeleted || event == kFsEventFolderRemoved) {
        // The shown node may have gone with the removed folder. A node that no longer leads to an
        // item is forgotten, so that ShownFolder reports no folder.
        if (m_shownNode && !m_tree->GetFsItem(m_shownNode)) {
            m_shownNode = nullptr;
        }
    }
}

// Moves items dragged within the window by way of the cut and paste handler. They leave the
// clipboard first, which may hold entries for them or for things inside them.
void CFileWnd::MoveDroppedItems(std::vector<FsItem*> items, FsItem* target) {
    // On the heap because the message is posted and read after this method has returned. OnPaste
    // calls the same handler directly and can pass a local vector.
    auto* list = new std::vector<FsItem*>(std::move(items));
    m_droppedList = true;
    for (FsItem* item : *list) {
        RemoveFromClipboard(item);
    }
    PostMessage(VM_FILE_PASTE_CUT, reinterpret_cast<WPARAM>(list),
                reinterpret_cast<LPARAM>(target));
}

// Takes a point in this window's client coordinates and converts it by way of the screen to the
// list's own. Returns null where there is no row.
FsItem* CFileWnd::ListItemAt(int x, int y) {
    POINT point{x, y};
    ClientToScreen(&point);
    m_list->ScreenToClient(&point);
    const int row = m_list->HitTest(point);
    return row >= 0 ? m_list->ItemAt(row) : nullptr;
}

// ---- browsing ----

void CFileWnd::OnTreeSelChanged(HTREEITEM node) {
    // StartSearch forbids drops; picking a folder allows them again.
    m_list->dropTarget.dropDisabled = 0;
    if (m_searchRunning) {
        // Listed once the search thread has stopped: both would use the phone and the tree.
        m_interrupted = true;
        // OnSearchEnded calls this method again with the node kept here. If the user picks several
        // folders before the search stops, the last one counts.
        m_pendingFolder = node;
        return;
    }
    if (m_resultsShown) {
        ResetSearch();
    }
    FsItem* folder = node ? m_tree->GetFsItem(node) : nullptr;
    if (!folder) {
        return;
    }
    // Expand comes first because ShowFolder chooses between filling the list directly and showing
    // the wait dialog by the number of children the model holds at that moment.
    m_pModel->Expand(folder);
    ShowFolder(folder);
    UpdateButtons();
}

// Makes the folder the shown one and fills the list with its children. Fewer children than
// m_nListFillThreshold are added directly; from that number on, a wait dialog stands in front
// meanwhile. The clicked row is reset, because its number belonged to the previous rows.
void CFileWnd::ShowFolder(FsItem* folder) {
    if (!folder) {
        return;
    }
    HTREEITEM node = m_tree->FindTreeItem(folder);
    m_shownNode = node;
    m_nClickedRow = -1;
    std::size_t count = 0;
    {
        // The lock covers the counting alone. Held across DoModal, it would keep other threads
        // from the model for as long as the dialog is open.
        auto lock = m_pModel->Lock();
        count = folder->RebuildChildList().size();
    }
    if (count < static_cast<std::size_t>(m_nListFillThreshold)) {
        m_updater->ShowFolder(folder);
    } else {
        CAnimateDialogNoCaption wait(this);
        wait.SetTipText(LoadResString(files_text::kLoading));
        // The rows are widgets' rows: they are added on this thread when the worker says so.
        WorkerTask task([&] {
            // Close needs a dialog that is already open, so the worker waits for it to be shown
            // and then gives it a moment on screen before the filling occupies the UI thread.
            wait.m_hShownEvent.Wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitDialogRest));
            vexa::ui::RunOnUiThread([&] { m_updater->ShowFolder(folder); });
            wait.Close(1);
        });
        task.Start();
        wait.DoModal();
    }
    if (node) {
        m_tree->SelectFolder(node);
        m_tree->SelectDropTarget(node);
    }
}

// With no folder shown, as after a search, this leads back to the phone's storage, or to the card
// if there is no phone root. A shown folder without a parent stays where it is.
void CFileWnd::OnUpFolder() {
    if (!m_shownNode) {
        if (m_phoneRoot) {
            m_tree->SelectFolder(m_tree->FindTreeItem(m_phoneRoot));
        } else if (m_cardRoot) {
            m_tree->SelectFolder(m_tree->FindTreeItem(m_cardRoot));
        }
        return;
    }
    FsItem* shown = ShownFolder();
    if (shown && shown->parent) {
        ShowFolder(shown->parent);
    }
}

void CFileWnd::Refresh() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    FsItem* folder = ShownFolder();
    if (!folder) {
        return;
    }
    // Sent before the children are destroyed: the updater drops their rows and nodes, which would
    // otherwise point to freed items.
    m_pModel->Notify(kFsEventFolderReloading, folder);
    {
        auto lock = m_pModel->Lock();
        folder->DestroyChildren();
        // Marks the folder as not yet read, so that Expand fetches its children anew and does not
        // take the emptied list for the folder's content.
        folder->loaded = false;
    }
    m_pModel->Expand(folder);
    ShowFolder(folder);
    UpdateButtons();
    // Entries of a cut point to items themselves, and those of this folder were destroyed above,
    // so the clipboard is emptied after a refresh.
    ClearClipboard();
}

// ---- buttons and commands ----

void CFileWnd::SetNodeEnabled(const wchar_t* name, bool enabled) {
    // A name that the layout does not have is passed over, here and in SetNodeShown, as is a call
    // made before the layout is bound.
    if (IPlugin* node = m_pRoot ? m_pRoot->FindChild(name) : nullptr) {
        node->SetDisabled(enabled ? 0 : 1);
    }
}

void CFileWnd::SetNodeShown(const wchar_t* name, bool shown) {
    if (IPlugin* node = m_pRoot ? m_pRoot->FindChild(name) : nullptr) {
        Plugin_SetVisible(node, shown ? 1 : 0);
    }
}

std::vector<int> CFileWnd::SelectedRows() const {
    std::vector<int> rows = m_list->GetSelectedRows();
    // DeleteRows relies on the ascending order when it walks the rows from the end.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CFileWnd::UpdateButtons() {
    // StartSearch has disabled some of these buttons; a click on a result row must not enable them
    // while the search still runs.
    if (m_searchRunning) {
        return;
    }
    const bool anySelected = !SelectedRows().empty();
    SetNodeEnabled(skin::kNewFolder, m_tree->GetSelectedItem() != nullptr);
    SetNodeEnabled(skin::kUpload, m_shownNode != nullptr);
    SetNodeEnabled(skin::kDownload, anySelected);
    SetNodeEnabled(skin::kDelete, anySelected);
}

// Decides which menu rows are greyed. Shortcuts and layout buttons reach the commands without
// asking here, so a condition that protects the model or the search has to stand in the command's
// own method as well.
bool CFileWnd::IsCommandEnabled(UINT id) const {
    const bool rowOrSelection = m_nClickedRow >= 0 || !SelectedRows().empty();
    const bool searching = m_searchRunning || m_resultsShown;
    switch (id) {
        case ID_FILE_EXPORT:
        case ID_FILE_DELETE:
            return rowOrSelection && !m_searchRunning;
        case ID_FILE_CUT:
        case ID_FILE_COPY:
            return rowOrSelection;
        case ID_FILE_IMPORT_FILES:
        case ID_FILE_IMPORT_FOLDER:
        case ID_FILE_NEW_FOLDER:
            return !searching;
        case ID_FILE_RENAME:
            return m_nClickedRow >= 0 && !m_searchRunning;
        case ID_FILE_PASTE:
            // Paste is offered on empty space in the list: a clicked or selected row greys it, and
            // so does a search or its results, which have no folder to paste into.
            return !rowOrSelection && !m_clipboard.empty() && !searching;
        case ID_TREE_NEW_FOLDER:
        case ID_TREE_RENAME:
        case ID_TREE_DELETE:
            return m_treeMenuTarget != nullptr && !m_searchRunning;
        default:
            return true;
    }
}

BOOL CFileWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case ID_FILE_EXPORT:
            OnExport();
            return TRUE;
        case ID_FILE_IMPORT_FILES:
            OnImportFiles();
            return TRUE;
        case ID_FILE_IMPORT_FOLDER:
            OnImportFolder();
            return TRUE;
        case ID_FILE_RENAME:
            if (m_nClickedRow >= 0) {
                m_list->EditLabel(m_nClickedRow);
            }
            return TRUE;
        case ID_FILE_DELETE:
            OnDeleteRows();
            return TRUE;
        case ID_FILE_CUT:
            OnCut();
            return TRUE;
        case ID_FILE_COPY:
            OnCopy();
            return TRUE;
        case ID_FILE_PASTE:
            OnPaste();
            return TRUE;
        case ID_FILE_NEW_FOLDER:
            OnNewFolderInList();
            return TRUE;
        case ID_TREE_NEW_FOLDER:
            OnNewFolderInTree();
            return TRUE;
        case ID_TREE_RENAME:
            if (m_treeMenuTarget) {
                m_tree->EditLabel(m_treeMenuTarget);
            }
            return TRUE;
        case ID_TREE_DELETE:
            OnDeleteTreeFolder();
            return TRUE;
        case ID_FILE_IMPORT_MENU:
            OnImportMenu();
            return TRUE;
        case ID_FILE_SELECT_ALL:
            OnSelectAll();
            return TRUE;
        case ID_FILE_REFRESH:
            Refresh();
            return TRUE;
        default:
            return CSkinDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CFileWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    // A missing node or name gives an empty string, because building a std::wstring from a null
    // pointer is undefined.
    const std::wstring name = node && node->GetName() ? node->GetName() : L"";
    if (args.code == PLUGIN_EVENT_HOVER) {
        ShowViewButtonTip(node, name);
        return 0;
    }
    if (args.code != PLUGIN_EVENT_CLICK) {
        return 0;
    }
    if (name == skin::kClose) {
        CloseFromButton();
    } else if (name == skin::kNewFolder) {
        OnNewFolderInList();
    } else if (name == skin::kUpload) {
        OnImportMenu();
    } else if (name == skin::kDownload) {
        OnExport();
    } else if (name == skin::kDelete) {
        OnDeleteRows();
    } else if (name == skin::kRefresh) {
        Refresh();
    } else if (name == skin::kListView) {
        m_list->SetViewMode(CFileListCtrl::kReportView);
    } else if (name == skin::kIconView) {
        m_list->SetViewMode(CFileListCtrl::kIconView);
    } else if (name == skin::kUpFolder) {
        OnUpFolder();
    } else if (name == skin::kBeginSearch) {
        StartSearch();
    }
    return 0;
}

namespace {

// The window's keyboard shortcuts: the command of Ctrl and the key, or 0.
UINT CtrlShortcutCommand(WPARAM key) {
    switch (key) {
        case 'A':
            return ID_FILE_SELECT_ALL;
        case 'C':
            return ID_FILE_COPY;
        case 'R':
            return ID_FILE_RENAME;
        case 'V':
            return ID_FILE_PASTE;
        case 'X':
            return ID_FILE_CUT;
        default:
            return 0;
    }
}

}  // namespace

// Sees key messages before the controls do; TRUE uses a key up, so no control gets it. The order
// of the checks matters: editing in place comes first, then the Ctrl shortcuts, then the plain
// keys, and what is left goes to the base dialog.
BOOL CFileWnd::PreTranslateMessage(MSG* msg) {
    // While a name is edited in place, its edit box takes every key (Enter, Esc, Delete and
    // Ctrl+C, X and V included).
    if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
        (m_list->IsEditingLabel() || m_tree->IsEditingLabel())) {
        return FALSE;
    }
    // The shortcuts are the window's: they work wherever the focus is, the search box too.
    if (msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
        if (const UINT command = CtrlShortcutCommand(msg->wParam)) {
            OnCommand(command, 0);
            return TRUE;
        }
    }
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_RETURN:
                if (m_searchBox && !m_searchBox->GetWindowText().empty()) {
                    // Posted, so that the search starts after this key message has been dealt
                    // with.
                    PostMessage(VM_FILE_SEARCH, 0, 0);
                }
                return TRUE;
            // Enter above and Esc here are used up even when they do nothing, since a dialog
            // usually takes them for OK and Cancel and would close.
            case VK_ESCAPE:
                return TRUE;
            case VK_DELETE:
                // In the search box Delete belongs to the text. Elsewhere it asks about deleting
                // the selected rows.
                if (msg->hwnd != (m_searchBox ? m_searchBox->GetSafeHwnd() : nullptr)) {
                    OnDeleteRows();
                    return TRUE;
                }
                break;
            case VK_F1 + 4:  // F5
                Refresh();
                return TRUE;
            default:
                break;
        }
    }
    // Alt+F4 is used up here and does not close the window.
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
        return TRUE;
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

// Shows a tip for the two view buttons; text number 0 stands for other nodes. A tip already on
// show is left alone, and none appears while a mouse button is held down.
void CFileWnd::ShowViewButtonTip(IPlugin* node, const std::wstring& name) {
    const unsigned text = name == skin::kListView   ? files_text::kListView
                          : name == skin::kIconView ? files_text::kIconView
                                                    : 0;
    if (text == 0 || !m_tip || m_tip->IsWindowVisible() || GetKeyState(VK_LBUTTON) < 0 ||
        GetKeyState(VK_RBUTTON) < 0) {
        return;
    }
    m_tip->ShowAt(node, this, LoadResString(text));
}

void CFileWnd::CloseFromButton() {
    if (m_searchRunning) {
        m_stopRequested = true;  // the search thread's end closes the window
        return;
    }
    PostMessage(WM_CLOSE, 0, 0);
}

void CFileWnd::OnClose() {
    m_closing = true;
    if (m_searchRunning) {
        // The search thread may be telling the window something: it closes the window
        // once it has stopped (its phone requests fail fast when the phone has gone).
        m_stopRequested = true;
        return;
    }
    CSkinDialog::OnClose();
}

void CFileWnd::OnDestroy() {
    m_stopRequested = true;
    if (m_tip && m_tip->GetSafeHwnd()) {
        m_tip->DestroyWindow();
    }
    CSkinDialog::OnDestroy();
}

// ---- new folder, delete, rename ----

FsItem* CFileWnd::CreateFolderIn(FsItem* folder) {
    if (!folder) {
        return nullptr;
    }
    // The folder's children have to be known before NewFolderName can choose a name among them.
    if (!folder->loaded) {
        m_pModel->Expand(folder);
    }
    std::wstring name;
    {
        auto lock = m_pModel->Lock();
        name = folder->NewFolderName();
    }
    return m_pModel->CreateFolder(folder, name);
}

void CFileWnd::OnNewFolderInList() {
    FsItem* shown = ShownFolder();
    if (!shown || m_searchRunning || m_resultsShown) {
        return;
    }
    FsItem* created = CreateFolderIn(shown);
    if (!created) {
        return;
    }
    m_tree->InsertFolder(created);
    const int row = m_list->AddItem(created);
    m_list->EditLabel(row);
}

void CFileWnd::OnNewFolderInTree() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    FsItem* parent = m_treeMenuTarget ? m_tree->GetFsItem(m_treeMenuTarget) : nullptr;
    if (!parent) {
        return;
    }
    // Noted beforehand because CreateFolderIn loads a parent that was not loaded. Such a parent is
    // then shown as a whole, while one already loaded just gets a node for the new folder.
    const bool wasLoaded = parent->loaded;
    FsItem* created = CreateFolderIn(parent);
    if (!created) {
        return;
    }
    if (m_treeMenuTarget == m_shownNode) {
        m_list->AddItem(created);
        m_tree->InsertFolder(created);
    } else if (wasLoaded) {
        m_tree->InsertFolder(created);
        m_tree->SelectFolder(m_treeMenuTarget);
    } else {
        ShowFolder(parent);
    }
    if (m_shownNode) {
        m_tree->Expand(m_shownNode);
    }
    if (HTREEITEM node = m_tree->FindTreeItem(created)) {
        m_tree->EditLabel(node);
    }
}

void CFileWnd::OnDeleteRows() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    const std::wstring text =
        files_text::WithNumber(files_text::kConfirmDeleteRows, static_cast<int>(rows.size()));
    if (ShowMessageBox(nullptr, text.c_str(), MB_OKCANCEL) == IDOK) {
        DeleteRows(rows);
    }
}

bool CFileWnd::DeleteRows(const std::vector<int>& rows) {
    // Takes the rows, which must be in ascending order, from the last to the first. With rows 2
    // and 5, removing 5 first leaves row 2 in its place; the other way round, the second item
    // would have moved to row 4. Items deleted before a refusal stay deleted.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        FsItem* item = m_list->ItemAt(*it);
        if (!item) {
            continue;
        }
        RemoveFromClipboard(item);
        if (item->IsFolder()) {
            m_tree->RemoveFolder(item);
        }
        if (!m_pModel->DeleteOnPhone(item)) {
            m_pModel->NotifyError(kFsErrorDelete);
            return false;  // a refused row stops the rest
        }
        // The list, the search results and the parent each may hold a pointer to the item. All of
        // them let go of it before the delete at the end of the round, as the clipboard and the
        // tree did above.
        m_pModel->Notify(kFsEventItemRemoved, item);
        m_searchResults.RemoveChild(item);
        {
            auto lock = m_pModel->Lock();
            if (item->parent) {
                item->parent->RemoveChild(item);
            }
        }
        delete item;
    }
    m_nClickedRow = -1;
    UpdateButtons();
    return true;
}

void CFileWnd::OnDeleteTreeFolder() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    FsItem* folder = m_treeMenuTarget ? m_tree->GetFsItem(m_treeMenuTarget) : nullptr;
    // A storage root has no parent and cannot be deleted.
    if (!folder || !folder->parent) {
        return;
    }
    const std::wstring text = files_text::WithText(files_text::kConfirmDeleteFolder, folder->name);
    if (ShowMessageBox(nullptr, text.c_str(), MB_OKCANCEL) != IDOK) {
        return;
    }
    RemoveFromClipboard(folder);
    // The folder's node is about to go, and a kept handle would leave the tree commands enabled
    // for a node that no longer exists.
    m_treeMenuTarget = nullptr;
    if (m_pModel->DeleteOnPhone(folder)) {
        // The observers are told while the folder is still whole and in its place, since they look
        // up its node by the item. Then it is detached under the lock, and freed last.
        m_pModel->Notify(kFsEventFolderDeleted, folder);
        {
            auto lock = m_pModel->Lock();
            folder->parent->RemoveChild(folder);
        }
        delete folder;
    } else {
        m_pModel->NotifyError(kFsErrorDelete);
    }
    // Runs after a refusal too, so the shown folder is read again either way. If the shown folder
    // was the one deleted, there is nothing to refresh.
    Refresh();
}

bool CFileWnd::RenameItem(const std::wstring& text, FsItem* item) {
    if (!item || m_searchRunning) {
        return false;
    }
    std::wstring name;
    // CheckNewName returns the string table number of the reason for refusing, or 0, and puts the
    // name to be used into its second argument. The steps after this work with that name and not
    // with the typed text.
    if (const unsigned refusal = CheckNewName(text, name)) {
        ShowMessageBox(nullptr, LoadResString(refusal).c_str(), MB_OK);
        return false;
    }
    std::wstring newPath;
    {
        auto lock = m_pModel->Lock();
        if (Lower(name) == Lower(item->name)) {
            return false;  // a change of letter case only is no change
        }
        newPath = item->GetPathWithNewName(name);
        vexa::TFileSystem* fs = m_pModel->FileSystem();
        // Asks the phone and not the loaded children, which may lack a file made since they were
        // read.
        if (fs && fs->PhoneFileExists(newPath.c_str())) {
            ShowMessageBox(nullptr, LoadResString(files_text::kNameExists).c_str(), MB_OK);
            return false;
        }
    }
    // The limit is for the whole phone path, counted in wchar_t units: 254 pass, 255 are refused.
    if (newPath.size() > 254) {
        ShowMessageBox(nullptr, LoadResString(files_text::kPathNameTooLong).c_str(), MB_OK);
        return false;
    }
    // Done before the rename, while clipboard entries for the item or for things inside it can
    // still be matched with it.
    RemoveFromClipboard(item);
    m_pModel->RenameItem(item, name);
    return true;
}

// ---- clipboard ----

void CFileWnd::OnCut() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    // Has to come before m_clipboardMode changes, here and in OnCopy, because the old mode tells
    // whether the old entries are copies to be freed. Setting 0 first would leak copies, and
    // setting 1 first would delete items of the model.
    ClearClipboard();
    // Search results come from many folders, so their common holder is recorded as the source in
    // place of a folder.
    m_clipboardSource = (m_searchRunning || m_resultsShown) ? &m_searchResults : ShownFolder();
    for (int row : rows) {
        if (FsItem* item = m_list->ItemAt(row)) {
            m_clipboardRows.push_back(row);
            m_clipboard.push_back(item);
        }
    }
    m_clipboardMode = 0;
}

void CFileWnd::OnCopy() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    ClearClipboard();
    m_clipboardSource = (m_searchRunning || m_resultsShown) ? &m_searchResults : ShownFolder();
    auto lock = m_pModel->Lock();
    for (int row : rows) {
        if (FsItem* item = m_list->ItemAt(row)) {
            // A copied entry is an item of the clipboard's own, freed by ClearClipboard or
            // RemoveFromClipboard. A cut entry is the model's item itself.
            auto* copy = new FsItem;
            copy->Assign(*item);
            // Deleting the copy must not delete the children, which belong to the original.
            copy->ownsChildren = false;
            m_clipboardRows.push_back(row);
            m_clipboard.push_back(copy);
        }
    }
    m_clipboardMode = 1;
}

void CFileWnd::OnPaste() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    if (m_clipboard.empty()) {
        return;
    }
    FsItem* destination = ShownFolder();
    if (!destination) {
        ShowMessageBoxById(0, files_text::kUnsupported, MB_OK);
        return;
    }
    // The handler walks a list of its own, so entries can leave m_clipboard during the transfer
    // without disturbing it. The handlers are called directly here, which keeps this local vector
    // alive until they return.
    std::vector<FsItem*> items = m_clipboard;
    if (m_clipboardMode == 1) {
        OnPasteCopy(reinterpret_cast<WPARAM>(&items), reinterpret_cast<LPARAM>(destination));
    } else {
        OnPasteCut(reinterpret_cast<WPARAM>(&items), reinterpret_cast<LPARAM>(destination));
        // A cut can be pasted once. Copies stay in the clipboard and can be pasted again
        // elsewhere.
        ClearClipboard();
    }
    UpdateButtons();
}

void CFileWnd::ClearClipboard() {
    // In mode 1 the clipboard owns its entries; in mode 0 they belong to the model and are just
    // forgotten.
    if (m_clipboardMode == 1) {
        for (FsItem* copy : m_clipboard) {
            delete copy;
        }
    }
    m_clipboard.clear();
    m_clipboardRows.clear();
    m_clipboardSource = nullptr;
}

// Drops the entries for an item and for whatever lies inside it. Called before an item is deleted,
// moved or renamed, so that no cut entry is left pointing to a freed item.
void CFileWnd::RemoveFromClipboard(const FsItem* item) {
    if (!item) {
        return;
    }
    auto lock = m_pModel->Lock();
    // Runs from the end, so that an erase does not shift entries still to be visited. The index is
    // lowered after the test: 3 entries give 2, 1 and 0, and an empty clipboard gives no round.
    for (std::size_t i = m_clipboard.size(); i-- > 0;) {
        FsItem* entry = m_clipboard[i];
        // A copy has an address of its own and cannot equal the item's pointer, so copies are
        // found by the second test.
        if (entry == item || entry->IsSameOrInside(*item)) {
            if (m_clipboardMode == 1) {
                delete entry;
            }
            m_clipboard.erase(m_clipboard.begin() + static_cast<std::ptrdiff_t>(i));
            // m_clipboardRows runs parallel to m_clipboard, so the same index has to leave both.
            if (i < m_clipboardRows.size()) {
                m_clipboardRows.erase(m_clipboardRows.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// ---- import, export, open ----

LRESULT CFileWnd::OnFilesDropped(WPARAM paths, LPARAM) {
    // The vector is freed by the window layer after this handler, so nothing may keep a pointer
    // into it.
    const auto* dropped = reinterpret_cast<const std::vector<std::wstring>*>(paths);
    if (dropped) {
        ImportPcFiles(*dropped);
    }
    UpdateButtons();
    return 0;
}

void CFileWnd::OnImportFiles() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    std::vector<std::wstring> paths;
    if (m_desktop.chooseImportFiles && m_desktop.chooseImportFiles(this, paths) && !paths.empty()) {
        ImportPcFiles(paths);
    }
    UpdateButtons();
}

void CFileWnd::OnImportFolder() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    std::wstring folder;
    if (!m_desktop.chooseImportFolder || !m_desktop.chooseImportFolder(this, folder) ||
        folder.empty()) {
        return;
    }
    // Cuts separators off the end so that the path ends in the folder's name: with "/" as the
    // separator, "/home/a//" becomes "/home/a". The size test keeps a lone "/" from becoming
    // empty, and the next check refuses it.
    while (folder.size() > 1 && folder.back() == kLocalSeparator) {
        folder.pop_back();
    }
    if (folder == L"/") {
        ShowMessageBoxById(files_text::kHint, files_text::kDriveRoot, MB_OK, this);
        return;
    }
    ImportPcFiles({folder});
    UpdateButtons();
}

void CFileWnd::OnExport() {
    if (m_searchRunning) {
        return;  // the search thread holds the model while it lists: wait for its end
    }
    std::vector<int> rows = SelectedRows();
    // Without a selection the row clicked last is exported, which matches the menu, where a
    // clicked row is enough to enable the command.
    if (rows.empty() && m_nClickedRow >= 0) {
        rows.push_back(m_nClickedRow);
    }
    if (!rows.empty()) {
        ExportSelection(rows);
    }
}

// Gives the local path for a file to be opened. The folder is made at the first call and shared by
// later ones until the destructor removes it. An empty result means that the folder could not be
// made.
std::wstring CFileWnd::MakeOpenPath(const std::wstring& name) {
    if (m_openFolder.empty()) {
        // A private folder of ours: another user cannot put or swap a file there.
        const char* base = std::getenv("XDG_RUNTIME_DIR");
        // An unset or empty variable leads to /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/VZA-XXXXXX";
        // mkdtemp writes the chosen name over the six X in the pattern, so the pattern holds the
        // real path from here on.
        if (!::mkdtemp(pattern.data())) {
            return {};
        }
        ::chmod(pattern.c_str(), 0700);
        m_openFolder = vexa::text::Utf8ToWide(pattern);
    }
    return m_openFolder + L"/" + name;
}

void CFileWnd::OpenOnPc(int row) {
    const std::vector<int> rows = SelectedRows();
    // A double click opens something just when its row is the one selected row; with several
    // selected, nothing happens.
    if (rows.size() != 1 || rows.front() != row) {
        return;
    }
    FsItem* item = m_list->ItemAt(row);
    if (!item) {
        return;
    }
    if (item->IsFolder()) {
        ShowFolder(item);
        m_pModel->Expand(item);
        return;
    }
    std::wstring name;
    // The name comes from the phone and becomes part of a local path. One that CheckNewName
    // refuses or would change is not opened at all, so the local file bears exactly the name in
    // the list.
    if (CheckNewName(item->name, name) != 0 || name != item->name) {
        return;  // not a name a local file may bear
    }
    const std::wstring path = MakeOpenPath(name);
    if (path.empty() || !DownloadForOpen(row, path)) {
        return;
    }
    // Read and write for the user only, and never run as a program.
    ::chmod(vexa::text::WideToUtf8(path).c_str(), 0600);
    if (m_desktop.openFile) {
        m_desktop.openFile(path);
    }
}

// ---- search ----

void CFileWnd::SetSearchText(const std::wstring& text) {
    if (m_searchBox) {
        m_searchBox->SetWindowText(text.c_str());
    }
}

LRESULT CFileWnd::OnSearchMessage(WPARAM, LPARAM) {
    StartSearch();
    return 0;
}

void CFileWnd::StartSearch() {
    const std::wstring keyword = m_searchBox ? m_searchBox->GetWindowText() : L"";
    if (keyword.empty()) {
        ShowMessageBoxById(files_text::kHint, files_text::kEnterKeyword, MB_OK);
        return;
    }
    if (m_searchRunning) {
        return;
    }
    // Assigning to a std::thread that is still joinable ends the program, so even a finished
    // search has to be joined before the next one starts.
    if (m_searchThread.joinable()) {
        m_searchThread.join();  // it ended: its last act was posting its end
    }
    ResetSearch();
    m_tree->SelectDropTarget(nullptr);
    // No folder is shown during a search; OnSearchMatch adds rows to the list as long as this
    // stays null.
    m_shownNode = nullptr;
    // The flags are set before the thread starts, because its loops test them from the first step
    // and a stop left over from an earlier search would end this one at once.
    m_searchRunning = true;
    m_interrupted = false;
    m_stopRequested = false;
    SetNodeEnabled(skin::kNewFolder, false);
    SetNodeEnabled(skin::kUpload, false);
    SetNodeEnabled(skin::kUpFolder, false);
    m_list->dragDisabled = 1;
    m_list->dropTarget.dropDisabled = 1;
    SetNodeShown(skin::kBeginSearch, false);
    SetNodeShown(skin::kSearching, true);
    m_list->DeleteAllItems();
    std::vector<FsItem*> roots;
    {
        auto lock = m_pModel->Lock();
        vexa::TFileSystem* fs = m_pModel->FileSystem();
        // A storage that is not mounted is left out. With none left, the thread has nothing to
        // walk and reports its end straight away, which puts the search buttons back.
        if (m_phoneRoot && fs && fs->IsPhoneStorageMounted()) {
            roots.push_back(m_phoneRoot);
        }
        if (m_cardRoot && fs && fs->IsSdCardMounted()) {
            roots.push_back(m_cardRoot);
        }
    }
    // Keyword and roots are captured by value, since the thread outlives this method's local
    // variables.
    m_searchThread = std::thread([this, keyword, roots] { SearchThread(keyword, roots); });
}

// Runs on the search thread. The end is reported however the loop was left, because OnSearchEnded
// is what ends the search state. It is posted and not sent: the handler joins this thread, and
// with a sent message each would wait for the other for good.
void CFileWnd::SearchThread(std::wstring keyword, std::vector<FsItem*> roots) {
    for (FsItem* root : roots) {
        if (m_stopRequested || m_interrupted) {
            break;
        }
        SearchFolder(root, keyword);
    }
    ::PostMessage(GetSafeHwnd(), VM_FILE_SEARCH_ENDED, 0, 0);
}

void CFileWnd::SearchFolder(FsItem* folder, const std::wstring& keyword) {
    std::vector<FsItem*> children;
    {
        auto lock = m_pModel->Lock();
        // The list is copied so that the lock is free during the loop. This thread waits there
        // while the window's thread handles a match, and the two would block each other if that
        // thread needed the lock.
        children = folder->RebuildChildList();
    }
    for (FsItem* child : children) {
        // Tested before each child at every depth, so a stop takes effect after the child under
        // way and unwinds through all the calls.
        if (m_stopRequested || m_interrupted) {
            return;
        }
        if (KeywordMatches(child->name, keyword)) {
            // The row is added on the window's thread; sent so the item stays alive.
            ::SendMessage(GetSafeHwnd(), VM_FILE_SEARCH_MATCH, 0, reinterpret_cast<LPARAM>(child));
        }
        if (child->IsFolder()) {
            if (!child->loaded) {
                m_pModel->Expand(child);
            }
            SearchFolder(child, keyword);
        }
    }
}

LRESULT CFileWnd::OnSearchMatch(WPARAM, LPARAM itemParam) {
    auto* item = reinterpret_cast<FsItem*>(itemParam);
    // Once the user has picked a folder, further matches must not appear among its rows. They
    // still go into the results, which ResetSearch empties.
    if (!m_shownNode && !m_interrupted) {
        m_list->AddItem(item);
    }
    m_searchResults.AddChild(item);
    return 0;
}

LRESULT CFileWnd::OnSearchEnded(WPARAM, LPARAM) {
    // The thread's last act was posting this message, so the join does not hold up the window for
    // long.
    if (m_searchThread.joinable()) {
        m_searchThread.join();
    }
    m_searchRunning = false;
    // A stop was asked for because the window is to close. m_searchRunning is already false, so
    // this time OnClose goes on to the base class and does not put the closing off again.
    if (m_stopRequested) {
        PostMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    SetNodeShown(skin::kBeginSearch, true);
    SetNodeShown(skin::kSearching, false);
    m_resultsShown = !m_interrupted;
    m_interrupted = false;
    if (m_pendingFolder) {
        // Taken out before the call, so that the choice is carried out once.
        HTREEITEM pending = m_pendingFolder;
        m_pendingFolder = nullptr;
        OnTreeSelChanged(pending);
    }
    return 0;
}

void CFileWnd::ResetSearch() {
    SetNodeEnabled(skin::kNewFolder, true);
    SetNodeEnabled(skin::kUpload, true);
    SetNodeEnabled(skin::kUpFolder, true);
    SetNodeEnabled(skin::kDelete, true);
    if (m_searchBox) {
        m_searchBox->SetWindowText(L"");
    }
    m_list->dragDisabled = 0;
    m_resultsShown = false;
    // The lists are emptied without destroying anything, because the results are items of the
    // model's tree.
    m_searchResults.folders.clear();
    m_searchResults.files.clear();
    m_searchResults.children.clear();
}

void CFileWnd::RemoveFromResults(FsItem* item) {
    if (!item) {
        return;
    }
    // The slash at the end confines the match to things inside the item: for "/a/b" the text
    // "/a/b/" is found in "/a/b/c" but not in "/a/bc". Both sides are lowered, so letter case does
    // not count.
    const std::wstring below = Lower(item->GetPath()) + L"/";
    // Runs from the last row up, so that deleting one does not shift the rows still to be tested.
    for (int row = m_list->GetItemCount(); row-- > 0;) {
        FsItem* shown = m_list->ItemAt(row);
        if (shown == item || (shown && Lower(shown->GetPath()).find(below) != std::wstring::npos)) {
            m_list->DeleteItem(row);
            m_searchResults.RemoveChild(shown);
        }
    }
}

void CFileWnd::OnSelectAll() {
    if (!m_list->IsWindowVisible()) {
        return;
    }
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        m_list->SetItemSelected(row, true);
    }
    UpdateButtons();
}

// ---- menus ----

namespace {

// A menu row sends this message plus the command's offset from the first command.
constexpr UINT kMenuCommandMessage = WM_USER + 0x100;
// The range of command numbers a menu row can send, 100 in all. Command 32805 travels as
// kMenuCommandMessage + 5, and WindowProc adds the 5 to 32800 again. A command outside the range
// would not be recognised there.
constexpr UINT kFirstCommand = 32800;
constexpr UINT kLastCommand = 32899;

}  // namespace

LRESULT CFileWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The message number alone carries the command, so the parameters are not looked at.
    if (message >= kMenuCommandMessage &&
        message <= kMenuCommandMessage + (kLastCommand - kFirstCommand)) {
        OnCommand(kFirstCommand + (message - kMenuCommandMessage), 0);
        return 0;
    }
    return CSkinDialog::WindowProc(message, wParam, lParam);
}

void CFileWnd::ShowMenu(const std::vector<std::pair<UINT, const wchar_t*>>& rows, bool importRow,
                        int side, const RECT& anchor) {
    // Held in a member so that the menu outlives this method; a new menu replaces the one before.
    m_menu = std::make_unique<CPopupMenu>();
    CMenuWnd* root = m_menu->CreateMenuWnd(this, nullptr);
    if (!root) {
        return;
    }
    // Every row shows; a command that cannot run now is greyed.
    int index = 0;
    // A row with id 0 has no command of its own: it opens the import submenu if importRow is set
    // and is left out otherwise. The index goes up just for rows that were added, so AddItem and
    // SetItemDisabled speak of the same row.
    for (const auto& [id, text] : rows) {
        if (id == 0 && importRow) {
            // The import choice opens a submenu of its own.
            CMenuWnd* import = m_menu->CreateMenuWnd(this, root);
            if (import) {
                import->AddItem(0, L"文件",
                                kMenuCommandMessage + (ID_FILE_IMPORT_FILES - kFirstCommand),
                                nullptr);
                import->AddItem(1, L"文件夹",
                                kMenuCommandMessage + (ID_FILE_IMPORT_FOLDER - kFirstCommand),
                                nullptr);
            }
            root->AddItem(index, text, 0, import);
            // Importing files and importing a folder are enabled under the same condition, so
            // asking about one settles the row that leads to both.
            root->SetItemDisabled(index++, !IsCommandEnabled(ID_FILE_IMPORT_FILES));
            continue;
        }
        if (id != 0) {
            root->AddItem(index, text, kMenuCommandMessage + (id - kFirstCommand), nullptr);
            root->SetItemDisabled(index++, !IsCommandEnabled(id));
        }
    }
    if (index > 0) {
        root->Show(side, anchor);
    }
}

void CFileWnd::ShowListMenu(POINT client) {
    POINT screen = client;
    m_list->ClientToScreen(&screen);
    // The anchor is a rectangle without size at the pointer, in screen coordinates as ShowMenu
    // passes it on.
    ShowMenu({{ID_FILE_EXPORT, L"导出"},
              {0, L"导入"},
              {ID_FILE_RENAME, L"重命名"},
              {ID_FILE_DELETE, L"删除"},
              {ID_FILE_CUT, L"剪切"},
              {ID_FILE_COPY, L"复制"},
              {ID_FILE_PASTE, L"粘贴"},
              {ID_FILE_NEW_FOLDER, L"新建文件夹"}},
             true, 0, RECT{screen.x, screen.y, screen.x, screen.y});
}

void CFileWnd::ShowTreeMenu(POINT client) {
    POINT screen = client;
    m_tree->ClientToScreen(&screen);
    ShowMenu({{ID_TREE_NEW_FOLDER, L"新建文件夹"},
              {ID_TREE_RENAME, L"重命名"},
              {ID_TREE_DELETE, L"删除"}},
             false, 0, RECT{screen.x, screen.y, screen.x, screen.y});
}

void CFileWnd::OnImportMenu() {
    // No folder is shown during a search or over its results, so there is nothing to import into
    // and no menu opens.
    if (!ShownFolder()) {
        return;
    }
    IPlugin* button = m_pRoot ? m_pRoot->FindChild(skin::kUpload) : nullptr;
    // Stays all zero if the layout has no such button, and the menu then opens at the top left
    // corner of the client area.
    RECT anchor{};
    if (button) {
        button->GetRect(&anchor);
    }
    POINT topLeft{anchor.left, anchor.top};
    POINT bottomRight{anchor.right, anchor.bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    ShowMenu({{ID_FILE_IMPORT_FILES, L"文件"}, {ID_FILE_IMPORT_FOLDER, L"文件夹"}}, false, 0,
             RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
}
