// CNetworkThemeWnd: the online theme page, the skin's "Theme_Page/theme_web_page/ThemePage.html"
// with "#model=" and the phone's device type when one is known. The store's theme list is read
// on a worker and handed to the page's ShowStoreThemes as JSON text; the page's
// InstallLocalTheme and InstallNetworkTheme come back through window.external. Only that page
// gets the bridge: navigation anywhere else is refused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/themes/ui/store_theme_list.h"
#include "app/ui/html_dialog.h"
#include "platform/base/work_folder.h"
#include "platform/web/html_view.h"

class CNetworkThemeWnd : public CBaseDHtmlDialog {
  public:
    static constexpr UINT kStoreThemesRead = WM_USER + 150;
    static constexpr UINT kInstallLocalAsked = WM_USER + 151;
    static constexpr wchar_t kPageSubfolder[] = L"Theme_Page/theme_web_page";
    static constexpr wchar_t kPageFile[] = L"ThemePage.html";

    CNetworkThemeWnd();
    ~CNetworkThemeWnd() override;

    // Creates the page as a child of parent and loads it.
    BOOL CreateView(CWnd* parent);
    vexa::web::CHtmlView* Web() const { return web_; }
    // The page's address: the page, then "#model=<device type>" when the type is not empty.
    static std::wstring PageAddress(const std::wstring& pageUrl, const std::wstring& deviceType);
    std::wstring Address() const { return address_; }
    static constexpr wchar_t kPictureHost[] = L"storethemes";
    static constexpr std::size_t kMaxPictureBytes = std::size_t{1} << 20;

    using StoreTheme = vexa::themes::StoreTheme;
    // The page's JSON list of {id, name, icon, size}.
    static std::wstring StoreThemesJson(const std::vector<StoreTheme>& themes);
    // Fetches each http or https picture into the folder as "<id>.png" (at most
    // kMaxPictureBytes) and points the theme at it under kPictureHost; a picture that cannot
    // be fetched leaves the theme without one. The page itself never reaches the network.
    static void FetchPictures(std::vector<StoreTheme>& themes,
                              const vexa::platform::WorkFolder& folder);

    // Keys the browser must not act on: Ctrl+N, Ctrl+F and Esc.
    static bool IsIgnoredKey(WPARAM key, bool ctrl);

    void InstallLocalTheme();
    void InstallNetworkTheme(int storeThemeId);

  protected:
    BOOL OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnStoreThemesRead(WPARAM, LPARAM);
    LRESULT OnInstallLocalAsked(WPARAM, LPARAM);
    void ShowStoreThemes();

    vexa::web::CHtmlView* web_;
    std::wstring address_;
    std::wstring pageUrl_;
    std::wstring storeThemes_;  // JSON, once read
    bool pageLoaded_ = false;
    // Shared with the reader, which may outlive the window (it is never waited for here).
    std::shared_ptr<vexa::platform::WorkFolder> pictures_;
};
