// CFileWnd: the phone file manager window. A folder tree of the phone's storages on the
// left, the file list of one folder on the right, command buttons and a keyword search
// above them. It observes the file-system model, keeps both views in step with its events,
// and runs the long operations (import, export, paste, open on the PC) through the transfer
// engine: one worker thread behind a modal progress dialog per run.
//
// Threads: every handler runs on the window's thread. Workers and the search thread reach
// the window only through messages: model events are sent to it (the item stays alive while
// the sender waits), progress and texts are posted, questions are posted or sent and
// answered through an event. The window never blocks on a worker or on the search thread
// while that may wait for it: the progress and wait dialogs run event loops, and a tree
// click during a search is handled once the search thread has told it ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/files/model/fs_model.h"
#include "app/files/ui/dir_tree.h"
#include "app/files/ui/file_list_ctrl.h"
#include "app/files/ui/file_views_updater.h"
#include "app/files/ui/transfer_meter.h"
#include "app/ui/popup_menu.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"
#include "platform/base/event.h"

class CFileProgressDlg;

namespace vexa::files::window_skin {
inline constexpr wchar_t kLayout[] = L"file_manage_window";
inline constexpr wchar_t kTreeHost[] = L"file_tree_ctrl";
inline constexpr wchar_t kListHost[] = L"file_list_ctrl";
inline constexpr wchar_t kSearchHost[] = L"file_search_ctrl";
inline constexpr wchar_t kBeginSearch[] = L"BeginSearchBtn";
inline constexpr wchar_t kSearching[] = L"Searching";
inline constexpr wchar_t kClose[] = L"file_close_btn";
inline constexpr wchar_t kUpFolder[] = L"updir_btn";
inline constexpr wchar_t kNewFolder[] = L"newfolder_btn";
inline constexpr wchar_t kUpload[] = L"upload_btn";
inline constexpr wchar_t kDownload[] = L"download_btn";
inline constexpr wchar_t kDelete[] = L"delete_btn";
inline constexpr wchar_t kRefresh[] = L"refresh_btn";
inline constexpr wchar_t kListView[] = L"listview_btn";
inline constexpr wchar_t kIconView[] = L"reportview_btn";
}  // namespace vexa::files::window_skin

// The window's messages.
// VM_FILE_DROPPED (WM_USER + 1) comes from the file list's drop target.
inline constexpr UINT VM_FILE_PASTE_CUT = WM_USER + 0x02;
inline constexpr UINT VM_FILE_PASTE_COPY = WM_USER + 0x03;
inline constexpr UINT VM_FILE_REPLACE_ASK = WM_USER + 0x04;
inline constexpr UINT VM_FILE_SEARCH = WM_USER + 0x05;
inline constexpr UINT VM_FILE_REPLACE_PROMPT = WM_USER + 0x06;
inline constexpr UINT VM_FILE_PROGRESS = WM_USER + 0x07;
inline constexpr UINT VM_FILE_ITEM_STARTED = WM_USER + 0x08;
inline constexpr UINT VM_FILE_CANCEL_CLEANUP = WM_USER + 0x09;
inline constexpr UINT VM_FILE_SHOW_ERROR = WM_USER + 0x0A;
// Our own: a model event re-sent from another thread, a search row, the search's end.
inline constexpr UINT VM_FILE_MODEL_EVENT = WM_USER + 0x20;
inline constexpr UINT VM_FILE_SEARCH_MATCH = WM_USER + 0x21;
inline constexpr UINT VM_FILE_SEARCH_ENDED = WM_USER + 0x22;

// Commands.
inline constexpr UINT ID_FILE_EXPORT = 32855;
inline constexpr UINT ID_FILE_IMPORT_FILES = 32885;
inline constexpr UINT ID_FILE_IMPORT_FOLDER = 32886;
inline constexpr UINT ID_FILE_RENAME = 32856;
inline constexpr UINT ID_FILE_DELETE = 32857;
inline constexpr UINT ID_FILE_CUT = 32861;
inline constexpr UINT ID_FILE_COPY = 32878;
inline constexpr UINT ID_FILE_PASTE = 32862;
inline constexpr UINT ID_FILE_NEW_FOLDER = 32884;
inline constexpr UINT ID_TREE_NEW_FOLDER = 32851;
inline constexpr UINT ID_TREE_RENAME = 32852;
inline constexpr UINT ID_TREE_DELETE = 32853;
inline constexpr UINT ID_FILE_IMPORT_MENU = 32854;
inline constexpr UINT ID_FILE_SELECT_ALL = 32881;
// The control id of the window's hover tip.
inline constexpr UINT kFileWndTipId = 33004;
inline constexpr UINT ID_FILE_REFRESH = 32883;

