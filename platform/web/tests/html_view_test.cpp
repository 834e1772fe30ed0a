// The web view with a real browser, offscreen: the bridge, element clicks, script calls and
// the filters. Each test loads one small page of a temporary root.
#include "platform/web/html_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/web/app_scheme.h"
#include "platform/web/remote_html_view.h"
#include "testsupport/temp_folders.h"

namespace vexa::web {
namespace {

// The function keys have consecutive codes, so four after F1 is F5.
constexpr WPARAM kF5 = VK_F1 + 4;

// The page keeps its state in globals that the tests read back by script: keys collects each key
// that got through, as "a;", and AskProgram calls two program methods within one script call.
constexpr char kPage[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var keys = '';
var answers = [];
document.addEventListener('keydown', function (e) { keys += e.key + ';'; });
function Twice(n) { return n * 2; }
function Echo(text) { return text; }
function Fails() { throw new Error('no'); }
function AskProgram() {
  answers.push(window.external.Sum(20, 22));
  answers.push(window.external.Greet('我'));
  return answers.join(',');
}
</script></head><body>
<a class="lnkbtn" id="delete_sms_12345" title="删除" href="javascript:void(0)">删除</a>
<input type="checkbox" class="msg_selector" id="sel">
</body></html>)HTML";

// Turns the event loop in slices of up to 20 ms, because the browser's results arrive through this
// thread's events and a plain sleep would hold them back. The condition is asked once more at the
// end, so it must give the same answer when repeated.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

class HtmlViewTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        folders_.WriteFile("pages/page.htm", kPage);
        // Points the host "test" at this test's own folder; it has to be there before a view
        // navigates.
        AppRoots().SetRoot(QStringLiteral("test"), folders_.root() + "/pages");
        host_.resize(400, 300);
    }

    // Bridge methods and event rows must be added before this call, as it makes the first
    // navigation. A failed ASSERT leaves only this helper, and the test body goes on.
    void Load(CHtmlView& view) {
        view.Embed(&host_);
        host_.show();
        ASSERT_TRUE(view.Navigate(L"app://test/page.htm"));
        ASSERT_TRUE(view.WaitForLoad(60000));
    }

    // A script that gets no answer marks the test as failed and yields an empty text. Scripts run
    // only for their effect end in '' to have a plain value.
    std::wstring Eval(CHtmlView& view, const wchar_t* script) {
        QVariant value;
        EXPECT_TRUE(view.RunScript(script, value));
        return value.toString().toStdWString();
    }

    // Outlives the views, which are locals of the test bodies.
    QWidget host_;
};

TEST_F(HtmlViewTest, PageCallsTheProgramSynchronouslyAndProgramCallsThePage) {
    CHtmlView view;
    view.Bridge().AddMethod(QStringLiteral("Sum"), [](const QJsonArray& args) {
        return QJsonValue(args.at(0).toInt() + args.at(1).toInt());
    });
    view.Bridge().AddMethod(QStringLiteral("Greet"), [](const QJsonArray& args) {
        return QJsonValue(QStringLiteral("你好") + args.at(0).toString());
    });
    Load(view);
    EXPECT_TRUE(view.HasDocument());

    ScriptValue result;
    // A nested case: while the program waits for AskProgram, the page calls Sum and Greet and
    // waits for the program. 20 + 22 gives 42, which the page joins with the greeting by a comma.
    ASSERT_TRUE(view.InvokeScriptFunction(L"AskProgram", {}, result));
    EXPECT_EQ(std::get<std::wstring>(result), L"42,你好我");
    ASSERT_TRUE(view.InvokeScriptFunction(L"Twice", {ScriptValue{21}}, result));
    EXPECT_EQ(std::get<int>(result), 42);
    // Quotes, a backslash and a closing script tag must come back unchanged after being written
    // into the script as a literal.
    ASSERT_TRUE(view.InvokeScriptFunction(
        L"Echo", {ScriptValue{std::wstring(L"a'b\"c\\</script>")}}, result));
    EXPECT_EQ(std::get<std::wstring>(result), L"a'b\"c\\</script>");
    EXPECT_TRUE(view.HasScriptFunction(L"Twice"));
    EXPECT_FALSE(view.HasScriptFunction(L"Missing"));
    EXPECT_FALSE(view.InvokeScriptFunction(L"Missing", {}, result));
    // An exception in the page's function counts as a failed call, just like a missing function.
    EXPECT_FALSE(view.InvokeScriptFunction(L"Fails", {}, result));
    // The page cannot replace the program's methods.
    EXPECT_EQ(
        Eval(view,
             L"window.external = {Sum: function(){return 0;}}; String(window.external.Sum(1, 2))"),
        L"3");
}

