/*
 * Fills the list by cloning layout templates and keeps a mark on the entry the page shows. Model
 * reports enter through OnPictureEvent, become window messages, and their handlers then refresh
 * one entry with UpdateAlbumNode, redo the tree with Rebuild, or just move the mark. A click does
 * not move the mark: it posts an action, and the mark follows when the model reports the change.
 * entries_, marked_ and the named node pointers refer to live clones, so Clear resets them
 * together with the nodes it deletes.
 */
#include "app/pictures/ui/album_list.h"

#include "app/pictures/picture_model.h"
#include "app/pictures/ui/album_dialogs.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/phone_storage_paths.h"
#include "app/ui/text_fitting.h"

namespace skin = vexa::pictures::album_list_skin;
using vexa::pictures::Album;
using vexa::pictures::AlbumHandle;
using vexa::pictures::PictureModel;

namespace {

constexpr wchar_t kGuardFile[] = L".\\PicturePage\\PictureCategoryList";
constexpr UINT kTipId = 100;
// In this view mode Rebuild marks the wallpaper entry without posting the action that would switch
// the page.
constexpr int kOnlineViewMode = 3;
constexpr wchar_t kOnlineGroupText[] = L"在线资源";
constexpr wchar_t kWallpaperText[] = L"安卓壁纸";
constexpr wchar_t kPicturesGroupText[] = L"图片管理";

// May be null, so callers test the result before they use it.
std::shared_ptr<PictureModel> Model() {
    return PictureModel::Existing();
}

// The search album is told apart by its path. It gets no entry in the list, so the code that
// builds or updates entries has to pass over it.
bool IsSearchAlbum(const Album& album) {
    return album.GetPath() == vexa::pictures::kSearchAlbumPath;
}

std::shared_ptr<Album> CurrentAlbum() {
    const auto model = Model();
    return model ? model->GetCurrentAlbum() : nullptr;
}

}  // namespace

// Both events come from the list node, so the handlers ask the list which item is meant.
const PluginEventEntry<CPictureCategoryList> CPictureCategoryList::kEvents[] = {
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CPictureCategoryList::OnItemClick},
    {skin::kList, PLUGIN_EVENT_ITEM_HOVER, &CPictureCategoryList::OnItemHover},
    {nullptr, 0, nullptr},
};

CPictureCategoryList::CPictureCategoryList() = default;

// The window is destroyed here, while the object is still a CPictureCategoryList, so that its own
// OnDestroy override can run; from a base destructor the virtual call would no longer reach it.
CPictureCategoryList::~CPictureCategoryList() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    if (const auto model = Model()) {
        model->RemoveObserver(this);
    }
}

BOOL CPictureCategoryList::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"PictureCategoryList", L"", WS_CHILD | WS_VISIBLE, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

const MessageMap* CPictureCategoryList::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(WM_MOUSEWHEEL, &CPictureCategoryList::OnMouseWheel),
                                 OnMessage(kReloaded, &CPictureCategoryList::OnReloaded),
                                 OnMessage(kPhotoAdded, &CPictureCategoryList::OnPhotoAdded),
                                 OnMessage(kPhotoRemoved, &CPictureCategoryList::OnPhotoRemoved),
                                 OnMessage(kAlbumChanged, &CPictureCategoryList::OnAlbumChanged),
                                 OnMessage(kSearchDone, &CPictureCategoryList::OnSearchDone),
                                 OnMessage(kShowOnline, &CPictureCategoryList::OnShowOnline),
                                 OnMessage(kDeviceOffline, &CPictureCategoryList::OnDeviceOffline),
                                 OnMessage(kDeviceOnline, &CPictureCategoryList::OnDeviceOnline)}};
    return &map;
}

