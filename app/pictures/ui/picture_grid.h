// The thumbnail grid of the pictures page: one page of 15 cells (3 rows of 5) of the
// current album, scrolled by whole rows, with selection, import (file dialog or files
// dropped from the desktop), delete, export, move, rename in place, set as wallpaper,
// preview, search and refresh. Every user action is posted to the action bus; the model's
// reports are re-posted to the grid before it touches a node. Cells know their photos by
// the model's handles, so a photo that a reload dropped is never reached.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pictures/picture_types.h"
#include "app/pictures/ui/picture_show.h"
#include "app/ui/action_params.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/image_player.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/remind_popup.h"
#include "app/ui/search_box.h"
#include "app/ui/skinned_window.h"
#include "platform/ui/tray_icon.h"

namespace vexa::pictures::grid_skin {
inline constexpr wchar_t kLayout[] = L"picture_grid_list_window";
inline constexpr wchar_t kScrollBar[] = L"vertical_scrollbar";
inline constexpr wchar_t kContainer[] = L"grid_container";
inline constexpr wchar_t kTemplate[] = L"grid_template";
inline constexpr wchar_t kRefresh[] = L"refresh_picture";
inline constexpr wchar_t kImport[] = L"import_picture";
inline constexpr wchar_t kDelete[] = L"delete_picture";
inline constexpr wchar_t kExport[] = L"export_picture";
inline constexpr wchar_t kSelectAll[] = L"select_all_pic";
inline constexpr wchar_t kLabel[] = L"show_search_result_stc";
inline constexpr wchar_t kSearchHost[] = L"search_ctrl";
inline constexpr wchar_t kAnimationHost[] = L"load_picture_animation";
inline constexpr wchar_t kHolder[] = L"picture_holder";
inline constexpr wchar_t kCheck[] = L"select_this_pic";
inline constexpr wchar_t kImage[] = L"picture_image";
}  // namespace vexa::pictures::grid_skin

class CPicGridList : public CSkinWnd, public vexa::pictures::IPictureObserver {
  public:
    static constexpr int kPerRow = 5;
    static constexpr int kRows = 3;
    // The product of the two constants above, 5 * 3 = 15, written out as a literal. It also sizes
    // cells_ and placeholder_, so a change to the rows or columns has to be carried over here.
    static constexpr int kCells = 15;
    static constexpr int kThumbSide = 96;
    static constexpr int kMaxNameLength = 50;
    // Private messages: the model's reports, the search box, the rename commit.
    static constexpr UINT kReloaded = 1065;
    // Windows leaves the numbers from WM_USER (1024) up to 0x7FFF to a window class for its own
    // messages: 1066 is WM_USER + 42. Each value must differ from the others here, since a message
    // map picks the handler by number.
    static constexpr UINT kPhotoAdded = 1066;
    static constexpr UINT kPhotoRemoved = 1067;
    static constexpr UINT kAlbumChanged = 1068;
    static constexpr UINT kSelectionChanged = 1069;
    static constexpr UINT kTopRowChanged = 1070;
    static constexpr UINT kThumbnailReady = 1071;
    static constexpr UINT kSearchDone = 1073;
    static constexpr UINT kRenamed = 1074;
    static constexpr UINT kPreview = 1075;
    static constexpr UINT kWallpaperDone = 1076;
    // A failed operation: ends a progress dialog that the model never reported to.
    static constexpr UINT kOperationFailed = 1077;
    static constexpr UINT kShowOnline = 1078;
    static constexpr UINT kSearch = 1080;
    static constexpr UINT kDeviceOffline = 1081;
    static constexpr UINT kDeviceOnline = 1082;
    // Context menu commands.
    static constexpr UINT kCmdPreview = 9100;
    static constexpr UINT kCmdRename = 9101;
    static constexpr UINT kCmdDelete = 9102;
    static constexpr UINT kCmdExport = 9103;
    static constexpr UINT kCmdSeparator = 9104;
    static constexpr UINT kCmdWallpaper = 9105;
    // The highest of the fixed command ids, so ids counted upward from here, such as 9107 or 9108,
    // collide with none of the others. A new fixed command should take a number below this block.
    static constexpr UINT kCmdMoveFirst = 9106;

