/*
 * Wraps a web engine view as a control that shows pages of the app scheme and lets program and
 * page call each other. Navigate puts a script into the page that builds window.external from the
 * registered methods; its calls arrive as prompts and its clicks as console messages, and
 * BridgePage hands both to the dispatcher. In the other direction, RunScript waits for a script's
 * value, and the function calls are built on it. Methods have to be registered before Navigate,
 * because their names are written into the script there.
 */
#include "platform/web/html_view.h"

#include <QContextMenuEvent>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "platform/web/browser_keys.h"
#include "platform/web/script_wait.h"
#include "platform/web/web_environment.h"

namespace vexa::web {

namespace {

// Defines `window.external` with the program's methods and reports clicks; only in pages of
// the program's scheme. %1 is the JSON array of method names.
constexpr char kBridgeScript[] = R"JS((function () {
  if (location.protocol !== 'app:') return;
  var mark = '\u0001vexa-bridge\u0001';
  function ask(request) {
    var answer = window.prompt(mark + JSON.stringify(request), '');
    if (answer === null || answer === undefined) throw new Error('The program refused the call.');
    return JSON.parse(answer);
  }
  var external = {};
  %1.forEach(function (name) {
    external[name] = function () {
      return ask({call: name, args: Array.prototype.slice.call(arguments)}).result;
    };
  });
  Object.defineProperty(window, 'external', {value: Object.freeze(external), configurable: false});
  // Clicks are told without waiting: their handlers call the page's script, which must not
  // be held up by a question still open.
  document.addEventListener('click', function (e) {
    var el = e.target;
    if (!el || el.nodeType !== 1) return;
    console.log(mark + JSON.stringify({event: 'click', element: {tag: el.tagName,
        className: el.getAttribute('class') || '', id: el.id || '', innerHTML: el.innerHTML,
        title: el.title || ''}}));
  }, false);
})();)JS";

// InstallBridgeScript finds the script of an earlier navigation by this name in order to replace
// it.
constexpr char kBridgeScriptName[] = "vexa-bridge";

}  // namespace

// Receives what the page sends and decides where it may navigate. It works on the owner's tables
// and callbacks, so the owner must outlive it.
class BridgePage : public QWebEnginePage {
  public:
    BridgePage(CHtmlView& owner, QObject* parent)
        : QWebEnginePage(LocalProfile(), parent), owner_(owner) {}

  protected:
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString&,
                          QString* result) override {
        std::vector<std::function<void()>> deferred;
        // While the depth is above 0, RunScript refuses: the page stands still inside its prompt
        // and could not deliver a script's value. A counter also copes with a prompt that arrives
        // during another one.
        ++owner_.bridgeCallDepth_;
        const std::optional<QString> answer = owner_.bridge_.Answer(origin, text, deferred);
        --owner_.bridgeCallDepth_;
        RunAfterwards(deferred);
        if (!answer) {
            // The page's prompt then returns null, and the script's ask function throws an error
            // there.
            return false;
        }
        *result = *answer;
        return true;
    }

    // Neither opens a dialog: an alert is dropped and a confirm is answered with no.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        // Marked messages are event reports. They are taken out here even when they match no row,
        // so they do not show up in the log.
        if (message.startsWith(QLatin1String(kBridgeMark))) {
            std::vector<std::function<void()>> deferred;
            owner_.bridge_.TakeEvent(url(), message, deferred);
            RunAfterwards(deferred);
            return;
        }
        if (!owner_.silent_) {
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
        }
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // Frames inside the page are held to the app scheme whether or not a filter is set.
        if (!isMainFrame) {
            return url.scheme() == QLatin1String(kAppScheme);
        }
        // Once a filter is set, its result alone decides for the main frame, and the scheme test
        // below no longer applies.
        if (owner_.navigationFilter_) {
            return owner_.navigationFilter_(url.toString().toStdWString());
        }
        return url.scheme() == QLatin1String(kAppScheme);
    }

  private:
    // Work a page's report leaves for later runs once the page has gone on.
    void RunAfterwards(std::vector<std::function<void()>>& deferred) {
        for (auto& work : deferred) {
            // A timer of 0 ms runs the work from the event loop, after the prompt or console call
            // has returned, so the work may run scripts in the page. With the page as context,
            // work still waiting is dropped if the page is destroyed.
            QTimer::singleShot(0, this, std::move(work));
        }
    }

    CHtmlView& owner_;
};

