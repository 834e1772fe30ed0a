// CDHtmlViewSpec: the program's web view for remote pages, a child window around the remote
// browser of platform/web with an event map (dhtml_event_sink.h). The page reports the events
// of the map's elements to the view through a script of its own world that the page cannot
// see; map entries of kind ELEMENT are sunk on their elements once a document completed and
// only for that document. The view also keeps the browser to itself: browser keys (F1 to
// F12, Help, Esc, Ctrl+N/P/D, Alt+Left/Right), right-clicks and the context menu, and dropped
// files never reach the page. A subclass may offer `window.external` methods to pages; each
// call is answered by the subclass, which decides by the calling frame's origin. Navigations
// and clicked links of other schemes come with whether the user started them (see
// platform/web/user_gesture.h).
#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/store/dhtml_event_sink.h"
#include "platform/ui/wnd.h"

namespace vexa::web {
class RemoteHtmlView;
}

class CDHtmlViewSpec : public CWnd, public CDHtmlSpecEventSink {
  public:
    CDHtmlViewSpec();
    ~CDHtmlViewSpec() override;

    // Makes the view as a visible child of the parent.
    BOOL CreateView(CWnd* parent, UINT id, const RECT& rect = RECT{});

    void Navigate(const std::wstring& url);
    // The address of the page shown; false while there is none.
    bool GetLocationURL(std::wstring* url) const;
    // Whether files dragged over the view may reach the page (off by default).
    void SetRegisterAsDropTarget(bool registered);
    // Scroll bars of the page shown or not.
    void SetScrollBarsShown(bool shown);
    vexa::web::RemoteHtmlView* Browser() const { return browser_; }

    // The element sinks (map entries of kind ELEMENT) of the current document; they are
    // there once the page has run the view's script (the answer of an older document is
    // dropped).
    HRESULT ConnectElementSinks();
    void DisconnectElementSinks();
    void DisconnectDocumentEvents();
    // The page element with that id (or name); E_INVALIDARG without a document or an id,
    // E_FAIL when the page has no such element.
    HRESULT FindElement(const std::wstring& id, HtmlElement* element);
    bool IsElementSinked(const std::wstring& id) const;
    bool HasControlSink(const std::wstring& name) const;
    std::size_t ElementSinkCount() const { return elementSinks_.size(); }
    bool DocumentEventsConnected() const { return documentCookie_ != 0; }

    // Calls a script function of the page without arguments; false when the page has no
    // such function, the call threw or the page did not answer.
    bool CallPageFunction(const std::wstring& name);

    // Swallows the browser keys and right-clicks (the debugger gets a line for the keys).
    BOOL PreTranslateMessage(MSG* msg) override;
    // The line written for a swallowed message (empty for a silent one); nothing when the
    // message goes on. `ctrl` and `alt`: the keys' state while the message is handled.
    static std::optional<std::string> IgnoredInput(const MSG& msg, bool ctrl, bool alt);

  protected:
    int OnCreate() override;
    void OnDestroy() override;

    // Every navigation of the view or one of its frames, before it happens; true cancels
    // it. `userStarted`: a link click of the main frame that an input of the user started.
    // The base drops the main frame's document and disconnects its events.
    virtual bool OnBeforeNavigate2(const std::wstring& url, bool mainFrame, bool userStarted);
    // The main frame's document is there: held, with its events connected.
    virtual void OnNavigateComplete2(const std::wstring& url);
    // The main frame's document completed: its element sinks connected.
    virtual void OnDocumentComplete(const std::wstring& url);
    // The main frame's page could not be loaded (no answer, or an error status).
    virtual void OnDocumentFailed(const std::wstring& url) { (void)url; }

    // A clicked link of a scheme the browser does not load (not http, https, about, data,
    // blob or javascript) in a page of `origin`; the page stays. `userStarted`: the page
    // reported a trusted click that an input of the user came just before. Nothing by default.
    virtual void OnForeignSchemeLink(const std::wstring& url, const QUrl& origin,
                                     bool userStarted) {
        (void)url;
        (void)origin;
        (void)userStarted;
    }

    // The `window.external` methods offered to pages (none by default).
    virtual std::vector<std::wstring> ExternalMethods() const { return {}; }
    // A page's call of one of them from a frame of `origin`; nothing refuses the call.
    virtual std::optional<std::wstring> InvokeExternal(const QUrl& origin,
                                                       const std::wstring& method) {
        (void)origin;
        (void)method;
        return std::nullopt;
    }
    // True while a page waits for the answer of a `window.external` call.
    bool InExternalCall() const { return externalDepth_ > 0; }
    // Runs once the current external call returned (at once when there is none).
    void AfterExternalCall(std::function<void()> work);
    // Loads the address once the current navigation decision is made.
    void NavigateLater(const std::wstring& url);

  private:
    struct ElementSink {
        std::size_t entryIndex;
        std::wstring id;
    };

    void InstallPageScripts();
    std::optional<QString> AnswerPrompt(const QUrl& origin, const QString& text);
    void HandleSinkReport(const QJsonObject& report, const QUrl& origin, bool userStarted);
    // Runs a script in the page's own world and waits for its value.
    bool RunScript(const QString& script, QVariant* result);

    vexa::web::RemoteHtmlView* browser_ = nullptr;  // owned by the window's widget
    // False from the window's destruction on: late answers of the page find the view gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QString sinkMark_;
    int generation_ = 0;
    int documentCookie_ = 0;
    std::vector<ElementSink> elementSinks_;
    std::vector<std::wstring> controlSinks_;
    bool dropTarget_ = false;
    bool ctrlDown_ = false;
    bool altDown_ = false;
    int externalDepth_ = 0;
    std::vector<std::function<void()>> afterExternal_;
};
