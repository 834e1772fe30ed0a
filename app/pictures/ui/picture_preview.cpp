/*
 * Shows one picture of the current album from a copy downloaded off the phone and runs the
 * toolbar's commands on it. Model reports are re-posted as window messages, so their handlers run
 * on this window's thread. A preview report fills pictures_ and index_, the download puts a file
 * in localCopy_, and PVM_PICTURE_READY loads that file into the view. pictures_ holds handles, so
 * each use looks the photo up in the model again and copes with one that has gone. Delete, export,
 * wallpaper and saved crops leave as posted actions; their effects on the list come back as
 * reports.
 */
#include "app/pictures/ui/picture_preview.h"

#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <iterator>

#include "app/pictures/picture_model.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/small_animate_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/ui/file_dialog.h"

namespace skin = vexa::pictures::preview_skin;
using vexa::pictures::PhotoHandle;
using vexa::pictures::PictureModel;
using vexa::pictures::UiPhoto;

namespace {

constexpr wchar_t kGuardFile[] = L".\\PicturePage\\PicturePreviewWnd";
constexpr UINT kToolBarId = 3;
constexpr UINT kViewId = 10;
// Smallest side, in pixels of the picture as displayed, at which cropping starts: a shown size of
// 200 by 59 is refused, 60 by 60 is accepted.
constexpr int kMinShownSide = 60;
constexpr UINT kTextCrop = 791;
constexpr UINT kTextCopy = 800;
constexpr UINT kTextWallpaperSet = 811;
constexpr UINT kTextUpdatingWallpaper = 812;
constexpr UINT kTextCropSaved = 829;
constexpr UINT kTextChooseFolder = 866;
constexpr UINT kTextPrompt = 330;
constexpr UINT kTextNoGifCrop = 1111;
constexpr UINT kTextTooSmall = 1112;

// There may be no model, so callers test the result. The shared pointer they hold keeps the model
// alive for the length of their own scope.
std::shared_ptr<PictureModel> Model() {
    return PictureModel::Existing();
}

// Phone paths use forward slashes: "/sdcard/DCIM/a.jpg" gives "a.jpg", and a path without a slash
// comes back whole.
std::wstring FileNameOf(const std::wstring& path) {
    const auto slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Clears the caller's string along with the file, so an empty path means there is no file and a
// second call does nothing. The error_code overload keeps a failed removal from throwing; the path
// is forgotten in that case too.
void RemoveFile(std::wstring& path) {
    if (!path.empty()) {
        std::error_code error;
        std::filesystem::remove(std::filesystem::path(vexa::text::WideToUtf8(path)), error);
        path.clear();
    }
}

// localtime_r fills the caller's struct instead of the buffer that localtime shares between
// threads.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Compares the last three characters in lower case, so "A.GIF" matches. The length test comes
// first because size() - 3 is unsigned and would wrap around for a shorter path.
bool EndsWithGif(const std::wstring& path) {
    if (path.size() < 3) {
        return false;
    }
    std::wstring tail = path.substr(path.size() - 3);
    for (wchar_t& c : tail) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return tail == L"gif";
}

}  // namespace

// Joins the title of the local copy, the localized copy text, a time stamp and the phone file's
// extension. For 7 March, 14:05:09 and a phone path ending in ".jpg", the name ends in "(03-07
// 14-05-09).jpg"; tm_mon counts from 0, hence the + 1. A phone path without a dot gives a name
// without an extension.
std::wstring BuildCropFileName(const std::wstring& localCopy, const std::wstring& phonePath,
                               const std::tm& local) {
    wchar_t stamp[64];
    std::swprintf(stamp, std::size(stamp), L"(%02d-%02d %02d-%02d-%02d)", local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const auto dot = phonePath.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? L"" : phonePath.substr(dot);
    return CCommonUtil::GetFileTitle(localCopy) + LoadResString(kTextCopy) + stamp + extension;
}

const PluginEventEntry<CPicturePreviewWnd> CPicturePreviewWnd::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CPicturePreviewWnd::OnCloseButton},
    {nullptr, 0, nullptr},
};