    struct GridCell {
        IPlugin* cell = nullptr;
        // 0 means that the cell holds no photo. The page keeps to the same convention: it looks up
        // a photo only when the reported handle is not 0.
        vexa::pictures::PhotoHandle photo = 0;
        // The cell owns its player, which makes GridCell movable but not copyable. The node
        // pointer above is a plain pointer and carries no ownership.
        std::unique_ptr<CImagePlayer> image;
    };
    struct MoveTarget {
        int index = 0;
        // A handle and a copied path, not a pointer to the album, so a list of targets does not
        // keep an album alive. The album behind the handle may be gone by the time a target is
        // used.
        vexa::pictures::AlbumHandle album = 0;
        std::wstring path;
    };
    // The desktop's choosers and the menu; tests put in their own.
    struct Desktop {
        // The bool tells whether there is a choice and the reference carries it back. A
        // replacement must hold a callable, because calling an empty std::function throws
        // std::bad_function_call.
        std::function<bool(CWnd*, std::vector<std::wstring>&)> chooseImportFiles;
        std::function<bool(CWnd*, std::wstring&)> chooseExportFolder;
        std::function<UINT(const std::vector<MenuCommand>&, POINT, HWND)> trackMenu;
    };

    CPicGridList();
    // Declared here and defined in the source file because DropTarget is only forward declared in
    // this header: the unique_ptr that holds it can be destroyed only where the full type is
    // known.
    ~CPicGridList() override;

    // CPicturePage passes an empty rectangle and then hands the window to a host node of its
    // layout. When this returns FALSE the page drops the grid object and works on without it.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Loading state, then "refresh_picture" with "force_reload" = 1.
    void Refresh();

    // The model may call this on any thread, so it must not touch nodes or cells directly. The
    // text can be null and should be copied during the call if it is needed later.
    void OnPictureEvent(vexa::pictures::PictureModel* model, int event, std::uint64_t lparam,
                        std::uint64_t lparam2, const wchar_t* text) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The user's actions, as the nodes, the menu and the desktop raise them.
    void ClickCell(int index);
    // The index is a place on the visible page, 0 to 14, not a position in the album. After a
    // scroll the same index can stand for another photo, so keep the photo's handle when something
    // must outlast a scroll.
    void CheckCell(int index, bool checked);
    void DoubleClickCell(int index);
    void RightClickCell(int index);
    void SelectAllChecked(bool checked);
    void ImportByDialog();
    void DropFiles(const std::vector<std::wstring>& paths);
    void DeleteSelected();
    void ExportSelected();
    void Command(UINT id);
    // Counts whole rows, not pixels or photos. With 23 photos there are 5 rows, so the last page
    // starts at row 2 and shows photos 10 to 22, counted from 0, with two cells left over.
    void ScrollTo(int row);
    void BeginRename();
    void CommitRename();

    // What tests read.
    const std::array<GridCell, kCells>& Cells() const { return cells_; }
    bool IsCellShown(int index) const;
    bool IsCellChecked(int index) const;
    bool IsMarkShown(int index) const;
    std::wstring CellName(int index) const;
    // The index must be 0 to 14, as operator[] of std::array does not check it.
    bool CellShowsPlaceholder(int index) const { return placeholder_[index]; }
    IPlugin* Node(const wchar_t* name) const;
    const std::vector<MoveTarget>& MoveTargets() const { return moveTargets_; }
    const std::vector<MenuCommand>& LastMenu() const { return lastMenu_; }
    CVexaProgressDlg& ProgressDialog() { return progress_; }
    CSearchBox& SearchBox() { return search_; }
    CRenameEdit& RenameEdit() { return rename_; }
    CVexaRemindTextPopupWnd& Tip() { return tip_; }
    bool IsRenaming() const { return renaming_; }
    bool IsLoading() const { return loading_; }
    static std::wstring SelectedLabelText(int count);

    Desktop m_desktop;

    // The progress callback handed to the model; it drives the grid's progress dialog.
    static bool ProgressCallback(int done, int total);

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    class DropTarget;
    // An array of unknown bound: its length comes from the definition in the source file, so
    // sizeof cannot be applied to it through this header.
    static const PluginEventEntry<CPicGridList> kEvents[];

