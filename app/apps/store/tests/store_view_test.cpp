// The store views in a browser, with the product skin, against the simulated store pages,
// account service and task centre: the event map of the web view, the store area of the apps
// page, the store view's download links, login token and login call, and the app details
// pane. Each host leaves a picture in the artifact folder.
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "app/apps/store/apps_details_wnd.h"
#include "app/apps/store/mobile_internet_wnd.h"
#include "app/apps/store/package_source.h"
#include "app/apps/store/store_page_address.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/ui/tests/task_centre_fixture.h"
#include "app/shell/log_in_dlg.h"
#include "app/shell/login_manager.h"
#include "app/shell/recomm_app_view.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "common/appakg.h"
#include "common/vm_messages.h"
#include "platform/base/text_convert.h"
#include "platform/web/remote_html_view.h"
#include "platform/web/script_wait.h"
#include "platform/web/tests/page_input.h"
#include "servicesim/services/account_service.h"
#include "servicesim/services/store_cipher.h"
#include "servicesim/services/store_pages_service.h"

namespace vexa::apps::store {
namespace {

using app::test::SaveWindow;
using app::test::WhenOpen;
using ui::test::RecordingWindow;
using ui::test::WaitFor;

constexpr int kLoadWaitMs = 60000;

// A script that cannot run is a non-fatal failure with the script in the message, and the test
// goes on with whatever the result then holds. Scripts run only for their effect end in '' so that
// they yield a plain empty string instead of the value of their last call.
QVariant Eval(CDHtmlViewSpec& view, const QString& script) {
    QVariant result;
    EXPECT_TRUE(vexa::web::RunScriptAndWait(*view.Browser()->page(), script, result))
        << script.toStdString();
    return result;
}

// A click by the page's own script.
void Click(CDHtmlViewSpec& view, const char* id) {
    // The id is pasted between single quotes, so it must not contain one. An id that is not on the
    // page makes the script throw, and the click does not happen.
    Eval(view, QStringLiteral("document.getElementById('%1').click(); ''").arg(QLatin1String(id)));
}

// A click of the user with the mouse.
void UserClick(CDHtmlViewSpec& view, const char* id) {
    // A failed assertion leaves this helper only. The calling test continues, and the wait that
    // follows the click then fails too.
    ASSERT_TRUE(web::test::ClickElement(*view.Browser(), QLatin1String(id))) << id;
}

std::wstring Address(CDHtmlViewSpec& view) {
    std::wstring url;
    view.GetLocationURL(&url);
    return url;
}

// False stands for three cases: no root, no node of that name, or a node that is hidden. An
// EXPECT_FALSE on it therefore also passes for a misspelt name, so each name should be expected
// visible somewhere as well.
bool Visible(IPlugin* root, const wchar_t* name) {
    IPlugin* node = root ? root->FindChild(name) : nullptr;
    return node && Plugin_IsVisible(node);
}

// Records the actions posted on the bus.
class RecordingActions : public ActionManager {
  public:
    // Keeps a copy of the action's name and drops its parameters. Nothing is passed on to the base
    // class, so while this manager is installed a posted action is counted but starts no task.
    void Post(std::string_view action, const ActionParams*) override {
        std::lock_guard lock(mutex_);
        names_.emplace_back(action);
    }
    // Counts whole names that match exactly, under the same lock as Post.
    int Count(const std::string& name) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(names_.begin(), names_.end(), name));
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> names_;
};

// Gives every test the simulated services, settings that point at them, a login manager and a
// visible main window that records the messages it gets. The tests create their store windows as
// children of main_ and read from it what the views reported.
class StoreViewTest : public task::test::TaskCentreTest {
  protected:
    void SetUp() override {
        TaskCentreTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the code below would go on with services that may not have started.
        if (HasFatalFailure()) {
            return;
        }
        base_ = text::Utf8ToWide(services_.BaseAddress());
        // UrlType holds the name of the section that carries the page addresses. GuessYouLikePage
        // ends in "package=" because the package name is appended to it: org.sample.weather gives
        // guess.html?package=org.sample.weather. The pass phrase is the simulator's own constant,
        // so both sides work with the same one.
        WriteSettings(
            "[options]\nIsPopupInstallPlaceWnd=0\n[app]\nDownloadPath=" + Downloads() +
            "\n[download]\nAppPath=" + Downloads() +
            "\n[tivola]\nUrlType=tivola_sim\nRequestTimeLimit=2\n[tivola_sim]\nStoreServer=" +
            services_.BaseAddress() + "/\nFileUrlPassPhrase=" + servicesim::kStoreTestPassPhrase +
            "\nHomePage=" + Page("home.html") + "\nAppPage=" + Page("apps.html") + "\nGamePage=" +
            Page("games.html") + "\nGuessYouLikePage=" + Page("guess.html?package=") +
            "\nAppRecommandPage=" + Page("recommend.html") + "\n");
        LoginManager::Create();
        ASSERT_TRUE(main_.CreateEx(0, L"main", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 640},
                                   nullptr, 0));
        // The views' messages, such as VM_START_TASK_ANIMATION and VM_SHOW_STORE_PAGE, are counted
        // on this window, so it has to be the main window before a view is created.
        AfxSetMainWnd(&main_);
    }
    // Undoes SetUp in reverse. The main window pointer is cleared before its window goes, so
    // nothing finds a destroyed window through it, and the pending deletes are flushed while the
    // login manager still exists.
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        main_.DestroyWindow();
        app::test::FlushDeletes();
        LoginManager::Delete();
        TaskCentreTest::TearDown();
    }
    std::string Page(const std::string& name) const {
        return services_.BaseAddress() + "/pcsuite/" + name;
    }
    std::wstring Home() const { return base_ + L"/pcsuite/home.html"; }
    // The log grows through the whole test, so a test that expects no request takes this number
    // before the step and compares it afterwards.
    std::size_t Requests(const char* path) { return services_.Log().Matching(path).size(); }
    // Loaded means three things at once: there is a document, its address equals the expected one
    // character for character, and its readyState is "complete". The comparison includes the
    // query, so the place of the token in it matters. The script runs only once the address fits,
    // which keeps a finished previous page from passing as the new one.
    bool WaitLoaded(CDHtmlViewSpec& view, const std::wstring& address) {
        return WaitFor(
            [&] {
                std::shared_ptr<const HtmlDocument> document;
                return view.GetDocument(&document) == S_OK && document->url == address &&
                       Eval(view, QStringLiteral("document.readyState")).toString() ==
                           QLatin1String("complete");
            },
            kLoadWaitMs);
    }
    // Running and finished tasks go into one list, so a download that ends before the test looks
    // is still counted.
    std::vector<std::wstring> TaskNames() {
        std::vector<std::wstring> names;
        task::TaskManager* manager = task::TaskManager::Instance();
        std::vector<task::TaskBase*> tasks;
        // The task pointers are used only between lock and unlock. The names are copied out, so
        // the result stays valid when a task goes away later.
        manager->LockTasks();
        manager->GetDoingTasks(tasks);
        manager->GetCompleteTasks(tasks);
        for (task::TaskBase* t : tasks) {
            names.push_back(t->name);
        }
        manager->UnlockTasks();
        return names;
    }
    bool LogIn() { return LoginManager::Instance()->Login(L"alice", L"wonderland"); }

    std::wstring base_;
    RecordingWindow main_;
    DeviceGuardState guard_;
};

