/*
 * Shows remote pages and passes the browser's callbacks on to functions that the owner sets.
 * RemotePage settles navigations, prompts, certificates and new windows; it holds references to
 * the view's members, so a filter set later counts from the next request on. What the user did is
 * followed on two paths: eventFilter() shows input events to the gesture watch, and an injected
 * script reports the clicked link through window.prompt. acceptNavigationRequest() then asks the
 * watch whether a link navigation came from the user.
 */
#include "platform/web/remote_html_view.h"

#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "platform/web/bridge_dispatch.h"
#include "platform/web/browser_keys.h"
#include "platform/web/web_environment.h"

namespace vexa::web {

namespace {

// The script world of the view's own script; the page's scripts cannot reach it.
constexpr int kGestureWorld = 7;

// Reports the link of every trusted click (an input of the user, never a script's click()).
// %1 the report mark.
constexpr char kLinkClickScript[] = R"JS((function () {
  var mark = %1;
  document.addEventListener('click', function (e) {
    if (!e.isTrusted) return;
    for (var el = e.target; el && el.nodeType === 1; el = el.parentElement) {
      if (el.tagName === 'A' && typeof el.href === 'string' && el.href) {
        try { window.prompt(mark + el.href, ''); } catch (x) {}
        return;
      }
    }
  }, true);
})();)JS";

// References to the view's members, not copies: the struct is built in the view's constructor,
// before an owner can set a filter, and sees what the setters store later. It is valid only as
// long as those members are.
struct RemoteHooks {
    std::function<bool(const std::wstring&)>& filter;
    std::function<bool(const NavigationRequest&)>& frameFilter;
    RemoteHtmlView::PromptHandler& prompt;
    bool& frameFilterEncoded;
    UserGestureWatch& gestures;
    const QString& linkClickMark;
};

// The server answered the page with an error status.
bool IsErrorAnswer(const QWebEngineLoadingInfo& info) {
    // An error code is an HTTP status only in this domain, so both are compared: 404 counts as an
    // error answer, 304 does not.
    return info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
           info.errorCode() >= 400;
}

// The browser's "aborted": a load refused by a navigation filter or replaced by another.
bool WasAborted(const QWebEngineLoadingInfo& info) {
    constexpr int kAborted = -3;
    return info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain &&
           info.errorCode() == kAborted;
}

class RemotePage : public QWebEnginePage {
  public:
    RemotePage(RemoteHooks hooks, QObject* parent)
        : QWebEnginePage(RemoteProfile(), parent), hooks_(hooks) {
        // This stops windows that a script opens without an input of the user; those that a click
        // asks for end at createWindow(), which supplies no page.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        // A page whose certificate does not check out is not shown.
        connect(this, &QWebEnginePage::certificateError,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // Comes before the owner's filters, so neither of them can let this scheme through, in the
        // main frame or in a sub-frame.
        if (url.scheme() == QLatin1String(kAppScheme)) {
            return false;
        }
        // Only a link click of the main frame can be the user's; it uses the input up.
        const bool userStarted =
            isMainFrame && type == NavigationTypeLinkClicked && hooks_.gestures.TakeForLink(url);
        // The frame filter's answer is final: the main-frame filter below is not asked as well.
        if (hooks_.frameFilter) {
            // A path with a space reaches the filter as "a%20b" in the encoded form and as "a b"
            // in the other.
            const QUrl::ComponentFormattingOptions form =
                hooks_.frameFilterEncoded ? QUrl::FullyEncoded : QUrl::PrettyDecoded;
            return hooks_.frameFilter(NavigationRequest{url.toString(form).toStdWString(),
                                                        isMainFrame, userStarted,
                                                        type == NavigationTypeRedirect});
        }
        // Without a frame filter sub-frames go ahead unasked, and so does the main frame unless
        // the owner set a filter for it.
        return !isMainFrame || !hooks_.filter || hooks_.filter(url.toString().toStdWString());
    }
    // Remote pages get no answer from the program unless the owner gives one.
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString&,
                          QString* result) override {
        // Tested before the owner's handler, which therefore gets no link reports. What follows
        // the mark is the link's href, which the DOM has already made absolute.
        if (text.startsWith(hooks_.linkClickMark)) {
            hooks_.gestures.NoteLinkClick(QUrl(text.mid(hooks_.linkClickMark.size())));
            *result = QString();
            return true;
        }
        if (!hooks_.prompt) {
            return false;
        }
        const std::optional<QString> answer = hooks_.prompt(origin, text);
        // No value refuses the prompt, while an empty text is an answer: the page's prompt()
        // returns null in the first case and "" in the second.
        if (!answer) {
            return false;
        }
        *result = *answer;
        return true;
    }
    // Nor a window of their own.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    RemoteHooks hooks_;
};

}  // namespace

