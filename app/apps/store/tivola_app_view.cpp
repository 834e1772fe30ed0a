/*
 * Shows the store's web pages inside the program and passes what happens in them on to the host.
 * Navigations are sorted in one place: special links are swallowed, a frame that would carry the
 * token to a foreign origin is stopped, and main-frame addresses go to the host's observer and
 * then to the token rewrite. Download links and login changes are posted as window messages, so
 * they are handled later on the window's own thread. The login manager is shared by these paths
 * and may be absent, which counts as an empty token. SetSetup has to come before CreateInHost,
 * because the scroll bars are set while the window is made.
 */
#include "app/apps/store/tivola_app_view.h"

#include <QString>

#include "app/apps/store/store_links.h"
#include "app/shell/log_in_dlg.h"
#include "app/shell/register_dlg.h"
#include "app/ui/common_util.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace store = vexa::apps::store;

namespace {

constexpr wchar_t kHostLoginDialog[] = L"HostLoginDialog";

// Compares the whole text: surrounding spaces or nested markup in an element's inner HTML make the
// match fail.
bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* other) {
    return QString::fromStdWString(text).compare(QString::fromWCharArray(other),
                                                 Qt::CaseInsensitive) == 0;
}

// An empty result means either that nobody is logged in or that there is no login manager; callers
// treat both alike.
std::wstring CurrentToken() {
    LoginManager* manager = LoginManager::Instance();
    return manager ? manager->GetToken() : std::wstring();
}

// Events are matched by tag name, so a click on any element of these tags reaches the handler,
// which then decides by the element's text or title. The list has no length: the END entry must
// stay last.
const DHtmlEventMapEntry kStoreViewEvents[] = {
    {DHTMLEVENTMAPENTRY_TAG, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"a",
     DHtmlHandler(&CTivolaAppView::OnClickDownload)},
    {DHTMLEVENTMAPENTRY_TAG, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"li",
     DHtmlHandler(&CTivolaAppView::OnClickDownload)},
    {DHTMLEVENTMAPENTRY_TAG, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"div",
     DHtmlHandler(&CTivolaAppView::OnClickDownload)},
    {DHTMLEVENTMAPENTRY_TAG, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"b",
     DHtmlHandler(&CTivolaAppView::OnClickDownload)},
    {DHTMLEVENTMAPENTRY_TAG, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"span",
     DHtmlHandler(&CTivolaAppView::OnClickBatchInstall)},
    {DHTMLEVENTMAPENTRY_END, 0, nullptr, nullptr},
};

}  // namespace

CTivolaAppView::CTivolaAppView() {
    if (LoginManager* manager = LoginManager::Instance()) {
        manager->AddObserver(this);
    }
}

CTivolaAppView::~CTivolaAppView() {
    if (LoginManager* manager = LoginManager::Instance()) {
        manager->RemoveObserver(this);
    }
    // The observer is removed first, so no login notice is asked for while the window is going
    // away.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CTivolaAppView::GetMessageMap() const {
    // Built once, on the first call, and shared by all views of this class. The parent's map is
    // linked in, so messages not listed here are still looked up there.
    static const MessageMap map{CWnd::GetMessageMap(),
                                {
                                    OnMessage(SVM_STORE_LINKS, &CTivolaAppView::OnStoreLinks),
                                    OnMessage(SVM_LOGIN_CHANGED, &CTivolaAppView::OnLoginChanged),
                                }};
    return &map;
}

const DHtmlEventMapEntry* CTivolaAppView::GetDHtmlEventMap() {
    return kStoreViewEvents;
}

BOOL CTivolaAppView::CreateInHost(CWnd* host, UINT id) {
    if (!CreateView(host, id)) {
        return FALSE;
    }
    // Follows CreateView because a view that could not be made is given up above.
    SetRegisterAsDropTarget(false);
    return TRUE;
}

