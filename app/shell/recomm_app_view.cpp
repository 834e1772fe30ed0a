/*
 * Hosts a store view in a skinned layout and decides where each link of its page leads.
 * ShowRecommendations starts a load, and the view reports back through the observer methods:
 * completion or failure switches the visible node through ShowState, and a navigation is
 * classified by its address. Links that belong to the store tab are posted to the main window with
 * a section number, and the view does not follow them itself. OnCreate must have bound the layout
 * and made the view before a page can be opened.
 */
#include "app/shell/recomm_app_view.h"

#include <QString>

#include "app/apps/store/store_links.h"
#include "app/apps/store/store_page_address.h"
#include "common/vm_messages.h"
#include "outside/tallyo/tallyo.h"
#include "settings/QLM.h"

namespace skin = vexa::shell::recomm_skin;

namespace {

constexpr int kUsageDownload = 86;
// The link patterns are compared with lower-cased addresses, so they must stay in lower case; a
// capital letter here would never match.
constexpr wchar_t kHotPath[] = L"/aspx/userapp/hotproducts.aspx";
constexpr wchar_t kHotAppsQuery[] = L"softcategory=7&pf=0&from=hotpro";
constexpr wchar_t kHotGamesQuery[] = L"softcategory=8&pf=0&from=hotgame";
constexpr wchar_t kProductMark[] = L"/productdetail.aspx?productid=";

std::wstring Lower(const std::wstring& text) {
    return QString::fromStdWString(text).toLower().toStdWString();
}

// The path and query of an address (after its host), in lower case.
std::wstring PathAndQuery(const std::wstring& address) {
    // The search for the path starts after "://", so the slashes of the scheme are not taken for
    // it. An address without a scheme or without a path gives an empty string, which matches
    // neither hot page.
    const std::size_t scheme = address.find(L"://");
    const std::size_t path =
        scheme == std::wstring::npos ? std::wstring::npos : address.find(L'/', scheme + 3);
    return path == std::wstring::npos ? std::wstring() : Lower(address.substr(path));
}

void PostStorePage(const std::wstring& address, LPARAM section) {
    if (CWnd* frame = AfxGetMainWnd()) {
        PostMessageWithData(frame->GetSafeHwnd(), vexa::VM_SHOW_STORE_PAGE, address, section);
    }
}

}  // namespace

namespace vexa::shell {

RecommendationLink ClassifyRecommendationLink(const std::wstring& address,
                                              const std::wstring& storeHome) {
    // Only the store's own pages go to the store tab, which gives them the login token.
    if (!apps::store::IsSameOrigin(address, storeHome)) {
        return RecommendationLink::kNavigate;
    }
    const std::wstring target = PathAndQuery(address);
    // The whole path and query must match, so a reordered or additional parameter is enough to
    // miss the hot pages; such an address goes on to the product test and otherwise navigates.
    if (target == std::wstring(kHotPath) + L"?" + kHotAppsQuery) {
        return RecommendationLink::kHotApps;
    }
    if (target == std::wstring(kHotPath) + L"?" + kHotGamesQuery) {
        return RecommendationLink::kHotGames;
    }
    const std::size_t mark = Lower(address).find(kProductMark);
    if (mark != std::wstring::npos && mark > 0) {
        return RecommendationLink::kProductDetail;
    }
    return RecommendationLink::kNavigate;
}

}  // namespace vexa::shell

CRecommAppView::CRecommAppView() = default;

// Destroys the window while the members and this class's overrides still exist, since messages
// sent during the destruction can still arrive here.
CRecommAppView::~CRecommAppView() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

int CRecommAppView::OnCreate() {
    root_ = BindLayout(skin::kLayout);
    // Returning -1 makes the window creation fail; a missing child node is tolerated, and its
    // pointer is tested before use.
    if (!root_) {
        return -1;
    }
    loading_ = root_->FindChild(skin::kLoading);
    htmlArea_ = root_->FindChild(skin::kHtmlArea);
    failed_ = root_->FindChild(skin::kFailed);
    if (loading_) {
        Plugin_SetVisible(loading_, 1);
    }
    view_ = std::make_unique<CTivolaAppView>();
    // The setup registers this object as observer and owner before the view's window is made, so
    // the callbacks are in place for the first load.
    StoreViewSetup setup;
    setup.docCompleteObserver = this;
    setup.navigateObserver = this;
    setup.appDownloadObserver = this;
    setup.showScrollBars = FALSE;
    setup.owner = this;
    view_->SetSetup(setup);
    if (view_->CreateInHost(this, kViewId) && htmlArea_) {
        htmlArea_->AttachWindow(view_->GetSafeHwnd());
    }
    return 0;
}

void CRecommAppView::ShowRecommendations() {
    ShowWindow(SW_SHOW);
    // Leaves without loading when OnCreate did not get as far as a working view window.
    if (!view_ || !view_->GetSafeHwnd()) {
        return;
    }
    // Only the failure note is replaced by the loading note. A page already on display stays
    // visible until the new load completes or fails.
    if (failed_ && Plugin_IsVisible(failed_)) {
        ShowState(loading_);
    }
    std::wstring page;
    QLM_GetTivolaUrlOfRecommandAppPage(page);
    std::wstring address;
    vexa::apps::store::AppendMobileNameParam(address, page);
    view_->Navigate(address);
}

// Exactly the node equal to shown becomes visible and the others are hidden; a null argument hides
// them all.
void CRecommAppView::ShowState(IPlugin* shown) {
    for (IPlugin* node : {loading_, failed_, htmlArea_}) {
        if (node) {
            Plugin_SetVisible(node, node == shown ? 1 : 0);
            Plugin_Redraw(node, 1);
        }
    }
}

void CRecommAppView::OnDocumentComplete(const std::wstring&) {
    ShowState(htmlArea_);
}

void CRecommAppView::OnDocumentFailed(const std::wstring&) {
    ShowState(failed_);
}

LRESULT CRecommAppView::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    // The test for a null node keeps an event without a node from matching a failed_ that the
    // layout lacks.
    if (node && node == failed_ && args.code == PLUGIN_EVENT_CLICK) {
        ShowRecommendations();
    }
    return 0;
}

// Returns true when the link was handed to the store tab and false when the view should go there
// itself. For the hot pages the configured section address is posted instead of the clicked one; a
// product page keeps its own address.
bool CRecommAppView::OnNavigate(const std::wstring& address) {
    std::wstring home;
    QLM_GetTivolaUrlOfHomePage(home);
    std::wstring section;
    switch (vexa::shell::ClassifyRecommendationLink(address, home)) {
        case vexa::shell::RecommendationLink::kHotApps:
            QLM_GetTivolaUrlOfAppPage(section);
            PostStorePage(section, 1);
            return true;
        case vexa::shell::RecommendationLink::kHotGames:
            QLM_GetTivolaUrlOfGamePage(section);
            PostStorePage(section, 2);
            return true;
        case vexa::shell::RecommendationLink::kProductDetail:
            PostStorePage(address, 0);
            return true;
        case vexa::shell::RecommendationLink::kNavigate:
            break;
    }
    return false;
}

void CRecommAppView::OnAppDownload(const std::wstring& item) {
    tlyo_record(kUsageDownload);
    vexa::apps::store::PostStoreDownload(item);
}