    // Node events.
    LRESULT OnScroll(IPlugin*, int value1, int);
    LRESULT OnImportButton(IPlugin*, int, int);
    LRESULT OnDeleteButton(IPlugin*, int, int);
    LRESULT OnExportButton(IPlugin*, int, int);
    LRESULT OnRefreshButton(IPlugin*, int, int);
    // The node parameter has a name where several cells share one handler, because it tells which
    // cell raised the event. Handlers that serve a single node leave it unnamed.
    LRESULT OnHolderDblClick(IPlugin* node, int, int);
    LRESULT OnHolderRClick(IPlugin* node, int, int);
    LRESULT OnHolderHover(IPlugin* node, int, int);
    LRESULT OnHolderClick(IPlugin* node, int, int);
    LRESULT OnCheckHover(IPlugin* node, int, int);
    LRESULT OnCheckToggled(IPlugin* node, int value1, int);
    LRESULT OnSelectAll(IPlugin*, int value1, int);
    // Window messages.
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchMessage(WPARAM wParam, LPARAM);
    LRESULT OnCommitRename(WPARAM, LPARAM);
    LRESULT OnReloaded(WPARAM, LPARAM);
    LRESULT OnPhotoAdded(WPARAM, LPARAM lParam);
    LRESULT OnPhotoRemoved(WPARAM, LPARAM lParam);
    LRESULT OnAlbumChanged(WPARAM, LPARAM);
    LRESULT OnSelectionChanged(WPARAM, LPARAM);
    LRESULT OnTopRowChanged(WPARAM, LPARAM);
    LRESULT OnThumbnailReady(WPARAM, LPARAM lParam);
    LRESULT OnSearchDone(WPARAM, LPARAM);
    LRESULT OnRenamed(WPARAM, LPARAM lParam);
    LRESULT OnPreview(WPARAM, LPARAM);
    LRESULT OnWallpaperDone(WPARAM, LPARAM lParam);
    LRESULT OnOperationFailed(WPARAM, LPARAM);
    LRESULT OnShowOnline(WPARAM, LPARAM);
    LRESULT OnDeviceOffline(WPARAM, LPARAM);

    // Page and states.
    void CreateCells();
    void PlaceCells();
    void RefillPage();
    void FillCell(int index, const vexa::pictures::UiPhoto& photo);
    void ClearCell(int index);
    void ClearAllCells();
    void UpdateScrollBar();
    void SyncSelectAll(bool recompute);
    void SyncCellChecks();
    void UpdateSelectedLabel();
    void UpdateActionButtons(bool allow);
    void SetLoading(bool on);
    void SetCellSelected(int index, bool selected);
    void EndRename();
    void ShowContextMenu();
    void RunProgressDialog(const std::wstring& title, const std::wstring& text, int count);
    // The action name is a view that owns no characters, so they must stay alive for the whole
    // call; a string literal does.
    void PostWithProgress(std::string_view action, const ActionParams& params,
                          const std::wstring& title, const std::wstring& text, int count);
    void ImportPaths(const std::vector<std::wstring>& paths, int count);
    void SetWallpaper();
    int CellIndexOf(IPlugin* node, const wchar_t* prefix) const;
    int CellOf(vexa::pictures::PhotoHandle photo) const;
    // Test the result for null, since a cell can be empty or its handle may no longer be known.
    // The shared pointer keeps the photo alive for the caller even if a reload drops it from the
    // model meanwhile.
    std::shared_ptr<vexa::pictures::UiPhoto> PhotoOfCell(int index) const;
    std::shared_ptr<vexa::pictures::Album> Current() const;
    IPlugin* NameFrame(int index) const;

    IPlugin* root_ = nullptr;
    IPlugin* scrollBar_ = nullptr;
    IPlugin* container_ = nullptr;
    IPlugin* template_ = nullptr;
    IPlugin* refresh_ = nullptr;
    IPlugin* import_ = nullptr;
    IPlugin* delete_ = nullptr;
    IPlugin* export_ = nullptr;
    IPlugin* selectAll_ = nullptr;
    IPlugin* label_ = nullptr;
    CSearchBox search_;
    CAnimateWnd loading_wnd_;
    CRenameEdit rename_;
    CVexaRemindTextPopupWnd tip_;
    // ProgressCallback drives this dialog, but it is static and gets no object, so it has to reach
    // the grid by some way other than "this".
    CVexaProgressDlg progress_;
    std::unique_ptr<CAnimateDialogNoCaption> waitDialog_;
    std::unique_ptr<DropTarget> dropTarget_;
    // Members are destroyed in reverse order of declaration, so the image players in these cells
    // go before the drop target, the dialogs and the search box declared above.
    std::array<GridCell, kCells> cells_;
    // Runs parallel to cells_: the same index means the same cell. The braces start every entry as
    // false.
    std::array<bool, kCells> placeholder_{};
    std::vector<MoveTarget> moveTargets_;
    std::vector<MenuCommand> lastMenu_;
    // -1 means no cell, as valid indexes start at 0. Check for it before using the value as an
    // index.
    int lastClicked_ = -1;
    bool renaming_ = false;
    bool loading_ = false;
    std::wstring renameOriginal_;
};
