/*
 * Reads bridge requests out of marked page text and finds the registered code that serves them.
 * Answer handles prompts, where the page waits for JSON; TakeEvent handles reports that expect no
 * reply. Both check the origin, parse the text with ParseBridgeRequest and append work that has to
 * wait to the caller's list, which the caller must run once the page has gone on. The tables of
 * methods and event rows are filled beforehand through the Add methods.
 */
#include "platform/web/bridge_dispatch.h"

#include <QJsonDocument>

namespace vexa::web {

namespace {

QString AnswerText(const QJsonValue& result) {
    QJsonObject answer;
    answer.insert(QStringLiteral("ok"), true);
    // An undefined result leaves the key out: the text is then {"ok":true}, and the page reads
    // .result as undefined. A result of 5 gives {"ok":true,"result":5}.
    if (!result.isUndefined()) {
        answer.insert(QStringLiteral("result"), result);
    }
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

std::wstring Field(const QJsonObject& object, const char* name) {
    // A missing value or one that is not a string gives an empty string.
    return object.value(QLatin1String(name)).toString().toStdWString();
}

}  // namespace

bool IsTrustedOrigin(const QUrl& origin) {
    return origin.scheme() == QLatin1String(kAppScheme);
}

// Compares whole words of the class attribute. In "btn  on" the words end at 3, 4 and 7; the
// second is empty because of the double space and is skipped. "on" matches, "bt" does not, and an
// empty name matches nothing.
bool ElementInfo::HasClass(const std::wstring& name) const {
    std::size_t start = 0;
    while (start <= className.size()) {
        std::size_t end = className.find_first_of(L" \t\r\n\f", start);
        if (end == std::wstring::npos) {
            end = className.size();
        }
        if (end > start && className.compare(start, end - start, name) == 0 &&
            end - start == name.size()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::optional<BridgeRequest> ParseBridgeRequest(const QString& promptText) {
    const QString mark = QString::fromLatin1(kBridgeMark);
    if (!promptText.startsWith(mark)) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(promptText.mid(mark.size()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    BridgeRequest request;
    // A text that has both "call" and "event" counts as a call. Missing or non-array "args" become
    // an empty list, so a method has to check the number of its arguments itself.
    if (object.value(QStringLiteral("call")).isString()) {
        request.kind = BridgeRequest::Kind::Call;
        request.method = object.value(QStringLiteral("call")).toString();
        request.args = object.value(QStringLiteral("args")).toArray();
        return request;
    }
    if (object.value(QStringLiteral("event")).isString() &&
        object.value(QStringLiteral("element")).isObject()) {
        request.kind = BridgeRequest::Kind::Event;
        request.eventType = object.value(QStringLiteral("event")).toString();
        const QJsonObject element = object.value(QStringLiteral("element")).toObject();
        // The values are in the order of the members of ElementInfo; reordering those means
        // reordering these.
        request.element = {Field(element, "tag"), Field(element, "className"), Field(element, "id"),
                           Field(element, "innerHTML"), Field(element, "title")};
        return request;
    }
    return std::nullopt;
}

void BridgeDispatcher::AddMethod(const QString& name, BridgeMethod method) {
    // One of the two functions is set and the other left empty, since Answer tells the kinds apart
    // by whether posted is set. A name added again, by either method, replaces the earlier entry.
    methods_[name] = Method{std::move(method), nullptr};
}

void BridgeDispatcher::AddPostedMethod(const QString& name, std::function<void()> method) {
    methods_[name] = Method{nullptr, std::move(method)};
}

void BridgeDispatcher::AddEventRow(const QString& eventType, const std::wstring& className,
                                   ElementHandler handler) {
    // The order of these calls matters: FindEventHandler takes the first row that matches.
    rows_.push_back({eventType, className, std::move(handler)});
}

std::vector<QString> BridgeDispatcher::MethodNames() const {
    std::vector<QString> names;
    for (const auto& [name, method] : methods_) {
        names.push_back(name);
    }
    return names;
}

std::optional<QString> BridgeDispatcher::Answer(
    const QUrl& origin, const QString& promptText,
    std::vector<std::function<void()>>& deferred) const {
    if (!IsTrustedOrigin(origin)) {
        return std::nullopt;
    }
    const std::optional<BridgeRequest> request = ParseBridgeRequest(promptText);
    if (!request) {
        return std::nullopt;
    }
    if (request->kind == BridgeRequest::Kind::Event) {
        DeferHandler(*request, deferred);
        // The page gets the same answer whether or not a row matched the event.
        return AnswerText(QJsonValue(QJsonValue::Undefined));
    }
    const auto found = methods_.find(request->method);
    // An unknown name gives no answer, which the page's script turns into a thrown error.
    if (found == methods_.end()) {
        return std::nullopt;
    }
    if (found->second.posted) {
        deferred.push_back(found->second.posted);
        return AnswerText(QJsonValue(QJsonValue::Undefined));
    }
    return AnswerText(found->second.call(request->args));
}

void BridgeDispatcher::TakeEvent(const QUrl& origin, const QString& reportText,
                                 std::vector<std::function<void()>>& deferred) const {
    if (!IsTrustedOrigin(origin)) {
        return;
    }
    const std::optional<BridgeRequest> request = ParseBridgeRequest(reportText);
    if (request && request->kind == BridgeRequest::Kind::Event) {
        DeferHandler(*request, deferred);
    }
}

void BridgeDispatcher::DeferHandler(const BridgeRequest& event,
                                    std::vector<std::function<void()>>& deferred) const {
    // The handler runs afterwards and may call the page's script.
    if (const ElementHandler* handler = FindEventHandler(event.eventType, event.element)) {
        // The handler and the element are copied into the closure. The request is gone when the
        // work runs, and a row added meanwhile may move the rows in memory.
        deferred.push_back([handler = *handler, element = event.element] { handler(element); });
    }
}

const ElementHandler* BridgeDispatcher::FindEventHandler(const QString& eventType,
                                                         const ElementInfo& element) const {
    for (const ElementEventRow& row : rows_) {
        if (row.eventType == eventType && element.HasClass(row.className)) {
            return &row.handler;
        }
    }
    return nullptr;
}

}  // namespace vexa::web