// A view with a map of every kind: a sunk element, a missing one and a control.
class SinkView : public CDHtmlViewSpec {
  public:
    // Two map entries lead here, "login" and "no_such_element". The second is not on the test
    // pages, so the counter rises by clicks on "login" alone.
    HRESULT OnLoginElement(const HtmlElement&) {
        ++elementClicks;
        return S_OK;
    }
    HRESULT OnTitleClick(const HtmlElement& e) {
        titles.push_back(e.innerHtml);
        return S_OK;
    }
    int elementClicks = 0;
    std::vector<std::wstring> titles;

  protected:
    // The table is static because the caller gets a pointer into it, and the END entry marks where
    // it stops. Of the two element entries only "login" finds its element, hence the sink count of
    // 1 in the test. The control and name entries for "title" do not add to that count.
    const DHtmlEventMapEntry* GetDHtmlEventMap() override {
        static const DHtmlEventMapEntry map[] = {
            {DHTMLEVENTMAPENTRY_ELEMENT, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"login",
             DHtmlHandler(&SinkView::OnLoginElement)},
            {DHTMLEVENTMAPENTRY_ELEMENT, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"no_such_element",
             DHtmlHandler(&SinkView::OnLoginElement)},
            {DHTMLEVENTMAPENTRY_CONTROL, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"title", nullptr},
            {DHTMLEVENTMAPENTRY_NAME, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"title",
             DHtmlHandler(&SinkView::OnTitleClick)},
            {DHTMLEVENTMAPENTRY_END, 0, nullptr, nullptr},
        };
        return map;
    }
};

