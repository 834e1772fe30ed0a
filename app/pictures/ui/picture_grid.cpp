/*
 * Shows one page of the current album as a fixed set of reusable cells and turns clicks, menus and
 * drops into actions for the picture model. User input does not change photos here: it posts a
 * named action through g_pActionManager, the model reports back through OnPictureEvent, and that
 * report is posted to the window as a message whose handler brings the cells, buttons and label up
 * to date. A cell remembers a photo handle, which is looked up again at each use, because the
 * photo may be gone by then. Long actions run behind a modal dialog that ProgressCallback feeds
 * and closes.
 */
#include "app/pictures/ui/picture_grid.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <thread>

#include "app/pictures/picture_actions.h"
#include "app/pictures/picture_model.h"
#include "app/pictures/ui/picture_decode.h"
#include "app/pictures/ui/picture_name_rule.h"
#include "app/ui/action_manager.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_paths.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/phone_storage_paths.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_convert.h"
#include "platform/base/text_trim.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/ole_drop_target.h"

namespace skin = vexa::pictures::grid_skin;
using vexa::pictures::Album;
using vexa::pictures::AlbumHandle;
using vexa::pictures::PhotoHandle;
using vexa::pictures::PictureModel;
using vexa::pictures::UiPhoto;

namespace {

// Passed with the line number to each DeviceOperationScope. A handler whose scope tests false
// leaves without doing its work.
constexpr wchar_t kGuardFile[] = L".\\PicturePage\\PicGridList";
constexpr UINT kSearchBoxId = 134;
constexpr UINT kAnimationId = 133;
constexpr UINT kRenameEditId = 132;
constexpr UINT kTipId = 131;
constexpr WORD kSearchHint = 789;
constexpr int kCellWidth = 118;
constexpr int kCellHeight = 130;

// Texts of the string table.
constexpr UINT kTextBadName = 166;
// Formatted with one number, kMaxNameLength, so the text must hold exactly one integer
// placeholder.
constexpr UINT kTextTooLong = 323;
constexpr UINT kTextNoAlbum = 802;
// Formatted with the number of selected photos before the question is shown.
constexpr UINT kTextConfirmDelete = 809;
constexpr UINT kTextDeleting = 810;
constexpr UINT kTextWallpaperSet = 811;
constexpr UINT kTextUpdatingWallpaper = 812;
constexpr UINT kTextExporting = 813;
constexpr UINT kTextExport = 814;
constexpr UINT kTextImport = 818;
constexpr UINT kTextImporting = 819;
// Formatted with two wide strings in this order: the readable file size, then the extension
// without its dot.
constexpr UINT kTextSizeAndFormat = 832;
constexpr UINT kTextChooseFolder = 866;
constexpr UINT kTextPrompt = 330;
constexpr UINT kTextTip = 1122;
constexpr UINT kTextDelete = 1147;
constexpr UINT kTextMoving = 1159;
constexpr UINT kTextNoStorage = 1172;
constexpr wchar_t kTextLoadFailed[] = L"导入图片数据失败，请刷新重试。";

// The one grid of the program, for the progress callback.
std::atomic<CPicGridList*> g_grid{nullptr};
// A rename commit is posted once per rename from the message filter.
std::atomic<bool> g_renamePostArmed{true};

// The result can be null, so callers test it before use. Holding the returned shared_ptr in a
// local keeps the model alive for the length of the call.
std::shared_ptr<PictureModel> Model() {
    return PictureModel::Existing();
}

bool IsSearchAlbum(const Album& album) {
    return album.GetPath() == vexa::pictures::kSearchAlbumPath;
}

// Rounds up, so a partly filled last row counts as a row. If kPerRow were 5, 11 photos would give
// (11 + 4) / 5 = 3 rows, 10 would give 14 / 5 = 2, and an empty album gives 0.
int RowsOf(int count) {
    return (count + CPicGridList::kPerRow - 1) / CPicGridList::kPerRow;
}

// Fills a text of the string table, whose "%s" stands for a wide text as on Windows.
template <class... Args>
std::wstring FormatText(std::wstring format, Args... args) {
    // The standard swprintf reads "%s" as a narrow string, so each one becomes "%ls": "%s, %s"
    // turns into "%ls, %ls". The search resumes three characters on, just behind the replacement,
    // and number placeholders stay as they are.
    for (std::size_t at = format.find(L"%s"); at != std::wstring::npos;
         at = format.find(L"%s", at + 3)) {
        format.replace(at, 2, L"%ls");
    }
    wchar_t text[512];
    // A result that does not fit in the 512 characters, terminator included, makes swprintf return
    // a negative number, and the caller then gets an empty string, not a shortened one.
    const int n = std::swprintf(text, std::size(text), format.c_str(), args...);
    return n < 0 ? std::wstring() : std::wstring(text);
}

std::wstring Format(UINT id, int value) {
    return FormatText(LoadResString(id), value);
}

// Tips stay away while a mouse button is held (a drag or a click in progress).
bool MouseButtonDown() {
    return (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)) != 0;
}

std::wstring PlaceholderPath() {
    return vexa::app::AppSkinFolder() + L"/PicturePage/photo_thumb.png";
}

// Only the forward slash separates folders: "/a/b/c.jpg" gives "c.jpg", a path without a slash
// comes back whole, and one ending in a slash gives an empty name.
std::wstring FileNameOf(const std::wstring& path) {
    const auto slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A single ampersand in a Windows label marks the next letter as a shortcut and is not drawn, so
// it has to be doubled to be seen: "A&B.jpg" becomes "A&&B.jpg". Use it for display only, since
// the result is no longer the real file name.
std::wstring DoubledAmpersands(const std::wstring& text) {
    std::wstring result;
    for (wchar_t c : text) {
        result += c;
        if (c == L'&') {
            result += L'&';
        }
    }
    return result;
}

bool DefaultChooseImportFiles(CWnd*, std::vector<std::wstring>& paths) {
    return GetOpenFileNames(
        L"",
        {{L"All Image Files(*.bmp;*.jpg;*.jpeg;*.png;*.gif)", L"*.bmp;*.jpg;*.jpeg;*.png;*.gif"}},
        true, paths);
}

bool DefaultChooseExportFolder(CWnd* owner, std::wstring& folder) {
    return ChooseFolder(owner ? owner->GetSafeHwnd() : nullptr, LoadResString(kTextChooseFolder),
                        L"", folder);
}

}  // namespace

// Forwards dropped files to the grid. It holds a plain reference, which stays valid because the
// grid owns this object and revokes it in OnDestroy. Any drag is offered as a copy on entry; the
// files are looked at only when they are dropped.
class CPicGridList::DropTarget : public COleDropTarget {
  public:
    explicit DropTarget(CPicGridList& grid) : grid_(grid) {}
    DROPEFFECT OnDragEnter(CWnd*, POINT) override { return DROPEFFECT_COPY; }
    BOOL OnDrop(CWnd*, const std::vector<std::wstring>* files, POINT) override {
        if (!files) {
            return FALSE;
        }
        // DropFiles may show message boxes and the modal progress dialog, so this call returns
        // only after they have closed.
        grid_.DropFiles(*files);
        return TRUE;
    }

  private:
    CPicGridList& grid_;
};

