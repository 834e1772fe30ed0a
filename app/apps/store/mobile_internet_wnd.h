// CMobileInternetWnd: the store area of the apps page. It shows the store's pages in a store
// view (layout "mobile_Internet_wnd"): the loading layout while a page loads, the view's
// container once it finished, the failure layout when it could not be loaded (a click on it,
// or the next navigation, tries again); it opens the home, apps, games or a detail page on
// request and turns each download item of a page into a task ("add_tivola_task").
#pragma once

#include <memory>
#include <string>

#include "app/apps/store/tivola_app_view.h"
#include "app/ui/doc_observers.h"
#include "outside/qorvel/qorvel.h"
#include "platform/ui/wnd.h"

namespace vexa::apps::store_skin {
inline constexpr wchar_t kLayout[] = L"mobile_Internet_wnd";
inline constexpr wchar_t kLoading[] = L"opening_tivola_web_layout";
inline constexpr wchar_t kFailed[] = L"open_tivola_web_failed";
inline constexpr wchar_t kContainer[] = L"tivola_homepage_container";
}  // namespace vexa::apps::store_skin

class CMobileInternetWnd : public CWnd,
                           public IDocCompleteObserver,
                           public IDocNavigateObserver,
                           public IAppDownloadObserver {
  public:
    static constexpr UINT kViewId = 1;

    CMobileInternetWnd();
    ~CMobileInternetWnd() override;

    // "home", "application", "game" (the configured store pages) or "detail" (the given
    // address), in any letter case; other names do nothing.
    void ShowPage(const std::wstring& page, const std::wstring& detailAddress);

    void OnDocumentComplete(const std::wstring& address) override;
    void OnDocumentFailed(const std::wstring& address) override;
    bool OnNavigate(const std::wstring& address) override;
    void OnAppDownload(const std::wstring& item) override;

    CTivolaAppView* View() const { return view_.get(); }
    IPlugin* Root() const { return root_; }

  protected:
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    void ShowNode(IPlugin* node, bool shown);
    void ShowState(IPlugin* shown);
    void OpenAddress(const std::wstring& address);

    IPlugin* root_ = nullptr;
    IPlugin* loading_ = nullptr;
    IPlugin* failed_ = nullptr;
    IPlugin* container_ = nullptr;
    std::unique_ptr<CTivolaAppView> view_;
    std::wstring failedAddress_;
};