TEST_F(StoreViewTest, TheEventMapSinksTheCurrentDocumentOnlyAndBrowserInputStaysAway) {
    SinkView view;
    ASSERT_TRUE(view.CreateView(&main_, 1, RECT{0, 0, 600, 400}));
    view.Navigate(Home());
    ASSERT_TRUE(WaitLoaded(view, Home()));
    // Waited for instead of checked at once, as a complete document does not yet mean that the
    // sinks are attached.
    EXPECT_TRUE(WaitFor([&] { return view.ElementSinkCount() == 1; }));
    EXPECT_TRUE(view.IsElementSinked(L"login"));
    EXPECT_FALSE(view.IsElementSinked(L"no_such_element"));
    EXPECT_FALSE(view.HasControlSink(L"title"));
    HtmlElement found;
    // An id without an element and an empty id are told apart: the first gives E_FAIL, the second
    // E_INVALIDARG. The tag name comes in upper case.
    EXPECT_EQ(view.FindElement(L"title", &found), S_OK);
    EXPECT_EQ(found.tag, L"H1");
    EXPECT_EQ(view.FindElement(L"missing", &found), E_FAIL);
    EXPECT_EQ(view.FindElement(L"", &found), E_INVALIDARG);

    Click(view, "login");
    Click(view, "title");
    // The click events reach the handlers some time after the script has returned, so both
    // counters are polled.
    EXPECT_TRUE(WaitFor([&] { return view.elementClicks == 1 && view.titles.size() == 1; }));
    EXPECT_EQ(view.titles.front(), L"软件商店首页");

    // A second document: the sinks are those of the new page alone.
    view.Navigate(base_ + L"/pcsuite/apps.html");
    ASSERT_TRUE(WaitLoaded(view, base_ + L"/pcsuite/apps.html"));
    // The count was 1 on the first page too, so it proves little by itself. The click below shows
    // that the sink belongs to the new document.
    EXPECT_TRUE(WaitFor([&] { return view.ElementSinkCount() == 1; }));
    Click(view, "login");
    EXPECT_TRUE(WaitFor([&] { return view.elementClicks == 2; }));
    // Leaves time for a second delivery. A sink left over from the first page, or one attached
    // twice, would bring the counter to 3.
    QTest::qWait(200);
    EXPECT_EQ(view.elementClicks, 2);

    // F5, Esc, Ctrl+N and Alt+Left do nothing; a right-click opens no menu.
    Eval(view, QStringLiteral("window.menus = 0; document.addEventListener('contextmenu',"
                              " function () { window.menus++; }); ''"));
    // The web view draws and takes input through a child widget, its focus proxy. Keys and clicks
    // sent to the view itself would not reach the page, and the checks below would pass without
    // testing anything.
    QWidget* page = view.Browser()->focusProxy();
    ASSERT_NE(page, nullptr);
    // Taken after the page has loaded, so a reload by F5 would show as one request more.
    const std::size_t appsRequests = Requests(servicesim::kStoreAppsPagePath);
    QTest::keyClick(page, Qt::Key_F5);
    QTest::keyClick(page, Qt::Key_Escape);
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    QTest::mouseClick(page, Qt::RightButton, {}, QPoint(50, 50));
    QTest::qWait(500);
    EXPECT_EQ(Requests(servicesim::kStoreAppsPagePath), appsRequests);
    EXPECT_EQ(Address(view), base_ + L"/pcsuite/apps.html");
    // The page's own contextmenu listener is not reached either, so the right-click is stopped
    // before the page and not merely left without a menu.
    EXPECT_EQ(Eval(view, QStringLiteral("window.menus")).toInt(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

namespace host_skin = vexa::apps::store_skin;

// Loading, container and failure note take turns in the same area. After each step the test checks
// which one shows and that the others are hidden.
TEST_F(StoreViewTest, TheStoreAreaOpensItsSectionsAndShowsLoadingUntilEachPageIsThere) {
    CMobileInternetWnd store;
    ASSERT_TRUE(store.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 797, 573},
                               main_.GetSafeHwnd(), 154));
    IPlugin* root = store.Root();
    // Checked right after creation, before any wait. The window starts on the home page by itself,
    // without a ShowPage call.
    EXPECT_TRUE(Visible(root, host_skin::kLoading));
    EXPECT_FALSE(Visible(root, host_skin::kContainer));
    EXPECT_FALSE(Visible(root, host_skin::kFailed));
    ASSERT_TRUE(WaitFor([&] { return Visible(root, host_skin::kContainer); }, kLoadWaitMs));
    EXPECT_FALSE(Visible(root, host_skin::kLoading));
    // No phone: the address carries no model.
    EXPECT_EQ(Address(*store.View()), Home());
    ASSERT_TRUE(WaitLoaded(*store.View(), Home()));
    QTest::qWait(500);  // the browser paints a frame after the load
    SaveWindow(main_, "store_home");

    // Each row holds the section name, the address handed over with it and the address expected in
    // the view. "GAME" and "Home" are spelt unlike "game" and "home" because the name is matched
    // without regard to case. Only "detail" brings its own address, the others take theirs from
    // the settings.
    const struct {
        const wchar_t* page;
        std::wstring detail;
        std::wstring shown;
    } sections[] = {
        {L"application", L"", base_ + L"/pcsuite/apps.html"},
        {L"GAME", L"", base_ + L"/pcsuite/games.html"},
        {L"detail", base_ + L"/ProductDetail.aspx?productid=1003",
         base_ + L"/ProductDetail.aspx?productid=1003"},
        {L"Home", L"", Home()},
    };
    for (const auto& section : sections) {
        store.ShowPage(section.page, section.detail);
        // The loading note must be seen first. The container is still visible from the previous
        // section, so waiting for it alone could succeed before the new page has even started.
        EXPECT_TRUE(WaitFor([&] { return Visible(root, host_skin::kLoading); }, kLoadWaitMs))
            << text::WideToUtf8(section.page);
        EXPECT_TRUE(WaitFor([&] { return Visible(root, host_skin::kContainer); }, kLoadWaitMs));
        EXPECT_EQ(Address(*store.View()), section.shown);
        EXPECT_FALSE(Visible(root, host_skin::kFailed));
    }
    // Counts requests for every path, so the check also catches an unknown name that falls back to
    // some other page.
    const std::size_t pages = services_.Log().All().size();
    store.ShowPage(L"unknown", L"");
    QTest::qWait(300);
    EXPECT_EQ(services_.Log().All().size(), pages);
}

// Follows two separate effects of a click: the animation message to the main window, which a
// script's click also causes, and the download task, which needs a real click by the user on a
// store page.
TEST_F(StoreViewTest, DownloadLinksBecomeTasksAndButtonsStartTheFlyAnimation) {
    CMobileInternetWnd store;
    ASSERT_TRUE(store.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 797, 573},
                               main_.GetSafeHwnd(), 154));
    CTivolaAppView& view = *store.View();
    ASSERT_TRUE(WaitLoaded(view, Home()));

    // The page's own script clicks "安装", or goes there: no download.
    Click(view, "install");
    Eval(view, QStringLiteral("location.href = document.getElementById('free').href; ''"));
    // One message for two steps: the scripted click on "install" sends it, the scripted move to
    // the "free" address does not.
    EXPECT_TRUE(WaitFor([&] { return main_.Count(VM_START_TASK_ANIMATION) == 1; }));
    // Gives a download that should not start the time to appear before the list is expected to be
    // empty.
    QTest::qWait(500);
    EXPECT_TRUE(TaskNames().empty());

    // The user clicks "安装", which carries three items: one names a download.
    UserClick(view, "install");
    ASSERT_TRUE(WaitFor([&] { return TaskNames().size() == 1; }, 60000));
    // The first task ends the wait above. The pause lets tasks from the other two items show up,
    // if there were any, before the list is compared as a whole.
    QTest::qWait(300);
    EXPECT_EQ(TaskNames(), std::vector<std::wstring>{L"天气预报"});
    EXPECT_EQ(main_.Count(VM_START_TASK_ANIMATION), 2u);
    EXPECT_EQ(Address(view), Home());  // the view stays on its page

    // The other buttons: "下载中..", the title "免费下载", "批量安装"; other texts do not fly.
    Click(view, "downloading");
    Click(view, "batch");
    Click(view, "plain");
    Click(view, "title");
    // The running total is 1 after the script's click on "install", 2 after the user's, and 4
    // after these four clicks, of which two count. The click on "free" below makes it 5.
    EXPECT_TRUE(WaitFor([&] { return main_.Count(VM_START_TASK_ANIMATION) == 4; }));
    Click(view, "free");
    EXPECT_TRUE(WaitFor([&] { return main_.Count(VM_START_TASK_ANIMATION) == 5; }));
    QTest::qWait(300);
    EXPECT_EQ(main_.Count(VM_START_TASK_ANIMATION), 5u);
    EXPECT_EQ(Address(view), Home());

    // A new window stays refused; "javascript:void(0)" goes nowhere.
    Eval(view, QStringLiteral("window.open('%1'); ''").arg(QString::fromStdWString(Home())));
    QTest::qWait(300);
    EXPECT_EQ(Address(view), Home());

    // A page of another origin shown in the view: even the user's click downloads nothing.
    UserClick(view, "other_origin");
    // The same server under the name localhost. The port and the pages are the same, but the host
    // differs, and that alone makes it another origin.
    const std::wstring other = L"http://localhost:" + std::to_wstring(services_.Port());
    ASSERT_TRUE(WaitLoaded(view, other + L"/pcsuite/home.html"));
    UserClick(view, "install");
    QTest::qWait(1000);
    // Still the one task from before, so neither this click nor the earlier scripted click on
    // "free" added any. No question box is open either: the download is dropped, not put to the
    // user.
    EXPECT_EQ(TaskNames().size(), 1u);
    EXPECT_EQ(app::test::OpenBox(), nullptr);
}

