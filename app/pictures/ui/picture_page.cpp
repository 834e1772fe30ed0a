/*
 * Hosts the album list, the thumbnail grid, the preview and the online window in one skinned page,
 * and switches between the last three. OnCreate attaches the layout first, then builds each child
 * and hands it to its host node; the preview is rebuilt each time the page is shown or a device
 * connects. Model reports may come on any thread, so OnPictureEvent only posts window messages,
 * whose handlers then change the layout or show an error box. Teardown runs the other way: preview
 * and grid go first, then the observer is removed and the model released.
 */
#include "app/pictures/ui/picture_page.h"

#include "app/pictures/picture_model.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/photo_system.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/qorvel/qorvel.h"

namespace skin = vexa::pictures::page_skin;
using vexa::pictures::PictureModel;

namespace {

constexpr wchar_t kSourceName[] = L"PicturePage";
constexpr UINT kTitleText = 330;
// The line limit for error boxes whose text takes in a path or a detail of unknown length. Boxes
// with a fixed text pass -1 instead.
constexpr int kDetailLines = 15;

// The detail of an error report, copied on the reporting thread.
struct ErrorReport {
    std::wstring detail;
    std::wstring photoPath;
};

// Folds three cases into one null result: no connection manager, no session, and a session that is
// not connected. Callers need a single test. The pointer is borrowed, so it should not be stored.
vexa::TSession* ConnectedSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected() ? session : nullptr;
}

void PostOnOrOffline(int online) {
    ActionParams params;
    params.SetInt("OnOrOffline", online);
    g_pActionManager.Post("device_on_off_line", &params);
}

// The table's text with its "%s" filled in (the value is not a format).
std::wstring Filled(UINT textId, const std::wstring& value) {
    std::wstring text = LoadResString(textId);
    // Only the first marker is replaced and the inserted value is not scanned again: "Lost %s"
    // with "a%sb.jpg" gives "Lost a%sb.jpg". A text without the marker comes back unchanged and
    // the value is left out.
    const std::size_t at = text.find(L"%s");
    if (at != std::wstring::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

}  // namespace

std::optional<CPicturePage::ErrorBox> CPicturePage::ErrorBoxOf(int kind, const std::wstring& detail,
                                                               const std::wstring& photoPath) {
    switch (kind) {
        case vexa::pictures::PIC_ERR_LOAD_FAILED:
            return ErrorBox{LoadResString(1381), -1};
        case vexa::pictures::PIC_ERR_NOT_FOUND:
            // The one kind that shows the photo's path and not the detail, which is why
            // OnPictureEvent records both in its report.
            return ErrorBox{Filled(1382, photoPath), kDetailLines};
        case vexa::pictures::PIC_ERR_UPLOAD_FAILED:
            return ErrorBox{Filled(1383, detail), kDetailLines};
        case vexa::pictures::PIC_ERR_DOWNLOAD_FAILED:
            return ErrorBox{Filled(1384, detail), kDetailLines};
        case vexa::pictures::PIC_ERR_LOCAL_FILE:
            return ErrorBox{Filled(1385, detail), kDetailLines};
        case vexa::pictures::PIC_ERR_REGISTER_FAILED:
            return ErrorBox{Filled(1386, detail), kDetailLines};
        case vexa::pictures::PIC_ERR_REMOVE_FAILED:
            return ErrorBox{Filled(1387, detail), kDetailLines};
        case vexa::pictures::PIC_ERR_MOVE_FAILED:
            return ErrorBox{Filled(1388, detail), kDetailLines};
        case vexa::pictures::PIC_ERR_CREATE_FOLDER:
            return ErrorBox{Filled(1389, detail), kDetailLines};
        case vexa::pictures::PIC_ERR_NAME_EXISTS:
            return ErrorBox{LoadResString(1390), -1};
        default:
            return std::nullopt;  // 0, 1, 6, 7, 12 and unknown kinds
    }
}

CPicturePage::CPicturePage() {
    // Done before the page has a window. The destructor holds the counterparts, RemoveObserver and
    // Release.
    PictureModel::GetInstance()->AddObserver(this);
}

CPicturePage::~CPicturePage() {
    // The preview and the grid go while the model is still there, since the grid is itself a
    // picture observer. Releasing the model first would pull it away from under them.
    ClosePreview();
    DestroyGrid();
    if (const auto model = PictureModel::Existing()) {
        model->RemoveObserver(this);
    }
    PictureModel::Release();
    // Done in this body because the members are destroyed only after it ends: albums_ and online_
    // still exist while their parent window goes down.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CPicturePage::GetMessageMap() const {
    // Built once, on the first call, and shared by all pages. The base class map is linked in as
    // the parent, so messages not listed here can still find the handlers of CWnd.
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {
            OnMessage(WM_PICPAGE_SHOW_ERROR, &CPicturePage::OnShowError),
            OnMessage(WM_PICPAGE_SHOW_PREVIEW, &CPicturePage::OnShowPreview),
            OnMessage(WM_PICPAGE_SHOW_LIST, &CPicturePage::OnShowList),
            OnMessage(WM_PICPAGE_SHOW_ONLINE, &CPicturePage::OnShowOnline),
        }};
    return &map;
}

