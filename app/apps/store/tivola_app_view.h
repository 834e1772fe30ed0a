// CTivolaAppView: the web view of the store's pages. It ties the pages to the program: the
// pages' login call `window.external.HostLoginDialog()` (answered only to frames of the store
// origin), the login token in the address of every store page (and never in any other), the
// download links ("tivolaapp://" items) of a store page that the user clicked handed to the
// host as download requests (a page's script never makes one), the task fly
// animation when a download or install button of a page is clicked, and the host told before
// every navigation and after every finished page. Three windows host it: the store area of
// the apps page, the app details pane and the home page's recommendation view.
#pragma once

#include <string>

#include "app/apps/store/dhtml_view_spec.h"
#include "app/shell/login_manager.h"
#include "app/ui/doc_observers.h"

// What a host gives the view before its window is made.
struct StoreViewSetup {
    IDocCompleteObserver* docCompleteObserver = nullptr;
    IDocNavigateObserver* navigateObserver = nullptr;
    IAppDownloadObserver* appDownloadObserver = nullptr;
    BOOL showScrollBars = FALSE;
    // Filled by the hosts, not read by the view.
    CWnd* owner = nullptr;
    std::wstring initialAddress;
};

class CTivolaAppView : public CDHtmlViewSpec, public ILoginStateObserver {
  public:
    // The view's own messages.
    static constexpr UINT SVM_STORE_LINKS = WM_USER + 1;    // wParam: the link text (copied)
    static constexpr UINT SVM_LOGIN_CHANGED = WM_USER + 2;  // none

    CTivolaAppView();
    ~CTivolaAppView() override;

    void SetSetup(const StoreViewSetup& setup) { setup_ = setup; }
    const StoreViewSetup& Setup() const { return setup_; }

    // Makes the view as a visible child of the host, its drop-target registration off.
    BOOL CreateInHost(CWnd* host, UINT id);

    // The pages' login call: the JSON answer (logging in first when no token is held).
    std::wstring HostLoginDialog();
    // "javascript:void(0)" and "tivolaapp://" addresses; true when handled (the view does
    // not go there). The download items of a "tivolaapp://" link go to the host only when
    // the user clicked it (`userStarted`) in a page of the store (`pageAddress`).
    bool HandleSpecialLink(const std::wstring& address, const std::wstring& pageAddress,
                           bool userStarted);

    // ILoginStateObserver, on any thread: only posts SVM_LOGIN_CHANGED.
    void OnLoginStateChanged() override;

    // True for an address of the store's pages (the origin of the configured home page).
    static bool IsStoreAddress(const std::wstring& address);

    HRESULT OnClickDownload(const HtmlElement& element);
    HRESULT OnClickBatchInstall(const HtmlElement& element);

  protected:
    const MessageMap* GetMessageMap() const override;
    const DHtmlEventMapEntry* GetDHtmlEventMap() override;
    int OnCreate() override;
    bool OnBeforeNavigate2(const std::wstring& url, bool mainFrame, bool userStarted) override;
    void OnDocumentComplete(const std::wstring& url) override;
    void OnDocumentFailed(const std::wstring& url) override;
    void OnForeignSchemeLink(const std::wstring& url, const QUrl& origin,
                             bool userStarted) override;
    std::vector<std::wstring> ExternalMethods() const override;
    std::optional<std::wstring> InvokeExternal(const QUrl& origin,
                                               const std::wstring& method) override;

  private:
    LRESULT OnStoreLinks(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginChanged(WPARAM wParam, LPARAM lParam);
    void StartFlyAnimation();

    StoreViewSetup setup_;
};