// The list and template nodes must be looked up before Rebuild, because CloneAt returns null
// without them and the tree would stay empty. A result of -1 makes the window creation fail.
int CPictureCategoryList::OnCreate() {
    if (CSkinWnd::OnCreate() == -1) {
        return -1;
    }
    if (const auto model = Model()) {
        model->AddObserver(this);
    }
    root_ = BindLayout(skin::kLayout);
    if (!root_) {
        return -1;
    }
    HWND self = GetSafeHwnd();
    list_ = GetPluginByName(self, skin::kList);
    entryTemplate_ = GetPluginByName(self, skin::kEntryTemplate);
    groupTemplate_ = GetPluginByName(self, skin::kGroupTemplate);
    addTemplate_ = GetPluginByName(self, skin::kAddTemplate);
    // Only the fixed entries are built at first; the albums follow when a reload report leads to
    // Rebuild(true).
    Rebuild(false);
    if (!tip_) {
        tip_ = std::make_unique<CVexaRemindTextPopupWnd>();
        tip_->Create(kTipId);
    }
    return 0;
}

void CPictureCategoryList::OnDestroy() {
    if (tip_ && tip_->GetSafeHwnd()) {
        tip_->SendMessage(WM_CLOSE);
    }
    entries_.clear();
    CSkinWnd::OnDestroy();
}

// Posting returns at once, so no handler runs inside the model's notification. Only the two photo
// events carry a value, the album handle; the text argument is not passed on.
void CPictureCategoryList::OnPictureEvent(PictureModel*, int event, std::uint64_t lparam,
                                          std::uint64_t, const wchar_t*) {
    using namespace vexa::pictures;
    UINT message = 0;
    LPARAM carried = 0;
    switch (event) {
        case PIC_EVENT_RELOADED:
            message = kReloaded;
            break;
        case PIC_EVENT_PHOTO_ADDED:
            message = kPhotoAdded;
            carried = static_cast<LPARAM>(lparam);
            break;
        case PIC_EVENT_PHOTO_REMOVED:
            message = kPhotoRemoved;
            carried = static_cast<LPARAM>(lparam);
            break;
        case PIC_EVENT_ALBUM_CHANGED:
            message = kAlbumChanged;
            break;
        case PIC_EVENT_SEARCH_DONE:
            message = kSearchDone;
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
        // Other events end here, so message 0 is never posted.
        default:
            return;
    }
    ::PostMessage(GetSafeHwnd(), message, 0, carried);
}

// Appends a shown copy of the template after the list's last child, so the order of calls is the
// order on screen. insertAt_ counts up even when the clone fails; Clear sets it back to 0.
IPlugin* CPictureCategoryList::CloneAt(IPlugin* templateNode) {
    if (!templateNode || !list_) {
        return nullptr;
    }
    IPlugin* after = list_->GetLastChild();
    IPlugin* clone = Plugin_Clone(templateNode, list_, after, insertAt_++);
    if (clone) {
        Plugin_SetClonedVisible(clone, 1);
    }
    return clone;
}

void CPictureCategoryList::Clear() {
    if (list_) {
        // Comes before the deletes, while the items the list refers to still exist.
        list_->ResetItemRefs();
    }
    for (auto& [entry, album] : entries_) {
        Plugin_Delete(entry);
    }
    entries_.clear();
    // These nodes are not in entries_, so they are deleted one by one. Nulling them keeps the
    // accessors and the comparisons in ChooseEntry from using a deleted node.
    for (IPlugin** node : {&addButton_, &pictures_, &online_, &wallpaper_}) {
        if (*node) {
            Plugin_Delete(*node);
            *node = nullptr;
        }
    }
    marked_ = nullptr;
    insertAt_ = 0;
    Relayout();
}