// The folder chooser and the clock are replaceable functions, and these are the defaults. OnExport
// and OnCropSave go through m_desktop, so a substitute set after construction takes effect without
// a real dialog or the current time.
CPicturePreviewWnd::CPicturePreviewWnd() {
    m_desktop.chooseExportFolder = [](CWnd* owner, std::wstring& folder) {
        return ChooseFolder(owner ? owner->GetSafeHwnd() : nullptr,
                            LoadResString(kTextChooseFolder), L"", folder);
    };
    m_desktop.now = LocalNow;
}

// The window must go while the object is still of this class: once the base destructor runs,
// virtual calls no longer reach the OnDestroy below, which deletes the files. Leaving the model's
// observer list keeps it from calling a dead object, also when OnCreate failed after registering.
CPicturePreviewWnd::~CPicturePreviewWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    if (const auto model = Model()) {
        model->RemoveObserver(this);
    }
}

BOOL CPicturePreviewWnd::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"PicturePreviewWnd", L"", WS_CHILD, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

const MessageMap* CPicturePreviewWnd::GetMessageMap() const {
    using W = CPicturePreviewWnd;
    // Built on the first call and shared by all instances, which works because it holds member
    // function pointers and no object. PVM_SHOW_PREV and PVM_SHOW_AT share a handler since both
    // carry the target index, and a double click in the crop frame saves just as the save command
    // does.
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(PVM_ROTATE_LEFT, &W::OnRotateLeft),
                                 OnMessage(PVM_ROTATE_RIGHT, &W::OnRotateRight),
                                 OnMessage(PVM_CROP, &W::OnCrop),
                                 OnMessage(PVM_SHOW_PREV, &W::OnShowAt),
                                 OnMessage(PVM_SHOW_AT, &W::OnShowAt),
                                 OnMessage(PVM_PICTURE_READY, &W::OnPictureReady),
                                 OnMessage(PVM_CROP_CANCELLED, &W::OnCropCancelled),
                                 OnMessage(PVM_SET_WALLPAPER, &W::OnSetWallpaper),
                                 OnMessage(PVM_CROP_SAVE, &W::OnCropSave),
                                 OnMessage(PVM_CROP_DBLCLICK, &W::OnCropSave),
                                 OnMessage(PVM_DELETE, &W::OnDelete),
                                 OnMessage(PVM_ZOOM_IN, &W::OnZoomIn),
                                 OnMessage(PVM_ZOOM_OUT, &W::OnZoomOut),
                                 OnMessage(PVM_TOGGLE_ACTUAL, &W::OnToggleActual),
                                 OnMessage(PVM_EXPORT, &W::OnExport),
                                 OnMessage(PVM_CROP_BAR_MOVE, &W::OnCropBarMove),
                                 OnMessage(PVM_CROP_SIZE, &W::OnCropSize),
                                 OnMessage(PVM_CROP_LABEL_POS, &W::OnCropLabelPos),
                                 OnMessage(PVM_CROP_BAR_HIDE, &W::OnCropBarHide),
                                 OnMessage(PVM_EVT_PHOTO_REMOVED, &W::OnEvtPhotoRemoved),
                                 OnMessage(PVM_EVT_PREVIEW, &W::OnEvtPreview),
                                 OnMessage(PVM_EVT_WALLPAPER_DONE, &W::OnEvtWallpaperDone),
                                 OnMessage(PVM_EVT_ALBUM_CHANGED, &W::OnEvtAlbumChanged),
                                 OnMessage(PVM_EVT_PHOTO_ADDED, &W::OnEvtPhotoAdded),
                                 OnMessage(PVM_EVT_SHOW_ONLINE, &W::OnEvtShowOnline)}};
    return &map;
}

// Returning -1 makes the window creation fail, which happens when the base or the layout fails. A
// toolbar or view that can't be created doesn't stop the window; ShowImage and SendPhotosToToolBar
// test their handles for that reason.
int CPicturePreviewWnd::OnCreate() {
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
    cropSize_ = GetPluginByName(GetSafeHwnd(), skin::kCropSize);
    imageHost_ = GetPluginByName(GetSafeHwnd(), skin::kImageHost);
    if (toolBar_.Create(this, kToolBarId)) {
        if (IPlugin* host = GetPluginByName(GetSafeHwnd(), skin::kToolBarHost)) {
            host->AttachWindow(toolBar_.GetSafeHwnd());
        }
        toolBar_.ShowWindow(SW_SHOW);
        // These are the messages the toolbar answers with, and GetMessageMap binds each of them to
        // a handler. A command added here needs an entry there as well.
        toolBar_.SetReceiver(
            GetSafeHwnd(),
            {PVM_ROTATE_RIGHT, PVM_ROTATE_LEFT, PVM_CROP, PVM_SHOW_PREV, PVM_SHOW_AT, PVM_ZOOM_IN,
             PVM_ZOOM_OUT, PVM_DELETE, PVM_TOGGLE_ACTUAL, PVM_EXPORT, PVM_SET_WALLPAPER});
    }
    if (view_.Create(WS_CHILD | WS_VISIBLE, RECT{}, this, kViewId)) {
        if (imageHost_) {
            imageHost_->AttachWindow(view_.GetSafeHwnd());
        }
        view_.m_hReceiver = GetSafeHwnd();
    }
    return 0;
}