TEST_F(StoreViewTest, APackageFromOutsideTheStoreWaitsForTheUsersYes) {
    auto recorder = std::make_unique<RecordingActions>();
    // The manager takes ownership of the recorder below. This pointer is valid only until the
    // Reset at the end of the test, so the counts have to be read before it.
    RecordingActions* actions = recorder.get();
    g_pActionManager.Reset(std::move(recorder));
    // Builds a store link as a page would carry it: the scheme, the package address as UTF-8 in
    // base64, then a path and a query with the product id.
    const auto item = [](const std::wstring& address) {
        return L"tivolaapp://" +
               QString::fromLatin1(QString::fromStdWString(address).toUtf8().toBase64())
                   .toStdWString() +
               L"/x?id=1003";
    };
    // From the store: at once.
    PostStoreDownload(item(base_ + L"/store/apk/org.sample.weather.apk"));
    EXPECT_EQ(actions->Count("add_tivola_task"), 1);
    EXPECT_EQ(app::test::OpenBox(), nullptr);
    // From elsewhere: only after a yes, and the question names the host.
    std::vector<std::wstring> questions;
    // The handler is set before the download is posted because the box is modal: PostStoreDownload
    // returns only after the answer. The answer is captured by value, while the questions are
    // collected by reference across both rounds.
    for (const int answer : {IDNO, IDYES}) {
        app::test::WhenBoxOpens([&, answer](CVexaMessageBoxImpl& box) {
            questions.push_back(box.m_strText);
            box.EndDialog(answer);
        });
        PostStoreDownload(item(L"http://elsewhere.example/app.apk"));
    }
    // One from the store plus one from the two rounds with a question.
    EXPECT_EQ(actions->Count("add_tivola_task"), 2);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].find(L"elsewhere.example"), std::wstring::npos);
    EXPECT_FALSE(IsStoreOrigin(L"http://elsewhere.example/app.apk"));
    EXPECT_TRUE(IsStoreOrigin(base_ + L"/any/where"));
    g_pActionManager.Reset();
}