class BrowserWidget : public QWebEngineView {
  public:
    // The browser filters its own events so that FilterBrowserKeys hears of new children and can
    // watch them as well.
    explicit BrowserWidget(CHtmlView& owner) : owner_(owner) { installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (FilterBrowserKeys(this, event, owner_.keyFilter_)) {
            return true;
        }
        return QWebEngineView::eventFilter(watched, event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // The event is accepted even when the owner has no menu to show, so the engine's own menu
        // does not appear.
        owner_.ShowContextMenu(event->globalPos());
        event->accept();
    }

  private:
    CHtmlView& owner_;
};

CHtmlView::CHtmlView() : browser_(new BrowserWidget(*this)) {
    // The browser is the page's parent and deletes it, so page_ is valid as long as the browser
    // is.
    page_ = new BridgePage(*this, browser_.data());
    browser_->setPage(page_);
    browser_->setContextMenuPolicy(Qt::DefaultContextMenu);
    browser_->setAcceptDrops(false);
    QObject::connect(page_, &QWebEnginePage::loadStarted, browser_.data(), [this] {
        // Scripts are refused until a first load has started; see RunScript.
        hasDocument_ = true;
        loading_ = true;
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, browser_.data(), [this](bool ok) {
        // Both flags are set before the callback, so a callback that calls WaitForLoad gets this
        // load's outcome at once.
        loading_ = false;
        lastLoadOk_ = ok;
        if (loadFinished_) {
            loadFinished_(page_->url().toString().toStdWString(), ok);
        }
    });
}

CHtmlView::~CHtmlView() {
    // Deleted in the body, while the members that the browser and its page refer to still exist.
    delete browser_.data();
}

bool CHtmlView::HasDocument() const {
    return hasDocument_;
}

void CHtmlView::SetSilent(bool silent) {
    silent_ = silent;
}

bool CHtmlView::HasScriptFunction(const std::wstring& name) const {
    // Written as JSON, the name becomes a quoted and escaped string literal, so quotes in it
    // cannot end the literal early.
    const QString nameJson = ScriptValueToJson(ScriptValue{name});
    QVariant result;
    return RunScript(
               (QStringLiteral("typeof window[%1] === 'function'").arg(nameJson)).toStdWString(),
               result) &&
           result.toBool();
}

// Calls a function of the page and waits for its value. False means that the script could not run,
// the function does not exist or it threw; result is then left as it was. A function that returns
// undefined counts as a success, with the value null.
bool CHtmlView::InvokeScriptFunction(const std::wstring& name,
                                     const std::vector<ScriptValue>& arguments,
                                     ScriptValue& result) {
    QStringList args;
    for (const ScriptValue& argument : arguments) {
        args.append(ScriptValueToJson(argument));
    }
    // The wrapper tells a thrown error from any value the function returns.
    const QString script =
        QStringLiteral(
            "(function () { var f = window[%1]; if (typeof f !== 'function') return {ok: false};"
            " try { var v = f(%2); return {ok: true, value: v === undefined ? null : v}; }"
            " catch (e) { return {ok: false}; } })()")
            .arg(ScriptValueToJson(ScriptValue{name}), args.join(QLatin1Char(',')));
    QVariant answer;
    if (!RunScript(script.toStdWString(), answer)) {
        return false;
    }
    const QVariantMap map = answer.toMap();
    if (!map.value(QStringLiteral("ok")).toBool()) {
        return false;
    }
    result = ScriptValueFromVariant(map.value(QStringLiteral("value")));
    return true;
}

void CHtmlView::AddPostedMethod(const std::wstring& name, std::function<void()> method) {
    bridge_.AddPostedMethod(QString::fromStdWString(name), std::move(method));
}

void CHtmlView::AddClickRow(const std::wstring& className, ElementHandler handler) {
    bridge_.AddEventRow(QStringLiteral("click"), className, std::move(handler));
}

void CHtmlView::Embed(QWidget* parent) {
    // A layout the parent already has is used as it is; the zero margins apply to one made here.
    // Adding the browser makes it a child of the parent widget.
    if (parent->layout() == nullptr) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(browser_.data());
    browser_->show();
}

QWidget* CHtmlView::Widget() const {
    return browser_.data();
}

bool CHtmlView::Navigate(const std::wstring& url) {
    const QUrl address(QString::fromStdWString(url));
    if (address.scheme() != QLatin1String(kAppScheme)) {
        return false;
    }
    // This comes before the load because the script is injected when the new document is created.
    // A method added later is missing from window.external until the next navigation.
    InstallBridgeScript();
    // Set here because loadStarted may arrive later: a WaitForLoad straight after this call would
    // otherwise see no load running and return the outcome of the one before.
    loading_ = true;
    page_->load(address);
    return true;
}

std::wstring CHtmlView::Url() const {
    return page_->url().toString().toStdWString();
}

void CHtmlView::SetNavigationFilter(std::function<bool(const std::wstring&)> filter) {
    navigationFilter_ = std::move(filter);
}

void CHtmlView::SetKeyFilter(std::function<bool(WPARAM, bool, bool, bool)> filter) {
    keyFilter_ = std::move(filter);
}

void CHtmlView::SetContextMenuHook(
    std::function<std::vector<WebMenuItem>(const std::wstring&)> build,
    std::function<void(UINT)> chosen) {
    buildMenu_ = std::move(build);
    menuChosen_ = std::move(chosen);
}

void CHtmlView::SetLoadFinishedHandler(std::function<void(const std::wstring&, bool)> handler) {
    loadFinished_ = std::move(handler);
}

std::wstring CHtmlView::SelectedText() const {
    return page_->selectedText().toStdWString();
}

void CHtmlView::CopySelection() {
    page_->triggerAction(QWebEnginePage::Copy);
}

void CHtmlView::SelectAllText() {
    page_->triggerAction(QWebEnginePage::SelectAll);
}

bool CHtmlView::RunScript(const std::wstring& script, QVariant& result) const {
    // Inside a synchronous bridge call the page is waiting for its answer, so waiting here for a
    // script would hold up both sides. Methods that need the page's script are to be added as
    // posted methods.
    if (bridgeCallDepth_ > 0 || !hasDocument_) {
        return false;
    }
    return vexa::web::RunScriptAndWait(*page_, QString::fromStdWString(script), result);
}

// Runs a local event loop until the load ends or the time is up, so other events, and the
// callbacks they lead to, are handled during the call.
bool CHtmlView::WaitForLoad(int timeoutMs) {
    if (loading_) {
        QEventLoop loop;
        QObject::connect(page_, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
        // The loop is the timer's context, so a timer that is still pending when the load ends
        // first goes away with it.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // After a timeout loading_ is still true. With 500 ms for a load that takes 800, the result is
    // false, and the load itself goes on.
    return !loading_ && lastLoadOk_;
}

void CHtmlView::InstallBridgeScript() {
    QJsonArray names;
    for (const QString& name : bridge_.MethodNames()) {
        names.append(name);
    }
    QWebEngineScriptCollection& scripts = page_->scripts();
    // Without this, each navigation would add one more copy, and older copies would carry older
    // lists of names.
    for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kBridgeScriptName))) {
        scripts.remove(old);
    }
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kBridgeScriptName));
    // Creation of the document comes before the page's own scripts, so these find window.external
    // ready. The main world is the one they share; in another world the object would be hidden
    // from them.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(
        QString::fromLatin1(kBridgeScript)
            .arg(QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact))));
    scripts.insert(script);
}