// Routes layout events to handlers by node name. A trailing star covers the numbered clones made
// in CreateCells, whose handlers recover the cell index from the name. The row of nulls ends the
// table and must stay last.
const PluginEventEntry<CPicGridList> CPicGridList::kEvents[] = {
    {skin::kScrollBar, PLUGIN_EVENT_SCROLL, &CPicGridList::OnScroll},
    {skin::kImport, PLUGIN_EVENT_CLICK, &CPicGridList::OnImportButton},
    {skin::kDelete, PLUGIN_EVENT_CLICK, &CPicGridList::OnDeleteButton},
    {skin::kExport, PLUGIN_EVENT_CLICK, &CPicGridList::OnExportButton},
    {skin::kRefresh, PLUGIN_EVENT_CLICK, &CPicGridList::OnRefreshButton},
    {L"picture_holder*", PLUGIN_EVENT_DBLCLICK, &CPicGridList::OnHolderDblClick},
    {L"picture_holder*", PLUGIN_EVENT_RCLICK, &CPicGridList::OnHolderRClick},
    {L"picture_holder*", PLUGIN_EVENT_HOVER, &CPicGridList::OnHolderHover},
    {L"picture_holder*", PLUGIN_EVENT_MOUSE_ENTER, &CPicGridList::OnHolderHover},
    {L"picture_holder*", PLUGIN_EVENT_CLICK, &CPicGridList::OnHolderClick},
    {L"select_this_pic*", PLUGIN_EVENT_HOVER, &CPicGridList::OnCheckHover},
    {L"select_this_pic*", PLUGIN_EVENT_CHECK, &CPicGridList::OnCheckToggled},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CPicGridList::OnSelectAll},
    {nullptr, 0, nullptr},
};

// The file, folder and menu dialogs are reached through replaceable functions in m_desktop, with
// these defaults. The places that call them also check for an empty function.
CPicGridList::CPicGridList() : progress_(this) {
    m_desktop.chooseImportFiles = DefaultChooseImportFiles;
    m_desktop.chooseExportFolder = DefaultChooseExportFolder;
    m_desktop.trackMenu = [](const std::vector<MenuCommand>& menu, POINT at, HWND owner) {
        return TrackPopupMenu(menu, at, owner);
    };
}

// The window goes first, while the members that OnDestroy touches still exist. The model must then
// forget this observer, or it would call into a destroyed object.
CPicGridList::~CPicGridList() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    if (const auto model = Model()) {
        model->RemoveObserver(this);
    }
    // Clears the global only if it still points to this grid, so a grid created later keeps its
    // registration. A local copy is needed because a failed exchange writes the current value into
    // it.
    CPicGridList* self = this;
    g_grid.compare_exchange_strong(self, nullptr);
}

BOOL CPicGridList::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"PicGridList", L"", WS_CHILD | WS_VISIBLE, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

// The map is built once, on first use, and names the base class map so that messages not listed
// here can be handled there. A new model report needs an entry here as well as a case in
// OnPictureEvent.
const MessageMap* CPicGridList::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {OnMessage(WM_MOUSEWHEEL, &CPicGridList::OnMouseWheel),
         OnMessage(kSearch, &CPicGridList::OnSearchMessage),
         OnMessage(CRenameEdit::kCommitMessage, &CPicGridList::OnCommitRename),
         OnMessage(kReloaded, &CPicGridList::OnReloaded),
         OnMessage(kPhotoAdded, &CPicGridList::OnPhotoAdded),
         OnMessage(kPhotoRemoved, &CPicGridList::OnPhotoRemoved),
         OnMessage(kAlbumChanged, &CPicGridList::OnAlbumChanged),
         OnMessage(kSelectionChanged, &CPicGridList::OnSelectionChanged),
         OnMessage(kTopRowChanged, &CPicGridList::OnTopRowChanged),
         OnMessage(kThumbnailReady, &CPicGridList::OnThumbnailReady),
         OnMessage(kSearchDone, &CPicGridList::OnSearchDone),
         OnMessage(kRenamed, &CPicGridList::OnRenamed),
         OnMessage(kPreview, &CPicGridList::OnPreview),
         OnMessage(kWallpaperDone, &CPicGridList::OnWallpaperDone),
         OnMessage(kOperationFailed, &CPicGridList::OnOperationFailed),
         OnMessage(kShowOnline, &CPicGridList::OnShowOnline),
         OnMessage(kDeviceOffline, &CPicGridList::OnDeviceOffline)}};
    return &map;
}

// Builds the window in dependent steps: the layout must be bound before its nodes can be looked
// up, and the container and template nodes must be known before CreateCells clones them. A missing
// layout fails the creation with -1, while a missing single node is tolerated, which is why later
// code tests the node pointers.
int CPicGridList::OnCreate() {
    if (CSkinWnd::OnCreate() == -1) {
        return -1;
    }
    g_grid = this;
    if (const auto model = Model()) {
        model->AddObserver(this);
    }
    root_ = BindLayout(skin::kLayout);
    if (!root_) {
        return -1;
    }
    scrollBar_ = Node(skin::kScrollBar);
    container_ = Node(skin::kContainer);
    template_ = Node(skin::kTemplate);
    refresh_ = Node(skin::kRefresh);
    import_ = Node(skin::kImport);
    delete_ = Node(skin::kDelete);
    export_ = Node(skin::kExport);
    selectAll_ = Node(skin::kSelectAll);
    label_ = Node(skin::kLabel);
    if (scrollBar_) {
        // An empty grid starts with a range of exactly one page, so there is nothing to scroll and
        // the bar is hidden until UpdateScrollBar finds more rows.
        ScrollBar_SetRange(scrollBar_, kRows, kRows);
        Plugin_SetVisible(scrollBar_, 0);
    }
    if (search_.Create(RECT{}, this, kSearchBoxId)) {
        if (IPlugin* host = Node(skin::kSearchHost)) {
            host->AttachWindow(search_.GetSafeHwnd());
        }
        search_.SetText(L"");
        search_.m_edit.SetHintBitmap(kSearchHint);
        // From here on the search box reports to this window with kSearch, which OnSearchMessage
        // handles.
        search_.m_hNotifyWnd = GetSafeHwnd();
        search_.m_nNotifyMessage = kSearch;
    }
    UpdateActionButtons(false);
    loading_wnd_.SetBkgStyle(L"style_rect_239");
    if (loading_wnd_.Create(WS_CHILD, RECT{}, this, kAnimationId)) {
        if (IPlugin* host = Node(skin::kAnimationHost)) {
            host->AttachWindow(loading_wnd_.GetSafeHwnd());
        }
        loading_wnd_.ShowWindow(SW_HIDE);
    }
    loading_wnd_.m_hRunEvent.Reset();
    CreateCells();
    if (rename_.Create(WS_CHILD | ES_AUTOHSCROLL, RECT{}, this, kRenameEditId)) {
        ApplySkinFont(rename_);
        rename_.ShowWindow(SW_HIDE);
    }
    tip_.Create(kTipId);
    dropTarget_ = std::make_unique<DropTarget>(*this);
    dropTarget_->Register(this);
    return 0;
}

// Releases what hangs on the window before the base class tears it down. Clearing the cell
// pointers and handles makes FillCell, ClearCell and PhotoOfCell return early if they are still
// called afterwards.
void CPicGridList::OnDestroy() {
    if (dropTarget_) {
        dropTarget_->Revoke();
    }
    for (GridCell& cell : cells_) {
        cell.image.reset();
        cell.photo = 0;
        cell.cell = nullptr;
    }
    CSkinWnd::OnDestroy();
}

IPlugin* CPicGridList::Node(const wchar_t* name) const {
    return GetPluginByName(GetSafeHwnd(), name);
}