int CTivolaAppView::OnCreate() {
    const int result = CDHtmlViewSpec::OnCreate();
    // Reads setup_ once, at creation: a later SetSetup does not change the scroll bars, while the
    // observers are looked up at each use.
    SetScrollBarsShown(setup_.showScrollBars != FALSE);
    return result;
}

bool CTivolaAppView::IsStoreAddress(const std::wstring& address) {
    std::wstring home;
    // The home page is asked for on each call and nothing is kept here, so the answer follows
    // whatever QLM reports at that moment.
    QLM_GetTivolaUrlOfHomePage(home);
    return store::IsSameOrigin(address, home);
}

std::vector<std::wstring> CTivolaAppView::ExternalMethods() const {
    // The same constant is compared in InvokeExternal; a new method needs an entry here and a
    // branch there.
    return {kHostLoginDialog};
}

std::optional<std::wstring> CTivolaAppView::InvokeExternal(const QUrl& origin,
                                                           const std::wstring& method) {
    // The token goes only to the store's own pages.
    if (method != kHostLoginDialog || !IsStoreAddress(origin.toString().toStdWString())) {
        return std::nullopt;
    }
    return HostLoginDialog();
}

std::wstring CTivolaAppView::HostLoginDialog() {
    LoginManager* manager = LoginManager::Instance();
    // A lambda, so that token and user name are read when the answer is built. After the dialogs
    // it therefore reports the new login, or empty values if the user gave up.
    const auto answer = [manager] {
        return vexa::text::Utf8ToWide(
            store::HostLoginAnswer(manager ? manager->GetToken() : std::wstring(),
                                   manager ? manager->GetUserName() : std::wstring()));
    };
    // With a token in hand, or no manager to log in with, the page gets its answer at once and no
    // dialog opens.
    if (manager == nullptr || !manager->GetToken().empty()) {
        return answer();
    }
    CLogInDlg login(AfxGetMainWnd());
    // The order matters: m_nRegisterWanted is read only after the dialog has closed without IDOK.
    // Both dialogs are modal, so the page's call lasts until they are closed.
    if (login.DoModal() != IDOK && login.m_nRegisterWanted) {
        CRegisterDlg registration(AfxGetMainWnd());
        registration.DoModal();
    }
    return answer();
}

bool CTivolaAppView::HandleSpecialLink(const std::wstring& address, const std::wstring& pageAddress,
                                       bool userStarted) {
    switch (store::ClassifySpecialLink(address)) {
        case store::SpecialLink::kIgnored:
            return true;
        case store::SpecialLink::kStoreLinks:
            // A download is the user's choice on a page of the store, as the login token is
            // the store's alone.
            if (userStarted && IsStoreAddress(pageAddress)) {
                // Posted rather than handled here, so the host's download work does not run inside
                // the page's callback.
                PostMessageWithData(GetSafeHwnd(), SVM_STORE_LINKS, address);
            } else {
                LOG_Error(
                    "[CTivolaAppView] A download link that the user did not click on a "
                    "store page was refused: %s",
                    vexa::text::WideToUtf8(pageAddress).c_str());
            }
            // A refused download link also counts as handled; returning false would let the view
            // try to open it as a page.
            return true;
        case store::SpecialLink::kNone:
            break;
    }
    return false;
}

void CTivolaAppView::OnForeignSchemeLink(const std::wstring& url, const QUrl& origin,
                                         bool userStarted) {
    // The result is not needed, as there is no navigation to stop on this path.
    HandleSpecialLink(url, origin.toString().toStdWString(), userStarted);
}