// The crop tool is closed first, while this window can still be its notification target. The files
// are deleted before workFolder_ is released, since their paths lie inside that folder.
void CPicturePreviewWnd::OnDestroy() {
    if (CCutToolDlg* tool = GetCropTool()) {
        tool->Close();
    }
    DeleteLocalCopy();
    RemoveFile(cropFile_);
    workFolder_.reset();
    CSkinWnd::OnDestroy();
}

// May run on the reporting thread, so it touches no picture state and just posts. What travels is
// a plain number, mostly a photo handle, so nothing can dangle while the message waits in the
// queue. Which argument holds it depends on the event: lparam for a removal, lparam2 for an
// addition, a preview or a finished wallpaper. Other events are dropped.
void CPicturePreviewWnd::OnPictureEvent(vexa::pictures::PictureModel*, int event,
                                        std::uint64_t lparam, std::uint64_t lparam2,
                                        const wchar_t*) {
    using namespace vexa::pictures;
    UINT message = 0;
    std::uint64_t carried = 0;
    switch (event) {
        case PIC_EVENT_PHOTO_ADDED:
            message = PVM_EVT_PHOTO_ADDED;
            carried = lparam2;
            break;
        case PIC_EVENT_PHOTO_REMOVED:
            message = PVM_EVT_PHOTO_REMOVED;
            carried = lparam;
            break;
        case PIC_EVENT_ALBUM_CHANGED:
            message = PVM_EVT_ALBUM_CHANGED;
            break;
        case PIC_EVENT_PREVIEW:
            message = PVM_EVT_PREVIEW;
            carried = lparam2;
            break;
        case PIC_EVENT_WALLPAPER_DONE:
            message = PVM_EVT_WALLPAPER_DONE;
            carried = lparam2;
            break;
        case PIC_EVENT_SHOW_ONLINE:
            message = PVM_EVT_SHOW_ONLINE;
            break;
        default:
            return;
    }
    ::PostMessage(GetSafeHwnd(), message, 0, static_cast<LPARAM>(carried));
}

// The tool is remembered by window handle and looked up on each call, so no pointer to it is kept.
// One that has already closed itself counts as absent, which keeps callers from closing it twice.
CCutToolDlg* CPicturePreviewWnd::GetCropTool() const {
    auto* tool = dynamic_cast<CCutToolDlg*>(CWnd::FromHandle(cropTool_));
    return tool && !tool->m_bClosed ? tool : nullptr;
}

// Gives null for an index outside the list, for a missing model and for a handle the model no
// longer knows. With three pictures, 0 to 2 pass the range test. Callers treat null as nothing to
// do.
std::shared_ptr<UiPhoto> CPicturePreviewWnd::PhotoAt(int index) const {
    const auto model = Model();
    if (!model || index < 0 || index >= static_cast<int>(pictures_.size())) {
        return nullptr;
    }
    return model->FindPhoto(pictures_[index]);
}

std::wstring CPicturePreviewWnd::CurrentAlbumPath() const {
    const auto model = Model();
    const auto album = model ? model->GetCurrentAlbum() : nullptr;
    return album ? album->GetPath() : std::wstring();
}

// Posts the current album's own path as the album to change to, which is how the preview asks to
// be left. Without an album nothing is posted.
void CPicturePreviewWnd::PostAlbumChange() {
    const std::wstring path = CurrentAlbumPath();
    if (path.empty()) {
        return;
    }
    ActionParams params;
    params.SetString("current_category", path);
    g_pActionManager.Post("pic_album_change", &params);
}