// The mark is drawn anew for each view: 64 random bits as 16 hex digits with leading zeros (255
// would give 00000000000000ff) between two control characters.
RemoteHtmlView::RemoteHtmlView(QWidget* parent)
    : QWebEngineView(parent),
      linkClickMark_(QStringLiteral("\x01vexa-link-%1\x01")
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))) {
    // Has to come before the script and the signal are set up below, because both belong to the
    // page object that page() returns. The view is the page's parent and deletes it.
    setPage(new RemotePage(RemoteHooks{navigationFilter_, frameFilter_, promptHandler_,
                                       frameFilterEncoded_, gestures_, linkClickMark_},
                           this));
    QWebEngineScript linkClicks;
    linkClicks.setName(QStringLiteral("vexa-link-clicks"));
    // At document creation the capturing listener is in place before the page's own scripts run.
    linkClicks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Script worlds share the document but not the JavaScript globals, so a page that replaces
    // window.prompt does not change the one this script calls.
    linkClicks.setWorldId(kGestureWorld);
    // Clicks in sub-frames go unreported, in line with acceptNavigationRequest(), which takes a
    // gesture for the main frame only.
    linkClicks.setRunsOnSubFrames(false);
    // QJsonDocument writes arrays and objects only, so the mark is wrapped in an array and the two
    // brackets are cut off again. What stays is a quoted literal with its control characters
    // escaped, ready to stand in the script.
    const QByteArray mark =
        QJsonDocument(QJsonArray{linkClickMark_}).toJson(QJsonDocument::Compact);
    linkClicks.setSourceCode(
        QString::fromLatin1(kLinkClickScript).arg(QString::fromUtf8(mark.mid(1, mark.size() - 2))));
    page()->scripts().insert(linkClicks);
    installEventFilter(this);
    connect(page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
                const bool failed =
                    info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !WasAborted(info);
                // Started and stopped loads and aborted ones set neither flag, so the handler
                // hears nothing of them.
                if (loadFinished_ && (succeeded || failed)) {
                    // A load that succeeded but carries the status 404 is reported as not ok.
                    loadFinished_(page()->url().toString().toStdWString(),
                                  succeeded && !IsErrorAnswer(info));
                }
            });
}

void RemoteHtmlView::SetNavigationFilter(std::function<bool(const std::wstring&)> filter) {
    navigationFilter_ = std::move(filter);
}

void RemoteHtmlView::SetFrameNavigationFilter(
    std::function<bool(const std::wstring&, bool)> filter) {
    // Stays empty for an empty filter. Wrapping that one as well would give a decider that looks
    // set and throws when the page calls it.
    std::function<bool(const NavigationRequest&)> decider;
    if (filter) {
        decider = [filter = std::move(filter)](const NavigationRequest& request) {
            return filter(request.url, request.mainFrame);
        };
    }
    SetNavigationDecider(std::move(decider), false);
}

void RemoteHtmlView::SetNavigationDecider(std::function<bool(const NavigationRequest&)> decider,
                                          bool encoded) {
    frameFilter_ = std::move(decider);
    frameFilterEncoded_ = encoded;
}

void RemoteHtmlView::SetPromptHandler(PromptHandler handler) {
    promptHandler_ = std::move(handler);
}

void RemoteHtmlView::SetRequestFilter(std::function<bool(const std::wstring&, bool)> filter) {
    SetFrameNavigationFilter(std::move(filter));
    // Must follow the call above, which sets the flag to false. With an empty filter the flag has
    // no effect, as it is read only when a frame filter is set.
    frameFilterEncoded_ = true;
}

void RemoteHtmlView::SetContextMenuHandler(std::function<void(POINT)> handler) {
    contextMenu_ = std::move(handler);
}

void RemoteHtmlView::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenu_) {
        QWebEngineView::contextMenuEvent(event);
        return;
    }
    event->accept();
    contextMenu_(POINT{event->globalPos().x(), event->globalPos().y()});
}

void RemoteHtmlView::SetKeyFilter(std::function<bool(WPARAM, bool, bool, bool)> filter) {
    keyFilter_ = std::move(filter);
}

void RemoteHtmlView::SetLoadFinishedHandler(
    std::function<void(const std::wstring&, bool)> handler) {
    loadFinished_ = std::move(handler);
}

// Returns before the load is decided. A refused address gives no error here, and the load-finished
// handler stays silent about it too.
void RemoteHtmlView::Navigate(const std::wstring& url) {
    page()->load(QUrl(QString::fromStdWString(url)));
}

void RemoteHtmlView::Embed(QWidget* parent) {
    // An existing layout is kept with its margins and other widgets. Adding the view to the layout
    // makes parent its Qt parent, which then deletes it; parent must not be null.
    if (parent->layout() == nullptr) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(this);
    show();
}

bool RemoteHtmlView::eventFilter(QObject* watched, QEvent* event) {
    if (FilterBrowserKeys(this, event, keyFilter_)) {
        return true;
    }
    // Only input that goes on to the page can start something there.
    gestures_.Observe(*event);
    return QWebEngineView::eventFilter(watched, event);
}

}  // namespace vexa::web
