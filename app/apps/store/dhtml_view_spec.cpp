/*
 * Embeds a remote browser in a child window and turns what its page reports into calls of the
 * view's methods. OnCreate wires the browser's navigation, load, key and prompt callbacks and
 * installs the page scripts. Both scripts talk back through window.prompt: AnswerPrompt tells
 * their texts apart by a leading mark, answers external calls within the prompt and defers event
 * reports to HandleSinkReport, which feeds the inherited map dispatch. A main-frame navigation
 * drops the held document, and a finished load holds a new one under the next generation number.
 * The shared alive_ flag turns false in OnDestroy, so that delayed callbacks leave the view alone.
 */
#include "app/apps/store/dhtml_view_spec.h"

#include <QChildEvent>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <memory>

#include "outside/jotter/jotter.h"
#include "platform/ui/window_messages.h"
#include "platform/web/remote_html_view.h"
#include "platform/web/script_wait.h"

namespace {

constexpr WPARAM kVkHelp = 0x2F;
// Upper end, inclusive, of the function key range that IgnoredInput tests from VK_F1: 0x70 + 11 =
// 0x7B.
constexpr WPARAM kVkF12 = 0x7B;
// The method name follows the mark directly in the prompt text, so AnswerPrompt gets it by cutting
// off the mark's length. The control characters at both ends keep ordinary prompt texts from
// matching.
constexpr char kExternalMark[] = "\x01vexa-external\x01";

// The page's side of the event sinks, in a script world of its own: every event named by the
// map's name, class and tag entries is reported from the document with the element where it
// happened and its ancestors; `connect` sinks the element entries' elements of this document.
// %1 the report mark, %2 the JSON array of event names.
constexpr char kSinkScript[] = R"JS((function () {
  var mark = %1;
  function info(el) {
    var html = el.innerHTML || '';
    return {tag: el.tagName || '', id: el.id || '', name: el.getAttribute('name') || '',
            className: el.getAttribute('class') || '', title: el.title || '',
            innerHTML: html.length <= 2048 ? html : ''};
  }
  function report(o) { try { window.prompt(mark + JSON.stringify(o), ''); } catch (e) {} }
  %2.forEach(function (type) {
    document.addEventListener(type, function (e) {
      var chain = [];
      for (var el = e.target; el && el.nodeType === 1; el = el.parentElement) chain.push(info(el));
      if (chain.length) report({event: type, chain: chain});
    }, false);
  });
  // Links of a scheme the browser does not load (the store's download links) never reach
  // the browser's navigation: the view is told instead.
  var webSchemes = ['http', 'https', 'about', 'data', 'blob', 'javascript'];
  document.addEventListener('click', function (e) {
    for (var el = e.target; el && el.nodeType === 1; el = el.parentElement) {
      if (el.tagName !== 'A' || !el.hasAttribute('href')) continue;
      var href = el.getAttribute('href').trim();
      var scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(href);
      if (scheme && webSchemes.indexOf(scheme[1].toLowerCase()) < 0) {
        e.preventDefault();
        // A click by the page's own script is not trusted.
        report({navigate: href, trusted: e.isTrusted === true});
      }
      return;
    }
  }, true);
  window.__vexaSinks = {
    connect: function (generation, entries) {
      var found = [];
      entries.forEach(function (entry) {
        var el = document.getElementById(entry.id) || document.getElementsByName(entry.id)[0];
        if (!el) return;
        el.addEventListener(entry.event, function () {
          report({sink: entry.index, generation: generation, event: entry.event, element: info(el)});
        }, false);
        found.push(entry.index);
      });
      return found;
    }
  };
})();)JS";

// `window.external` with the view's methods; each call asks the program through a prompt.
// %1 the mark, %2 the JSON array of method names.
constexpr char kExternalScript[] = R"JS((function () {
  var mark = %1;
  var external = {};
  %2.forEach(function (name) {
    external[name] = function () {
      var answer = window.prompt(mark + name, '');
      return answer === null ? undefined : answer;
    };
  });
  try { Object.defineProperty(window, 'external', {value: Object.freeze(external), configurable: false}); } catch (e) {}
})();)JS";