// Expects Clear to have run, since it overwrites the node pointers without deleting what they
// held. Without a phone it stops after the wallpaper entry, and pictures_ and addButton_ stay
// null.
void CPictureCategoryList::BuildTree(bool withAlbums) {
    auto group = [this](const wchar_t* caption) {
        IPlugin* node = CloneAt(groupTemplate_);
        if (node) {
            if (IPlugin* text = node->GetFirstChild()) {
                text->SetText(caption);
            }
            // A disabled node is a caption: OnItemClick ignores it.
            node->SetDisabled(1);
        }
        return node;
    };
    online_ = group(kOnlineGroupText);
    wallpaper_ = CloneAt(entryTemplate_);
    if (wallpaper_ && wallpaper_->GetFirstChild()) {
        wallpaper_->GetFirstChild()->SetText(kWallpaperText);
    }
    if (!IsDeviceConnected()) {
        return;
    }
    pictures_ = group(kPicturesGroupText);
    const auto model = Model();
    if (withAlbums && model) {
        for (int i = 0; i < model->GetAlbumCount(); ++i) {
            // Entries follow the model's order with the search album left out.
            if (const auto album = model->GetAlbumAt(i); album && !IsSearchAlbum(*album)) {
                AddAlbumNode(*album);
            }
        }
    }
    addButton_ = CloneAt(addTemplate_);
}

// The first child of an entry is its text node. The count goes in as a separate suffix, so an
// album with 12 photos passes its name and "(12)".
void CPictureCategoryList::SetEntryText(IPlugin* entry, const Album& album) {
    if (IPlugin* text = entry->GetFirstChild()) {
        SetPluginTextFitted(text, 30, album.GetName(),
                            L"(" + std::to_wstring(album.GetCount()) + L")");
    }
}

void CPictureCategoryList::AddAlbumNode(const Album& album) {
    IPlugin* entry = CloneAt(entryTemplate_);
    if (!entry) {
        return;
    }
    // A clone without a text child could show neither name nor mark, so it is deleted and never
    // enters entries_.
    if (!entry->GetFirstChild()) {
        Plugin_Delete(entry);
        return;
    }
    SetEntryText(entry, album);
    entries_[entry] = album.GetHandle();
}

// The map is keyed by node for clicks and hovers, so finding the node of an album takes a walk
// over all entries. The result is null for an album without an entry, such as the search album.
IPlugin* CPictureCategoryList::EntryOf(AlbumHandle album) const {
    for (const auto& [entry, handle] : entries_) {
        if (handle == album) {
            return entry;
        }
    }
    return nullptr;
}

// The mark is the sibling right after the text node. A null entry is accepted, so callers can
// unmark marked_ without testing it. marked_ itself is left to the caller.
void CPictureCategoryList::SetMark(IPlugin* entry, bool shown) {
    if (!entry || !entry->GetFirstChild()) {
        return;
    }
    if (IPlugin* mark = entry->GetFirstChild()->GetNextSibling()) {
        Plugin_SetVisible(mark, shown ? 1 : 0);
        Plugin_Redraw(mark, 0);
    }
}

// Reads the visibility of the mark node, not marked_.
bool CPictureCategoryList::IsMarked(IPlugin* entry) {
    IPlugin* text = entry ? entry->GetFirstChild() : nullptr;
    IPlugin* mark = text ? text->GetNextSibling() : nullptr;
    return mark && Plugin_IsVisible(mark);
}

std::wstring CPictureCategoryList::EntryText(IPlugin* entry) {
    IPlugin* text = entry ? entry->GetFirstChild() : nullptr;
    const wchar_t* shown = text ? text->GetText() : nullptr;
    return shown ? shown : L"";
}

void CPictureCategoryList::Relayout() {
    if (list_) {
        list_->RelayoutItems();
    }
    if (IPlugin* window = GetPluginByName(GetSafeHwnd(), skin::kWindowNode)) {
        Plugin_Redraw(window, 0);
    }
}

