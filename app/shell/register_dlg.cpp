/*
 * Shows a registration page in a skinned frame that holds a child dialog, which in turn holds the
 * web view. The child passes navigations and completed loads to the frame through two observer
 * pointers, and the frame switches between its connecting note and the page. Each navigation that
 * goes ahead hides the page, and the next completed load shows it again. The frame must set the
 * observers and the start address before it calls CreateChild, because that call already starts
 * the first load.
 */
#include "app/shell/register_dlg.h"

#include "app/shell/account_pages.h"
#include "outside/jotter/jotter.h"
#include "platform/web/remote_html_view.h"

namespace skin = vexa::account::register_skin;

namespace {

// The embedded page's window: a child without frame.
const DialogTemplate kPageTemplate{WS_CHILD | WS_VISIBLE, 0, 0, L""};

// Shared by both dialogs, so that they agree on which keys belong to the page.
bool IsPageKey(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE);
}

}  // namespace

CRegisterDHtmlDlg::CRegisterDHtmlDlg() : CDialog(kPageTemplate, nullptr) {}

CRegisterDHtmlDlg::~CRegisterDHtmlDlg() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CRegisterDHtmlDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    view_ = new vexa::web::RemoteHtmlView();
    view_->setAcceptDrops(false);
    // The filter's result is the reverse of the observer's: OnNavigate returns true for an address
    // it has dealt with, and the filter then returns false. Without an observer it returns true
    // for every address.
    view_->SetNavigationFilter([this](const std::wstring& address) {
        return !(m_pDocNavigateObserver && m_pDocNavigateObserver->OnNavigate(address));
    });
    view_->SetLoadFinishedHandler([this](const std::wstring& address, bool ok) {
        if (!ok) {
            return;  // the frame keeps showing that it connects
        }
        // Changes only after a successful load; until the first one, CurrentUrl gives the start
        // address set below.
        currentUrl_ = address;
        if (m_pDocCompleteObserver) {
            m_pDocCompleteObserver->OnDocumentComplete(address);
        }
    });
    view_->SetKeyFilter([](WPARAM key, bool ctrl, bool, bool) {
        // No select-all, no find, no new window.
        return ctrl && (key == 'A' || key == 'F' || key == 'N');
    });
    // The filters and handlers are installed before this point, so the first navigation already
    // passes through them.
    view_->Embed(GetWidget());
    currentUrl_ = m_strStartUrl;
    view_->Navigate(m_strStartUrl);
    return TRUE;
}

BOOL CRegisterDHtmlDlg::CreateChild(CWnd* parent) {
    if (!parent || !CreateEx(0, L"#32770", L"", kPageTemplate.style, RECT{0, 0, 10, 10},
                             parent->GetSafeHwnd(), 0)) {
        return FALSE;
    }
    // The window is made with CreateEx and not from a dialog resource, so the system does not send
    // WM_INITDIALOG. Without this call OnInitDialog would not run and the child would stay without
    // a web view.
    SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

BOOL CRegisterDHtmlDlg::PreTranslateMessage(MSG* msg) {
    // Enter and Esc go on to the page as they are; the dialog does not close.
    return IsPageKey(*msg) ? FALSE : CDialog::PreTranslateMessage(msg);
}

const PluginEventEntry<CRegisterDlg> CRegisterDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CRegisterDlg::EndCancelNode},
    {nullptr, 0, nullptr},
};

CRegisterDlg::CRegisterDlg(CWnd* parent) : CSkinDialog(111, parent) {}

CRegisterDlg::~CRegisterDlg() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CRegisterDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    // Without the layout there is nothing to host the page, so neither the child dialog nor the
    // web view is made.
    if (!m_pRoot) {
        return FALSE;
    }
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    m_pWebWnd = FindNode(skin::kWebWindow);
    m_pConnecting = FindNode(skin::kConnecting);
    // These members are read while CreateChild runs below, so they have to be filled in first.
    m_htmlDlg.m_pDocCompleteObserver = this;
    m_htmlDlg.m_pDocNavigateObserver = this;
    m_htmlDlg.m_nScrollBar = 0;
    m_htmlDlg.m_strStartUrl = vexa::account::RegisterPageAddress();
    // Connecting until the first page has completed.
    ShowPage(false);
    if (m_htmlDlg.CreateChild(this) && m_pWebWnd) {
        m_pWebWnd->AttachWindow(m_htmlDlg.GetSafeHwnd());
    }
    AttachShadow();
    return TRUE;
}

LRESULT CRegisterDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CRegisterDlg>(*this, kEvents, node, args);
}

BOOL CRegisterDlg::PreTranslateMessage(MSG* msg) {
    // Only keys addressed to the embedded dialog's own window are let through here; Enter and Esc
    // for other windows get the usual dialog handling.
    if (IsPageKey(*msg) && m_htmlDlg.GetSafeHwnd() && msg->hwnd == m_htmlDlg.GetSafeHwnd()) {
        return FALSE;
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

// The agreement leaves the current page visible, and it counts as handled even if the browser did
// not open. Any other address brings back the connecting note until OnDocumentComplete; a failed
// load does not call that, so the note then stays.
bool CRegisterDlg::OnNavigate(const std::wstring& address) {
    // Exactly the agreement's address, letter case included.
    if (address == vexa::account::AgreementPageAddress()) {
        if (!vexa::account::OpenInBrowser(address)) {
            LOG_Error("[CRegisterDlg] The agreement could not be opened in the browser.%s:%d",
                      __FILE__, __LINE__);
        }
        return true;
    }
    ShowPage(false);
    return false;
}

void CRegisterDlg::OnDocumentComplete(const std::wstring&) {
    ShowPage(true);
}

// The note and the page are always switched as opposites, and the root is redrawn once after both;
// nodes missing from the layout are skipped.
void CRegisterDlg::ShowPage(bool shown) {
    if (m_pConnecting) {
        Plugin_SetVisible(m_pConnecting, shown ? 0 : 1);
    }
    if (m_pWebWnd) {
        Plugin_SetVisible(m_pWebWnd, shown ? 1 : 0);
    }
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
}