// Makes the cells once; scrolling later refills them and creates no new ones. A clone that fails
// leaves a null cell, which the filling and clearing methods skip. The image player is kept even
// if its window could not be created, so users of it also test its window handle.
void CPicGridList::CreateCells() {
    if (!template_ || !container_) {
        return;
    }
    for (int i = 0; i < kCells; ++i) {
        // The loop index goes into the clone, and CellIndexOf later reads an index back from the
        // node name, so cells_ and the node numbers must stay in step.
        IPlugin* clone = Plugin_Clone(template_, container_, container_->GetLastChild(), i);
        cells_[i].cell = clone;
        if (!clone) {
            continue;
        }
        auto image = std::make_unique<CImagePlayer>();
        image->m_clrBackground = RGB(0xee, 0xf1, 0xf5);
        if (IPlugin* host = clone->GetFirstChild();
            host && image->Create(L"STATIC", L"", WS_CHILD, RECT{}, this, 0)) {
            host->AttachWindow(image->GetSafeHwnd());
            // A disabled child window does not take mouse input on Windows, so clicks on the
            // picture reach the grid and its holder node instead of stopping at the image.
            image->EnableWindow(FALSE);
        }
        cells_[i].image = std::move(image);
    }
    PlaceCells();
}

// Lays the cells out row by row. Index 0 sits at (0, 0), index 1 at (118, 0), and index kPerRow
// starts the second row at (0, 130).
void CPicGridList::PlaceCells() {
    for (int i = 0; i < kCells; ++i) {
        if (IPlugin* cell = cells_[i].cell) {
            cell->SetPlacement((i % kPerRow) * kCellWidth, (i / kPerRow) * kCellHeight, 0, 0, 0, 0,
                               kCellWidth, kCellHeight);
        }
    }
}

std::shared_ptr<Album> CPicGridList::Current() const {
    const auto model = Model();
    return model ? model->GetCurrentAlbum() : nullptr;
}

// Accepts any index, including the -1 that CellOf returns for a photo not on the page, and gives
// null for it, for an empty cell and for a handle the model no longer knows. Callers can therefore
// pass a search result straight in and test only the photo.
std::shared_ptr<UiPhoto> CPicGridList::PhotoOfCell(int index) const {
    if (index < 0 || index >= kCells || cells_[index].photo == 0) {
        return nullptr;
    }
    const auto model = Model();
    return model ? model->FindPhoto(cells_[index].photo) : nullptr;
}

// Handle 0 marks an empty cell, so looking for 0 must not match one; it gives -1, as does a photo
// that is not on the shown page.
int CPicGridList::CellOf(PhotoHandle photo) const {
    for (int i = 0; i < kCells; ++i) {
        if (photo != 0 && cells_[i].photo == photo) {
            return i;
        }
    }
    return -1;
}

int CPicGridList::CellIndexOf(IPlugin* node, const wchar_t* prefix) const {
    return ItemIndexFromName(node ? node->GetName() : nullptr, prefix, kCells);
}

// Does no range check, like the other small cell queries below that index cells_ directly; the
// index must lie between 0 and kCells - 1.
bool CPicGridList::IsCellShown(int index) const {
    return cells_[index].cell && Plugin_IsVisible(cells_[index].cell);
}

static IPlugin* CheckOf(IPlugin* cell) {
    return cell ? cell->GetItemHolder(0) : nullptr;
}

// Relies on the order of nodes in the layout: the first child of a cell hosts the image and its
// next sibling is the selection mark. Reordering them there breaks this lookup.
static IPlugin* MarkOf(IPlugin* cell) {
    IPlugin* image = cell ? cell->GetFirstChild() : nullptr;
    return image ? image->GetNextSibling() : nullptr;
}

bool CPicGridList::IsCellChecked(int index) const {
    IPlugin* check = CheckOf(cells_[index].cell);
    return check && check->GetCheck();
}

bool CPicGridList::IsMarkShown(int index) const {
    IPlugin* mark = MarkOf(cells_[index].cell);
    return mark && Plugin_IsVisible(mark);
}

std::wstring CPicGridList::CellName(int index) const {
    IPlugin* check = CheckOf(cells_[index].cell);
    const wchar_t* text = check ? check->GetText() : nullptr;
    return text ? text : L"";
}

// The frame around the name is the first child of the check node. Unlike its neighbours this
// method accepts an index out of range, because rename code passes lastClicked_ unchecked.
IPlugin* CPicGridList::NameFrame(int index) const {
    IPlugin* check = CheckOf(index >= 0 && index < kCells ? cells_[index].cell : nullptr);
    return check ? check->GetFirstChild() : nullptr;
}

std::wstring CPicGridList::SelectedLabelText(int count) {
    return FormatText(std::wstring(L"（已选取%d幅图片）"), count);
}

// ---- Cells ----

void CPicGridList::SetCellSelected(int index, bool selected) {
    // The tick and the mark show the same state and are set together. The callers take that state
    // from the photo, not from the user's click.
    IPlugin* cell = cells_[index].cell;
    if (IPlugin* check = CheckOf(cell)) {
        check->SetCheck(selected ? 1 : 0);
    }
    if (IPlugin* mark = MarkOf(cell)) {
        Plugin_SetVisible(mark, selected ? 1 : 0);
    }
}

