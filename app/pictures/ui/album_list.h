// The album list of the pictures page: the group "在线资源" with "安卓壁纸", and while a phone
// is connected the group "图片管理" with one entry per album of the picture model (its name
// and photo count) and the add-album button. Clicking an entry posts the action that
// switches the page; the list marks the entry the page shows and follows the model's
// reports, which it re-posts to itself before it touches a node. Entries know their albums
// by the model's handles, so an album that a reload dropped is never reached.
#pragma once

#include <map>
#include <memory>

#include "app/pictures/picture_types.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"

namespace vexa::pictures::album_list_skin {
inline constexpr wchar_t kLayout[] = L"picture_category_window";
inline constexpr wchar_t kWindowNode[] = L"picture_category_window";
inline constexpr wchar_t kList[] = L"category_list";
inline constexpr wchar_t kEntryTemplate[] = L"list_item_template";
inline constexpr wchar_t kGroupTemplate[] = L"picture_tree_root_node";
inline constexpr wchar_t kAddTemplate[] = L"btn_add_album_template";
inline constexpr wchar_t kScrollBar[] = L"vertical_scrollbar";
}  // namespace vexa::pictures::album_list_skin

class CPictureCategoryList : public CSkinWnd, public vexa::pictures::IPictureObserver {
  public:
    static constexpr UINT kReloaded = 1025;
    static constexpr UINT kPhotoAdded = 1026;
    static constexpr UINT kPhotoRemoved = 1027;
    static constexpr UINT kAlbumChanged = 1028;
    static constexpr UINT kSearchDone = 1029;
    static constexpr UINT kShowOnline = 1030;
    static constexpr UINT kDeviceOffline = 1031;
    static constexpr UINT kDeviceOnline = 1032;

    CPictureCategoryList();
    ~CPictureCategoryList() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    void OnPictureEvent(vexa::pictures::PictureModel* model, int event, std::uint64_t lparam,
                        std::uint64_t lparam2, const wchar_t* text) override;

    void Rebuild(bool withAlbums);
    void Clear();

    // What tests and the page read.
    IPlugin* OnlineGroup() const { return online_; }
    IPlugin* WallpaperEntry() const { return wallpaper_; }
    IPlugin* PictureGroup() const { return pictures_; }
    IPlugin* AddButton() const { return addButton_; }
    IPlugin* MarkedEntry() const { return marked_; }
    IPlugin* EntryOf(vexa::pictures::AlbumHandle album) const;
    IPlugin* List() const { return list_; }
    // The text an entry shows.
    static std::wstring EntryText(IPlugin* entry);
    static bool IsMarked(IPlugin* entry);
    // Chooses an entry as a click does.
    void ChooseEntry(IPlugin* entry);

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CPictureCategoryList> kEvents[];

    LRESULT OnItemClick(IPlugin* node, int value1, int value2);
    LRESULT OnItemHover(IPlugin* node, int value1, int value2);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnReloaded(WPARAM, LPARAM);
    LRESULT OnPhotoAdded(WPARAM, LPARAM lParam);
    LRESULT OnPhotoRemoved(WPARAM, LPARAM lParam);
    LRESULT OnAlbumChanged(WPARAM, LPARAM);
    LRESULT OnSearchDone(WPARAM, LPARAM);
    LRESULT OnShowOnline(WPARAM, LPARAM);
    LRESULT OnDeviceOffline(WPARAM, LPARAM);
    LRESULT OnDeviceOnline(WPARAM, LPARAM);

    IPlugin* CloneAt(IPlugin* templateNode);
    void BuildTree(bool withAlbums);
    void AddAlbumNode(const vexa::pictures::Album& album);
    void SetEntryText(IPlugin* entry, const vexa::pictures::Album& album);
    void UpdateAlbumNode(vexa::pictures::AlbumHandle album);
    void SetMark(IPlugin* entry, bool shown);
    void Relayout();
    void AddAlbumByDialog();

    std::map<IPlugin*, vexa::pictures::AlbumHandle> entries_;
    IPlugin* root_ = nullptr;
    IPlugin* list_ = nullptr;
    IPlugin* entryTemplate_ = nullptr;
    IPlugin* groupTemplate_ = nullptr;
    IPlugin* addTemplate_ = nullptr;
    IPlugin* online_ = nullptr;
    IPlugin* wallpaper_ = nullptr;
    IPlugin* pictures_ = nullptr;
    IPlugin* addButton_ = nullptr;
    IPlugin* marked_ = nullptr;
    int insertAt_ = 0;
    std::unique_ptr<CVexaRemindTextPopupWnd> tip_;
};
