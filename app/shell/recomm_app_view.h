// CRecommAppView: the store's recommendations on the connected home page, a store view in the
// layout "vexa_news_page" with a loading indicator until the first page is there, and a
// failure note when it cannot be loaded (a click on it tries again). The store's
// hot-apps and hot-games links and its product pages open in the store tab of the apps page;
// an app download from the page becomes a download task.
#pragma once

#include <memory>
#include <string>

#include "app/apps/store/tivola_app_view.h"
#include "app/ui/doc_observers.h"
#include "app/ui/skinned_window.h"

namespace vexa::shell::recomm_skin {
inline constexpr wchar_t kLayout[] = L"vexa_news_page";
inline constexpr wchar_t kLoading[] = L"opening_vexa_news_page";
inline constexpr wchar_t kHtmlArea[] = L"html_wnd";
inline constexpr wchar_t kFailed[] = L"open_tivola_web_failed";
}  // namespace vexa::shell::recomm_skin

namespace vexa::shell {

// What a navigation of the recommendations means.
enum class RecommendationLink {
    kNavigate,       // the view goes there
    kHotApps,        // the store tab's apps section
    kHotGames,       // the store tab's games section
    kProductDetail,  // the store tab with this product page
};

// Decides by the address (letter case ignored) and the store's home page address: the hot-apps
// and hot-games pages of the store's origin, and product pages ("/ProductDetail.aspx?productid="
// after the address's start) of the store's origin; everything else navigates.
RecommendationLink ClassifyRecommendationLink(const std::wstring& address,
                                              const std::wstring& storeHome);

}  // namespace vexa::shell

class CRecommAppView : public CSkinWnd,
                       public IDocCompleteObserver,
                       public IDocNavigateObserver,
                       public IAppDownloadObserver {
  public:
    static constexpr UINT kViewId = 341;

    CRecommAppView();
    ~CRecommAppView() override;

    // Shows the view and opens the store's recommendation page for the connected phone.
    void ShowRecommendations();

    void OnDocumentComplete(const std::wstring& address) override;
    void OnDocumentFailed(const std::wstring& address) override;
    bool OnNavigate(const std::wstring& address) override;
    void OnAppDownload(const std::wstring& item) override;

    CTivolaAppView* View() const { return view_.get(); }
    IPlugin* Root() const { return root_; }

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    // Shows one of the loading note, the failure note and the page.
    void ShowState(IPlugin* shown);

    IPlugin* root_ = nullptr;
    IPlugin* loading_ = nullptr;
    IPlugin* htmlArea_ = nullptr;
    IPlugin* failed_ = nullptr;
    std::unique_ptr<CTivolaAppView> view_;
};