// The answers of a replace question.
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerReplace = 6;
inline constexpr int kAnswerKeepBoth = 7;
inline constexpr int kAnswerForAll = 10;

// A question of an import, export or open worker to the window.
struct ReplacePromptRequest {
    HWND owner = nullptr;  // the run's progress dialog
    int mode = 0;          // 1 message box, 2 replace window
    int* answer = nullptr;
    std::wstring fileName;  // mode 1
};

// The whole-name checks of a new name, in order. 0 when the name may be tried, with the
// trimmed name; else the number of the text to show.
unsigned CheckNewName(const std::wstring& text, std::wstring& trimmed);

class CFileWnd : public CSkinDialog, public IObserver, public IFileListHost {
  public:
    // The desktop dialogs and the opening of a file, replaceable by tests.
    struct Desktop {
        std::function<bool(CWnd* owner, std::wstring& folder)> chooseExportFolder;
        std::function<bool(CWnd* owner, std::vector<std::wstring>& paths)> chooseImportFiles;
        std::function<bool(CWnd* owner, std::wstring& folder)> chooseImportFolder;
        std::function<bool(const std::wstring& path)> openFile;
    };

    explicit CFileWnd(FsModel* model, CWnd* parent = nullptr);
    ~CFileWnd() override;

    // IObserver and the file list's host.
    void Update(int event, FsItem* item) override;
    FsItem* ListItemAt(int x, int y) override;
    void MoveDroppedItems(std::vector<FsItem*> items, FsItem* target) override;

    // Transfers (UI thread): each runs one worker behind a modal progress dialog.
    void ImportPcFiles(const std::vector<std::wstring>& pcPaths);
    void ExportSelection(const std::vector<int>& rows);
    LRESULT OnPasteCut(WPARAM items, LPARAM destination);
    LRESULT OnPasteCopy(WPARAM items, LPARAM destination);
    bool DownloadForOpen(int row, const std::wstring& pcPath);

    // Commands.
    void ShowFolder(FsItem* folder);
    void Refresh();
    void OnUpFolder();
    void OnNewFolderInList();
    void OnNewFolderInTree();
    void OnDeleteRows();
    bool DeleteRows(const std::vector<int>& rows);
    void OnDeleteTreeFolder();
    bool RenameItem(const std::wstring& text, FsItem* item);
    void OnCut();
    void OnCopy();
    void OnPaste();
    void ClearClipboard();
    void RemoveFromClipboard(const FsItem* item);
    void OnImportFiles();
    void OnImportFolder();
    void OnExport();
    void OpenOnPc(int row);
    void StartSearch();
    void OnSelectAll();
    // Whether a command of the menus is on now.
    bool IsCommandEnabled(UINT id) const;

    // The close button: stops a running search first.
    void CloseFromButton();

    // What the window shows and holds, for its owner and tests.
    CDirTree& TreeCtrl();
    CFileListCtrl& ListCtrl();
    FsItem* ShownFolder() const;
    const std::vector<FsItem*>& ClipboardItems() const { return m_clipboard; }
    bool ClipboardIsCopy() const { return m_clipboardMode == 1; }
    bool SearchRunning() const { return m_searchRunning; }
    bool SearchResultsShown() const { return m_resultsShown; }
    CVexaRemindTextPopupWnd* HoverTip() const { return m_tip.get(); }
    void SetSearchText(const std::wstring& text);
    const TransferMeter& Meter() const { return m_meter; }
    // The number of VM_FILE_PROGRESS posts of the last run, and whether its bar showed 100
    // before its last record ended.
    int ProgressPosts() const { return m_progressPosts; }
    // The private folder where files opened on the PC are put.
    const std::wstring& OpenFolder() const { return m_openFolder; }

    Desktop m_desktop;
    // Told the window's handle once it is up.
    std::function<void(HWND)> m_onOpen;
    FsModel* m_pModel;
    int m_nClickedRow = -1;
    HTREEITEM m_treeMenuTarget = nullptr;
    int m_nListFillThreshold = 512;

  protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;
    void OnClose() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    class Tree;
    class List;
    friend class Tree;
    friend class List;
    enum class Kind { Import, Export, Copy, Cut, Open };
    struct RunState {
        bool cancelled = false;
        bool succeeded = false;
    };

