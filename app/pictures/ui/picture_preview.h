// The picture preview of the pictures page: one picture of the current album at a time,
// large, with the tool bar under it that steps, turns, zooms, crops, deletes, exports and
// sets the picture as the phone's wallpaper. The shown picture is downloaded into a private
// work folder of the preview (one copy at a time, under a checked plain name); turning and
// zooming only change the view. Everything that changes the phone is posted as an action;
// the model's reports are re-posted to the window before it acts on them. The preview knows
// its pictures by the model's handles, so one that a reload dropped is never reached.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pictures/picture_types.h"
#include "app/pictures/ui/album_dialogs.h"
#include "app/pictures/ui/picture_show.h"
#include "app/pictures/ui/preview_tool_bar.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/skinned_window.h"
#include "platform/base/work_folder.h"

namespace vexa::pictures::preview_skin {
inline constexpr wchar_t kLayout[] = L"picture_edit_demonstrate_wnd";
inline constexpr wchar_t kToolBarHost[] = L"picture_bottom_tool_bar";
inline constexpr wchar_t kImageHost[] = L"image_show";
inline constexpr wchar_t kClose[] = L"button_picture_close";
inline constexpr wchar_t kCropSize[] = L"pixel_of_cut";
}  // namespace vexa::pictures::preview_skin

// The name of a saved crop: the local copy's title, "副本", the local time as
// "(MM-DD hh-mm-ss)", and the phone file's extension from its last ".".
std::wstring BuildCropFileName(const std::wstring& localCopy, const std::wstring& phonePath,
                               const std::tm& local);

class CPicturePreviewWnd : public CSkinWnd, public vexa::pictures::IPictureObserver {
  public:
    static constexpr UINT PVM_ROTATE_LEFT = 1025;
    static constexpr UINT PVM_ROTATE_RIGHT = 1026;
    static constexpr UINT PVM_CROP = 1027;
    static constexpr UINT PVM_SHOW_PREV = 1028;
    static constexpr UINT PVM_SHOW_AT = 1029;
    static constexpr UINT PVM_PICTURE_READY = 1032;
    static constexpr UINT PVM_CROP_CANCELLED = 1034;
    static constexpr UINT PVM_SET_WALLPAPER = 1035;
    static constexpr UINT PVM_CROP_SAVE = 1036;
    static constexpr UINT PVM_DELETE = 1037;
    static constexpr UINT PVM_ZOOM_IN = 1038;
    static constexpr UINT PVM_ZOOM_OUT = 1039;
    static constexpr UINT PVM_TOGGLE_ACTUAL = 1040;
    static constexpr UINT PVM_EXPORT = 1041;
    static constexpr UINT PVM_EVT_PHOTO_REMOVED = 1105;
    static constexpr UINT PVM_EVT_PREVIEW = 1106;
    static constexpr UINT PVM_EVT_WALLPAPER_DONE = 1107;
    static constexpr UINT PVM_EVT_ALBUM_CHANGED = 1108;
    static constexpr UINT PVM_EVT_PHOTO_ADDED = 1109;
    static constexpr UINT PVM_EVT_SHOW_ONLINE = 1110;
    // Pictures up to this size are copied without the wait dialog.
    static constexpr std::uint64_t kQuickDownloadLimit = 512000;

    struct Desktop {
        std::function<bool(CWnd*, std::wstring&)> chooseExportFolder;
        // The local time a crop is named after.
        std::function<std::tm()> now;
    };

    CPicturePreviewWnd();
    ~CPicturePreviewWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    void OnPictureEvent(vexa::pictures::PictureModel* model, int event, std::uint64_t lparam,
                        std::uint64_t lparam2, const wchar_t* text) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The open crop bar or null; the page closes it before it destroys the preview.
    CCutToolDlg* GetCropTool() const;