// Copies a photo's handle, name, selection and thumbnail into a cell but does not make the cell
// visible. Callers filling an empty cell must show it afterwards: ClearCell skips hidden cells, so
// a filled but hidden one would keep its handle.
void CPicGridList::FillCell(int index, const UiPhoto& photo) {
    GridCell& cell = cells_[index];
    if (!cell.cell) {
        return;
    }
    cell.photo = photo.GetHandle();
    if (IPlugin* check = CheckOf(cell.cell)) {
        check->SetText(DoubledAmpersands(FileNameOf(photo.GetPath())).c_str());
    }
    SetCellSelected(index, photo.IsSelected());
    placeholder_[index] = false;
    const auto bytes = photo.GetThumbnail();
    // Without thumbnail bytes the image window is hidden, so the picture of the cell's previous
    // photo cannot remain. When the bytes arrive, OnThumbnailReady fills the cell again.
    if (!bytes || !cell.image || !cell.image->GetSafeHwnd()) {
        if (cell.image && cell.image->GetSafeHwnd()) {
            cell.image->ShowWindow(SW_HIDE);
        }
        return;
    }
    QImage thumb = vexa::pictures::DecodeThumbnail(
        reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
    if (thumb.isNull()) {
        // Damaged bytes from the phone: the placeholder, and the grid goes on.
        placeholder_[index] = true;
        cell.image->LoadFile(PlaceholderPath());
    } else {
        // The longer side is scaled to kThumbSide and the proportions are kept: a 400 by 200
        // picture becomes kThumbSide wide and half as high.
        cell.image->AttachBitmap(
            thumb.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    cell.image->ShowWindow(SW_SHOW);
    cell.image->Invalidate(FALSE);
}

// Works only on a visible cell; a hidden one counts as already empty. Setting the handle to 0 is
// what makes later clicks and reports for this cell find no photo.
void CPicGridList::ClearCell(int index) {
    GridCell& cell = cells_[index];
    if (!cell.cell || !Plugin_IsVisible(cell.cell)) {
        return;
    }
    Plugin_SetVisible(cell.cell, 0);
    cell.photo = 0;
    placeholder_[index] = false;
    if (cell.image && cell.image->GetSafeHwnd()) {
        cell.image->Clear();
        cell.image->ShowWindow(SW_HIDE);
    }
}

void CPicGridList::ClearAllCells() {
    for (int i = 0; i < kCells; ++i) {
        ClearCell(i);
    }
}

// Rebuilds the whole page from the model. Cell k shows the photo at top row * kPerRow + k, and the
// loop stops at the end of the album, so cells past the last photo stay cleared. Without a model
// or a current album the page is left empty.
void CPicGridList::RefillPage() {
    ClearAllCells();
    const auto model = Model();
    const auto album = Current();
    if (!album || !model) {
        return;
    }
    const int start = model->GetTopRow() * kPerRow;
    const int count = album->GetCount();
    for (int k = 0; k < kCells && start + k < count; ++k) {
        const auto photo = album->GetAt(start + k);
        if (!photo || !cells_[k].cell) {
            continue;
        }
        FillCell(k, *photo);
        Plugin_SetVisible(cells_[k].cell, 1);
        Plugin_Redraw(cells_[k].cell, 0);
    }
    if (container_) {
        container_->RefreshItems();
    }
}

// The range never drops below one page, even for an empty album, and the bar is shown only when
// there are more rows than fit: kRows rows hide it, kRows + 1 show it.
void CPicGridList::UpdateScrollBar() {
    if (!scrollBar_) {
        return;
    }
    const auto album = Current();
    const auto model = Model();
    const int rows = album ? RowsOf(album->GetCount()) : 0;
    ScrollBar_SetRange(scrollBar_, std::max(rows, kRows), kRows);
    scrollBar_->SetPos(model ? model->GetTopRow() : 0);
    Plugin_SetVisible(scrollBar_, rows > kRows ? 1 : 0);
    Plugin_Redraw(scrollBar_, 0);
}

// Brings the select-all box in line with the album. With recompute set, the box is ticked exactly
// when every photo is selected. Without it, a ticked box is simply cleared, as OnReloaded wants
// after a reload, and an unticked one is still computed.
void CPicGridList::SyncSelectAll(bool recompute) {
    const auto album = Current();
    if (!album || !selectAll_) {
        return;
    }
    const bool checked = selectAll_->GetCheck() != 0;
    if (recompute || !checked) {
        // The count test matters for an empty album, where 0 selected of 0 would otherwise count
        // as everything selected.
        const bool all = album->GetCount() > 0 && album->GetSelectedCount() == album->GetCount();
        if (all != checked) {
            selectAll_->SetCheck(all ? 1 : 0);
            Plugin_Redraw(selectAll_, 0);
        }
    } else {
        selectAll_->SetCheck(0);
        Plugin_Redraw(selectAll_, 0);
    }
}

// Touches only cells whose tick differs from the photo's selection, which saves redraws. CheckCell
// depends on this comparison, so see the reason for its reversed tick before changing it.
void CPicGridList::SyncCellChecks() {
    for (int i = 0; i < kCells; ++i) {
        const auto photo = PhotoOfCell(i);
        if (photo && photo->IsSelected() != IsCellChecked(i)) {
            SetCellSelected(i, photo->IsSelected());
            Plugin_Redraw(cells_[i].cell, 0);
        }
    }
}

void CPicGridList::UpdateSelectedLabel() {
    if (!label_) {
        return;
    }
    const auto album = Current();
    const int selected = album ? album->GetSelectedCount() : 0;
    if (selected > 0) {
        label_->SetText(SelectedLabelText(selected).c_str());
        Plugin_SetVisible(label_, 1);
        Plugin_Redraw(label_, 0);
    } else if (Plugin_IsVisible(label_)) {
        Plugin_SetVisible(label_, 0);
    }
}

// Delete and export need a selection; allow = false turns them off regardless of it. Each button
// is compared with the wanted state first, so a selection report that changes nothing causes no
// redraw.
void CPicGridList::UpdateActionButtons(bool allow) {
    const auto album = Current();
    const bool enable = allow && album && album->GetSelectedCount() > 0;
    for (IPlugin* button : {delete_, export_}) {
        if (button && (button->IsDisabled() == 0) != enable) {
            button->SetDisabled(enable ? 0 : 1);
            Plugin_Redraw(button, 0);
        }
    }
}

// Locks searching and importing while a list is being loaded and swaps the refresh button for the
// animation. The run event is set only while loading, matching the visibility of the animation
// window. Each call with true needs a later call with false.
void CPicGridList::SetLoading(bool on) {
    loading_ = on;
    if (IPlugin* host = Node(skin::kSearchHost)) {
        host->SetDisabled(on ? 1 : 0);
    }
    if (import_) {
        import_->SetDisabled(on ? 1 : 0);
    }
    if (refresh_) {
        Plugin_SetVisible(refresh_, on ? 0 : 1);
    }
    if (loading_wnd_.GetSafeHwnd()) {
        loading_wnd_.ShowWindow(on ? SW_SHOW : SW_HIDE);
    }
    if (on) {
        loading_wnd_.m_hRunEvent.Set();
    } else {
        loading_wnd_.m_hRunEvent.Reset();
    }
}

// Only starts the reload. The loading state set here ends in OnReloaded, once the model has
// reported.
void CPicGridList::Refresh() {
    SetLoading(true);
    UpdateActionButtons(false);
    ActionParams params;
    params.SetInt("force_reload", 1);
    g_pActionManager.Post("refresh_picture", &params);
}

// ---- Model reports ----

void CPicGridList::OnPictureEvent(PictureModel*, int event, std::uint64_t lparam,
                                  std::uint64_t lparam2, const wchar_t*) {
    using namespace vexa::pictures;
    // Translates a model event into a window message and returns at once. Posting rather than
    // calling means the cells are changed later, from the window's own message loop, wherever the
    // report came from. Unknown events are dropped.
    UINT message = 0;
    std::uint64_t carried = 0;
    switch (event) {
        case PIC_EVENT_RELOADED:
            message = kReloaded;
            break;
        case PIC_EVENT_PHOTO_ADDED:
            message = kPhotoAdded;
            carried = lparam2;
            break;
        // This report carries its first parameter, which OnPhotoRemoved compares with the handle
        // of the current album. The other events that carry a value use the second parameter, so
        // the two must not be swapped.
        case PIC_EVENT_PHOTO_REMOVED:
            message = kPhotoRemoved;
            carried = lparam;
            break;
        case PIC_EVENT_ALBUM_CHANGED:
            message = kAlbumChanged;
            break;
        case PIC_EVENT_SELECTION_CHANGED:
            message = kSelectionChanged;
            carried = lparam2;
            break;
        case PIC_EVENT_TOP_ROW_CHANGED:
            message = kTopRowChanged;
            break;
        case PIC_EVENT_THUMBNAIL_READY:
            message = kThumbnailReady;
            carried = lparam2;
            break;
        case PIC_EVENT_SEARCH_DONE:
            message = kSearchDone;
            break;
        case PIC_EVENT_RENAMED:
            message = kRenamed;
            carried = lparam2;
            break;
        case PIC_EVENT_PREVIEW:
            message = kPreview;
            carried = lparam2;
            break;
        case PIC_EVENT_WALLPAPER_DONE:
            message = kWallpaperDone;
            carried = lparam2;
            break;
        case PIC_EVENT_SHOW_ONLINE:
            message = kShowOnline;
            break;
        case PIC_EVENT_DEVICE_OFFLINE:
            message = kDeviceOffline;
            break;
        case PIC_EVENT_DEVICE_ONLINE:
            message = kDeviceOnline;
            break;
        case PIC_EVENT_ERROR:
            message = kOperationFailed;
            break;
        default:
            return;
    }
    ::PostMessage(GetSafeHwnd(), message, 0, static_cast<LPARAM>(carried));
}

// Ends the loading state begun by Refresh and rebuilds the page. The select-all box is reset
// first, without recomputing a ticked one. If there is no current album the page stays empty, and
// the message box appears only when the model's last error is a failed load.
LRESULT CPicGridList::OnReloaded(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return 0;
    }
    SyncSelectAll(false);
    UpdateSelectedLabel();
    search_.Clear();
    SetLoading(false);
    ClearAllCells();
    const auto model = Model();
    if (Current()) {
        RefillPage();
    } else if (model && model->GetLastError() == vexa::pictures::PIC_ERR_LOAD_FAILED) {
        ShowMessageBox(LoadResString(kTextPrompt).c_str(), kTextLoadFailed, MB_OK, this);
    }
    Invalidate(FALSE);
    UpdateScrollBar();
    return 0;
}

// Draws the new photo only if it belongs to the current album and falls on the shown page; other
// cells are not moved. The scroll bar and the select-all box are updated even when the photo lies
// outside the page, since both depend on the album's count.
LRESULT CPicGridList::OnPhotoAdded(WPARAM, LPARAM lParam) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    const auto model = Model();
    const PhotoHandle handle = static_cast<PhotoHandle>(lParam);
    const auto album = Current();
    // Stays null when there is no model or the handle is 0, so the test of it below also covers
    // the later use of model.
    const auto of = model && handle ? model->FindAlbumOfPhoto(handle) : nullptr;
    if (!operation || !album || !of || of->GetHandle() != album->GetHandle()) {
        return 0;
    }
    const int start = model->GetTopRow() * kPerRow;
    for (int k = 0; k < kCells && start + k < album->GetCount(); ++k) {
        const auto photo = album->GetAt(start + k);
        if (photo && photo->GetHandle() == handle && cells_[k].cell) {
            ClearCell(k);
            FillCell(k, *photo);
            Plugin_SetVisible(cells_[k].cell, 1);
            Plugin_Redraw(cells_[k].cell, 1);
            break;
        }
    }
    SyncSelectAll(true);
    UpdateScrollBar();
    return 0;
}

// Handles a removal in the current album and ignores one in another album. With no current album
// left it empties the page and switches the controls off; otherwise it moves the page up if needed
// and redraws only cells whose photo changed.
LRESULT CPicGridList::OnPhotoRemoved(WPARAM, LPARAM lParam) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    const auto model = Model();
    if (!operation || !model) {
        return 0;
    }
    const auto album = Current();
    if (album && static_cast<AlbumHandle>(lParam) != album->GetHandle()) {
        return 0;  // another album
    }
    UpdateSelectedLabel();
    if (!album) {
        if (selectAll_ && selectAll_->GetCheck()) {
            selectAll_->SetCheck(0);
        }
        UpdateActionButtons(false);
        ClearAllCells();
    } else {
        const int n = album->GetCount();
        SyncSelectAll(true);
        UpdateActionButtons(true);
        // Suppose kPerRow were 5 and kCells 15, with top row 2 and 20 photos left. Then start is
        // 10, 20 divides evenly by 5, and 20 - 10 = 10 is at most 15, so the top row becomes 1 and
        // the page shows photos 5 to 19. With 21 left the division has a remainder and the page
        // stays.
        const int top = model->GetTopRow();
        int start = top * kPerRow;
        if (n % kPerRow == 0 && n - start <= kCells && top > 0) {
            // The last row emptied: the page moves up.
            start = std::max(n - kCells, 0);
            model->SetTopRow(top - 1);
        }
        // Read again from the model, because the top row may just have changed.
        start = model->GetTopRow() * kPerRow;
        for (int k = 0; k < kCells; ++k) {
            const auto photo = start + k < n ? album->GetAt(start + k) : nullptr;
            if (!photo) {
                ClearCell(k);
                continue;
            }
            // A cell already showing the right photo is left alone, so removing one photo near the
            // end does not make the whole page flicker.
            if (cells_[k].photo != photo->GetHandle() || !IsCellShown(k)) {
                ClearCell(k);
                FillCell(k, *photo);
                Plugin_SetVisible(cells_[k].cell, 1);
                Plugin_Redraw(cells_[k].cell, 0);
            }
        }
        if (container_) {
            container_->RefreshItems();
        }
    }
    Invalidate(FALSE);
    UpdateScrollBar();
    return 0;
}