// Gives a value as a JSON literal that can stand in script source, quoted and escaped.
// QJsonDocument holds only an array or an object, so the value is wrapped in an array and the two
// brackets are cut off again: abc becomes ["abc"], 7 bytes, and mid(1, 5) leaves "abc" with its
// quotes.
QString JsonText(const QJsonValue& value) {
    QJsonArray holder{value};
    const QByteArray text = QJsonDocument(holder).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// Reads the object that the script's info() builds, or the same shape from FindElement. A key that
// is absent or not a string gives an empty field.
HtmlElement ElementFromJson(const QJsonObject& object) {
    const auto field = [&](const char* name) {
        return object.value(QLatin1String(name)).toString().toStdWString();
    };
    // Aggregate initialisation goes by position, so this order must stay that of HtmlElement's
    // members.
    return HtmlElement{field("tag"),       field("id"),        field("name"),
                       field("className"), field("innerHTML"), field("title")};
}

// The remote browser of the view: right-clicks and dropped files stay away from the page.
class EventSinkBrowser : public vexa::web::RemoteHtmlView {
  public:
    // Both references must outlive the browser's event handling. dropTarget is the view's own
    // flag, held by reference so that a later SetRegisterAsDropTarget counts from the next drag
    // event on.
    EventSinkBrowser(CDHtmlViewSpec& owner, const bool& dropTarget)
        : owner_(owner), dropTarget_(dropTarget) {
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
    }

  protected:
    // Returning true ends the event here; what is not swallowed goes on to the base filter, which
    // has its own work with it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            // The context menu policy belongs to each widget by itself, so a child widget added
            // later needs it set as well.
            case QEvent::ChildAdded:
                if (QObject* child = static_cast<QChildEvent*>(event)->child();
                    child && child->isWidgetType()) {
                    static_cast<QWidget*>(child)->setContextMenuPolicy(Qt::NoContextMenu);
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::RightButton) {
                    // The click is put as a window message, so that PreTranslateMessage decides
                    // about mouse and keys alike and a subclass can override both in one place.
                    // Only a FALSE answer lets the right-click go on.
                    MSG msg{};
                    msg.hwnd = owner_.GetSafeHwnd();
                    msg.message = event->type() == QEvent::MouseButtonPress ? WM_RBUTTONDOWN
                                                                            : WM_RBUTTONDBLCLK;
                    if (owner_.PreTranslateMessage(&msg)) {
                        return true;
                    }
                }
                break;
            }
            case QEvent::ContextMenu:
                return true;
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                // The flag is read at every drag event. Ignoring the event tells the drag's source
                // that nothing is accepted here, and returning true keeps the event from the
                // watched widget.
                if (!dropTarget_) {
                    event->ignore();
                    return true;
                }
                break;
            default:
                break;
        }
        return RemoteHtmlView::eventFilter(watched, event);
    }

  private:
    CDHtmlViewSpec& owner_;
    const bool& dropTarget_;
};

}  // namespace

// The mark is drawn anew for each view: 64 random bits as 16 hex digits, padded with zeros, so
// that 255 would read 00000000000000ff. InstallPageScripts writes it into the sink script, and
// AnswerPrompt takes a prompt that starts with it as a report.
CDHtmlViewSpec::CDHtmlViewSpec()
    : sinkMark_(QStringLiteral("\x01vexa-sink-%1\x01")
                    .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))) {}