    // What tests read and drive.
    CToolBarOfPicPreviewWnd& ToolBar() { return toolBar_; }
    CPictureShow& View() { return view_; }
    const std::wstring& LocalCopy() const { return localCopy_; }
    const std::wstring& CropFile() const { return cropFile_; }
    const std::vector<vexa::pictures::PhotoHandle>& Pictures() const { return pictures_; }
    int CurrentIndex() const { return index_; }
    // How many downloads went behind the wait dialog.
    int WaitedDownloads() const { return waitedDownloads_; }
    void CloseButton();

    Desktop m_desktop;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CPicturePreviewWnd> kEvents[];

    LRESULT OnRotateLeft(WPARAM, LPARAM);
    LRESULT OnRotateRight(WPARAM, LPARAM);
    LRESULT OnCrop(WPARAM, LPARAM);
    LRESULT OnShowAt(WPARAM wParam, LPARAM);
    // wParam kCarriesCopy: lParam is the copy a worker made (const std::wstring*).
    LRESULT OnPictureReady(WPARAM wParam, LPARAM lParam);
    static constexpr WPARAM kCarriesCopy = 1;
    LRESULT OnCropCancelled(WPARAM, LPARAM);
    LRESULT OnSetWallpaper(WPARAM, LPARAM);
    LRESULT OnCropSave(WPARAM, LPARAM);
    LRESULT OnDelete(WPARAM, LPARAM);
    LRESULT OnZoomIn(WPARAM, LPARAM);
    LRESULT OnZoomOut(WPARAM, LPARAM);
    LRESULT OnToggleActual(WPARAM, LPARAM);
    LRESULT OnExport(WPARAM, LPARAM);
    LRESULT OnCropBarMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnCropSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnCropLabelPos(WPARAM wParam, LPARAM);
    LRESULT OnCropBarHide(WPARAM, LPARAM);
    LRESULT OnEvtPhotoRemoved(WPARAM, LPARAM lParam);
    LRESULT OnEvtPreview(WPARAM, LPARAM lParam);
    LRESULT OnEvtWallpaperDone(WPARAM, LPARAM lParam);
    LRESULT OnEvtAlbumChanged(WPARAM, LPARAM);
    LRESULT OnEvtPhotoAdded(WPARAM, LPARAM lParam);
    LRESULT OnEvtShowOnline(WPARAM, LPARAM);
    LRESULT OnCloseButton(IPlugin*, int, int);

    void ShowPreview(vexa::pictures::PhotoHandle photo);
    void LoadCurrentPicture();
    // Downloads the picture at the index into the work folder (the local copy, empty when
    // the copy failed); false when a disconnect refused it.
    bool DownloadPicture(int index);
    // Where the copy of a phone file goes; nothing for a name that is no plain local name.
    std::optional<std::wstring> CopyTarget(const std::wstring& phonePath);
    // Any thread: the download under the device-operation guard; `copy` gets the target
    // once the file is there. False when the guard refused.
    static bool Download(const std::wstring& phonePath, const std::optional<std::wstring>& target,
                         std::wstring& copy);
    void DeleteLocalCopy();
    void ExitCropMode();
    void SendPhotosToToolBar();
    void ShowImage(bool shown);
    std::shared_ptr<vexa::pictures::UiPhoto> PhotoAt(int index) const;
    std::wstring CurrentAlbumPath() const;
    void PostAlbumChange();

    IPlugin* root_ = nullptr;
    IPlugin* imageHost_ = nullptr;
    IPlugin* cropSize_ = nullptr;
    CToolBarOfPicPreviewWnd toolBar_;
    CPictureShow view_;
    std::unique_ptr<CAnimateDialogNoCaption> waitDialog_;
    HWND cropTool_ = nullptr;
    std::optional<vexa::platform::WorkFolder> workFolder_;
    std::wstring localCopy_;
    std::wstring cropFile_;
    int actualSize_ = 0;
    std::vector<vexa::pictures::PhotoHandle> pictures_;
    int index_ = 0;
    int waitedDownloads_ = 0;
};