// Leaves a search, preview or online page: the search box, hidden by OnPreview and OnShowOnline,
// returns, and import, switched off by OnSearchMessage, is allowed again. Everything that depends
// on the album is then recomputed.
LRESULT CPicGridList::OnAlbumChanged(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return 0;
    }
    if (!search_.IsWindowVisible()) {
        search_.ShowWindow(SW_SHOW);
    }
    search_.Clear();
    UpdateActionButtons(true);
    if (import_ && import_->IsDisabled()) {
        import_->SetDisabled(0);
    }
    UpdateSelectedLabel();
    RefillPage();
    SyncSelectAll(true);
    SyncCellChecks();
    UpdateScrollBar();
    Invalidate(FALSE);
    return 0;
}

// The only place where a click's effect becomes visible: ClickCell, CheckCell and SelectAllChecked
// just post a request, and this report updates the ticks, buttons and label from the model.
LRESULT CPicGridList::OnSelectionChanged(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return 0;
    }
    UpdateActionButtons(true);
    SyncCellChecks();
    SyncSelectAll(true);
    UpdateSelectedLabel();
    return 0;
}

// Follows a change of the top row whether it came from the scroll bar or from OnPhotoRemoved. The
// bar is set from the model as well, so the two agree.
LRESULT CPicGridList::OnTopRowChanged(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation) {
        RefillPage();
        if (scrollBar_) {
            const auto model = Model();
            scrollBar_->SetPos(model ? model->GetTopRow() : 0);
        }
    }
    return 0;
}

LRESULT CPicGridList::OnThumbnailReady(WPARAM, LPARAM lParam) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    // The photo may have scrolled off the page before its thumbnail arrived. CellOf then gives -1,
    // PhotoOfCell gives null, and nothing is drawn; RefillPage picks the thumbnail up when the
    // photo is shown again.
    const int index = CellOf(static_cast<PhotoHandle>(lParam));
    const auto photo = PhotoOfCell(index);
    if (operation && photo) {
        FillCell(index, *photo);
        Plugin_Redraw(cells_[index].cell, 1);
    }
    return 0;
}

LRESULT CPicGridList::OnSearchDone(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return 0;
    }
    UpdateSelectedLabel();
    SyncSelectAll(true);
    SyncCellChecks();
    RefillPage();
    UpdateScrollBar();
    return 0;
}

// Completes what CommitRename started: the cell is filled with the new name before EndRename hides
// the edit field that still covers it.
LRESULT CPicGridList::OnRenamed(WPARAM, LPARAM lParam) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return 0;
    }
    const int index = CellOf(static_cast<PhotoHandle>(lParam));
    if (const auto photo = PhotoOfCell(index)) {
        FillCell(index, *photo);
        Plugin_Redraw(cells_[index].cell, 1);
    }
    EndRename();
    if (lastClicked_ >= 0 && cells_[lastClicked_].cell) {
        Plugin_Redraw(cells_[lastClicked_].cell, 1);
    }
    return 0;
}

LRESULT CPicGridList::OnPreview(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation && search_.IsWindowVisible()) {
        search_.ShowWindow(SW_HIDE);
    }
    return 0;
}

LRESULT CPicGridList::OnWallpaperDone(WPARAM, LPARAM lParam) {
    // Closing the dialog lets DoModal in SetWallpaper return. The pointer is null when the
    // wallpaper was not requested through SetWallpaper, and then there is nothing to close.
    if (waitDialog_) {
        waitDialog_->Close(1);
    }
    // The confirmation needs a nonzero result and a visible search box. OnPreview and OnShowOnline
    // hide that box, so it shows whether the grid is the page in front.
    if (search_.IsWindowVisible() && lParam != 0) {
        ShowMessageBox(LoadResString(kTextPrompt).c_str(), LoadResString(kTextWallpaperSet).c_str(),
                       MB_OK, this);
    }
    return 0;
}

LRESULT CPicGridList::OnOperationFailed(WPARAM, LPARAM) {
    // Some failures (no album, no phone) end an operation before its first progress report;
    // the dialog would otherwise wait for a report that never comes.
    if (progress_.IsRunningModal() && progress_.GetSafeHwnd() && !progress_.HasEnded()) {
        progress_.EndDialog(IDOK);
    }
    return 0;
}

LRESULT CPicGridList::OnShowOnline(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation) {
        search_.ShowWindow(SW_HIDE);
    }
    return 0;
}

