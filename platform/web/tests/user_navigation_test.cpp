// Which navigations of a remote page the user started, and which loads failed: a loopback
// server's pages clicked by real input events and by the page's own script.
#include <httplib.h>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/web/remote_html_view.h"
#include "platform/web/tests/page_input.h"

namespace vexa::web {
namespace {

using namespace std::chrono_literals;

// The longest a wait may take; each wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;

TEST(UserGestureWatch, AnInputLetsOneThingThroughWithinItsWindow) {
    // Every time is passed in as an offset from this fixed point, so the test neither sleeps nor
    // depends on the machine's speed.
    const UserGestureWatch::Clock::time_point t0{};
    // All inputs of a case are noted before its first take. In the last case the take at 3100 ms
    // is 100 ms after the second input and passes; measured from the first input it would be past
    // the 2000 ms window.
    const struct {
        std::vector<std::chrono::milliseconds> inputs;  // after t0
        std::vector<std::chrono::milliseconds> takes;
        std::vector<bool> taken;
    } cases[] = {
        {{}, {0ms}, {false}},
        {{0ms}, {10ms}, {true}},
        {{0ms}, {10ms, 20ms}, {true, false}},  // used up
        {{0ms}, {kUserGestureWindow}, {true}},
        {{0ms}, {kUserGestureWindow + 1ms}, {false}},  // too late
        {{0ms, 3000ms}, {3100ms}, {true}},             // the latest input counts
    };
    for (const auto& c : cases) {
        UserGestureWatch watch;
        for (auto at : c.inputs) {
            watch.NoteInput(t0 + at);
        }
        for (std::size_t i = 0; i < c.takes.size(); ++i) {
            EXPECT_EQ(watch.Take(t0 + c.takes[i]), c.taken[i]) << i;
        }
    }
    // A navigation also needs the trusted click on its own link.
    const QUrl link(QStringLiteral("http://site.example/a?b=1"));
    UserGestureWatch watch;
    watch.NoteInput(t0);
    watch.NoteLinkClick(link);
    // The input is fresh but the address differs, so the answer is false, and both the input and
    // the click are spent.
    EXPECT_FALSE(watch.TakeForLink(QUrl(QStringLiteral("http://site.example/other")), t0 + 5ms));
    // A new input is noted so that only the missing click can make the next answer false.
    watch.NoteInput(t0);
    EXPECT_FALSE(watch.TakeForLink(link, t0 + 5ms));  // the click was used up
    watch.NoteInput(t0);
    watch.NoteLinkClick(link);
    // The host differs in letter case and the address has a fragment, yet it counts as the clicked
    // link.
    EXPECT_TRUE(watch.TakeForLink(QUrl(QStringLiteral("http://SITE.example/a?b=1#top")), t0 + 5ms));
    // The previous call spent the input, so a new click alone is not enough.
    watch.NoteLinkClick(link);
    EXPECT_FALSE(watch.TakeForLink(link, t0 + 5ms));  // no input of the user
}

QVariant RunScript(RemoteHtmlView& view, const QString& script) {
    return test::RunPageScript(view, script);
}

// Runs a loopback server on its own thread and a shown view on the test's thread. The view's two
// handlers append to requests_ and loads_, and the helpers wait on these lists while Qt's event
// loop runs.
class UserNavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Get("/start", [](const httplib::Request&, httplib::Response& out) {
            out.set_content(
                "<html><body style='margin:0'>"
                "<a id='link' href='/next' style='display:block;width:200px;height:60px'>next</a>"
                "<a id='other' href='/other' style='display:block;width:200px;height:60px'>o</a>"
                "</body></html>",
                "text/html");
        });
        for (const char* path : {"/next", "/other", "/timer"}) {
            server_.Get(path, [](const httplib::Request&, httplib::Response& out) {
                out.set_content("<html><body>there</body></html>", "text/html");
            });
        }
        // Answers with a readable page but status 500, so only the status can make the load count
        // as failed.
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& out) {
            out.status = 500;
            out.set_content("<html><body>broken</body></html>", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        serving_ = std::thread([this] { server_.listen_after_bind(); });
        view_.resize(400, 300);
        view_.show();
        // Records a main-frame request before deciding on it, so a refused one can be waited for
        // too. Only addresses containing /refused are turned down.
        view_.SetNavigationDecider(
            [this](const NavigationRequest& request) {
                if (request.mainFrame) {
                    requests_.push_back(request);
                }
                return request.url.find(L"/refused") == std::wstring::npos;
            },
            true);
        view_.SetLoadFinishedHandler([this](const std::wstring& url, bool ok) {
            loads_.push_back({url, ok});
        });
    }
    // The join needs a joinable thread, so a test that stops the server itself has to leave one in
    // serving_.
    void TearDown() override {
        server_.stop();
        serving_.join();
    }
    // Widens the path char by char, which is right for the plain ASCII paths used here.
    std::wstring Url(const char* path) const {
        return L"http://127.0.0.1:" + std::to_wstring(port_) +
               std::wstring(path, path + std::strlen(path));
    }
    // True when some load has ended since the call, whether it succeeded or failed; the outcome is
    // in loads_.back().
    bool Load(const char* path) {
        const std::size_t before = loads_.size();
        view_.Navigate(Url(path));
        return QTest::qWaitFor([&] { return loads_.size() > before; }, kWaitMs);
    }
    // The last main-frame request for the path.
    const NavigationRequest* RequestFor(const char* path) const {
        // Searches from the newest entry, so a path loaded twice gives its latest request. The
        // pointer is into requests_ and is good only until the next request is added.
        for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
            if (it->url == Url(path)) {
                return &*it;
            }
        }
        return nullptr;
    }
    // Returns at once if the path was requested earlier in the same test, so wait only for paths
    // not visited before.
    bool WaitRequest(const char* path) {
        return QTest::qWaitFor([&] { return RequestFor(path) != nullptr; }, kWaitMs);
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread serving_;
    RemoteHtmlView view_;
    std::vector<NavigationRequest> requests_;
    struct LoadEnd {
        std::wstring url;
        bool ok;
    };
    std::vector<LoadEnd> loads_;
};

TEST_F(UserNavigationTest, OnlyARealClickStartsANavigationOfTheUser) {
    ASSERT_TRUE(Load("/start"));
    EXPECT_TRUE(loads_.back().ok);
    EXPECT_FALSE(RequestFor("/start")->userStarted);  // the program's own

    // The page's script clicks a link: a link click, but not the user's.
    RunScript(view_, QStringLiteral("document.getElementById('link').click(); ''"));
    ASSERT_TRUE(WaitRequest("/next"));
    EXPECT_FALSE(RequestFor("/next")->userStarted);

    // The script's click led away from the page, so it is loaded again for the next step.
    ASSERT_TRUE(Load("/start"));
    // The timer moves the navigation out of the script call itself, as a page acting on its own
    // would do.
    RunScript(view_, QStringLiteral("setTimeout(function(){location.href='/timer'}, 50); ''"));
    ASSERT_TRUE(WaitRequest("/timer"));
    EXPECT_FALSE(RequestFor("/timer")->userStarted);

    // The user clicks the other link.
    ASSERT_TRUE(Load("/start"));
    // Sends a mouse press and release to the view's widget, unlike the script's click() above.
    ASSERT_TRUE(test::ClickElement(view_, QStringLiteral("other")));
    ASSERT_TRUE(WaitRequest("/other"));
    EXPECT_TRUE(RequestFor("/other")->userStarted);
}

TEST_F(UserNavigationTest, AnErrorAnswerOrAServerGoneEndsTheLoadAsFailed) {
    // Load is true because the load ended; that it failed is checked on the next line.
    ASSERT_TRUE(Load("/broken"));
    EXPECT_FALSE(loads_.back().ok);
    ASSERT_TRUE(Load("/start"));
    EXPECT_TRUE(loads_.back().ok);
    // A navigation the owner refuses is no failed load.
    const std::size_t ends = loads_.size();
    view_.Navigate(Url("/refused"));
    ASSERT_TRUE(WaitRequest("/refused"));
    // Nothing signals that a load end will not come, so half a second is left for a late one
    // before the counts are compared.
    QTest::qWait(500);
    EXPECT_EQ(loads_.size(), ends);
    server_.stop();
    serving_.join();
    // The serving thread is already joined, and joining it again in TearDown would throw; a thread
    // that does nothing takes its place.
    serving_ = std::thread([] {});
    // Nothing listens on the port any more, so the load ends without an answer.
    ASSERT_TRUE(Load("/next"));
    EXPECT_FALSE(loads_.back().ok);
}

}  // namespace
}  // namespace vexa::web