// The view is a window of its own attached to a layout node, so both have to be switched together.
void CPicturePreviewWnd::ShowImage(bool shown) {
    if (imageHost_) {
        Plugin_SetVisible(imageHost_, shown ? 1 : 0);
    }
    if (view_.GetSafeHwnd()) {
        view_.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

// Passes the address of pictures_ itself, which is why it is sent and not posted: the call returns
// after the toolbar has handled it. Code that changes the list has to call this again, as the
// preview, removal and addition handlers do.
void CPicturePreviewWnd::SendPhotosToToolBar() {
    if (toolBar_.GetSafeHwnd()) {
        toolBar_.SendMessage(CToolBarOfPicPreviewWnd::PVB_SET_PHOTOS,
                             reinterpret_cast<WPARAM>(&pictures_), index_);
    }
}

void CPicturePreviewWnd::DeleteLocalCopy() {
    RemoveFile(localCopy_);
}

// ---- Showing and downloading ----

LRESULT CPicturePreviewWnd::OnEvtPreview(WPARAM, LPARAM lParam) {
    // The pattern of the guarded handlers: the scope holds the device guard until the handler
    // returns, -1 reports that the guard was refused, and 0 means the work was done or there was
    // none.
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation || lParam == 0) {
        return operation ? 0 : -1;
    }
    ShowWindow(SW_SHOW);
    ShowPreview(static_cast<PhotoHandle>(lParam));
    return 0;
}

// Rebuilds the list from the model's current album, so it matches the album at the moment the
// preview opens. The image stays hidden until OnPictureReady reveals it.
void CPicturePreviewWnd::ShowPreview(PhotoHandle shown) {
    ShowImage(false);
    pictures_.clear();
    const auto model = Model();
    const auto album = model ? model->GetCurrentAlbum() : nullptr;
    for (int i = 0; album && i < album->GetCount(); ++i) {
        if (const auto photo = album->GetAt(i)) {
            if (photo->GetHandle() == shown) {
                // The position counts the photos kept so far, not i, because empty album slots are
                // skipped. If slot 1 is empty and the shown photo is in slot 3, two handles are
                // already stored and index_ becomes 2.
                index_ = static_cast<int>(pictures_.size());
            }
            pictures_.push_back(photo->GetHandle());
        }
    }
    // A local copy means that an earlier picture is still in the view. It is cleared and painted
    // at once, since the download that follows can hold up normal painting.
    if (!localCopy_.empty()) {
        view_.Clear();
        view_.Invalidate(FALSE);
        view_.UpdateWindow();
    }
    LoadCurrentPicture();
    SendPhotosToToolBar();
}

// Pictures up to and including kQuickDownloadLimit are downloaded right here, and the ready
// message is posted. Larger ones go to a worker behind a modal waiting dialog, so the window keeps
// handling messages. Both ways end in OnPictureReady.
void CPicturePreviewWnd::LoadCurrentPicture() {
    const auto photo = PhotoAt(index_);
    if (!photo) {
        return;
    }
    if (photo->GetSize() <= kQuickDownloadLimit) {
        if (DownloadPicture(index_)) {
            PostMessage(PVM_PICTURE_READY);
        }
        return;
    }
    ++waitedDownloads_;
    // The worker touches no member: it downloads to the prepared place and hands the result
    // over with the ready message.
    DeleteLocalCopy();
    const std::wstring phonePath = photo->GetPath();
    // Worked out before the worker starts, because CopyTarget may create workFolder_, which is a
    // member.
    const std::optional<std::wstring> target = CopyTarget(phonePath);
    CSmallAnimateDialog dialog(this);
    dialog.m_nBkgStyle = 3;
    if (view_.GetSafeHwnd()) {
        view_.GetWindowRect(&dialog.m_rcPlace);
    }
    const HWND self = GetSafeHwnd();
    WorkerTask task([&dialog, phonePath, target, self] {
        // The worker sends the address of its own local string. That holds because SendMessage
        // returns only after OnPictureReady has copied it, and the modal loop below lets the
        // message through. The dialog is closed after that, and also when the download was
        // refused, as DoModal would otherwise not return.
        std::wstring copy;
        if (Download(phonePath, target, copy)) {
            ::SendMessage(self, PVM_PICTURE_READY, kCarriesCopy, reinterpret_cast<LPARAM>(&copy));
        }
        dialog.Close();
    });
    task.Start();
    dialog.DoModal();
}

// Gives nothing when the folder can't be made or the phone's name yields no usable local name;
// Download then fetches nothing. The folder is made on first need and kept until OnDestroy. Two
// phone files of the same name map to the same local path, which works because the old copy is
// deleted before each download.
std::optional<std::wstring> CPicturePreviewWnd::CopyTarget(const std::wstring& phonePath) {
    // One copy under a plain name of the phone file's name, in the preview's own folder.
    const auto name =
        vexa::platform::LocalNameFromOutside(std::wstring_view(FileNameOf(phonePath)));
    if (!workFolder_) {
        workFolder_ = vexa::platform::PrivateWorkFolder("preview");
    }
    if (!workFolder_ || !name) {
        return std::nullopt;
    }
    return vexa::platform::JoinUnder(vexa::text::Utf8ToWide(workFolder_->path()), *name);
}

// True means that the guard was granted, not that a file arrived: copy is filled only after a
// successful transfer. Callers therefore announce readiness on true and let OnPictureReady look at
// the path. It runs on the UI thread or the worker and opens its own scope, while a calling
// handler such as OnShowAt may still hold one.
bool CPicturePreviewWnd::Download(const std::wstring& phonePath,
                                  const std::optional<std::wstring>& target, std::wstring& copy) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return false;
    }
    // Each link of this chain can be missing, for instance without a session; files is then null
    // and the transfer is skipped.
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    if (target && files &&
        files->DownloadFile(phonePath.c_str(), target->c_str(), nullptr, nullptr)) {
        copy = *target;
    }
    return true;
}