int CPicturePage::OnCreate() {
    if (WindowManager_Attach(vexa::app::AppStyle(), GetSafeHwnd(), skin::kLayout)) {
        root_ = GetPluginByName(GetSafeHwnd(), skin::kLayout);
    }
    if (!root_) {
        LOG_Error("[CPicturePage] The layout picture_page cannot be attached.%s:%d", __FILE__,
                  __LINE__);
        // Every child is hosted in a node found through root_, so nothing below could work without
        // it. -1 is the value by which a create handler reports failure.
        return -1;
    }
    // A failure here or for the online window is tolerated: the page is still created, just
    // without that child.
    if (albums_.Create(RECT{}, this, kAlbumListId)) {
        if (IPlugin* host = root_->FindChild(skin::kAlbumHost)) {
            host->AttachWindow(albums_.GetSafeHwnd());
        }
        albums_.ShowWindow(SW_SHOW);
    }
    if (online_.CreateChild(this)) {
        if (IPlugin* host = root_->FindChild(skin::kOnlineHost)) {
            host->AttachWindow(online_.GetSafeHwnd());
        }
        online_.ShowWindow(SW_SHOW);
    }
    RecreatePreview();
    // Destroys the window of any earlier grid before the assignment below frees its object.
    DestroyGrid();
    grid_ = std::make_unique<CPicGridList>();
    if (grid_->Create(RECT{}, this, kGridId)) {
        if (IPlugin* host = root_->FindChild(skin::kGridHost)) {
            host->AttachWindow(grid_->GetSafeHwnd());
        }
        // The grid stays hidden until the model reports an album change, which leads through
        // OnShowList to ShowLayout.
        grid_->ShowWindow(SW_HIDE);
    } else {
        LOG_Error("[CPicturePage] The thumbnail grid cannot be made.%s:%d", __FILE__, __LINE__);
        // Keeps the rule that a set grid_ is a grid whose creation succeeded. ReloadGrid and
        // WindowOfLayout test only the pointer.
        grid_.reset();
    }
    g_pActionManager.Post("Android_Wallpaper", nullptr);
    ReloadGrid();
    return 0;
}

void CPicturePage::DestroyGrid() {
    if (grid_ && grid_->GetSafeHwnd()) {
        // The window goes while the object is still whole, so the grid's own OnDestroy override
        // can run. Once the base class destructor is reached, virtual calls no longer get to it.
        grid_->DestroyWindow();
    }
    grid_.reset();
}