// Clearing the cells also zeroes their handles, so later clicks and menu commands find no photo.
// It runs without a DeviceOperationScope, so it does not depend on one being granted.
LRESULT CPicGridList::OnDeviceOffline(WPARAM, LPARAM) {
    ClearAllCells();
    return 0;
}

// ---- The user's actions ----

LRESULT CPicGridList::OnScroll(IPlugin*, int value1, int) {
    ScrollTo(value1);
    return 0;
}

// Changes only the model's top row; the cells and the bar follow in OnTopRowChanged.
void CPicGridList::ScrollTo(int row) {
    if (const auto model = Model()) {
        model->SetTopRow(row);
    }
}

// Gives a visible scroll bar the focus before the default handling sees the wheel. When all rows
// fit, UpdateScrollBar has hidden the bar and the focus stays where it is.
LRESULT CPicGridList::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    if (scrollBar_ && Plugin_IsVisible(scrollBar_) && GetFocusPlugin(GetSafeHwnd()) != scrollBar_) {
        SetFocusPlugin(GetSafeHwnd(), scrollBar_);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

// Asks for the opposite of the tick now shown and leaves the cell itself alone. A click on an
// empty cell does nothing.
void CPicGridList::ClickCell(int index) {
    const auto photo = PhotoOfCell(index);
    if (!photo) {
        return;
    }
    ActionParams params;
    params.SetInt64("select_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    params.SetInt("select_or_not", IsCellChecked(index) ? 0 : 1);
    g_pActionManager.Post("select_one_picture", &params);
}

// The box has already flipped when this runs, so it is put back until the model answers. That also
// lets SyncCellChecks see a difference: on ticking, the box returns to 0, the photo becomes
// selected, 1 differs from 0, and SetCellSelected sets both tick and mark. If the box stayed
// ticked, the comparison would find nothing to do and the mark would be missed. The index must be
// valid.
void CPicGridList::CheckCell(int index, bool checked) {
    const auto photo = PhotoOfCell(index);
    if (IPlugin* check = CheckOf(cells_[index].cell)) {
        check->SetCheck(checked ? 0 : 1);  // the model's report sets it for good
    }
    if (!photo) {
        return;
    }
    ActionParams params;
    params.SetInt64("select_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    params.SetInt("select_or_not", checked ? 1 : 0);
    g_pActionManager.Post("select_one_picture", &params);
}

// Makes the photo the only selected one, then asks for its preview, in that order. Both requests
// carry the handle, not the cell index, which may mean another photo after a scroll.
void CPicGridList::DoubleClickCell(int index) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    const auto photo = PhotoOfCell(index);
    if (!operation || !photo) {
        return;
    }
    tlyo_record(312);
    lastClicked_ = index;
    ActionParams select;
    select.SetInt64("select_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    g_pActionManager.Post("exclude_select_picture", &select);
    ActionParams preview;
    preview.SetInt64("preview_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    g_pActionManager.Post("preview_picture", &preview);
}

// Remembers the cell for the menu commands. A photo that is already selected keeps the whole
// selection, so the menu can act on several photos; an unselected one becomes the only selection
// first. The inner block ends this scope before ShowContextMenu opens its own.
void CPicGridList::RightClickCell(int index) {
    {
        DeviceOperationScope operation(kGuardFile, __LINE__);
        const auto photo = PhotoOfCell(index);
        if (!operation || !photo) {
            return;
        }
        tlyo_record(327);
        lastClicked_ = index;
        if (!photo->IsSelected()) {
            ActionParams params;
            params.SetInt64("select_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
            g_pActionManager.Post("exclude_select_picture", &params);
        }
    }
    ShowContextMenu();
}

// Builds the menu anew each time, since the albums offered as move targets depend on the current
// album. The move entry is added only when the current album is not the search album and at least
// one other real album exists.
void CPicGridList::ShowContextMenu() {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return;
    }
    std::vector<MenuCommand> menu{{kCmdPreview, L"预览"},
                                  {kCmdSeparator, L"", false, true},
                                  {kCmdWallpaper, L"设为手机壁纸"},
                                  {kCmdSeparator, L"", false, true},
                                  {kCmdDelete, L"删除"},
                                  {kCmdExport, L"导出"},
                                  {kCmdRename, L"重命名"}};
    moveTargets_.clear();
    const auto model = Model();
    if (!model) {
        return;
    }
    const auto current = model->GetCurrentAlbum();
    if (current && !IsSearchAlbum(*current) && model->GetAlbumCount() >= 2) {
        for (int i = 0; i < model->GetAlbumCount(); ++i) {
            const auto album = model->GetAlbumAt(i);
            if (!album || album->GetHandle() == current->GetHandle() || IsSearchAlbum(*album)) {
                continue;
            }
            std::wstring path = album->GetPath();
            ToStorageDisplayPath(path);
            moveTargets_.push_back({i, album->GetHandle(), path});
        }
        // Sorts by path in descending order, ignoring case. Stable sorting keeps albums with equal
        // paths in model order.
        std::stable_sort(
            moveTargets_.begin(), moveTargets_.end(), [](const MoveTarget& a, const MoveTarget& b) {
                return vexa::pictures::LowerText(a.path) > vexa::pictures::LowerText(b.path);
            });
        MenuCommand move{0, L"移动至"};
        for (const MoveTarget& target : moveTargets_) {
            // The command number carries the album's index in the model, not its place in the
            // sorted menu: the album at index 3 gets kCmdMoveFirst + 3 wherever it is listed.
            // Command reverses this.
            move.items.push_back({kCmdMoveFirst + static_cast<UINT>(target.index), target.path});
        }
        if (!move.items.empty()) {
            menu.push_back(std::move(move));
        }
    }
    lastMenu_ = menu;
    POINT cursor{};
    GetCursorPos(&cursor);
    if (cursor.x >= 1 && cursor.y >= 1 && m_desktop.trackMenu) {
        m_desktop.trackMenu(menu, POINT{cursor.x + 1, cursor.y + 1}, GetSafeHwnd());
    }
}

// Takes menu commands only: a zero lParam tells them apart from notifications sent by child
// controls. The upper limit leaves room for 0x1000 move targets, and anything else goes to the
// base class.
BOOL CPicGridList::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id >= kCmdPreview && id <= kCmdMoveFirst + 0xFFF && lParam == 0) {
        Command(id);
        return TRUE;
    }
    return CSkinWnd::OnCommand(wParam, lParam);
}

void CPicGridList::Command(UINT id) {
    // Resolved when the command runs, from the cell last right-clicked or double-clicked. Preview,
    // rename and wallpaper need this photo; delete and export work on the selection and do not.
    const auto photo = PhotoOfCell(lastClicked_);
    switch (id) {
        case kCmdPreview:
            if (photo) {
                tlyo_record(328);
                ActionParams params;
                params.SetInt64("preview_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
                g_pActionManager.Post("preview_picture", &params);
            }
            return;
        case kCmdRename:
            if (photo) {
                tlyo_record(330);
                BeginRename();
            }
            return;
        case kCmdDelete:
            tlyo_record(331);
            DeleteSelected();
            return;
        case kCmdExport:
            tlyo_record(332);
            ExportSelected();
            return;
        case kCmdWallpaper:
            if (photo) {
                tlyo_record(319);
                SetWallpaper();
            }
            return;
        default:
            break;
    }
    if (id < kCmdMoveFirst) {
        return;
    }
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return;
    }
    const int index = static_cast<int>(id - kCmdMoveFirst);
    // The handle saved when the menu was built is used, not the model's present album at that
    // index, so a change in the album list meanwhile cannot redirect the move. An index that was
    // not offered is ignored.
    const auto target = std::find_if(moveTargets_.begin(), moveTargets_.end(),
                                     [index](const MoveTarget& t) { return t.index == index; });
    if (target == moveTargets_.end()) {
        return;
    }
    ActionParams params;
    params.SetInt64("new_folder_on_mobile", static_cast<std::int64_t>(target->album));
    PostWithProgress("move_picture_to", params, L"", LoadResString(kTextMoving), 1);
}

void CPicGridList::SetWallpaper() {
    const auto photo = PhotoOfCell(lastClicked_);
    if (!photo) {
        return;
    }
    ActionParams params;
    params.SetInt64("wallpaper_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    // Posting before the dialog exists is fine, because the result comes back as a posted window
    // message. It is handled once DoModal runs its message loop, and by then OnWallpaperDone can
    // find waitDialog_ and close it.
    g_pActionManager.Post("set_wallpaper", &params);
    waitDialog_ = std::make_unique<CAnimateDialogNoCaption>(nullptr);
    waitDialog_->SetTipText(LoadResString(kTextUpdatingWallpaper));
    waitDialog_->DoModal();
    waitDialog_.reset();
}

// ---- Progress ----

bool CPicGridList::ProgressCallback(int done, int total) {
    // Called by the running action with its progress; true means go on, false means stop. It waits
    // and sleeps, so it must not run on the window's thread, which is busy inside DoModal and has
    // to stay responsive. The grid is found through the atomic global because a plain function
    // pointer carries no object.
    CPicGridList* grid = g_grid.load();
    if (!grid) {
        return false;
    }
    CVexaProgressDlg& dialog = grid->progress_;
    // The first report can come before the dialog is up, so it waits for the ready event; later
    // reports do not. For a single item, (1, 1), the call waits, pauses 100 ms, shows the full
    // bar, pauses 200 ms and closes the dialog.
    if (done <= 1) {
        dialog.m_hReadyEvent.Wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A negative total ends the run early: the dialog closes and no progress is drawn.
    if (total < 0) {
        dialog.PostEnd(IDOK);
        return false;
    }
    dialog.SetProgress(static_cast<UINT>(done), static_cast<UINT>(total), 1);
    // Tested before the cancel flag, so a cancel arriving with the last item still counts as a
    // completed run. The short pause lets the full bar be seen.
    if (done == total) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dialog.PostEnd(IDOK);
        return true;
    }
    // Cancelling takes effect only at the next report, so the item in progress is finished first.
    if (dialog.m_bCancelRequested) {
        dialog.PostEnd(IDOK);
        return false;
    }
    return true;
}

// Runs an action behind the modal dialog and returns when that dialog closes. The order is fixed:
// set the callback, reset the ready event, post the action, then open the dialog. Resetting after
// posting could erase the signal the callback waits for.
void CPicGridList::PostWithProgress(std::string_view action, const ActionParams& params,
                                    const std::wstring& title, const std::wstring& text,
                                    int count) {
    if (const auto model = Model()) {
        model->SetProgressCallback(&CPicGridList::ProgressCallback);
    }
    // The callback waits for this run's dialog, never for an earlier one's.
    progress_.m_hReadyEvent.Reset();
    g_pActionManager.Post(action, &params);
    RunProgressDialog(title, text, count);
}

void CPicGridList::RunProgressDialog(const std::wstring& title, const std::wstring& text,
                                     int count) {
    progress_.m_strTitle = title;
    progress_.SetRemindText(text);
    // Both flags are set for a positive count, which clears a cancel left from an earlier run. The
    // count does not set the bar's range; that comes with each call of ProgressCallback.
    if (count > 0) {
        progress_.m_bCancellable = 1;
        progress_.m_bCancelRequested = false;
    }
    progress_.DoModal();
}

void CPicGridList::ImportPaths(const std::vector<std::wstring>& paths, int count) {
    ActionParams params;
    for (const std::wstring& path : paths) {
        params.SetString("add_pics_path", path);
    }
    PostWithProgress("add_picture", params, LoadResString(kTextImport),
                     LoadResString(kTextImporting), count);
}

LRESULT CPicGridList::OnImportButton(IPlugin*, int, int) {
    ImportByDialog();
    return 0;
}

// Checks everything that would make an import pointless before asking for files: the phone needs
// at least one mounted storage, and the target must be a real album, since search results are not
// a folder to import into.
void CPicGridList::ImportByDialog() {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return;
    }
    tlyo_record(307);
    bool phone = false;
    bool sdCard = false;
    GetStorageMountState(phone, sdCard);
    if (!phone && !sdCard) {
        ShowMessageBox(LoadResString(kTextTip).c_str(), LoadResString(kTextNoStorage).c_str(),
                       MB_OK, this);
        return;
    }
    const auto album = Current();
    if (!album || IsSearchAlbum(*album)) {
        ShowMessageBox(LoadResString(kTextTip).c_str(), LoadResString(kTextNoAlbum).c_str(), MB_OK,
                       this);
        return;
    }
    std::vector<std::wstring> paths;
    const bool chosen = m_desktop.chooseImportFiles && m_desktop.chooseImportFiles(this, paths);
    // Repaints the part of the window the file dialog covered before the progress dialog takes
    // over.
    UpdateWindow();
    if (chosen && !paths.empty()) {
        ImportPaths(paths, static_cast<int>(paths.size()));
    }
}

void CPicGridList::DropFiles(const std::vector<std::wstring>& dropped) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return;
    }
    tlyo_record(307);
    const auto album = Current();
    if (!album || IsSearchAlbum(*album)) {
        ShowMessageBox(LoadResString(kTextTip).c_str(), LoadResString(kTextNoAlbum).c_str(), MB_OK,
                       this);
        return;
    }
    std::vector<std::wstring> taken;
    for (const std::wstring& path : dropped) {
        // With an error code the folder test does not throw. A path that cannot be examined counts
        // as not a folder and is then judged by its length and name.
        std::error_code error;
        const bool folder = std::filesystem::is_directory(
            std::filesystem::path(vexa::text::WideToUtf8(path)), error);
        // Folders, paths longer than 259 characters and names that are not pictures are left out
        // silently, so a mixed drop still imports its pictures.
        if (!folder && path.size() <= 259 && vexa::pictures::IsPictureFileName(path)) {
            taken.push_back(path);
        }
    }
    ImportPaths(taken, static_cast<int>(dropped.size()));
}

