// The dispatch side of the synchronous `window.external` bridge and of the element event
// sinks, without a browser: a page's prompt text is read as a bridge request, methods are
// looked up in a table and answered as JSON, and element events go to the first matching
// row of an event map. Only pages of the program's own scheme get an answer.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::web {

// The scheme of the program's own pages.
inline constexpr char kAppScheme[] = "app";

// The mark that starts a prompt text meant for the bridge (page prompts without it are
// ordinary prompts).
inline constexpr char kBridgeMark[] = "\x01vexa-bridge\x01";

// True for an origin that may use the bridge: the program's own scheme only.
bool IsTrustedOrigin(const QUrl& origin);

// What a page element reports with an event.
struct ElementInfo {
    std::wstring tag;
    std::wstring className;
    std::wstring id;
    std::wstring innerHtml;
    std::wstring title;

    bool HasClass(const std::wstring& name) const;
};

// One bridge request read from a prompt text.
struct BridgeRequest {
    enum class Kind { Call, Event };
    Kind kind = Kind::Call;
    QString method;     // Call: the method name
    QJsonArray args;    // Call: the arguments
    QString eventType;  // Event: "click", ...
    ElementInfo element;
};

// The request in a prompt text; nothing when the text does not start with the mark or is
// not a well-formed request.
std::optional<BridgeRequest> ParseBridgeRequest(const QString& promptText);

// A method of `window.external`: JSON arguments in, a JSON result out (undefined for none).
using BridgeMethod = std::function<QJsonValue(const QJsonArray& args)>;

// An element event handler; the element as the page reported it.
using ElementHandler = std::function<void(const ElementInfo& element)>;

// One row of an element event map: the event type and the element class it reacts to.
struct ElementEventRow {
    QString eventType;
    std::wstring className;
    ElementHandler handler;
};

class BridgeDispatcher {
  public:
    // Methods answer synchronously: the page waits for the result. A posted method answers
    // the page at once with no result and runs after the page's call returned, so that it
    // may call back into the page's script.
    void AddMethod(const QString& name, BridgeMethod method);
    void AddPostedMethod(const QString& name, std::function<void()> method);
    void AddEventRow(const QString& eventType, const std::wstring& className,
                     ElementHandler handler);
    // The method names, for the page's `window.external`.
    std::vector<QString> MethodNames() const;

    // The answer to a prompt from origin: the JSON text to hand back, or nothing when the
    // prompt is no bridge request or the origin is not trusted (the prompt is then refused).
    // Work that must wait until the page's call returned is appended to `deferred`.
    std::optional<QString> Answer(const QUrl& origin, const QString& promptText,
                                  std::vector<std::function<void()>>& deferred) const;
    // An element event that a page of `origin` reported without waiting for an answer: its
    // handler, if any, goes to `deferred`. Anything but an event is ignored.
    void TakeEvent(const QUrl& origin, const QString& reportText,
                   std::vector<std::function<void()>>& deferred) const;

    // The handler of the first row whose event type and class match; null when none.
    const ElementHandler* FindEventHandler(const QString& eventType,
                                           const ElementInfo& element) const;

  private:
    struct Method {
        BridgeMethod call;
        std::function<void()> posted;
    };

    void DeferHandler(const BridgeRequest& event,
                      std::vector<std::function<void()>>& deferred) const;
    std::map<QString, Method> methods_;
    std::vector<ElementEventRow> rows_;
};

}  // namespace vexa::web
