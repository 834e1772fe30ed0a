/*
 * Hosts the store's web view inside a skin layout and switches between three layout nodes as page
 * loads start, finish or fail. OnCreate attaches the layout, creates the view with this window as
 * its observer and opens the home page; ShowPage opens later pages through the same OpenAddress
 * step. The view's observer calls drive ShowState, and failedAddress_ carries the address of a
 * failed load to the click handler. Download items bypass the page state and go straight to
 * PostStoreDownload.
 */
#include "app/apps/store/mobile_internet_wnd.h"

#include <QString>

#include "app/apps/store/store_page_address.h"
#include "app/ui/skin_objects.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/ui/window_messages.h"
#include "settings/QLM.h"

namespace skin = vexa::apps::store_skin;

namespace {

constexpr int kUsageStoreDownload = 125;

bool Is(const std::wstring& name, const char* wanted) {
    return QString::fromStdWString(name).compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

}  // namespace

CMobileInternetWnd::CMobileInternetWnd() = default;

// Destroys the window while the members still exist; view_ is released only after this body has
// run.
CMobileInternetWnd::~CMobileInternetWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CMobileInternetWnd::GetMessageMap() const {
    // Static because the caller receives a pointer to it.
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {OnMessage(WM_PLUGIN_EVENT, &CMobileInternetWnd::OnPluginEventMessage)}};
    return &map;
}

int CMobileInternetWnd::OnCreate() {
    const HWND window = GetSafeHwnd();
    if (!WindowManager_Attach(vexa::app::AppStyle(), window, skin::kLayout) ||
        (root_ = GetPluginByName(window, skin::kLayout)) == nullptr) {
        LOG_Error("[CMobileInternetWnd] The layout mobile_Internet_wnd cannot be attached.%s:%d",
                  __FILE__, __LINE__);
        return -1;
    }
    loading_ = root_->FindChild(skin::kLoading);
    ShowNode(loading_, true);

    view_ = std::make_unique<CTivolaAppView>();
    // The observers are set before the view is created and before the first Navigate, so that the
    // home page's load is already reported here.
    StoreViewSetup setup;
    setup.docCompleteObserver = this;
    setup.navigateObserver = this;
    setup.appDownloadObserver = this;
    setup.showScrollBars = TRUE;
    setup.owner = this;
    view_->SetSetup(setup);
    if (!view_->CreateInHost(this, kViewId)) {
        return -1;
    }
    std::wstring home;
    QLM_GetTivolaUrlOfHomePage(home);
    OpenAddress(home);

    failed_ = root_->FindChild(skin::kFailed);
    ShowNode(failed_, false);
    container_ = root_->FindChild(skin::kContainer);
    if (container_) {
        container_->AttachWindow(view_->GetSafeHwnd());
    }
    return 0;
}

void CMobileInternetWnd::ShowNode(IPlugin* node, bool shown) {
    if (node) {
        Plugin_SetVisible(node, shown ? 1 : 0);
    }
}

void CMobileInternetWnd::OpenAddress(const std::wstring& address) {
    std::wstring withModel;
    // The result can be ignored: without a connected phone or a model, withModel is simply the
    // plain address.
    vexa::apps::store::AppendMobileNameParam(withModel, address);
    view_->Navigate(withModel);
}

void CMobileInternetWnd::ShowPage(const std::wstring& page, const std::wstring& detailAddress) {
    if (!view_) {
        return;
    }
    std::wstring address;
    if (Is(page, "home")) {
        QLM_GetTivolaUrlOfHomePage(address);
    } else if (Is(page, "application")) {
        QLM_GetTivolaUrlOfAppPage(address);
    } else if (Is(page, "game")) {
        QLM_GetTivolaUrlOfGamePage(address);
    } else if (Is(page, "detail")) {
        address = detailAddress;
    } else {
        return;
    }
    OpenAddress(address);
}

LRESULT CMobileInternetWnd::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    // A click on the failure layout opens the page that failed again.
    if (args && args->code == PLUGIN_EVENT_CLICK && failed_ &&
        reinterpret_cast<IPlugin*>(wParam) == failed_ && view_ && !failedAddress_.empty()) {
        // Navigates directly instead of through OpenAddress, which would append a further
        // mobileName parameter while a phone is connected.
        view_->Navigate(failedAddress_);
    }
    return 0;
}

// Shows one of the loading layout, the failure layout and the view's container.
void CMobileInternetWnd::ShowState(IPlugin* shown) {
    // Only the node equal to `shown` stays visible. ShowNode skips null, so a node missing from
    // the layout does no harm to the others.
    for (IPlugin* node : {loading_, failed_, container_}) {
        ShowNode(node, node == shown);
    }
    if (root_) {
        Plugin_Redraw(root_, 0);
    }
}

bool CMobileInternetWnd::OnNavigate(const std::wstring&) {
    ShowState(loading_);
    return false;
}

void CMobileInternetWnd::OnDocumentComplete(const std::wstring&) {
    // Forgotten on success, so a later click event from the failure layout finds nothing to
    // reopen.
    failedAddress_.clear();
    ShowState(container_);
}

void CMobileInternetWnd::OnDocumentFailed(const std::wstring& address) {
    // Stored before the layout appears, so the address is there by the time the user can click.
    failedAddress_ = address;
    ShowState(failed_);
}

void CMobileInternetWnd::OnAppDownload(const std::wstring& item) {
    tlyo_record(kUsageStoreDownload);
    vexa::apps::store::PostStoreDownload(item);
}