// The old copy goes first, so a non-empty localCopy_ afterwards means that the picture at this
// index has arrived.
bool CPicturePreviewWnd::DownloadPicture(int index) {
    DeleteLocalCopy();
    const auto photo = PhotoAt(index);
    if (!photo) {
        return false;
    }
    const std::wstring phonePath = photo->GetPath();
    return Download(phonePath, CopyTarget(phonePath), localCopy_);
}

// Reached in two ways. After a direct download the message has no arguments and localCopy_ is
// already set; the worker sends kCarriesCopy with a pointer to its string, which must be copied
// here because it dies soon after. With an empty path the view is shown without loading anything.
LRESULT CPicturePreviewWnd::OnPictureReady(WPARAM wParam, LPARAM lParam) {
    if (wParam == kCarriesCopy && lParam != 0) {
        localCopy_ = *reinterpret_cast<const std::wstring*>(lParam);
    }
    if (!localCopy_.empty()) {
        view_.LoadPicture(localCopy_);
    }
    view_.Invalidate(FALSE);
    ShowImage(true);
    return 0;
}

// wParam is the index in pictures_ to move to; its range is checked by PhotoAt when the picture is
// loaded.
LRESULT CPicturePreviewWnd::OnShowAt(WPARAM wParam, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return -1;
    }
    ShowImage(false);
    index_ = static_cast<int>(wParam);
    LoadCurrentPicture();
    return 0;
}

// ---- View ----

LRESULT CPicturePreviewWnd::OnRotateLeft(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation && view_.GetSafeHwnd()) {
        tlyo_record(316);
        view_.RotateLeft();
    }
    return operation ? 0 : -1;
}

LRESULT CPicturePreviewWnd::OnRotateRight(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation && view_.GetSafeHwnd()) {
        tlyo_record(317);
        view_.RotateRight();
    }
    return operation ? 0 : -1;
}

LRESULT CPicturePreviewWnd::OnZoomIn(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation) {
        tlyo_record(323);
        view_.ZoomStep(true);
    }
    return operation ? 0 : -1;
}

LRESULT CPicturePreviewWnd::OnZoomOut(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation) {
        tlyo_record(324);
        view_.ZoomStep(false);
    }
    return operation ? 0 : -1;
}

LRESULT CPicturePreviewWnd::OnToggleActual(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (operation) {
        tlyo_record(325);
        // Flips between 1, actual size, and 0, fitted to the window: pressed at 0, the command
        // shows the actual size.
        actualSize_ = actualSize_ ? 0 : 1;
        view_.ShowActualOrFit(actualSize_ != 0);
    }
    return operation ? 0 : -1;
}

// ---- Cropping ----