// Both ways out of the failure note are tried, a new ShowPage and a click on the note. In each
// case the fault is lifted first, as the retry would otherwise fail again.
TEST_F(StoreViewTest, APageThatCannotBeOpenedSaysSoUntilTheNextNavigationOpensIt) {
    CMobileInternetWnd store;
    ASSERT_TRUE(store.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 797, 573},
                               main_.GetSafeHwnd(), 154));
    IPlugin* root = store.Root();
    ASSERT_TRUE(WaitLoaded(*store.View(), Home()));
    // The fault is bound to one path, so the other pages keep working. It is set after the home
    // page has loaded, so the container is visible and must be hidden by the failure.
    services_.Faults().Set({servicesim::Fault::kError500, "/pcsuite/apps.html"});
    store.ShowPage(L"application", L"");
    ASSERT_TRUE(WaitFor([&] { return Visible(root, host_skin::kFailed); }, kLoadWaitMs));
    EXPECT_FALSE(Visible(root, host_skin::kLoading));
    EXPECT_FALSE(Visible(root, host_skin::kContainer));
    SaveWindow(main_, "store_failed");
    // Served again: the next navigation shows the page.
    services_.Faults().Clear();
    store.ShowPage(L"application", L"");
    ASSERT_TRUE(WaitFor([&] { return Visible(root, host_skin::kContainer); }, kLoadWaitMs));
    EXPECT_FALSE(Visible(root, host_skin::kFailed));
    EXPECT_EQ(Address(*store.View()), base_ + L"/pcsuite/apps.html");
    // A click on the failure note tries again as well.
    services_.Faults().Set({servicesim::Fault::kError500, "/pcsuite/games.html"});
    store.ShowPage(L"game", L"");
    ASSERT_TRUE(WaitFor([&] { return Visible(root, host_skin::kFailed); }, kLoadWaitMs));
    services_.Faults().Clear();
    app::test::ClickNode(store, root->FindChild(host_skin::kFailed));
    ASSERT_TRUE(WaitFor([&] { return Visible(root, host_skin::kContainer); }, kLoadWaitMs));
    // The click repeats the page that failed, not the home page the view started with.
    EXPECT_EQ(Address(*store.View()), base_ + L"/pcsuite/games.html");
}

// Walks one view through login, navigation on both origins and logout. The order matters: each
// part relies on the login state and the page that the part before it left behind.
TEST_F(StoreViewTest, TheLoginTokenTravelsWithStorePagesOnly) {
    CMobileInternetWnd store;
    ASSERT_TRUE(store.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 797, 573},
                               main_.GetSafeHwnd(), 154));
    CTivolaAppView& view = *store.View();
    ASSERT_TRUE(WaitLoaded(view, Home()));

    // Logging in reloads the open store page with the token first.
    ASSERT_TRUE(LogIn());
    const std::wstring token = LoginManager::Instance()->GetToken();
    ASSERT_FALSE(token.empty());
    // The home address has no query, so the token opens one with "?". Where a query exists the
    // token takes the first place and the rest follows after "&".
    const std::wstring withToken = Home() + L"?tivola-token=" + token;
    EXPECT_TRUE(WaitLoaded(view, withToken));
    EXPECT_EQ(Address(view), withToken);

    // A store address with another token, or without one, gets the current one.
    view.Navigate(base_ + L"/pcsuite/apps.html?tivola-token=stale&b=2");
    EXPECT_TRUE(WaitLoaded(view, base_ + L"/pcsuite/apps.html?tivola-token=" + token + L"&b=2"));
    view.Navigate(base_ + L"/ProductDetail.aspx?productid=1003");
    EXPECT_TRUE(WaitLoaded(
        view, base_ + L"/ProductDetail.aspx?tivola-token=" + token + L"&productid=1003"));
    // Another origin never sees it, not even when the address brought one along.
    Click(view, "other_origin");
    const std::wstring other = L"http://localhost:" + std::to_wstring(services_.Port());
    EXPECT_TRUE(WaitLoaded(view, other + L"/pcsuite/home.html"));
    EXPECT_EQ(Address(view), other + L"/pcsuite/home.html");
    // The token is taken out on the way to the other origin. It was the only parameter, so the "?"
    // goes with it.
    view.Navigate(other + L"/pcsuite/games.html?tivola-token=" + token);
    EXPECT_TRUE(WaitLoaded(view, other + L"/pcsuite/games.html"));
    EXPECT_EQ(Address(view), other + L"/pcsuite/games.html");
    // The address shown in the view could hide a first request that still had the token, so the
    // server's log is searched as well. rfind at position 0 is a prefix test, needed because the
    // port follows the host name in the header.
    for (const auto& request : services_.Log().All()) {
        if (request.Header("host").rfind("localhost", 0) == 0) {
            EXPECT_EQ(request.target.find(text::WideToUtf8(token)), std::string::npos)
                << request.target;
        }
    }
    // The other origin's page gets no login.
    Eval(view, QStringLiteral("login(); ''"));
    EXPECT_TRUE(Eval(view, QStringLiteral("loginAnswer === undefined")).toBool());

    // Logged in, the store page's login call answers at once.
    view.Navigate(Home());
    // The plain address arrives with the token added, since the login is still in force.
    ASSERT_TRUE(WaitLoaded(view, withToken));
    Eval(view, QStringLiteral("login(); ''"));
    // Read directly after the call without a wait, because the answer is there as soon as login()
    // returns.
    EXPECT_EQ(Eval(view, QStringLiteral("loginAnswer")).toString().toStdWString(),
              L"{\"name\":\"Alice\",\"result\":\"succeed\",\"token\":\"" + token + L"\"}");

    // After the logout the page's "pc_logout" runs, and its token goes on the next load.
    ASSERT_TRUE(LoginManager::Instance()->Logout());
    // logoutCalls is a variable of the loaded page, so it has to be read before the next
    // navigation throws that page away.
    EXPECT_TRUE(
        WaitFor([&] { return Eval(view, QStringLiteral("logoutCalls")).toInt() == 1; }, 60000));
    // The old token is put into the address on purpose. With nobody logged in, it is removed even
    // for a store page.
    view.Navigate(withToken);
    EXPECT_TRUE(WaitLoaded(view, Home()));
    EXPECT_EQ(Address(view), Home());
}