LRESULT CPicGridList::OnDeleteButton(IPlugin*, int, int) {
    tlyo_record(308);
    DeleteSelected();
    return 0;
}

// Shared by the button and the menu, which record different numbers before calling it. It asks
// first, and anything but OK leaves the photos untouched.
void CPicGridList::DeleteSelected() {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    const auto album = Current();
    if (!operation || !album) {
        return;
    }
    const std::wstring question = Format(kTextConfirmDelete, album->GetSelectedCount());
    if (ShowMessageBox(LoadResString(kTextDelete).c_str(), question.c_str(), MB_OKCANCEL, this) !=
        IDOK) {
        return;
    }
    ActionParams params;
    // Handle 0 names no single photo; the question above counts the album's selected ones.
    params.SetInt64("delete_UiPhoto", 0);
    PostWithProgress("delete_picture", params, LoadResString(kTextDelete),
                     LoadResString(kTextDeleting), 1);
}

LRESULT CPicGridList::OnExportButton(IPlugin*, int, int) {
    tlyo_record(309);
    ExportSelected();
    return 0;
}

void CPicGridList::ExportSelected() {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return;
    }
    std::wstring folder;
    // A cancelled dialog and an empty folder name both end the export before anything is posted.
    if (!m_desktop.chooseExportFolder || !m_desktop.chooseExportFolder(this, folder) ||
        folder.empty()) {
        return;
    }
    ActionParams params;
    params.SetInt64("export_UiPhoto", 0);
    params.SetString("export_path", folder);
    PostWithProgress("export_picture", params, LoadResString(kTextExport),
                     LoadResString(kTextExporting), 1);
}