LRESULT CPicturePreviewWnd::OnCrop(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return -1;
    }
    tlyo_record(320);
    const RECT shown = view_.DisplayRect();
    // 0 stands for no refusal. GIF is tested first, so a small GIF gets the GIF text; a missing
    // picture and one shown too small share the other text.
    UINT refusal = 0;
    if (EndsWithGif(localCopy_)) {
        refusal = kTextNoGifCrop;
    } else if (!view_.HasPicture() || shown.Width() < kMinShownSide ||
               shown.Height() < kMinShownSide) {
        refusal = kTextTooSmall;
    }
    if (refusal != 0) {
        // Paths that open no crop tool have to release the toolbar's busy state themselves, since
        // no cancel or save message will follow to do it.
        toolBar_.SetBusy(false);
        ShowMessageBoxById(0, refusal, MB_OK, this);
        return 0;
    }
    // Deleted here only if its window can't be created. After that this class keeps just the
    // window handle and reaches the tool through GetCropTool.
    auto* tool = new CCutToolDlg(this);
    // Set before Create, so the tool's cancel and save commands come back as messages to
    // OnCropCancelled and OnCropSave.
    tool->m_hNotifyWnd = GetSafeHwnd();
    tool->m_nCancelMessage = PVM_CROP_CANCELLED;
    tool->m_nSaveMessage = PVM_CROP_SAVE;
    if (!tool->Create(this)) {
        delete tool;
        toolBar_.SetBusy(false);
        return 0;
    }
    tool->ShowWindow(SW_SHOW);
    cropTool_ = tool->GetSafeHwnd();
    view_.m_bCropMode = TRUE;
    // The picture is fitted before the crop frame is set up, so the frame starts from the picture
    // as it will be shown.
    view_.FitToWindow();
    view_.InitCropFrame();
    view_.Invalidate(FALSE);
    return 0;
}

// Turns a position inside this window into screen coordinates for the tool. With the window at
// (100, 200), wParam 300 and lParam 150, the tool goes to left 100 + 300 - 24 = 376 and top 200 +
// 150 + 22 = 372, at 46 by 22 pixels.
LRESULT CPicturePreviewWnd::OnCropBarMove(WPARAM wParam, LPARAM lParam) {
    if (CCutToolDlg* tool = GetCropTool()) {
        RECT window{};
        GetWindowRect(&window);
        tool->MoveWindow(window.left + static_cast<int>(wParam) - 24,
                         window.top + static_cast<int>(lParam) + 22, 46, 22);
        tool->ShowWindow(SW_SHOW);
    }
    return 0;
}

LRESULT CPicturePreviewWnd::OnCropBarHide(WPARAM, LPARAM) {
    if (CCutToolDlg* tool = GetCropTool()) {
        tool->ShowWindow(SW_HIDE);
    }
    return 0;
}

// A crop of 640 by 480 reads "640 * 480". Two ints of at most 11 characters each and the separator
// fit well within the buffer.
LRESULT CPicturePreviewWnd::OnCropSize(WPARAM wParam, LPARAM lParam) {
    if (cropSize_) {
        wchar_t text[64];
        std::swprintf(text, std::size(text), L"%d * %d", static_cast<int>(wParam),
                      static_cast<int>(lParam));
        cropSize_->SetText(text);
        Plugin_Redraw(cropSize_, 0);
    }
    return 0;
}

LRESULT CPicturePreviewWnd::OnCropLabelPos(WPARAM wParam, LPARAM) {
    if (cropSize_) {
        // The label sits 22 to the right of the given position: 100 becomes 122. The layout is
        // updated before the redraw, so it is drawn at the new place.
        cropSize_->SetLeft(static_cast<int>(wParam) + 22);
        cropSize_->UpdateLayout(0);
        Plugin_SetVisible(cropSize_, 1);
        Plugin_Redraw(cropSize_, 0);
    }
    ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
    return 0;
}

// Resets the view and the size label only. The crop tool, cropTool_ and the toolbar's busy state
// are left to the callers, which handle them according to how the crop ended.
void CPicturePreviewWnd::ExitCropMode() {
    view_.m_bCropMode = FALSE;
    view_.Invalidate(FALSE);
    view_.UpdateWindow();
    if (cropSize_) {
        Plugin_SetVisible(cropSize_, 0);
        Plugin_Redraw(cropSize_, 0);
    }
    // Without this test the SW_SHOW would bring up a preview that had been hidden.
    if (IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        ShowWindow(SW_SHOW);
    }
}