// The login dialog runs inside the page's login() call. A handler therefore has to be waiting
// before the script starts, and both the counter and the answer can be checked as soon as Eval
// returns.
TEST_F(StoreViewTest, ALoginCallWithoutTokenRunsTheLoginDialog) {
    CMobileInternetWnd store;
    ASSERT_TRUE(store.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 797, 573},
                               main_.GetSafeHwnd(), 154));
    CTivolaAppView& view = *store.View();
    ASSERT_TRUE(WaitLoaded(view, Home()));

    int dialogs = 0;
    // The cancelled dialog gives an answer with a result only, without a name or token.
    WhenOpen<CLogInDlg>([&](CLogInDlg& dialog) {
        ++dialogs;
        dialog.EndDialog(IDCANCEL);
    });
    Eval(view, QStringLiteral("login(); ''"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Eval(view, QStringLiteral("loginAnswer")).toString(),
              QStringLiteral("{\"result\":\"failed\"}"));

    // Logged in through the dialog: the answer names the account, and the page is loaded
    // again with the token once the call returned.
    WhenOpen<CLogInDlg>([&](CLogInDlg& dialog) {
        ++dialogs;
        dialog.m_userNameEdit.GetEdit()->SetWindowText(L"alice");
        dialog.m_passwordEdit.GetEdit()->SetWindowText(L"wonderland");
        // Presses the real button instead of ending the dialog, so that the account service is
        // asked and a token is issued.
        app::test::ClickNode(dialog, dialog.m_pRoot->FindChild(L"log_in_btn"));
    });
    Eval(view, QStringLiteral("login(); ''"));
    EXPECT_EQ(dialogs, 2);
    const std::wstring token = LoginManager::Instance()->GetToken();
    ASSERT_FALSE(token.empty());
    // The answer is read before the reload is waited for, as the new document starts with fresh
    // variables.
    EXPECT_TRUE(
        Eval(view, QStringLiteral("JSON.parse(loginAnswer).result === 'succeed'")).toBool());
    EXPECT_TRUE(WaitLoaded(view, Home() + L"?tivola-token=" + token));
}

// The returned pointer belongs to the list. Each app is allocated on its own, so earlier pointers
// stay valid when the list grows; the first app is still in the pane when the second one is added.
vexa::Appakg* SampleApp(std::vector<std::unique_ptr<vexa::Appakg>>& owned, const wchar_t* package,
                        vexa::Appakg::Type type, const wchar_t* permissions) {
    owned.push_back(std::make_unique<vexa::Appakg>());
    vexa::Appakg* app = owned.back().get();
    app->SetName(L"天气预报");
    app->SetPackage(package);
    app->SetVersion(L"5.0(500)");
    app->SetType(type);
    app->SetPermissions(permissions);
    return app;
}

namespace details_skin = vexa::apps::details_skin;