// Deletes and rebuilds the nodes, so node pointers taken before the call are invalid afterwards.
// With a phone and any view mode but the online one, the current album is marked if it has an
// entry; after Rebuild(false) it has none yet. Otherwise the wallpaper entry is marked.
void CPictureCategoryList::Rebuild(bool withAlbums) {
    const auto model = Model();
    const int viewMode = model ? model->GetViewMode() : -1;
    marked_ = nullptr;
    Clear();
    BuildTree(withAlbums);
    if (IsDeviceConnected() && viewMode != kOnlineViewMode) {
        if (const auto current = CurrentAlbum()) {
            marked_ = EntryOf(current->GetHandle());
            SetMark(marked_, true);
        }
    } else {
        SetMark(wallpaper_, true);
        marked_ = wallpaper_;
        // In view mode 3 the mark alone is enough. In another mode, for example when the phone has
        // just gone while an album was shown, the page must also be sent to the wallpapers.
        if (viewMode != kOnlineViewMode) {
            g_pActionManager.Post("Android_Wallpaper", nullptr);
        }
    }
    Relayout();
}

void CPictureCategoryList::UpdateAlbumNode(AlbumHandle handle) {
    const auto model = Model();
    const auto album = model ? model->FindAlbum(handle) : nullptr;
    // Without this test the search album, which never has an entry, would cause a full rebuild on
    // each report.
    if (!album || IsSearchAlbum(*album)) {
        return;
    }
    IPlugin* entry = EntryOf(handle);
    if (!entry) {
        // CloneAt can only append, so an album not yet listed needs a full rebuild to land in the
        // model's order and before the add button.
        Rebuild(true);
        return;
    }
    SetEntryText(entry, *album);
    Relayout();
}

// The add button and the wallpaper entry are compared first because they are not in entries_. The
// wallpaper entry works without a phone; albums and the add button need one.
void CPictureCategoryList::ChooseEntry(IPlugin* entry) {
    if (!entry) {
        return;
    }
    if (entry == addButton_) {
        if (IsDeviceConnected()) {
            AddAlbumByDialog();
        }
        return;
    }
    if (entry == wallpaper_) {
        g_pActionManager.Post("Android_Wallpaper", nullptr);
        return;
    }
    if (!IsDeviceConnected()) {
        return;
    }
    const auto it = entries_.find(entry);
    const auto model = Model();
    const auto album = it != entries_.end() && model ? model->FindAlbum(it->second) : nullptr;
    if (!album) {
        return;  // the album went with a reload
    }
    const auto current = CurrentAlbum();
    // Choosing the current album again posts nothing, unless the wallpaper entry is marked: then
    // the model may still hold that album as current, and the click has to lead back to it.
    if (marked_ != wallpaper_ && current && current->GetHandle() == album->GetHandle()) {
        return;
    }
    ActionParams params;
    params.SetString("current_category", album->GetPath());
    g_pActionManager.Post("pic_album_change", &params);
}

// The operation scope lasts until the function returns, so it also covers the time the modal
// dialog is open. No node is added here.
void CPictureCategoryList::AddAlbumByDialog() {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return;
    }
    CAddPhotoAlbumDlg dialog;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    ActionParams params;
    params.SetInt("save_to_sdcard_or_no", dialog.m_bToSdCard ? 1 : 0);
    params.SetString("new_album_name", dialog.m_strName);
    g_pActionManager.Post("add_album", &params);
}

LRESULT CPictureCategoryList::OnItemClick(IPlugin* node, int, int) {
    // The event's node is the list itself; the clicked entry is its current item.
    IPlugin* clicked = list_ ? list_->GetCurrentItem() : nullptr;
    (void)node;
    if (!clicked) {
        return 0;
    }
    if (clicked == online_ || clicked == pictures_ || clicked->IsDisabled()) {
        return 0;  // a group caption
    }
    ChooseEntry(clicked);
    return 0;
}