// Takes no device guard, so crop mode can be left even while phone operations are refused.
LRESULT CPicturePreviewWnd::OnCropCancelled(WPARAM, LPARAM) {
    tlyo_record(321);
    ExitCropMode();
    toolBar_.SetBusy(false);
    cropTool_ = nullptr;
    return 0;
}

LRESULT CPicturePreviewWnd::OnCropSave(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return -1;
    }
    tlyo_record(322);
    // The tool, crop mode and busy state are dealt with before anything that can fail, so each
    // early return below leaves a normal preview. SaveCrop thus runs after crop mode has ended and
    // relies on the view still having the frame.
    if (CCutToolDlg* tool = GetCropTool()) {
        tool->Close();
    }
    cropTool_ = nullptr;
    ExitCropMode();
    toolBar_.SetBusy(false);
    const auto photo = PhotoAt(index_);
    if (!photo || localCopy_.empty() || !workFolder_) {
        return 0;
    }
    const std::wstring name = BuildCropFileName(localCopy_, photo->GetPath(), m_desktop.now());
    // The name carries the phone's extension, so it goes through the same conversion as a
    // downloaded file's name. If that gives nothing, no crop is written.
    const auto plain = vexa::platform::LocalNameFromOutside(std::wstring_view(name));
    const auto target =
        plain ? vexa::platform::JoinUnder(vexa::text::Utf8ToWide(workFolder_->path()), *plain)
              : std::nullopt;
    if (!target || !view_.SaveCrop(*target)) {
        return 0;
    }
    RemoveFile(cropFile_);
    // The file has to outlive this handler, because the posted add_picture action is given its
    // path. OnEvtPhotoAdded deletes it once an addition is reported, a later crop replaces it, and
    // OnDestroy removes what is left.
    cropFile_ = *target;
    ActionParams params;
    params.SetString("add_pics_path", cropFile_);
    g_pActionManager.Post("add_picture", &params);
    ShowMessageBox(LoadResString(kTextCrop).c_str(), LoadResString(kTextCropSaved).c_str(), MB_OK,
                   this);
    return 0;
}

// ---- Phone operations ----

LRESULT CPicturePreviewWnd::OnDelete(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return -1;
    }
    tlyo_record(326);
    // Only asks for the deletion. The list and the picture change later, when the model reports
    // the removal to OnEvtPhotoRemoved.
    if (const auto photo = PhotoAt(index_)) {
        ActionParams params;
        params.SetInt64("delete_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
        g_pActionManager.Post("delete_picture", &params);
    }
    return 0;
}

LRESULT CPicturePreviewWnd::OnExport(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return -1;
    }
    tlyo_record(318);
    const auto photo = PhotoAt(index_);
    std::wstring folder;
    // The photo is tested first, so no folder dialog opens when there is nothing to export. A
    // cancelled dialog or an empty folder ends the command without an action.
    if (!photo || !m_desktop.chooseExportFolder || !m_desktop.chooseExportFolder(this, folder) ||
        folder.empty()) {
        return 0;
    }
    ActionParams params;
    params.SetInt64("export_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    params.SetString("export_path", folder);
    g_pActionManager.Post("export_picture", &params);
    return 0;
}

// Posts the request first, because DoModal blocks here until the result arrives. The modal loop
// still dispatches this window's messages, so OnEvtWallpaperDone runs inside that call and finds
// the dialog through the member. It just closes the dialog; the object is released here after
// DoModal has returned.
LRESULT CPicturePreviewWnd::OnSetWallpaper(WPARAM, LPARAM) {
    tlyo_record(319);
    const auto photo = PhotoAt(index_);
    if (!photo) {
        return 0;
    }
    ActionParams params;
    params.SetInt64("wallpaper_UiPhoto", static_cast<std::int64_t>(photo->GetHandle()));
    params.SetString("wallpaper_local_path", localCopy_);
    g_pActionManager.Post("set_wallpaper", &params);
    waitDialog_ = std::make_unique<CAnimateDialogNoCaption>(nullptr);
    waitDialog_->SetTipText(LoadResString(kTextUpdatingWallpaper));
    waitDialog_->DoModal();
    waitDialog_.reset();
    return 0;
}

