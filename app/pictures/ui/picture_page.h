// CPicturePage: the pictures tab. The album list stays on the left; on the right one of three
// layouts shows at a time: the thumbnail grid, the preview of one picture or the online
// wallpaper site. The page makes and releases the picture model, turns the main frame's page
// notices into actions, switches the layout on the model's reports and shows its errors.
// Reports come on any thread and are re-posted to the page; everything else runs on the UI
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/pictures/picture_types.h"
#include "app/pictures/ui/album_list.h"
#include "app/pictures/ui/picture_grid.h"
#include "app/pictures/ui/picture_preview.h"
#include "app/pictures/ui/wallpaper_html_dlg.h"
#include "app/ui/tab_page_wnd.h"

namespace vexa::pictures::page_skin {
inline constexpr wchar_t kLayout[] = L"picture_page";
inline constexpr wchar_t kAlbumHost[] = L"pic_category_wnd";
inline constexpr wchar_t kGridHost[] = L"pic_list_wnd";
inline constexpr wchar_t kPreviewHost[] = L"pic_preview_wnd";
inline constexpr wchar_t kOnlineHost[] = L"wallpaper_wndobj";
inline constexpr wchar_t kListLayout[] = L"layout_pic_list";
inline constexpr wchar_t kPreviewLayout[] = L"layout_pic_preview";
inline constexpr wchar_t kOnlineLayout[] = L"layout_wallpaper";
}  // namespace vexa::pictures::page_skin

class CPicturePage : public CTabPageWnd, public vexa::pictures::IPictureObserver {
  public:
    static constexpr UINT WM_PICPAGE_SHOW_ERROR = 1204;
    static constexpr UINT WM_PICPAGE_SHOW_PREVIEW = 1206;
    static constexpr UINT WM_PICPAGE_SHOW_LIST = 1208;
    static constexpr UINT WM_PICPAGE_SHOW_ONLINE = 1210;
    static constexpr UINT kGridId = 101;
    static constexpr UINT kAlbumListId = 104;
    static constexpr UINT kPreviewId = 106;

    CPicturePage();
    ~CPicturePage() override;

    void OnShow() override;
    void OnHide() override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataLoaded(int) override {}

    void OnPictureEvent(vexa::pictures::PictureModel* model, int event, std::uint64_t lparam,
                        std::uint64_t lparam2, const wchar_t* text) override;

    void ShowLayout(bool list, bool preview, bool online);
    void RecreatePreview();
    void ClosePreview();

    // The box a model error of this kind shows: its text (the detail or the picture's phone
    // path filled in) and the most lines it shows (-1: all); nothing for kinds without one.
    struct ErrorBox {
        std::wstring text;
        int maxLines = -1;
    };
    static std::optional<ErrorBox> ErrorBoxOf(int kind, const std::wstring& detail,
                                              const std::wstring& photoPath);

    // What tests read.
    CPicGridList* Grid() const { return grid_.get(); }
    CPicturePreviewWnd* Preview() const { return preview_.get(); }
    CPictureCategoryList& AlbumList() { return albums_; }
    CWallpaperHtmlDlg& OnlinePage() { return online_; }
    // Whether the layout node of this name is visible.
    bool IsLayoutShown(const wchar_t* layout) const;

  protected:
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnShowError(WPARAM, LPARAM lParam);
    LRESULT OnShowPreview(WPARAM, LPARAM);
    LRESULT OnShowList(WPARAM, LPARAM);
    LRESULT OnShowOnline(WPARAM, LPARAM);
    void ReloadGrid();
    void DestroyGrid();
    CWnd* WindowOfLayout(const wchar_t* layout) const;

    IPlugin* root_ = nullptr;
    std::unique_ptr<CPicGridList> grid_;
    std::unique_ptr<CPicturePreviewWnd> preview_;
    CPictureCategoryList albums_;
    CWallpaperHtmlDlg online_;
};