void CPicturePage::RecreatePreview() {
    ClosePreview();
    // OnShow and OnConnected also call this, possibly when there is no window or layout to host a
    // preview. The old one is closed by then, so preview_ stays empty.
    if (!GetSafeHwnd() || !root_) {
        return;
    }
    preview_ = std::make_unique<CPicturePreviewWnd>();
    if (!preview_->Create(RECT{}, this, kPreviewId)) {
        LOG_Error("[CPicturePage] The preview cannot be made.%s:%d", __FILE__, __LINE__);
        preview_.reset();
        return;
    }
    if (IPlugin* host = root_->FindChild(skin::kPreviewHost)) {
        host->AttachWindow(preview_->GetSafeHwnd());
    }
    preview_->ShowWindow(SW_HIDE);
}

void CPicturePage::ClosePreview() {
    if (!preview_) {
        return;
    }
    // The crop tool is reached through the preview, so it must be closed before the preview's
    // window and object go. The m_bClosed test avoids closing it twice.
    if (CCutToolDlg* crop = preview_->GetCropTool(); crop && !crop->m_bClosed) {
        crop->Close();
    }
    if (preview_->GetSafeHwnd()) {
        preview_->DestroyWindow();
    }
    preview_.reset();
}

void CPicturePage::ReloadGrid() {
    if (grid_) {
        grid_->Refresh();
    }
}

CWnd* CPicturePage::WindowOfLayout(const wchar_t* layout) const {
    // Compares addresses, not text. Callers must pass the page_skin constants themselves; an equal
    // string stored elsewhere would fall through to the online window.
    if (layout == skin::kListLayout) {
        return grid_.get();
    }
    if (layout == skin::kPreviewLayout) {
        return preview_.get();
    }
    // The method is const, so online_ is const here and needs the cast. The two unique_ptr members
    // do not pass constness on to what they point to.
    return const_cast<CWallpaperHtmlDlg*>(&online_);
}

bool CPicturePage::IsLayoutShown(const wchar_t* layout) const {
    IPlugin* node = GetSafeHwnd() ? GetPluginByName(GetSafeHwnd(), layout) : nullptr;
    return node && Plugin_IsVisible(node);
}

void CPicturePage::ShowLayout(bool list, bool preview, bool online) {
    // A named local, so the operation lasts until the function returns and covers the whole switch
    // of layouts.
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;  // a disconnect is in progress
    }
    const std::pair<const wchar_t*, bool> layouts[] = {
        {skin::kPreviewLayout, preview},
        {skin::kOnlineLayout, online},
        {skin::kListLayout, list},
    };
    for (const auto& [name, shown] : layouts) {
        IPlugin* node = GetPluginByName(GetSafeHwnd(), name);
        if (!node) {
            continue;
        }
        // The hosted window follows its layout.
        if (CWnd* window = WindowOfLayout(name); window && window->GetSafeHwnd()) {
            // Runs even if the node already has the wanted state. RecreatePreview, for one, leaves
            // a new hidden window behind while the preview's node may still be visible; the early
            // continue below would skip it.
            window->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        }
        const bool wasShown = Plugin_IsVisible(node) != 0;
        if (wasShown == shown) {
            continue;
        }
        Plugin_SetVisible(node, shown ? 1 : 0);
        Plugin_Redraw(node, 0);
        // A layout that has just been hidden leaves its area behind, so the whole page is
        // repainted with its background erased. A layout that has just appeared needs only the
        // node's own redraw.
        if (wasShown) {
            Invalidate(TRUE);
        }
    }
}

// --- notices of the main frame ----------------------------------------------------------

void CPicturePage::OnShow() {
    RecreatePreview();
    vexa::TSession* session = ConnectedSession();
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    // Reloads only when a connected session has not loaded its photos yet, so coming back to a
    // loaded library keeps the grid as it is.
    if (photos && !photos->IsLoaded()) {
        ReloadGrid();
    }
}