LRESULT CPicturePreviewWnd::OnEvtWallpaperDone(WPARAM, LPARAM lParam) {
    if (waitDialog_) {
        waitDialog_->Close(1);
    }
    // A non-zero lParam is what brings up the success box; with zero the waiting dialog closes
    // without a word from this window.
    if (IsWindowVisible() && lParam != 0) {
        ShowMessageBox(LoadResString(kTextPrompt).c_str(), LoadResString(kTextWallpaperSet).c_str(),
                       MB_OK, this);
    }
    return 0;
}

// ---- Model reports ----

LRESULT CPicturePreviewWnd::OnEvtPhotoRemoved(WPARAM, LPARAM) {
    // A hidden preview can skip the report, since ShowPreview builds the list anew when it is next
    // opened.
    if (!IsWindowVisible()) {
        return 0;
    }
    DeviceOperationScope operation(kGuardFile, __LINE__);
    const auto model = Model();
    if (!operation || !model) {
        return -1;
    }
    // The pictures the model no longer knows are the removed ones.
    const std::size_t before = pictures_.size();
    std::erase_if(pictures_, [&](PhotoHandle handle) { return !model->FindPhoto(handle); });
    // Nothing was dropped, so the removal concerned other pictures and the shown one needn't be
    // downloaded again. After a group removal the first report may drop several handles, and the
    // later ones end here.
    if (pictures_.size() == before) {
        return 0;
    }
    // If the shown picture was the last, the index steps back: with 4 left and index_ 4 it becomes
    // 3. If B is removed from A, B, C while index_ is 1, the index stays and now means C.
    if (index_ >= static_cast<int>(pictures_.size())) {
        index_ = static_cast<int>(pictures_.size()) - 1;
    }
    DeleteLocalCopy();
    if (!pictures_.empty()) {
        ShowImage(false);
        if (DownloadPicture(index_)) {
            PostMessage(PVM_PICTURE_READY);
        }
        SendPhotosToToolBar();
        return 0;
    }
    // No picture is left: the index returns to 0 from the -1 set above, the preview hides and the
    // album is asked for again.
    index_ = 0;
    ShowWindow(SW_HIDE);
    PostAlbumChange();
    return 0;
}

LRESULT CPicturePreviewWnd::OnEvtPhotoAdded(WPARAM, LPARAM lParam) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation || !IsWindowVisible() || lParam == 0) {
        return operation ? 0 : -1;
    }
    const auto model = Model();
    // The photo may have gone from the model between the report and this message, so its handle is
    // checked before it joins the list.
    if (!model || !model->FindPhoto(static_cast<PhotoHandle>(lParam))) {
        return 0;
    }
    // Added at the end, so index_ keeps pointing at the same picture.
    pictures_.push_back(static_cast<PhotoHandle>(lParam));
    SendPhotosToToolBar();
    RemoveFile(cropFile_);
    return 0;
}

LRESULT CPicturePreviewWnd::OnEvtAlbumChanged(WPARAM, LPARAM) {
    DeviceOperationScope operation(kGuardFile, __LINE__);
    if (!operation) {
        return -1;
    }
    // Crop mode is undone here directly, without waiting for a cancel message from the tool.
    // pictures_ and index_ stay as they are until ShowPreview sets up the next preview.
    if (CCutToolDlg* tool = GetCropTool()) {
        ExitCropMode();
        toolBar_.SetBusy(false);
        tool->DestroyWindow();
    }
    cropTool_ = nullptr;
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CPicturePreviewWnd::OnEvtShowOnline(WPARAM, LPARAM) {
    // Hiding touches no phone: it also happens while a disconnect holds the guard.
    ShowWindow(SW_HIDE);
    if (CCutToolDlg* tool = GetCropTool()) {
        tool->Close();
    }
    return 0;
}

// Doesn't hide the window itself; OnEvtAlbumChanged does that when the model reports the album
// change.
void CPicturePreviewWnd::CloseButton() {
    tlyo_record(313);
    PostAlbumChange();
}

LRESULT CPicturePreviewWnd::OnCloseButton(IPlugin*, int, int) {
    CloseButton();
    return 0;
}

// TRUE marks the message as handled, so the Enter key is swallowed here and is neither translated
// nor dispatched.
BOOL CPicturePreviewWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        return TRUE;
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

LRESULT CPicturePreviewWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CPicturePreviewWnd>(*this, kEvents, node, args);
}
