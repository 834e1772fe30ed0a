// The account registration: the service's registration page in a skinned frame. The frame
// shows "connecting" until a page has completed, sends the page's link to the service
// agreement to the default browser, and closes with its close button. The page is shown in
// the remote web view: it cannot call into the program.
#pragma once

#include <memory>
#include <string>

#include "app/ui/doc_observers.h"
#include "app/ui/skinned_window.h"

namespace vexa::web {
class RemoteHtmlView;
}

namespace vexa::account::register_skin {
inline constexpr wchar_t kLayout[] = L"user_register_dlg";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kWebWindow[] = L"web_wnd";
inline constexpr wchar_t kConnecting[] = L"connecting";
}  // namespace vexa::account::register_skin

// The embedded page: a frameless child dialog around the remote web view. Enter and Esc stay
// with the page; Ctrl+A, Ctrl+F and Ctrl+N are swallowed.
class CRegisterDHtmlDlg : public CDialog {
  public:
    CRegisterDHtmlDlg();
    ~CRegisterDHtmlDlg() override;

    // Set before the window is made.
    IDocCompleteObserver* m_pDocCompleteObserver = nullptr;
    IDocNavigateObserver* m_pDocNavigateObserver = nullptr;
    int m_nScrollBar = 0;
    std::wstring m_strStartUrl;

    // Makes the window as a frameless child of the parent and opens the start address.
    BOOL CreateChild(CWnd* parent);
    BOOL PreTranslateMessage(MSG* msg) override;
    vexa::web::RemoteHtmlView* View() const { return view_; }
    std::wstring CurrentUrl() const { return currentUrl_; }

  protected:
    BOOL OnInitDialog() override;

  private:
    vexa::web::RemoteHtmlView* view_ = nullptr;  // owned by the dialog's widget
    std::wstring currentUrl_;
};

class CRegisterDlg : public CSkinDialog, public IDocCompleteObserver, public IDocNavigateObserver {
  public:
    explicit CRegisterDlg(CWnd* parent = nullptr);
    ~CRegisterDlg() override;

    bool OnNavigate(const std::wstring& address) override;
    void OnDocumentComplete(const std::wstring& address) override;
    // Keys meant for the page never close the frame.
    BOOL PreTranslateMessage(MSG* msg) override;

    CRegisterDHtmlDlg m_htmlDlg;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pWebWnd = nullptr;
    IPlugin* m_pConnecting = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CRegisterDlg> kEvents[];
    void ShowPage(bool shown);
};