void CPicturePage::OnHide() {
    ClosePreview();
    // The model or its current album may be missing; hiding the page then ends with closing the
    // preview.
    const auto model = PictureModel::Existing();
    const auto album = model ? model->GetCurrentAlbum() : nullptr;
    if (model && model->GetViewMode() == 2 && album) {
        ActionParams params;
        params.SetString("current_category", album->GetPath());
        g_pActionManager.Post("pic_album_change", &params);
    }
}

void CPicturePage::OnConnected() {
    RecreatePreview();
    PostOnOrOffline(1);
    // A hidden page skips the reload. OnShow makes up for it later, when it finds that the photos
    // are not loaded.
    if (IsWindowVisible()) {
        ReloadGrid();
    }
}

void CPicturePage::OnDisconnected() {
    // Only the preview is taken down. The grid and its window stay, and OnConnected builds a new
    // preview.
    ClosePreview();
    PostOnOrOffline(0);
}

// --- reports of the model (any thread) ---------------------------------------------------

void CPicturePage::OnPictureEvent(PictureModel* model, int event, std::uint64_t lparam,
                                  std::uint64_t lparam2, const wchar_t* text) {
    const HWND window = GetSafeHwnd();
    switch (event) {
        case vexa::pictures::PIC_EVENT_ALBUM_CHANGED:
            ::PostMessage(window, WM_PICPAGE_SHOW_LIST, 0, 0);
            break;
        case vexa::pictures::PIC_EVENT_PREVIEW:
            ::PostMessage(window, WM_PICPAGE_SHOW_PREVIEW, 0, static_cast<LPARAM>(lparam2));
            break;
        case vexa::pictures::PIC_EVENT_SHOW_ONLINE:
            ::PostMessage(window, WM_PICPAGE_SHOW_ONLINE, 0, 0);
            break;
        case vexa::pictures::PIC_EVENT_ERROR: {
            // The detail travels with the message; the picture's path is read while the
            // model still holds it.
            auto report = std::make_unique<ErrorReport>();
            report->detail = text ? text : L"";
            if (model && lparam2 != 0) {
                if (const auto photo = model->FindPhoto(lparam2)) {
                    report->photoPath = photo->GetPath();
                }
            }
            if (::PostMessage(window, WM_PICPAGE_SHOW_ERROR, static_cast<WPARAM>(lparam),
                              reinterpret_cast<LPARAM>(report.get()))) {
                // Ownership passes to the message only once it is posted; OnShowError then frees
                // the report. If posting fails, the unique_ptr still holds it and deletes it here.
                report.release();
            }
            break;
        }
        default:
            break;
    }
}

LRESULT CPicturePage::OnShowError(WPARAM, LPARAM lParam) {
    // Takes ownership back at once, so the report is freed on every way out, even when no box is
    // shown.
    const std::unique_ptr<ErrorReport> report(reinterpret_cast<ErrorReport*>(lParam));
    const auto model = PictureModel::Existing();
    // The kind as it stands now: a later operation may have cleared it.
    const int kind = model ? model->GetLastError() : 0;
    // If the error was cleared after the report was posted, kind is 0, ErrorBoxOf returns nothing
    // and no box appears.
    const auto box = ErrorBoxOf(kind, report ? report->detail : std::wstring(),
                                report ? report->photoPath : std::wstring());
    if (box) {
        ShowMessageBox(LoadResString(kTitleText).c_str(), box->text.c_str(), MB_OK, nullptr,
                       box->maxLines);
    }
    return 0;
}

LRESULT CPicturePage::OnShowPreview(WPARAM, LPARAM) {
    // The arguments stand for list, preview and online, in that order. Each of these three
    // handlers sets exactly one of them, so the other two layouts are hidden.
    ShowLayout(false, true, false);
    return 0;
}

LRESULT CPicturePage::OnShowList(WPARAM, LPARAM) {
    ShowLayout(true, false, false);
    return 0;
}

LRESULT CPicturePage::OnShowOnline(WPARAM, LPARAM) {
    ShowLayout(false, false, true);
    return 0;
}
