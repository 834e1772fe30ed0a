// CAppsDetailsWnd: the pane beside the app lists of the apps page. It shows one installed app:
// icon, name, version, an uninstall button for user apps, the Android permissions the app asks
// for with an explanation of each (a row that opens to the full text), and below them the
// store's recommendations for that app in a store view. Product links of the recommendations
// open in the store area; download links become store download tasks.
#pragma once

#include <memory>
#include <string>

#include "app/apps/store/tivola_app_view.h"
#include "app/ui/doc_observers.h"
#include "app/ui/image_player.h"
#include "app/ui/skinned_window.h"
#include "outside/qorvel/qorvel.h"
#include "platform/ui/wnd.h"

namespace vexa {
class Appakg;
}

namespace vexa::apps::details_skin {
inline constexpr wchar_t kLayout[] = L"apps_details_show_wnd";
inline constexpr wchar_t kIconArea[] = L"Icon_area";
inline constexpr wchar_t kName[] = L"app_name";
inline constexpr wchar_t kVersion[] = L"app_version";
inline constexpr wchar_t kUninstall[] = L"uninstall_button";
inline constexpr wchar_t kPermissionList[] = L"listboxex_app_require_ctrl";
inline constexpr wchar_t kPermissionRow[] = L"permission_details_node";
inline constexpr wchar_t kPermissionDetail[] = L"list_item_template";
inline constexpr wchar_t kHtmlArea[] = L"Html_area";
inline constexpr wchar_t kLoading[] = L"opening_cainixihuan_web_layout";
inline constexpr wchar_t kFailed[] = L"open_cainixihuan_web_failed";
}  // namespace vexa::apps::details_skin

class CAppsDetailsWnd : public CWnd,
                        public IDocNavigateObserver,
                        public IDocCompleteObserver,
                        public IAppDownloadObserver {
  public:
    static constexpr UINT kIconPlayerId = 10001;
    static constexpr UINT kViewId = 1;
    // The address part that names a store product page.
    static constexpr wchar_t kProductDetailMark[] = L"/ProductDetail.aspx?productid=";

    CAppsDetailsWnd();
    ~CAppsDetailsWnd() override;

    // The window that is told of an uninstall request, with its message.
    void SetNotify(HWND page, UINT uninstallMessage) {
        page_ = page;
        uninstallMessage_ = uninstallMessage;
    }
    // Shows the app (null empties the pane); the app already shown changes nothing.
    void ShowApp(vexa::Appakg* app);

    bool OnNavigate(const std::wstring& address) override;
    void OnDocumentComplete(const std::wstring& address) override;
    // The recommendations could not be loaded: the failure layout until the next app.
    void OnDocumentFailed(const std::wstring& address) override;
    void OnAppDownload(const std::wstring& item) override;

    vexa::Appakg* ShownApp() const { return app_; }
    int PermissionRowCount() const { return rowCount_; }
    // The text of a permission row (0-based); empty past the end.
    std::wstring PermissionRowText(int row) const;
    CTivolaAppView* View() const { return view_.get(); }
    IPlugin* Root() const { return root_; }

  protected:
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CAppsDetailsWnd> kEvents[];

    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheelMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnUninstallClick(IPlugin*, int, int);
    LRESULT OnPermissionClick(IPlugin*, int, int);
    void RenderApp();
    void ClearApp();
    void RemovePermissionRows();
    void AddPermissionRow(const std::wstring& text);
    IPlugin* Node(const wchar_t* name) const;
    void ShowNode(const wchar_t* name, bool shown);
    // The details page's area: its loading animation, the page, or the failure note.
    enum class PageState { kLoading, kShown, kFailed };
    void ShowPageState(PageState state);

    IPlugin* root_ = nullptr;
    CImagePlayer iconPlayer_;
    IPlugin* permissionList_ = nullptr;
    IPlugin* rowTemplate_ = nullptr;
    IPlugin* detailTemplate_ = nullptr;
    int rowCount_ = 0;
    std::wstring name_;
    std::wstring version_;
    const unsigned char* icon_ = nullptr;
    std::size_t iconSize_ = 0;
    std::wstring permissions_;
    std::wstring package_;
    vexa::Appakg* app_ = nullptr;
    HWND page_ = nullptr;
    UINT uninstallMessage_ = 0;
    std::unique_ptr<CTivolaAppView> view_;
};