// While this destructor runs, virtual calls reach this class's versions and no longer a
// subclass's. A subclass that needs its own OnDestroy must have the window destroyed earlier.
CDHtmlViewSpec::~CDHtmlViewSpec() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CDHtmlViewSpec::CreateView(CWnd* parent, UINT id, const RECT& rect) {
    return CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

// Runs the wiring before the view can navigate. The callbacks capture this, so OnDestroy has to
// detach them or they have to test alive_ themselves.
int CDHtmlViewSpec::OnCreate() {
    auto* browser = new EventSinkBrowser(*this, dropTarget_);
    browser_ = browser;
    browser_->page()->settings()->setUnknownUrlSchemePolicy(
        QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The answer is negated because OnBeforeNavigate2 returns true to cancel, while the decider
    // returns true to let the navigation go on.
    browser_->SetNavigationDecider(
        [this](const vexa::web::NavigationRequest& request) {
            return !OnBeforeNavigate2(request.url, request.mainFrame, request.userStarted);
        },
        false);
    // The flag is captured as its own shared pointer, so it can be read even after the view is
    // deleted. It is tested twice because the view may go between the load's signal and the timer.
    browser_->SetLoadFinishedHandler([this, alive = alive_](const std::wstring& url, bool ok) {
        if (!*alive) {
            return;
        }
        // The page answers script calls only once the load's signal has been handled.
        QTimer::singleShot(0, browser_, [this, alive, url, ok] {
            if (!*alive) {
                return;
            }
            if (ok) {
                // The order matters: OnNavigateComplete2 raises generation_ and holds the
                // document, and OnDocumentComplete then sinks the elements under that number.
                OnNavigateComplete2(url);
                OnDocumentComplete(url);
            } else {
                OnDocumentFailed(url);
            }
        });
    });
    // PreTranslateMessage takes only a message, so the state of Ctrl and Alt travels in members
    // for the length of this call. They are cleared afterwards; a right-click, which comes by
    // another way, is therefore judged as if neither key were down.
    browser_->SetKeyFilter([this](WPARAM key, bool ctrl, bool, bool alt) {
        MSG msg{};
        msg.hwnd = GetSafeHwnd();
        msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        msg.wParam = key;
        ctrlDown_ = ctrl;
        altDown_ = alt;
        const bool swallowed = PreTranslateMessage(&msg) != FALSE;
        ctrlDown_ = altDown_ = false;
        return swallowed;
    });
    browser_->SetPromptHandler(
        [this](const QUrl& origin, const QString& text) { return AnswerPrompt(origin, text); });
    // The scripts are injected when a document is created, so they must be in place before the
    // first navigation; a document that exists already would not get them.
    InstallPageScripts();
    browser_->Embed(GetWidget());
    return 0;
}

void CDHtmlViewSpec::OnDestroy() {
    *alive_ = false;
    // Must come before DropDocument: it disconnects only while a document is still held.
    DisconnectDocumentEvents();
    DropDocument();
    if (browser_) {
        // The page goes now, not when the widget tree is torn down; until the view goes with
        // it, it asks this object nothing more.
        browser_->SetNavigationDecider(nullptr, false);
        browser_->SetKeyFilter(nullptr);
        browser_->SetPromptHandler(nullptr);
        browser_->page()->triggerAction(QWebEnginePage::Stop);
        // From here on Navigate, NavigateLater, GetLocationURL and RunScript find no browser and
        // do nothing or report failure.
        browser_ = nullptr;
    }
}

// Fills the two script templates from the subclass's map and method list. Both are read once, at
// creation, so map entries or methods that appear later are not known to the page.
void CDHtmlViewSpec::InstallPageScripts() {
    QJsonArray events;
    if (const DHtmlEventMapEntry* map = GetDHtmlEventMap()) {
        for (const DHtmlEventMapEntry* entry = map; entry->kind != DHTMLEVENTMAPENTRY_END;
             ++entry) {
            const QString name = QString::fromStdString(EventNameOf(entry->dispid));
            // The comparison relies on the enum's order: NAME, CLASS and TAG are 0 to 2 and are
            // heard at the document, while ELEMENT entries are sunk later. Each event name is
            // taken once, since a second listener would report the same event twice.
            if (entry->kind <= DHTMLEVENTMAPENTRY_TAG && !name.isEmpty() &&
                !events.contains(name)) {
                events.append(name);
            }
        }
    }
    QWebEngineScriptCollection& scripts = browser_->page()->scripts();
    // The script is installed even with an empty event list, because it also reports clicks on
    // links of foreign schemes.
    QWebEngineScript sink;
    sink.setName(QStringLiteral("vexa-sinks"));
    sink.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // ConnectElementSinks must use this same world, or it would not find window.__vexaSinks.
    sink.setWorldId(QWebEngineScript::UserWorld);
    sink.setRunsOnSubFrames(false);
    // The two-argument form of arg() replaces both markers in one pass, so a percent sign inside
    // the inserted text is not taken for a marker.
    sink.setSourceCode(QString::fromLatin1(kSinkScript)
                           .arg(JsonText(sinkMark_), QString::fromUtf8(QJsonDocument(events).toJson(
                                                         QJsonDocument::Compact))));
    scripts.insert(sink);

    QJsonArray methods;
    for (const std::wstring& name : ExternalMethods()) {
        methods.append(QString::fromStdWString(name));
    }
    // Without methods the page keeps whatever window.external the browser itself gives it.
    if (methods.isEmpty()) {
        return;
    }
    QWebEngineScript external;
    external.setName(QStringLiteral("vexa-external"));
    external.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own scripts have to see this object, so it goes into their world, and into frames
    // as well; InvokeExternal gets the origin to tell the callers apart.
    external.setWorldId(QWebEngineScript::MainWorld);
    external.setRunsOnSubFrames(true);
    external.setSourceCode(
        QString::fromLatin1(kExternalScript)
            .arg(JsonText(QString::fromLatin1(kExternalMark)),
                 QString::fromUtf8(QJsonDocument(methods).toJson(QJsonDocument::Compact))));
    scripts.insert(external);
}

// Gives nothing for a prompt that is not the view's own or that is refused, and a string
// otherwise. The page's script stands still until this returns.
std::optional<QString> CDHtmlViewSpec::AnswerPrompt(const QUrl& origin, const QString& text) {
    if (!*alive_ || !browser_) {
        return std::nullopt;
    }
    // A report needs no answer, so the empty string only lets the page continue. The report and
    // the origin are copied into the timer, because the page may have moved on when it fires.
    if (text.startsWith(sinkMark_)) {
        const QJsonObject report =
            QJsonDocument::fromJson(text.mid(sinkMark_.size()).toUtf8()).object();
        // Whether the user clicked is decided now, close to the input that came before.
        const bool userStarted = report.contains(QStringLiteral("navigate")) &&
                                 report.value(QStringLiteral("trusted")).toBool() &&
                                 browser_->TakeUserGesture();
        // The page goes on at once; the handlers run afterwards.
        QTimer::singleShot(0, browser_, [this, alive = alive_, report, origin, userStarted] {
            if (*alive) {
                HandleSinkReport(report, origin, userStarted);
            }
        });
        return QString();
    }
    const QString externalMark = QString::fromLatin1(kExternalMark);
    if (!text.startsWith(externalMark)) {
        return std::nullopt;
    }
    // The name comes from the page as plain text, so it is looked up in the current list before
    // the subclass sees it.
    const std::wstring method = text.mid(externalMark.size()).toStdWString();
    const std::vector<std::wstring> offered = ExternalMethods();
    if (std::find(offered.begin(), offered.end(), method) == offered.end()) {
        return std::nullopt;
    }
    // A depth and not a flag, because another call may arrive while InvokeExternal is still
    // running. With two calls nested, the inner return brings 2 to 1 and the queued work waits;
    // only the outer return reaches 0 and releases it.
    ++externalDepth_;
    const std::optional<std::wstring> answer = InvokeExternal(origin, method);
    --externalDepth_;
    if (externalDepth_ == 0 && !afterExternal_.empty()) {
        // The queue is emptied before anything is scheduled, so each piece of work runs once. The
        // timers fire after this answer has gone back to the page, when scripts can be run in it
        // again.
        for (auto& work : std::exchange(afterExternal_, {})) {
            QTimer::singleShot(0, browser_, [alive = alive_, work = std::move(work)] {
                if (*alive) {
                    work();
                }
            });
        }
    }
    if (!answer) {
        return std::nullopt;
    }
    return QString::fromStdWString(*answer);
}

// Inside an external call the work is queued for AnswerPrompt to release. Use it for anything that
// needs an answer from the page, which RunScript refuses during the call.
void CDHtmlViewSpec::AfterExternalCall(std::function<void()> work) {
    if (externalDepth_ > 0) {
        afterExternal_.push_back(std::move(work));
    } else {
        work();
    }
}

void CDHtmlViewSpec::HandleSinkReport(const QJsonObject& report, const QUrl& origin,
                                      bool userStarted) {
    // Link reports are handled first because they carry no event name and would be dropped by the
    // test of dispid below.
    if (report.contains(QStringLiteral("navigate"))) {
        OnForeignSchemeLink(report.value(QStringLiteral("navigate")).toString().toStdWString(),
                            origin, userStarted);
        return;
    }
    const long dispid =
        EventDispidOf(report.value(QStringLiteral("event")).toString().toStdString());
    if (dispid == 0 || !GetSafeHwnd()) {
        return;
    }
    if (report.contains(QStringLiteral("sink"))) {
        const int generation = report.value(QStringLiteral("generation")).toInt();
        const auto index = static_cast<std::size_t>(report.value(QStringLiteral("sink")).toInt());
        // An element report counts only if it comes from the current document and its entry is
        // recorded as sunk. A click sent by the page of generation 3 but handled after generation
        // 4 was loaded is dropped here. A negative index turns into a huge number and matches no
        // sink.
        const bool live = generation == generation_ &&
                          std::any_of(elementSinks_.begin(), elementSinks_.end(),
                                      [&](const ElementSink& s) { return s.entryIndex == index; });
        if (live) {
            InvokeElementEvent(index, dispid,
                               ElementFromJson(report.value(QStringLiteral("element")).toObject()));
        }
        return;
    }
    // The cookie is set only after a load finished, so document events that come during loading,
    // or after the next navigation began, are dropped.
    if (!DocumentEventsConnected()) {
        return;
    }
    // The page lists the source element first and its ancestors after it; InvokeDocumentEvent
    // depends on that order to find the innermost match.
    std::vector<HtmlElement> chain;
    for (const QJsonValue& element : report.value(QStringLiteral("chain")).toArray()) {
        chain.push_back(ElementFromJson(element.toObject()));
    }
    InvokeDocumentEvent(dispid, chain);
}

void CDHtmlViewSpec::Navigate(const std::wstring& url) {
    if (browser_) {
        browser_->Navigate(url);
    }
}

// Meant for use inside OnBeforeNavigate2: the new load starts from the event loop and not within
// the decision about the old one. It takes its own copy of the address.
void CDHtmlViewSpec::NavigateLater(const std::wstring& url) {
    if (browser_) {
        QTimer::singleShot(0, browser_, [this, alive = alive_, url] {
            if (*alive) {
                Navigate(url);
            }
        });
    }
}

// On false the string is left as it was.
bool CDHtmlViewSpec::GetLocationURL(std::wstring* url) const {
    if (!browser_ || !url || browser_->url().isEmpty()) {
        return false;
    }
    *url = browser_->url().toString().toStdWString();
    return true;
}

void CDHtmlViewSpec::SetRegisterAsDropTarget(bool registered) {
    dropTarget_ = registered;
}

// Goes straight to the page's settings and is not remembered, so a call before the window exists
// has no effect.
void CDHtmlViewSpec::SetScrollBarsShown(bool shown) {
    if (browser_) {
        browser_->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
    }
}

// An override should call this one for a navigation it lets through; otherwise the old document
// stays held and its events stay connected. A navigation of a frame leaves the main document as it
// is.
bool CDHtmlViewSpec::OnBeforeNavigate2(const std::wstring&, bool mainFrame, bool) {
    if (mainFrame) {
        DisconnectDocumentEvents();
        DropDocument();
    }
    return false;
}

void CDHtmlViewSpec::OnNavigateComplete2(const std::wstring& url) {
    auto document = std::make_shared<HtmlDocument>();
    // The number is raised before use, so the first document is 1. The cookie takes the same
    // number and is never 0 here, which is what DocumentEventsConnected tests.
    document->generation = ++generation_;
    document->url = url;
    HoldDocument(std::move(document));
    documentCookie_ = generation_;
}

void CDHtmlViewSpec::OnDocumentComplete(const std::wstring&) {
    ConnectElementSinks();
}

// Collects the map's ELEMENT entries and asks the page to listen on them. S_OK means only that
// nothing had to be asked or that the request was sent; the sinks are recorded when the page
// answers.
HRESULT CDHtmlViewSpec::ConnectElementSinks() {
    const DHtmlEventMapEntry* map = GetDHtmlEventMap();
    if (map == nullptr) {
        return S_OK;
    }
    QJsonArray entries;
    for (std::size_t i = 0; map[i].kind != DHTMLEVENTMAPENTRY_END; ++i) {
        const DHtmlEventMapEntry& entry = map[i];
        if (entry.kind == DHTMLEVENTMAPENTRY_CONTROL) {
            // Pages here hold no embedded controls: a control entry finds nothing to sink.
            continue;
        }
        const QString event = QString::fromStdString(EventNameOf(entry.dispid));
        if (entry.kind != DHTMLEVENTMAPENTRY_ELEMENT || entry.name == nullptr || event.isEmpty() ||
            IsElementSinked(entry.name)) {
            continue;
        }
        // The index is the entry's place in the whole map, skipped entries included: if only the
        // third entry is of kind ELEMENT, the page gets 2. The page sends that number back in its
        // answer and in each later report.
        entries.append(QJsonObject{{QStringLiteral("index"), static_cast<int>(i)},
                                   {QStringLiteral("id"), QString::fromWCharArray(entry.name)},
                                   {QStringLiteral("event"), event}});
    }
    if (entries.isEmpty()) {
        return S_OK;
    }
    // The page answers once the script ran; an answer for an older document is dropped.
    const int generation = generation_;
    // A document without the sink script answers with an empty list instead of a script error.
    const QString script =
        QStringLiteral("window.__vexaSinks ? window.__vexaSinks.connect(%1, %2) : []")
            .arg(generation)
            .arg(QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
    // The callback runs after this method has returned and still reads the map, so
    // GetDHtmlEventMap must give a table that stays valid, such as a static one.
    browser_->page()->runJavaScript(
        script, QWebEngineScript::UserWorld,
        [this, alive = alive_, map, generation](const QVariant& found) {
            if (!*alive || generation != generation_ || !browser_) {
                return;
            }
            // The page names only the entries whose element it found; the others get no sink until
            // this method is called again.
            for (const QVariant& index : found.toList()) {
                const auto entryIndex = static_cast<std::size_t>(index.toInt());
                if (!IsElementSinked(map[entryIndex].name)) {
                    elementSinks_.push_back(ElementSink{entryIndex, map[entryIndex].name});
                }
            }
        });
    return S_OK;
}

void CDHtmlViewSpec::DisconnectElementSinks() {
    // The page's listeners go with its document; sinks of an older document are never
    // answered again.
    elementSinks_.clear();
    controlSinks_.clear();
}

// Without a held document nothing is changed, so callers disconnect first and drop the document
// afterwards.
void CDHtmlViewSpec::DisconnectDocumentEvents() {
    std::shared_ptr<const HtmlDocument> document;
    if (GetDocument(&document) == S_OK) {
        documentCookie_ = 0;
        DisconnectElementSinks();
    }
}

// Asks the page and waits for its answer. A null element pointer is allowed and makes this a plain
// test of existence. An inner HTML of 2048 characters is still returned, while one of 2049 comes
// back empty.
HRESULT CDHtmlViewSpec::FindElement(const std::wstring& id, HtmlElement* element) {
    std::shared_ptr<const HtmlDocument> document;
    if (id.empty() || GetDocument(&document) != S_OK) {
        return E_INVALIDARG;
    }
    QVariant found;
    const QString script =
        QStringLiteral(
            "(function (id) { var el = document.getElementById(id) ||"
            " document.getElementsByName(id)[0]; if (!el) return null;"
            " var html = el.innerHTML || '';"
            " return {tag: el.tagName || '', id: el.id || '', name: el.getAttribute('name') || '',"
            " className: el.getAttribute('class') || '', title: el.title || '',"
            " innerHTML: html.length <= 2048 ? html : ''}; })(%1)")
            .arg(JsonText(QString::fromStdWString(id)));
    // The script answers null for an element it cannot find. During an external call RunScript
    // refuses, so that also ends in E_FAIL.
    if (!RunScript(script, &found) || !found.isValid() || found.isNull()) {
        return E_FAIL;
    }
    if (element) {
        *element = ElementFromJson(QJsonObject::fromVariantMap(found.toMap()));
    }
    return S_OK;
}

// Compares the id as the map writes it, letter case included.
bool CDHtmlViewSpec::IsElementSinked(const std::wstring& id) const {
    return std::any_of(elementSinks_.begin(), elementSinks_.end(),
                       [&](const ElementSink& sink) { return sink.id == id; });
}

bool CDHtmlViewSpec::HasControlSink(const std::wstring& name) const {
    return std::any_of(controlSinks_.begin(), controlSinks_.end(), [&](const std::wstring& sink) {
        return QString::fromStdWString(sink).compare(QString::fromStdWString(name),
                                                     Qt::CaseInsensitive) == 0;
    });
}

// The name is looked up as one property of window, so a dotted path such as a.b finds nothing
// unless a property has exactly that name. The function's own return value is dropped; true means
// that it ran to its end.
bool CDHtmlViewSpec::CallPageFunction(const std::wstring& name) {
    std::shared_ptr<const HtmlDocument> document;
    if (GetDocument(&document) != S_OK) {
        return false;
    }
    const QString script =
        QStringLiteral(
            "(function () { var f = window[%1]; if (typeof f !== 'function') return false;"
            " try { f(); return true; } catch (e) { return false; } })()")
            .arg(JsonText(QString::fromStdWString(name)));
    QVariant called;
    return RunScript(script, &called) && called.toBool();
}

// The result pointer must not be null. On a refusal the result stays untouched, so callers test
// the return value first.
bool CDHtmlViewSpec::RunScript(const QString& script, QVariant* result) {
    if (!browser_ || InExternalCall()) {
        return false;  // the page waits for the program and would not answer
    }
    return vexa::web::RunScriptAndWait(*browser_->page(), script, *result);
}

// Has three kinds of answer: a text swallows the message and is logged, an empty string swallows
// it silently, and no value lets it pass.
std::optional<std::string> CDHtmlViewSpec::IgnoredInput(const MSG& msg, bool ctrl, bool alt) {
    const bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP ||
                     msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP;
    // The message kind is tested first because wParam is a key code only in key messages; in
    // others the same number means something else.
    if (key && ((msg.wParam >= VK_F1 && msg.wParam <= kVkF12) || msg.wParam == kVkHelp ||
                msg.wParam == VK_ESCAPE)) {
        return "Function key ignored\r\n";
    }
    // The message kind is not tested here: the caller must pass ctrl as true only for key
    // messages. Letter keys have the code of their capital letter, so N matches with or without
    // Shift.
    if (ctrl) {
        switch (msg.wParam) {
            case 'N':
                return "Ctrl-N ignored\r\n";
            case 'P':
                return "Ctrl-P ignored\r\n";
            case 'D':
                return "Ctrl-D ignored\r\n";
            default:
                break;
        }
    }
    if (alt && msg.wParam == VK_LEFT) {
        return "Atl-Left ignored\r\n";
    }
    if (alt && msg.wParam == VK_RIGHT) {
        return "Atl-Right ignored\r\n";
    }
    if (msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONDBLCLK) {
        return std::string();
    }
    return std::nullopt;
}

// TRUE means that the message is used up. The key state comes from the members that the key filter
// sets around its call; for calls from elsewhere both are false, so the Ctrl and Alt combinations
// are not recognised there.
BOOL CDHtmlViewSpec::PreTranslateMessage(MSG* msg) {
    if (msg == nullptr) {
        return FALSE;
    }
    if (const std::optional<std::string> line = IgnoredInput(*msg, ctrlDown_, altDown_)) {
        if (!line->empty()) {
            LOG_Verbose("%s", line->c_str());
        }
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}