bool CTivolaAppView::OnBeforeNavigate2(const std::wstring& url, bool mainFrame, bool) {
    // A click of the user on a download link never navigates (the page's own report of the
    // click brings it): a navigation there is the page's doing.
    std::wstring page;
    GetLocationURL(&page);
    // Passing false for userStarted means a download link met here is refused and logged but still
    // stopped, even on a store page.
    if (HandleSpecialLink(url, page, false)) {
        return true;
    }
    const bool storePage = IsStoreAddress(url);
    if (!mainFrame) {
        // A frame cannot be sent elsewhere: one that would carry the token out is stopped.
        return !storePage && store::HasTokenParameter(url);
    }
    // The host sees the address before any token is put in or taken out, and a navigation it takes
    // over is not rewritten.
    if (setup_.navigateObserver && setup_.navigateObserver->OnNavigate(url)) {
        return true;
    }
    if (const std::optional<std::wstring> rewritten =
            store::TokenRewrite(url, CurrentToken(), storePage)) {
        // The running navigation is cancelled by the true below and the rewritten address is
        // opened afterwards, not from within this callback.
        NavigateLater(*rewritten);
        return true;
    }
    return false;
}

void CTivolaAppView::OnDocumentComplete(const std::wstring& url) {
    // The map holds tag entries only: they work through the document's events.
    if (setup_.docCompleteObserver) {
        setup_.docCompleteObserver->OnDocumentComplete(url);
    }
}

void CTivolaAppView::OnDocumentFailed(const std::wstring& url) {
    LOG_Error("[CTivolaAppView] The page could not be opened: %s",
              vexa::text::WideToUtf8(url).c_str());
    if (setup_.docCompleteObserver) {
        setup_.docCompleteObserver->OnDocumentFailed(url);
    }
}

LRESULT CTivolaAppView::OnStoreLinks(WPARAM wParam, LPARAM) {
    const auto* link = reinterpret_cast<const std::wstring*>(wParam);
    if (link == nullptr || link->empty() || setup_.appDownloadObserver == nullptr) {
        return 0;
    }
    // One link can hold several items; each accepted one becomes its own download request.
    for (const std::wstring& item : store::AcceptedStoreLinkItems(*link)) {
        setup_.appDownloadObserver->OnAppDownload(item);
    }
    return 0;
}

void CTivolaAppView::OnLoginStateChanged() {
    // Without a window the notice is dropped.
    if (HWND window = GetSafeHwnd()) {
        ::PostMessage(window, SVM_LOGIN_CHANGED, 0, 0);
    }
}

LRESULT CTivolaAppView::OnLoginChanged(WPARAM, LPARAM) {
    if (InExternalCall()) {
        // The page waits for its login call: the change is handled once it has its answer.
        AfterExternalCall([this] { PostMessage(SVM_LOGIN_CHANGED); });
        return 0;
    }
    const std::wstring token = CurrentToken();
    // Logging out does not reload the page: its own script function is told instead.
    if (token.empty()) {
        CallPageFunction(L"pc_logout");
        return 0;
    }
    std::wstring address;
    // The token is added only to a page of the store, so a blank page or a foreign one on show is
    // left as it is.
    if (GetLocationURL(&address) && address != store::kBlankPage && IsStoreAddress(address)) {
        Navigate(CCommonUtil::SetUrlToken(token, address));
    }
    return 0;
}

HRESULT CTivolaAppView::OnClickDownload(const HtmlElement& element) {
    // A click counts when the button's text or its title matches, since the tags in the event
    // table are used for much else on a page.
    if (EqualsIgnoringCase(element.innerHtml, L"下载中..") ||
        EqualsIgnoringCase(element.innerHtml, L"安装") ||
        EqualsIgnoringCase(element.title, L"免费下载")) {
        StartFlyAnimation();
    }
    return S_OK;
}

HRESULT CTivolaAppView::OnClickBatchInstall(const HtmlElement& element) {
    if (EqualsIgnoringCase(element.innerHtml, L"批量安装")) {
        StartFlyAnimation();
    }
    return S_OK;
}

void CTivolaAppView::StartFlyAnimation() {
    POINT cursor{};
    GetCursorPos(&cursor);
    if (CWnd* frame = AfxGetMainWnd()) {
        // SendMessage waits until the frame has handled the message. The pointer refers to a local
        // variable, so a posted message would read it after this method has returned.
        frame->SendMessage(vexa::VM_START_TASK_ANIMATION, reinterpret_cast<WPARAM>(&cursor), 0);
    }
}
