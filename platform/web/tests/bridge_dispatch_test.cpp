/*
 * Drives BridgeDispatcher without a browser. A call or an event is JSON text behind kBridgeMark,
 * handed to Answer() together with the origin of the page that sent it. Answer() returns the JSON
 * reply, or nothing when it refuses; posted methods and event handlers go into the deferred list,
 * which the caller has to run afterwards. The last test covers the conversion of script values to
 * JSON and back from QVariant.
 */
#include "platform/web/bridge_dispatch.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "platform/web/html_view.h"

namespace vexa::web {
namespace {

const QUrl kOwnPage(QStringLiteral("app://skin"));

// The JSON part is read as UTF-8 because one request below carries Chinese text.
QString Request(const char* json) {
    return QString::fromLatin1(kBridgeMark) + QString::fromUtf8(json);
}

// Text that is not a JSON object gives an empty object, so a bad reply fails the expectations on
// its keys and does not crash the test.
QJsonObject Parsed(const QString& answer) {
    return QJsonDocument::fromJson(answer.toUtf8()).object();
}

TEST(BridgeDispatchTest, MethodsGetJsonArgumentsAndAnswerJsonResults) {
    BridgeDispatcher bridge;
    bridge.AddMethod(QStringLiteral("Add"), [](const QJsonArray& args) {
        return QJsonValue(args.at(0).toInt() + args.at(1).toInt());
    });
    // Undefined stands for a method without a result.
    bridge.AddMethod(QStringLiteral("Nothing"),
                     [](const QJsonArray&) { return QJsonValue(QJsonValue::Undefined); });
    std::vector<std::function<void()>> deferred;

    const auto sum = bridge.Answer(kOwnPage, Request(R"({"call":"Add","args":[2,40]})"), deferred);
    ASSERT_TRUE(sum);
    EXPECT_EQ(Parsed(*sum).value(QStringLiteral("result")).toInt(), 42);
    const auto none = bridge.Answer(kOwnPage, Request(R"({"call":"Nothing","args":[]})"), deferred);
    ASSERT_TRUE(none);
    EXPECT_TRUE(Parsed(*none).value(QStringLiteral("ok")).toBool());
    // The reply still says ok but leaves the key out, which keeps "no result" apart from a result
    // of null.
    EXPECT_FALSE(Parsed(*none).contains(QStringLiteral("result")));
    // Plain methods run inside Answer() itself and leave nothing to do later.
    EXPECT_TRUE(deferred.empty());
}

TEST(BridgeDispatchTest, RefusesUntrustedOriginsUnknownMethodsAndPlainPrompts) {
    BridgeDispatcher bridge;
    int calls = 0;
    bridge.AddMethod(QStringLiteral("M"), [&](const QJsonArray&) {
        ++calls;
        return QJsonValue(1);
    });
    std::vector<std::function<void()>> deferred;
    const QString call = Request(R"({"call":"M","args":[]})");
    // The call is well formed and its method exists, so the origin alone is the reason for each
    // refusal.
    for (const char* origin :
         {"https://example.com", "http://127.0.0.1", "file:///tmp", "data:text/html,x", ""}) {
        EXPECT_FALSE(bridge.Answer(QUrl(QString::fromLatin1(origin)), call, deferred)) << origin;
    }
    // From here on the origin is right and the request is at fault: an unknown method, a text
    // without the mark, broken JSON, and an array where an object is expected.
    EXPECT_FALSE(bridge.Answer(kOwnPage, Request(R"({"call":"Other","args":[]})"), deferred));
    EXPECT_FALSE(bridge.Answer(kOwnPage, QStringLiteral("What is your name?"), deferred));
    EXPECT_FALSE(bridge.Answer(kOwnPage, Request("{not json"), deferred));
    EXPECT_FALSE(bridge.Answer(kOwnPage, Request("[1,2]"), deferred));
    EXPECT_EQ(calls, 0);
}

TEST(BridgeDispatchTest, PostedMethodsAndEventsRunAfterThePageWasAnswered) {
    BridgeDispatcher bridge;
    int changes = 0;
    std::wstring clicked;
    bridge.AddPostedMethod(QStringLiteral("AllCheckChange"), [&] { ++changes; });
    bridge.AddEventRow(QStringLiteral("click"), L"lnkbtn",
                       [&](const ElementInfo& element) { clicked = element.id; });
    std::vector<std::function<void()>> deferred;

    EXPECT_TRUE(
        bridge.Answer(kOwnPage, Request(R"({"call":"AllCheckChange","args":[]})"), deferred));
    EXPECT_TRUE(bridge.Answer(
        kOwnPage,
        Request(
            R"({"event":"click","element":{"tag":"A","className":"x lnkbtn","id":"delete_sms_1","innerHTML":"删除","title":""}})"),
        deferred));
    // Both requests were answered, yet neither function has run. A handler may want to call a
    // script, which cannot work while the page still waits for its answer.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(clicked.empty());
    // One entry for the posted call and one for the click.
    ASSERT_EQ(deferred.size(), 2u);
    for (auto& work : deferred) {
        work();
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicked, L"delete_sms_1");
}

TEST(BridgeDispatchTest, EventMapIsWalkedInOrderAndMatchesWholeClassNames) {
    BridgeDispatcher bridge;
    std::string hit;
    // The order of adding decides, not the order of the words in the class attribute: "lnkbtn
    // msg_selector" gives "selector" because this row was added first. For the same reason the
    // second lnkbtn row is never reached.
    bridge.AddEventRow(QStringLiteral("click"), L"msg_selector",
                       [&](const ElementInfo&) { hit = "selector"; });
    bridge.AddEventRow(QStringLiteral("click"), L"lnkbtn",
                       [&](const ElementInfo&) { hit = "first"; });
    bridge.AddEventRow(QStringLiteral("click"), L"lnkbtn",
                       [&](const ElementInfo&) { hit = "second"; });

    struct Case {
        const wchar_t* className;
        const char* expected;
    } cases[] = {
        {L"lnkbtn", "first"},
        {L"big lnkbtn", "first"},
        {L"lnkbtn msg_selector", "selector"},
        {L"lnkbtnx", ""},
        {L"xlnkbtn", ""},
        {L"", ""},
        {L"\tmsg_selector\n", "selector"},
    };
    for (const Case& c : cases) {
        // Without this a class that matches no row would show the hit of the case before it.
        hit.clear();
        ElementInfo element;
        element.className = c.className;
        if (const ElementHandler* handler =
                bridge.FindEventHandler(QStringLiteral("click"), element)) {
            (*handler)(element);
        }
        // The message narrows the name character by character, which works because the names are
        // plain ASCII.
        EXPECT_EQ(hit, c.expected) << std::string(c.className, c.className + wcslen(c.className));
    }
    ElementInfo link;
    link.className = L"lnkbtn";
    // The class has rows, but for "click" only: the event name must match too.
    EXPECT_EQ(bridge.FindEventHandler(QStringLiteral("dblclick"), link), nullptr);
}

TEST(BridgeDispatchTest, ScriptValuesBecomeJsonLiterals) {
    EXPECT_EQ(ScriptValueToJson(ScriptValue{true}), QStringLiteral("true"));
    EXPECT_EQ(ScriptValueToJson(ScriptValue{-1}), QStringLiteral("-1"));
    EXPECT_EQ(ScriptValueToJson(ScriptValue{std::monostate{}}), QStringLiteral("null"));
    // The double quote and the backslash get escaped; the single quote and the slash stay as they
    // are, since they need no escape within a double-quoted literal.
    EXPECT_EQ(ScriptValueToJson(ScriptValue{std::wstring(L"a'b\"c\\</script>")}),
              QStringLiteral("\"a'b\\\"c\\\\</script>\""));
    // Script numbers can arrive as doubles. 3.0 has no fraction and becomes the int 3; were it
    // kept as a double, std::get<int> would throw.
    EXPECT_EQ(std::get<int>(ScriptValueFromVariant(QVariant(3.0))), 3);
    EXPECT_EQ(std::get<std::wstring>(ScriptValueFromVariant(QVariant(QStringLiteral("我")))),
              L"我");
}

}  // namespace
}  // namespace vexa::web