LRESULT CPicGridList::OnRefreshButton(IPlugin*, int, int) {
    tlyo_record(310);
    // A mouse move to the window's corner is sent while the refresh button is still visible;
    // Refresh then hides it through SetLoading.
    SendMessage(WM_MOUSEMOVE, 0, 0);
    Refresh();
    return 0;
}

LRESULT CPicGridList::OnHolderDblClick(IPlugin* node, int, int) {
    DoubleClickCell(CellIndexOf(node, skin::kHolder));
    return 0;
}

LRESULT CPicGridList::OnHolderRClick(IPlugin* node, int, int) {
    RightClickCell(CellIndexOf(node, skin::kHolder));
    return 0;
}

LRESULT CPicGridList::OnHolderClick(IPlugin* node, int, int) {
    ClickCell(CellIndexOf(node, skin::kHolder));
    return 0;
}

LRESULT CPicGridList::OnHolderHover(IPlugin* node, int, int) {
    const auto photo = PhotoOfCell(CellIndexOf(node, skin::kHolder));
    // No new tip appears for an empty cell, without a connected phone, during a mouse press or
    // while one is already up. The result is 0 while a tip is visible and -1 otherwise.
    if (!photo || !IsDeviceConnected() || tip_.IsWindowVisible() || MouseButtonDown()) {
        return tip_.IsWindowVisible() ? 0 : -1;
    }
    // The pointers come from temporary strings, which live until the end of this statement, so
    // FormatText must finish with them here and not keep them.
    const std::wstring text = FormatText(LoadResString(kTextSizeAndFormat),
                                         CCommonUtil::FormatSize(photo->GetSize()).c_str(),
                                         CCommonUtil::GetExtensionNoDot(photo->GetPath()).c_str());
    ShowRemindPopup(node, this, &tip_, text);
    return 0;
}

// The tip shows the full file name taken from the path, not the label's text, in which ampersands
// are doubled.
LRESULT CPicGridList::OnCheckHover(IPlugin* node, int, int) {
    const auto photo = PhotoOfCell(CellIndexOf(node, skin::kCheck));
    if (!photo || !IsDeviceConnected() || tip_.IsWindowVisible() || MouseButtonDown()) {
        return tip_.IsWindowVisible() ? 0 : -1;
    }
    const std::wstring path = photo->GetPath();
    if (path.find(L'/') == std::wstring::npos) {
        return -1;
    }
    ShowRemindPopup(node, this, &tip_, FileNameOf(path));
    return 0;
}

LRESULT CPicGridList::OnCheckToggled(IPlugin* node, int value1, int) {
    const int index = CellIndexOf(node, skin::kCheck);
    if (index >= 0) {
        CheckCell(index, value1 != 0);
    }
    return 0;
}

LRESULT CPicGridList::OnSelectAll(IPlugin*, int value1, int) {
    SelectAllChecked(value1 != 0);
    return 0;
}

// Only posts the request. The ticks in the cells and the box itself are settled by
// OnSelectionChanged.
void CPicGridList::SelectAllChecked(bool checked) {
    tlyo_record(311);
    ActionParams params;
    params.SetInt("select_all_or_not", checked ? 1 : 0);
    g_pActionManager.Post("select_all_pictures", &params);
}

LRESULT CPicGridList::OnSearchMessage(WPARAM wParam, LPARAM) {
    // The message may carry a pointer to the search text, and its sender must keep that string
    // alive until this handler returns. With a zero wParam the text is read from the search box
    // instead.
    const auto* text = reinterpret_cast<const std::wstring*>(wParam);
    tlyo_record(306);
    UpdateActionButtons(true);
    // Search results are no import target, so the button stays off until OnAlbumChanged enables it
    // again.
    if (import_ && !import_->IsDisabled()) {
        import_->SetDisabled(1);
    }
    ActionParams params;
    params.SetString("search_keyword", text ? *text : search_.GetText());
    g_pActionManager.Post("search_picture", &params);
    return 0;
}

// ---- Rename ----

void CPicGridList::BeginRename() {
    const auto photo = PhotoOfCell(lastClicked_);
    IPlugin* frame = NameFrame(lastClicked_);
    if (!photo || !rename_.GetSafeHwnd()) {
        return;
    }
    std::wstring name = FileNameOf(photo->GetPath());
    // The user edits the name without its extension. Only the last dot counts: "a.b.jpg" is
    // offered as "a.b". The shortened name is also kept, so an unchanged entry can be recognised
    // on commit.
    if (const auto dot = name.rfind(L'.'); dot != std::wstring::npos) {
        name.resize(dot);
    }
    renameOriginal_ = name;
    renaming_ = true;
    RECT rect{};
    if (frame) {
        Plugin_SetVisible(frame, 1);
        frame->GetRect(&rect);
    }
    rename_.BeginEdit(name, rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4);
}

// Commits a rename when the focus leaves the edit field. The first message seen after that posts
// the commit and is swallowed; the exchange disarms the flag, so further messages do not post it
// again. The flag is armed anew once no rename is running.
BOOL CPicGridList::PreTranslateMessage(MSG* msg) {
    if (!renaming_) {
        g_renamePostArmed = true;
    } else if (rename_.IsWindowVisible() && CWnd::GetFocus() != &rename_ &&
               g_renamePostArmed.exchange(false)) {
        PostMessage(CRenameEdit::kCommitMessage);
        return TRUE;
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

LRESULT CPicGridList::OnCommitRename(WPARAM, LPARAM) {
    CommitRename();
    return 0;
}

// Checks the typed name and posts the rename. Each rejected, empty or unchanged name ends the edit
// and keeps the old name. After a successful post the field stays until OnRenamed closes it.
void CPicGridList::CommitRename() {
    if (!renaming_) {
        return;
    }
    // Cleared before anything else, because the message boxes below take the focus and run their
    // own message loop. With the flag still set, PreTranslateMessage could see the lost focus as
    // another reason to commit; a second commit message now returns at once.
    renaming_ = false;
    DeviceOperationScope operation(kGuardFile, __LINE__);
    const auto photo = PhotoOfCell(lastClicked_);
    if (!operation || !photo) {
        EndRename();
        return;
    }
    const std::wstring text = vexa::text::TrimWhitespace(rename_.GetWindowText());
    if (text.empty()) {
        EndRename();
        return;
    }
    if (vexa::pictures::BreaksPictureNameRule(text)) {
        ShowMessageBox(L"", LoadResString(kTextBadName).c_str(), MB_OK, this);
        EndRename();
        return;
    }
    if (text.size() > static_cast<std::size_t>(kMaxNameLength)) {
        ShowMessageBox(L"", Format(kTextTooLong, kMaxNameLength).c_str(), MB_OK, this);
        EndRename();
        return;
    }
    // Compared after trimming, so adding only spaces around the old name also counts as unchanged.
    if (text == renameOriginal_) {
        EndRename();
        return;
    }
    ActionParams params;
    params.SetInt64("cur_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    params.SetString("new_name", text);
    g_pActionManager.Post("rename_picture", &params);
}

// Can be called in any state: it hides the field and the frame whether or not an edit was running.
// The frame is found through lastClicked_, so that must still be the cell in which the rename
// began.
void CPicGridList::EndRename() {
    renaming_ = false;
    if (rename_.GetSafeHwnd()) {
        rename_.ShowWindow(SW_HIDE);
    }
    if (IPlugin* frame = NameFrame(lastClicked_)) {
        Plugin_SetVisible(frame, 0);
        Plugin_Redraw(frame, 0);
    }
}

// Entry point for events of the layout nodes; kEvents decides by node name and event which handler
// runs.
LRESULT CPicGridList::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CPicGridList>(*this, kEvents, node, args);
}