// Shows the album's storage path as a tip. A tip already on screen is left alone, and captions,
// the wallpaper entry and the add button have none because they are not in entries_.
LRESULT CPictureCategoryList::OnItemHover(IPlugin*, int, int) {
    if (!IsDeviceConnected() || !tip_ || tip_->IsWindowVisible() || !list_) {
        return 0;
    }
    IPlugin* hot = list_->GetHotItem();
    const auto it = hot ? entries_.find(hot) : entries_.end();
    const auto model = Model();
    if (it == entries_.end() || !model) {
        return 0;
    }
    if (const auto album = model->FindAlbum(it->second)) {
        std::wstring path = album->GetPath();
        ToStorageDisplayPath(path);
        ShowRemindPopup(hot, this, tip_.get(), path);
    }
    return 0;
}

// The scroll bar gets the plugin focus before the default handling sees the wheel message.
LRESULT CPictureCategoryList::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar);
    if (bar && GetFocusPlugin(GetSafeHwnd()) != bar) {
        SetFocusPlugin(GetSafeHwnd(), bar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

LRESULT CPictureCategoryList::OnReloaded(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation) {
        Rebuild(true);
    }
    return 0;
}

// lParam is the album's handle; 0 names no album and is ignored.
LRESULT CPictureCategoryList::OnPhotoAdded(WPARAM, LPARAM lParam) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation && lParam != 0) {
        UpdateAlbumNode(static_cast<AlbumHandle>(lParam));
    }
    return 0;
}

LRESULT CPictureCategoryList::OnPhotoRemoved(WPARAM, LPARAM lParam) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    const auto model = Model();
    if (!operation || !model) {
        return 0;
    }
    const auto current = model->GetCurrentAlbum();
    if (current && IsSearchAlbum(*current)) {
        // The removed photos may come from any album.
        for (int i = 0; i < model->GetAlbumCount(); ++i) {
            if (const auto album = model->GetAlbumAt(i)) {
                // For the search album itself this call returns without doing anything.
                UpdateAlbumNode(album->GetHandle());
            }
        }
        return 0;
    }
    UpdateAlbumNode(static_cast<AlbumHandle>(lParam));
    return 0;
}

// The old mark is removed before a possible Rebuild, which deletes the node marked_ points at.
LRESULT CPictureCategoryList::OnAlbumChanged(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return 0;
    }
    const auto current = CurrentAlbum();
    if (!marked_ && !current) {
        return 0;
    }
    SetMark(marked_, false);
    marked_ = nullptr;
    if (current) {
        if (!EntryOf(current->GetHandle())) {
            Rebuild(true);
        }
        // Looked up again because Rebuild replaces the nodes.
        marked_ = EntryOf(current->GetHandle());
        // Reached with null only after the Rebuild above, for example when the search album is
        // current. Rebuild has already laid out the list, so returning early loses nothing.
        if (!marked_) {
            return 0;
        }
        SetMark(marked_, true);
    }
    Relayout();
    return 0;
}

// Search results belong to no entry, so none stays marked.
LRESULT CPictureCategoryList::OnSearchDone(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation && marked_) {
        SetMark(marked_, false);
        marked_ = nullptr;
    }
    return 0;
}

LRESULT CPictureCategoryList::OnShowOnline(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation || !wallpaper_) {
        return 0;
    }
    // The old mark goes first; if the wallpaper entry was already marked, the next call simply
    // shows its mark again.
    SetMark(marked_, false);
    SetMark(wallpaper_, true);
    marked_ = wallpaper_;
    Relayout();
    return 0;
}

LRESULT CPictureCategoryList::OnDeviceOffline(WPARAM, LPARAM) {
    // While no phone is connected, BuildTree stops before the albums, so the true has no effect
    // then.
    Rebuild(true);
    return 0;
}

LRESULT CPictureCategoryList::OnDeviceOnline(WPARAM, LPARAM) {
    Clear();
    // Albums are left out until the model reports a reload.
    Rebuild(false);
    return 0;
}

LRESULT CPictureCategoryList::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CPictureCategoryList>(*this, kEvents, node, args);
}