TEST_F(HtmlViewTest, ClicksReachTheFirstMatchingRowAfterThePageHandledThem) {
    CHtmlView view;
    std::vector<std::wstring> seen;
    bool checkedWhenReported = false;
    view.Bridge().AddEventRow(QStringLiteral("click"), L"lnkbtn", [&](const ElementInfo& e) {
        seen.push_back(e.tag + L"|" + e.id + L"|" + e.innerHtml + L"|" + e.title);
    });
    view.Bridge().AddEventRow(QStringLiteral("click"), L"msg_selector", [&](const ElementInfo& e) {
        seen.push_back(L"selector " + e.id);
        // A handler may call back into the page: the click has been answered already.
        QVariant checked;
        // True only if the click's own effect, ticking the box, had already happened when the
        // handler ran.
        checkedWhenReported =
            view.RunScript(L"document.getElementById('sel').checked", checked) && checked.toBool();
    });
    Load(view);
    // Both clicks happen within one script, while their handlers run later from the event loop;
    // hence the wait for two entries.
    Eval(view,
         L"document.getElementById('delete_sms_12345').click(); "
         L"document.getElementById('sel').click(); ''");
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0], L"A|delete_sms_12345|删除|删除");
    EXPECT_EQ(seen[1], L"selector sel");
    EXPECT_TRUE(checkedWhenReported);
}

// Window messages and deferred work reach their handlers as posted events; a script call
// from such a handler must still get the page's answer, which the browser hands over with
// posted events of its own.
TEST_F(HtmlViewTest, AScriptCallFromTheHandlerOfAPostedEventGetsItsAnswer) {
    CHtmlView view;
    Load(view);
    QObject receiver;
    std::vector<std::wstring> answers;
    for (int i = 1; i <= 3; ++i) {
        // Queued, so each function runs as a posted event once WaitUntil() turns the loop, and not
        // here in the for statement.
        QMetaObject::invokeMethod(
            &receiver,
            [&view, &answers, i] {
                QVariant value;
                const std::wstring script = L"String(Twice(" + std::to_wstring(i) + L"))";
                answers.push_back(view.RunScript(script, value) ? value.toString().toStdWString()
                                                                : L"no answer");
            },
            Qt::QueuedConnection);
    }
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 3; }));
    // Each handler's wait runs the next handler, so the last one answers first.
    std::sort(answers.begin(), answers.end());
    // Twice(1), Twice(2) and Twice(3) as text; a call that timed out would show up as "no answer".
    EXPECT_EQ(answers, (std::vector<std::wstring>{L"2", L"4", L"6"}));
}

TEST_F(HtmlViewTest, KeyAndNavigationFiltersDecideBeforeThePage) {
    CHtmlView view;
    std::vector<WPARAM> filtered;
    view.SetKeyFilter([&](WPARAM key, bool, bool, bool) {
        filtered.push_back(key);
        return key == kF5 || key == VK_RETURN;
    });
    Load(view);
    // The browser takes its keys in an inner widget that it names as focus proxy; the outer widget
    // serves only if there is none.
    QWidget* target = view.Widget()->focusProxy() ? view.Widget()->focusProxy() : view.Widget();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_F5);
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_A);
    // Keys reach the page in order: once "a" arrived, the swallowed ones would be there too.
    ASSERT_TRUE(WaitUntil([&] { return Eval(view, L"keys").find(L"a;") != std::wstring::npos; }));
    // Had Return got through, the text would be "Enter;a;". F5 would have reloaded the page and
    // emptied the variable.
    EXPECT_EQ(Eval(view, L"keys"), L"a;");
    EXPECT_NE(std::find(filtered.begin(), filtered.end(), kF5), filtered.end());
    EXPECT_EQ(view.Url(), L"app://test/page.htm");

    // Only the program's scheme by default; an own filter decides for the main frame.
    EXPECT_FALSE(view.Navigate(L"https://example.com/"));
    Eval(view, L"location.href = 'https://example.com/'; ''");
    // A refused navigation sends nothing that could be waited for, so the test gives it a fixed
    // time to go wrong.
    QTest::qWait(300);
    EXPECT_EQ(view.Url(), L"app://test/page.htm");
}

TEST_F(HtmlViewTest, RemoteViewHasNoBridgeAndCannotOpenOwnPages) {
    // A local view with a working Sum lives at the same time, so the remote page's failure to find
    // it is not for want of such a method.
    CHtmlView local;
    local.Bridge().AddMethod(QStringLiteral("Sum"),
                             [](const QJsonArray&) { return QJsonValue(1); });
    Load(local);
    RemoteHtmlView remote;
    remote.resize(200, 100);
    bool loaded = false;
    QObject::connect(remote.page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    // The second argument gives the page an https address of its own without a request to that
    // host.
    remote.setHtml(QStringLiteral("<html><body>remote</body></html>"),
                   QUrl(QStringLiteral("https://example.com/")));
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    QString type;
    bool answered = false;
    // Tries both ways to the program: the object, where Sum is undefined, and a hand-written
    // bridge prompt, which returns null as no prompt handler is set. Together they give
    // "undefined|null".
    remote.page()->runJavaScript(
        QStringLiteral("typeof window.external.Sum + '|' + "
                       "String(prompt('\\u0001vexa-bridge\\u0001{\"call\":\"Sum\",\"args\":[]}'))"),
        [&](const QVariant& v) {
            type = v.toString();
            answered = true;
        });
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_EQ(type, QStringLiteral("undefined|null"));
    loaded = false;
    remote.Navigate(L"app://test/page.htm");
    QTest::qWait(300);
    // RemotePage refuses the program's scheme, so the view must still be on another one after the
    // wait.
    EXPECT_NE(remote.url().scheme(), QStringLiteral("app"));
}

}  // namespace
}  // namespace vexa::web