void CHtmlView::ShowContextMenu(const QPoint& at) {
    if (!buildMenu_) {
        return;
    }
    QMenu menu(browser_.data());
    // The menu is built anew for each request from the text selected at that moment, and the
    // item's id travels in the action's data.
    for (const WebMenuItem& item : buildMenu_(SelectedText())) {
        QAction* action = menu.addAction(QString::fromStdWString(item.text));
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    // A menu closed without a choice gives null, and the callback is not called.
    if (QAction* chosen = menu.exec(at); chosen && menuChosen_) {
        menuChosen_(chosen->data().toUInt());
    }
}

// Gives a value as JSON text that can stand in a script as a literal. An empty value becomes null.
QString ScriptValueToJson(const ScriptValue& value) {
    QJsonArray holder;
    std::visit(
        [&holder](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                holder.append(QJsonValue(QJsonValue::Null));
            } else if constexpr (std::is_same_v<T, std::wstring>) {
                holder.append(QString::fromStdWString(v));
            } else {
                holder.append(v);
            }
        },
        value);
    // The array's one element, without its brackets.
    const QByteArray text = QJsonDocument(holder).toJson(QJsonDocument::Compact);
    // The value was wrapped because a JSON document holds an array or an object, not a bare value.
    // The text a gives ["a"], 5 characters long; the 3 from position 1 are "a" with its quotes.
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

ScriptValue ScriptValueFromVariant(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toInt();
        case QMetaType::Double: {
            const double number = value.toDouble();
            if (number == static_cast<double>(static_cast<int>(number))) {
                return static_cast<int>(number);
            }
            return number;
        }
        case QMetaType::QString:
            return value.toString().toStdWString();
        default:
            // Null, lists and objects end here as an empty value, so a page function has to return
            // a plain value to be understood.
            return std::monostate{};
    }
}

}  // namespace vexa::web