// The pane sits in a page window of its own, which sits in main_. That separates the two
// receivers: the uninstall request goes to the page, the request for a store page to the main
// window.
TEST_F(StoreViewTest, TheDetailsPaneShowsAnAppItsPermissionsAndTheStoresRecommendations) {
    RecordingWindow page;
    ASSERT_TRUE(page.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 260, 573},
                              main_.GetSafeHwnd(), 3));
    CAppsDetailsWnd details;
    ASSERT_TRUE(details.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 260, 573},
                                 page.GetSafeHwnd(), 153));
    details.SetNotify(page.GetSafeHwnd(), 1026);
    IPlugin* root = details.Root();
    ASSERT_NE(root, nullptr);

    std::vector<std::unique_ptr<vexa::Appakg>> apps;
    const std::wstring internet = L"android.permission.INTERNET";
    const std::wstring camera = L"android.permission.CAMERA";
    // The empty entry between the two semicolons is skipped, so this text gives two rows. The
    // system app further down has a blank between them instead, which ends the walk after the
    // first row.
    vexa::Appakg* weather = SampleApp(apps, L"org.sample.weather", vexa::Appakg::Type::kUser,
                                      (internet + L";;" + camera).c_str());
    details.ShowApp(weather);
    EXPECT_EQ(details.ShownApp(), weather);
    EXPECT_EQ(root->FindChild(details_skin::kName)->GetText(), std::wstring(L"天气预报"));
    // The bracketed part of "5.0(500)" is left out and a "v" is put in front.
    EXPECT_EQ(root->FindChild(details_skin::kVersion)->GetText(), std::wstring(L"v5.0"));
    EXPECT_TRUE(Visible(root, details_skin::kUninstall));
    ASSERT_EQ(details.PermissionRowCount(), 2);
    // Each permission is shown by a text from the string table, 496 for INTERNET and 466 for
    // CAMERA, not by its Android name.
    EXPECT_EQ(details.PermissionRowText(0), LoadResString(496));
    EXPECT_EQ(details.PermissionRowText(1), LoadResString(466));
    EXPECT_EQ(LoadResString(496), L"访问网络连接，可能产生GPRS流量");
    const std::wstring guess = base_ + L"/pcsuite/guess.html?package=org.sample.weather";
    ASSERT_TRUE(WaitLoaded(*details.View(), guess));
    EXPECT_TRUE(WaitFor([&] { return Visible(root, details_skin::kHtmlArea); }, kLoadWaitMs));
    EXPECT_FALSE(Visible(root, details_skin::kLoading));
    // A permission row opens to its whole text and closes again.
    IPlugin* list = root->FindChild(details_skin::kPermissionList);
    // The 0 at the end of both names is the index of the row. Each row has its own pair of nodes,
    // the line itself and the detail below it.
    IPlugin* row = list->FindChild(L"permission_details_node0");
    IPlugin* detail = list->FindChild(L"list_item_template0");
    ASSERT_TRUE(row && detail);
    IPlugin* holder = row->GetItemHolder(0);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(Plugin_IsVisible(detail));
    // Two nodes side by side act as the switch. The sibling of the holder is clicked to open the
    // row, the holder is visible only while the row is open, and a click on the holder closes it.
    app::test::ClickNode(details, holder->GetNextSibling());
    EXPECT_TRUE(WaitFor([&] { return Plugin_IsVisible(detail) != 0; }));
    EXPECT_TRUE(Plugin_IsVisible(holder));
    EXPECT_EQ(std::wstring(detail->GetFirstChild()->GetText()), LoadResString(496));
    QTest::qWait(500);
    SaveWindow(page, "app_details");
    app::test::ClickNode(details, holder);
    EXPECT_TRUE(WaitFor([&] { return Plugin_IsVisible(detail) == 0; }));
    EXPECT_FALSE(Plugin_IsVisible(holder));

    // The same app again: nothing is loaded again.
    const std::size_t guesses = Requests(servicesim::kStoreGuessPagePath);
    details.ShowApp(weather);
    QTest::qWait(300);
    EXPECT_EQ(Requests(servicesim::kStoreGuessPagePath), guesses);

    // A product link opens the store tab; a download link becomes a task.
    Click(*details.View(), "detail");
    EXPECT_TRUE(WaitFor([&] { return main_.Count(VM_SHOW_STORE_PAGE) == 1; }));
    // The view itself stays on the recommendations, as the link is handed over instead of
    // followed.
    EXPECT_EQ(Address(*details.View()), guess);
    UserClick(*details.View(), "free");
    EXPECT_TRUE(WaitFor([&] { return TaskNames().size() == 1; }, 60000));

    // Uninstall asks the page for this package.
    app::test::ClickNode(details, root->FindChild(details_skin::kUninstall));
    ASSERT_TRUE(WaitFor([&] { return page.Count(1026) == 1; }));
    // The message carries a vector on the heap and its receiver has to free it. The recording
    // window does not, so the test takes ownership here.
    std::unique_ptr<std::vector<std::wstring>> request(
        reinterpret_cast<std::vector<std::wstring>*>(page.Last(1026)->wParam));
    EXPECT_EQ(*request, std::vector<std::wstring>{L"org.sample.weather"});

    // A system app has no uninstall button; a blank entry ends the permission walk.
    vexa::Appakg* system = SampleApp(apps, L"com.android.browser", vexa::Appakg::Type::kSystem,
                                     (internet + L"; ;" + camera).c_str());
    details.ShowApp(system);
    EXPECT_FALSE(Visible(root, details_skin::kUninstall));
    EXPECT_EQ(details.PermissionRowCount(), 1);
    // Null empties the pane: no permission rows, no recommendations and an empty name.
    details.ShowApp(nullptr);
    EXPECT_EQ(details.PermissionRowCount(), 0);
    EXPECT_FALSE(Visible(root, details_skin::kHtmlArea));
    EXPECT_EQ(root->FindChild(details_skin::kName)->GetText(), std::wstring());
}

// Needs no window or service: the link is classified from two strings, its own address and the
// home address that defines the store's origin.
TEST(RecommendationLinks, StorePagesOfTheStoreOriginGoToTheStoreTab) {
    using shell::RecommendationLink;
    const std::wstring home = L"http://store.example:8080/pcsuite/home.html";
    const std::wstring s = L"http://store.example:8080";
    // For the hot lists, category 7 with hotpro means apps and 8 with hotgame means games, while 9
    // with hotgame matches neither and is opened as usual. Letter case plays no part, in the path
    // or in the query. A product page may lie under a further folder, as the "/x/" row shows.
    const struct {
        std::wstring address;
        RecommendationLink link;
    } cases[] = {
        {s + L"/Aspx/UserApp/HotProducts.aspx?softCategory=7&pf=0&from=hotpro",
         RecommendationLink::kHotApps},
        {s + L"/ASPX/USERAPP/HOTPRODUCTS.ASPX?SOFTCATEGORY=7&PF=0&FROM=HOTPRO",
         RecommendationLink::kHotApps},
        {s + L"/Aspx/UserApp/HotProducts.aspx?softCategory=8&pf=0&from=hotgame",
         RecommendationLink::kHotGames},
        {s + L"/Aspx/UserApp/HotProducts.aspx?softCategory=9&pf=0&from=hotgame",
         RecommendationLink::kNavigate},
        {s + L"/ProductDetail.aspx?productid=7", RecommendationLink::kProductDetail},
        {s + L"/x/productdetail.ASPX?PRODUCTID=7", RecommendationLink::kProductDetail},
        // Another origin never becomes a store-tab request.
        {L"http://other.example:8080/ProductDetail.aspx?productid=7",
         RecommendationLink::kNavigate},
        {L"http://other.example:8080/Aspx/UserApp/HotProducts.aspx?softCategory=7&pf=0&from=hotpro",
         RecommendationLink::kNavigate},
        // At the very start of the text the mark is no product page of the store.
        {L"/ProductDetail.aspx?productid=7", RecommendationLink::kNavigate},
        {s + L"/pcsuite/recommend.html", RecommendationLink::kNavigate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::ClassifyRecommendationLink(c.address, home), c.link)
            << text::WideToUtf8(c.address);
    }
}