    // Transfer engine.
    static bool OnTransferProgress(std::int64_t total, std::int64_t done, void* user);
    bool RunTransfer(Kind kind, CWnd* dialogParent,
                     const std::function<void(CFileProgressDlg&, RunState&)>& worker);
    void TransferWorker(int direction, CFileProgressDlg& dlg, std::vector<FsItem*> exportItems,
                        std::vector<std::wstring> importPaths, std::wstring pcFolder,
                        FsItem* destination, RunState& state);
    void CopyWorker(CFileProgressDlg& dlg, std::vector<FsItem*> items, FsItem* destination,
                    RunState& state);
    void CutWorker(CFileProgressDlg& dlg, std::vector<FsItem*> items, FsItem* destination,
                   RunState& state);
    void SingleTransferWorker(CFileProgressDlg& dlg, tagTransportWork work, RunState& state);
    // The replace protocol of the import, export and open workers: the answer modulo 10.
    int AskReplace(CFileProgressDlg& dlg, int mode, const std::wstring& name, bool& askFlag,
                   int& remembered);
    // The copy and cut workers' question (sent).
    int AskReplaceSent(CFileProgressDlg& dlg, bool& askFlag, int& remembered);
    void PostItemStarted(CFileProgressDlg& dlg, unsigned textId, const std::wstring& name);
    void DeletePartialImport(const std::wstring& phonePath);
    LRESULT OnReplacePrompt(WPARAM event, LPARAM request);
    LRESULT OnReplaceAsk(WPARAM, LPARAM mode);
    LRESULT OnProgressMessage(WPARAM dialog, LPARAM);
    LRESULT OnItemStarted(WPARAM dialog, LPARAM text);
    LRESULT OnCancelCleanup(WPARAM, LPARAM);
    LRESULT OnShowError(WPARAM textId, LPARAM titleId);
    int RunReplaceWindow(CWnd* parent);

    // Window.
    LRESULT OnModelEvent(WPARAM event, LPARAM item);
    LRESULT OnFilesDropped(WPARAM paths, LPARAM);
    LRESULT OnSearchMessage(WPARAM, LPARAM);
    LRESULT OnSearchMatch(WPARAM, LPARAM item);
    LRESULT OnSearchEnded(WPARAM, LPARAM);
    void ApplyModelEvent(int event, FsItem* item);
    void OnTreeSelChanged(HTREEITEM node);
    void UpdateButtons();
    void SetNodeEnabled(const wchar_t* name, bool enabled);
    void SetNodeShown(const wchar_t* name, bool shown);
    void FillRoots();
    FsItem* CreateFolderIn(FsItem* folder);
    std::vector<int> SelectedRows() const;
    void ShowViewButtonTip(IPlugin* node, const std::wstring& name);
    void ResetSearch();
    void SearchThread(std::wstring keyword, std::vector<FsItem*> roots);
    void SearchFolder(FsItem* folder, const std::wstring& keyword);
    void RemoveFromResults(FsItem* item);
    void ShowListMenu(POINT client);
    void ShowTreeMenu(POINT client);
    void OnImportMenu();
    // Opens a menu of the commands that are on now, against the screen rectangle.
    void ShowMenu(const std::vector<std::pair<UINT, const wchar_t*>>& rows, bool importRow,
                  int side, const RECT& anchor);
    std::wstring MakeOpenPath(const std::wstring& name);

    IPlugin* m_pRoot = nullptr;
    std::unique_ptr<Tree> m_tree;
    std::unique_ptr<List> m_list;
    std::unique_ptr<FileViewsUpdater> m_updater;
    std::unique_ptr<CWnd> m_searchBox;
    FsItem* m_phoneRoot = nullptr;
    FsItem* m_cardRoot = nullptr;
    HTREEITEM m_shownNode = nullptr;

    std::vector<FsItem*> m_clipboard;
    std::vector<int> m_clipboardRows;
    FsItem* m_clipboardSource = nullptr;
    BYTE m_clipboardMode = 1;
    FsItem m_searchResults;
    bool m_droppedList = false;

    // Search.
    std::thread m_searchThread;
    std::atomic<bool> m_searchRunning{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_interrupted{false};
    bool m_resultsShown = false;
    HTREEITEM m_pendingFolder = nullptr;  // picked during a search; shown when it has ended

    // Transfers.
    TransferMeter m_meter;
    CFileProgressDlg* m_pRunDialog = nullptr;
    std::atomic<int> m_progressPosts{0};
    std::mutex m_copyPathMutex;
    std::wstring m_pendingCopyPath;  // the worker's copy, read by the cancel clean-up
    // Imports: whether the current record's file was being written.
    std::atomic<bool> m_recordWriting{false};
    bool m_closing = false;
    std::wstring m_openFolder;
    std::unique_ptr<CPopupMenu> m_menu;
    std::unique_ptr<CVexaRemindTextPopupWnd> m_tip;  // the view buttons' hover tip
};