TEST_F(StoreViewTest, TheHomePagesRecommendationsSendStoreLinksToTheStoreTab) {
    CRecommAppView view;
    // Created without WS_VISIBLE. ShowRecommendations both shows the window and starts the page,
    // while the loading note is already set before that.
    ASSERT_TRUE(view.CreateEx(0, L"AfxWnd", L"", WS_CHILD, RECT{0, 0, 640, 240},
                              main_.GetSafeHwnd(), 12306));
    IPlugin* root = view.Root();
    EXPECT_TRUE(Visible(root, shell::recomm_skin::kLoading));
    EXPECT_FALSE(Visible(root, shell::recomm_skin::kHtmlArea));
    view.ShowRecommendations();
    EXPECT_TRUE(view.IsWindowVisible());
    const std::wstring page = base_ + L"/pcsuite/recommend.html";
    ASSERT_TRUE(WaitLoaded(*view.View(), page)) << text::WideToUtf8(Address(*view.View()));
    EXPECT_TRUE(WaitFor([&] { return Visible(root, shell::recomm_skin::kHtmlArea); }));
    EXPECT_FALSE(Visible(root, shell::recomm_skin::kLoading));
    QTest::qWait(500);
    SaveWindow(main_, "home_recommendations");

    struct Request {
        std::wstring address;
        LPARAM section;
    };
    std::vector<Request> requests;
    main_.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        if (message == VM_SHOW_STORE_PAGE) {
            // The string is copied while the message is being handled, since wParam only points to
            // the sender's text. Unlike the uninstall request, it is not handed over to the
            // receiver.
            requests.push_back({*reinterpret_cast<const std::wstring*>(wParam), lParam});
        }
        return false;
    };
    Click(*view.View(), "hot_apps");
    Click(*view.View(), "hot_games");
    Click(*view.View(), "detail");
    ASSERT_TRUE(WaitFor([&] { return requests.size() == 3; }));
    // The hot list links arrive as the AppPage and GamePage addresses from the settings, with
    // section 1 for apps and 2 for games. A product link keeps its own address and comes with
    // section 0.
    EXPECT_EQ(requests[0].address, base_ + L"/pcsuite/apps.html");
    EXPECT_EQ(requests[0].section, 1);
    EXPECT_EQ(requests[1].address, base_ + L"/pcsuite/games.html");
    EXPECT_EQ(requests[1].section, 2);
    EXPECT_EQ(requests[2].address, base_ + L"/ProductDetail.aspx?productid=1003");
    EXPECT_EQ(requests[2].section, 0);
    EXPECT_EQ(Address(*view.View()), page);

    // A download the user clicks becomes a task; a product page elsewhere opens in the view.
    UserClick(*view.View(), "free");
    EXPECT_TRUE(WaitFor([&] { return TaskNames().size() == 1; }, 60000));
    Click(*view.View(), "other_detail");
    const std::wstring other = L"http://localhost:" + std::to_wstring(services_.Port()) +
                               L"/ProductDetail.aspx?productid=1003";
    EXPECT_TRUE(WaitLoaded(*view.View(), other));
    // The product page on the other origin was opened in the view and sent no further request to
    // the store tab.
    EXPECT_EQ(requests.size(), 3u);

    // A page that cannot be opened says so; a click on the note opens it again.
    services_.Faults().Set({servicesim::Fault::kError500, "/pcsuite/recommend.html"});
    // The view is on the other origin's product page by now, so this call has to load the
    // recommendations anew and meets the fault.
    view.ShowRecommendations();
    ASSERT_TRUE(WaitFor([&] { return Visible(root, shell::recomm_skin::kFailed); }, kLoadWaitMs));
    EXPECT_FALSE(Visible(root, shell::recomm_skin::kLoading));
    EXPECT_FALSE(Visible(root, shell::recomm_skin::kHtmlArea));
    SaveWindow(main_, "home_recommendations_failed");
    services_.Faults().Clear();
    app::test::ClickNode(view, root->FindChild(shell::recomm_skin::kFailed));
    ASSERT_TRUE(WaitFor([&] { return Visible(root, shell::recomm_skin::kHtmlArea); }, kLoadWaitMs));
    EXPECT_FALSE(Visible(root, shell::recomm_skin::kFailed));
}

}  // namespace
}  // namespace vexa::apps::store
