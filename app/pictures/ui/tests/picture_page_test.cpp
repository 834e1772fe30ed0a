// The pictures tab over the sample phone and the service simulator's wallpaper site: the
// online page in a real browser (links probed and turned into tasks, refused or let through),
// and the page switching its layouts on the model's reports and the main frame's notices,
// with its error boxes.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/pictures/picture_model.h"
#include "app/pictures/ui/picture_page.h"
#include "app/pictures/ui/tests/pictures_windows.h"
#include "platform/ui/tests/recording_window.h"
#include "platform/web/remote_html_view.h"
#include "platform/web/script_wait.h"
#include "platform/web/tests/page_input.h"
#include "servicesim/service_simulator.h"

namespace vexa::pictures::test {
namespace {

namespace skin = page_skin;
using servicesim::WallpaperSiteService;

// An invalid QVariant comes back when the script yields nothing. Its toBool() is false and its
// toString() is empty, so a polling test simply asks again.
QVariant RunScript(web::RemoteHtmlView& view, const QString& script) {
    QVariant result;
    vexa::web::RunScriptAndWait(*view.page(), script, result);
    return result;
}

class PicturePageTest : public PicturesWindowTest {
  protected:
    PicturePageTest() : PicturesWindowTest("127.0.72.23") {}
    void SetUp() override {
        PicturesWindowTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be looked up here before going on.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(services_.Start());
        // This has to follow Start(), because SiteUrl() is built from the running service's
        // address. The empty host list leaves downloads to the site's own host.
        WriteSiteSettings("");
        bus_->forward = true;
    }
    void TearDown() override {
        // Teardown goes in the reverse order of SetUp: the service stops before the base fixture
        // is taken down.
        services_.Stop();
        PicturesWindowTest::TearDown();
    }
    // Replaces the whole ini file. DownloadsOnlyFromAllowedHostsAndRefreshForgetsClicks calls it
    // while the page is open and expects the very next probe answer to follow the new host list,
    // so that list must not be kept from the page's creation.
    void WriteSiteSettings(const std::string& hosts) {
        folders_.WriteFile("program/Mobivane.ini", "[config]\nWallpaperSiteUrl=" + SiteUrl() +
                                                       "\nWallpaperSiteHosts=" + hosts + "\n");
    }
    // The slash at the end matters: the log tells the start page "/wallpaper/" from the picture
    // address "/wallpaper".
    std::string SiteUrl() const { return services_.BaseAddress() + "/wallpaper/"; }
    // The target is joined straight to the base address, so it has to begin with a slash.
    std::wstring Address(const std::string& target) const {
        return text::Utf8ToWide(services_.BaseAddress() + target);
    }
    // Compares the path without its query: "/wallpaper" counts the probe of
    // "/wallpaper?imgid=12&name=sea&ext=jpg" but not the load of "/wallpaper/". Use RequestsTo()
    // where the query decides.
    std::size_t Requests(const std::string& path) { return services_.Log().Matching(path).size(); }
    // Requests whose target (path and query) holds the text.
    std::size_t RequestsTo(const std::string& target) {
        // A substring search, so "/wallpaper?imgid=12" finds the sea link whatever follows the id,
        // but would count an imgid=120 as well.
        std::size_t n = 0;
        for (const auto& request : services_.Log().All()) {
            n += request.target.find(target) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::wstring ServiceHost() const {
        const std::string base = services_.BaseAddress();
        const std::size_t start = base.find("://") + 3;
        return text::Utf8ToWide(base.substr(start, base.rfind(':') - start));
    }
    // Picks the download tasks out of everything posted, in posting order. Tests call it over and
    // over and expect earlier tasks to be there still, so moving the actions out is right only
    // while Posted() hands over a list of its own.
    std::vector<PostedAction> Tasks() {
        std::vector<PostedAction> tasks;
        for (PostedAction& action : bus_->Posted()) {
            if (action.name == "add_network_task") {
                tasks.push_back(std::move(action));
            }
        }
        return tasks;
    }

    // googletest builds a new fixture for each test, so the request log starts empty. Opening the
    // page in a derived SetUp already adds to it, though.
    servicesim::ServiceSimulator services_;
};

// --- the online wallpaper page ------------------------------------------------------------

class WallpaperPageTest : public PicturePageTest {
  protected:
    void SetUp() override {
        PicturePageTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The page is a child window and needs a visible parent of its size to be shown and
        // clicked.
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 760, 520},
                                   nullptr, 0));
        ASSERT_TRUE(page_.CreateChild(&host_));
        page_.MoveWindow(RECT{0, 0, 760, 520});
        view_ = page_.View();
        ASSERT_NE(view_, nullptr);
        // The title tells that the site's start page has arrived. Before that, the link ids used
        // by Click() and ScriptClick() would not be found.
        ASSERT_TRUE(Until([&] { return view_->title() == QStringLiteral("安卓壁纸"); }, 60000));
    }
    void TearDown() override {
        // The child page goes before its host window, and both go before the base TearDown stops
        // the service that the browser talks to.
        page_.DestroyWindow();
        host_.DestroyWindow();
        PicturePageTest::TearDown();
    }
    // A click by the page's own script.
    void ScriptClick(const char* id) {
        // Such a click reaches the page without any user input, which is the difference from
        // Click() that the download rule depends on. The id is pasted between single quotes, so it
        // must hold none itself.
        RunScript(
            *view_,
            QStringLiteral("document.getElementById('%1').click()").arg(QString::fromLatin1(id)));
    }
    // A click of the user with the mouse.
    void Click(const char* id) {
        // A failed assertion here ends only this helper. The calling test runs on until its own
        // next assertion.
        ASSERT_TRUE(web::test::ClickElement(*view_, QString::fromLatin1(id))) << id;
    }
    std::wstring PageUrl() const { return view_->url().toString().toStdWString(); }

    vexa::ui::test::RecordingWindow host_;
    CWallpaperHtmlDlg page_;
    web::RemoteHtmlView* view_ = nullptr;
    BoxResponder boxes_;
};

// Follows one click through the whole chain: the browser reports the navigation, the page probes
// the link and keeps the browser where it is, and the answer becomes a task on the bus.
TEST_F(WallpaperPageTest, APictureLinkBecomesOneWallpaperTaskAndThePageStays) {
    EXPECT_EQ(page_.SiteUrl(), text::Utf8ToWide(SiteUrl()));
    // An image that failed to load also counts as complete, so the width is checked too. Without
    // this wait the saved picture could show empty frames.
    ASSERT_TRUE(Until([&] {
        return RunScript(*view_, QStringLiteral("Array.from(document.images).every("
                                                "i => i.complete && i.naturalWidth > 0)"))
            .toBool();
    }));
    QTest::qWait(200);
    Save(page_, "wallpaper_site");
    Click("sea");
    // The probe is answered asynchronously, so the task appears some time after the click.
    ASSERT_TRUE(Until([&] { return Tasks().size() == 1; }));
    const std::vector<PostedAction> tasks = Tasks();
    const ActionParams& task = tasks.front().params;
    EXPECT_EQ(std::wstring(task.GetString("internet_uri")),
              Address("/wallpaper?imgid=12&name=sea&ext=jpg"));
    EXPECT_EQ(std::wstring(task.GetString("task_name")), L"sea");
    EXPECT_EQ(std::wstring(task.GetString("task_ext")), L"jpg");
    EXPECT_EQ(std::wstring(task.GetString("task_type")), L"wallpaper");
    // The size is not in the link. It comes from the length in the probe's answer, as the 77 in
    // the OnProbeAnswer test shows.
    EXPECT_EQ(task.GetInt("file_size"),
              static_cast<std::int32_t>(WallpaperSiteService::SamplePicture().size()));
    // A second click at once is the same request; the browser went nowhere.
    Click("sea");
    // The second click is probed as well, and the repeat is dropped only once its answer is in.
    // Keep the two clicks close together, because a repeat counts as one only for half a second.
    ASSERT_TRUE(Until([&] { return Requests("/wallpaper") == 2; }));
    // One task is there already, so waiting for a count of one would succeed at once. The pause
    // gives a wrong second task time to turn up.
    QTest::qWait(200);
    EXPECT_EQ(Tasks().size(), 1u);
    EXPECT_EQ(PageUrl(), text::Utf8ToWide(SiteUrl()));
    EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(WallpaperPageTest, PackagesMovedLinksAndOtherAnswers) {
    // A package is an "apk" even when its query names another extension; it comes from
    // outside the store, so the user is asked first.
    boxes_.answers = {IDYES};
    Click("app_ext");
    ASSERT_TRUE(Until([&] { return Tasks().size() == 1; }));
    ASSERT_EQ(boxes_.texts.size(), 1u);
    // The question has to name the host that the package comes from, so that the user can judge
    // it.
    EXPECT_NE(boxes_.texts[0].find(ServiceHost()), std::wstring::npos);
    // Emptied so that the check at the end of the test speaks only for the links that follow.
    boxes_.texts.clear();
    EXPECT_EQ(std::wstring(Tasks()[0].params.GetString("task_type")), L"package");
    EXPECT_EQ(std::wstring(Tasks()[0].params.GetString("task_name")), L"Harbour");
    EXPECT_EQ(std::wstring(Tasks()[0].params.GetString("task_ext")), L"apk");

    // A link that moves is let through; where it leads is probed in turn.
    Click("forest");
    // Two rounds are needed here: the moved address is probed and then opened by the browser, and
    // the new address it leads to is probed before a task is made.
    ASSERT_TRUE(Until([&] { return Tasks().size() == 2; }, 60000));
    EXPECT_EQ(std::wstring(Tasks()[1].params.GetString("task_name")), L"forest");
    EXPECT_EQ(Requests("/wallpaper/moved"), 2u) << "the probe, then the browser";

    // A type with parameters, a lower-case type header and a plain page: not followed, no task.
    for (const char* id : {"typed", "lower", "about"}) {
        // The count is taken before each click, so the wait ends only when this link's own request
        // has arrived and the three clicks do not overlap.
        const std::size_t before = services_.Log().Count();
        Click(id);
        ASSERT_TRUE(Until([&] { return services_.Log().Count() > before; })) << id;
    }
    QTest::qWait(300);
    EXPECT_EQ(Tasks().size(), 2u);
    // One request is the probe alone. Had the browser followed the link, there would be a second,
    // as with the moved link above.
    EXPECT_EQ(Requests("/wallpaper/about.html"), 1u);
    EXPECT_EQ(PageUrl(), text::Utf8ToWide(SiteUrl()));
    EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(WallpaperPageTest, OnlyTheUsersClicksDownloadAndAppsWaitForAYes) {
    // The page's own script clicks, navigates at once and on a timer: no download.
    ScriptClick("sea");
    // Navigations started by script are still probed. What is held back is the task, and for an
    // app the question too, so the test waits for the requests first and then looks for tasks.
    RunScript(*view_, QStringLiteral("location.href = '/wallpaper/app?apkid=77&name=Notes'"));
    RunScript(*view_,
              QStringLiteral(
                  "setTimeout(() => location.href = '/wallpaper/app?apkid=78&name=Late', 50)"));
    ASSERT_TRUE(Until([&] { return RequestsTo("/wallpaper/app?apkid=78") == 1; }));
    ASSERT_TRUE(Until([&] { return RequestsTo("/wallpaper?imgid=12") == 1; }));
    EXPECT_EQ(RequestsTo("/wallpaper/app?apkid=77"), 1u);
    // The requests have arrived, but their answers may still be on the way. The pause lets a wrong
    // task or box show itself.
    QTest::qWait(500);
    EXPECT_TRUE(Tasks().empty());
    EXPECT_TRUE(boxes_.texts.empty()) << "nothing was even asked";
    EXPECT_EQ(PageUrl(), text::Utf8ToWide(SiteUrl()));

    // The user clicks an app but says no: nothing.
    boxes_.answers = {IDNO};
    // The box is the sign that the probe's answer was handled. After the "no" a pause is needed
    // again, because a missing task cannot be waited for.
    Click("app");
    ASSERT_TRUE(Until([&] { return boxes_.texts.size() == 1; }));
    QTest::qWait(300);
    EXPECT_TRUE(Tasks().empty());
    // The user clicks a picture: a task.
    Click("sea");
    // The script's click on this same link must not count as an earlier request. By now the pauses
    // alone add up to 800 ms, so the half-second rule for repeats does not come into play either.
    ASSERT_TRUE(Until([&] { return Tasks().size() == 1; }));
    EXPECT_EQ(std::wstring(Tasks()[0].params.GetString("task_type")), L"wallpaper");
}

TEST_F(WallpaperPageTest, LinksWithoutTheirValuesTellTheUser) {
    // The two links fail with different texts: one with no query is reported as a network error,
    // one lacking only its name as an invalid link. The boxes are awaited one after the other, so
    // their order in texts is fixed.
    Click("no_query");
    ASSERT_TRUE(Until([&] { return boxes_.texts.size() == 1; }));
    EXPECT_EQ(boxes_.texts[0], L"下载失败，网络出现异常。");
    Click("no_name");
    ASSERT_TRUE(Until([&] { return boxes_.texts.size() == 2; }));
    EXPECT_EQ(boxes_.texts[1], L"下载失败，无效的链接。");
    EXPECT_TRUE(Tasks().empty());
}

TEST_F(WallpaperPageTest, RefusesOtherSchemesAndProbesOnlyTheMainFrame) {
    // SetUp has already loaded the start page, and the counts of zero below would fail with that
    // request in the log.
    services_.Log().Clear();
    for (const wchar_t* address : {L"file:///etc/passwd", L"ftp://127.0.0.1/x", L"about:blank",
                                   L"javascript:alert(1)", L"data:text/html,x"}) {
        // False keeps the browser from going there. These addresses are refused in the main frame
        // (true) and in inner frames (false) alike.
        EXPECT_FALSE(page_.OnBeforeNavigate(address, true)) << address;
        EXPECT_FALSE(page_.OnBeforeNavigate(address, false)) << address;
    }
    // The start address in other letters goes on without a probe; so do frames.
    std::string upper = SiteUrl();
    for (char& c : upper) {
        // toupper() is defined only for values of unsigned char and EOF, hence the inner cast.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(page_.OnBeforeNavigate(text::Utf8ToWide(upper), true));
    // In the main frame this very link would be probed. In a frame the browser may simply load it,
    // so pictures shown inside frames do not become downloads.
    EXPECT_TRUE(page_.OnBeforeNavigate(Address("/wallpaper?imgid=12&name=sea&ext=jpg"), false));
    // OnBeforeNavigate is called by hand and the browser itself does not move, so a request
    // arriving now could only be a probe.
    QTest::qWait(300);
    EXPECT_EQ(Requests("/wallpaper"), 0u) << "nothing probed";
    EXPECT_EQ(Requests("/wallpaper/"), 0u);
    EXPECT_TRUE(Tasks().empty());
}

// The empty object stands in when window.external is missing, so the expression gives "undefined"
// instead of throwing. The second check turns null into the text "null", which cannot be confused
// with a script that returned nothing.
TEST_F(WallpaperPageTest, ThePagesScriptHasNoWayIntoTheProgram) {
    // No method of the program on window.external, and the prompt hook answers nothing.
    EXPECT_EQ(RunScript(*view_, QStringLiteral("typeof (window.external || {}).GetDeviceType"))
                  .toString(),
              QStringLiteral("undefined"));
    EXPECT_TRUE(RunScript(*view_, QStringLiteral("String(window.prompt('GetDeviceType', ''))"))
                    .toString() == QStringLiteral("null"));
}

// Hands probe answers to the page directly, so the outside host need not exist. An answer becomes
// a task only if its host is allowed, the user started it and it is no recent repeat.
TEST_F(WallpaperPageTest, DownloadsOnlyFromAllowedHostsAndRefreshForgetsClicks) {
    vexa::pictures::ProbeResult jpeg;
    jpeg.status = 200;
    jpeg.contentType = "image/jpeg";
    jpeg.contentLength = 77;
    const std::wstring elsewhere = L"http://pictures.example/w?imgid=5&name=a&ext=jpg";
    page_.OnProbeAnswer(elsewhere, jpeg, true);
    EXPECT_TRUE(Tasks().empty()) << "not the site's host";
    WriteSiteSettings("pictures.example");
    page_.OnProbeAnswer(elsewhere, jpeg, false);
    EXPECT_TRUE(Tasks().empty()) << "not started by the user";
    // The same address was turned down twice just before and now passes, so only requests that
    // became tasks may be remembered as recent. Remembering refused ones would break this step.
    page_.OnProbeAnswer(elsewhere, jpeg, true);
    ASSERT_EQ(Tasks().size(), 1u);
    EXPECT_EQ(Tasks()[0].params.GetInt("file_size"), 77);
    page_.OnProbeAnswer(elsewhere, jpeg, true);
    EXPECT_EQ(Tasks().size(), 1u) << "a repeat within half a second";
    const std::size_t startPages = Requests("/wallpaper/");
    // SendMessage returns after the command is handled, so the list of recent requests is empty by
    // the next line. Keep that call right behind it: after half a second the repeat would pass
    // even without a refresh.
    page_.SendMessage(WM_COMMAND, CWallpaperHtmlDlg::kRefreshCommand, 0);
    page_.OnProbeAnswer(elsewhere, jpeg, true);
    EXPECT_EQ(Tasks().size(), 2u) << "refresh empties the recent requests";
    EXPECT_TRUE(Until([&] { return Requests("/wallpaper/") > startPages; }))
        << "refresh opens the site again";

    // Enter and Esc never close the page.
    page_.SendMessage(WM_COMMAND, IDOK, 0);
    // Enter and Esc reach a dialog as IDOK and IDCANCEL, and the usual handling of both is to end
    // it. The page is embedded as a child, so ending it would leave a hole in the tab.
    page_.SendMessage(WM_COMMAND, IDCANCEL, 0);
    page_.SendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(page_.HasEnded());
    EXPECT_TRUE(page_.IsWindowVisible());
}

// --- the pictures page --------------------------------------------------------------------

class PicturesTabTest : public PicturePageTest {
  protected:
    void SetUp() override {
        PicturePageTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                   nullptr, 0));
        page_ = std::make_unique<CPicturePage>();
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &host_, 1));
    }
    void TearDown() override {
        // The page is destroyed while its parent window still exists.
        page_.reset();
        host_.DestroyWindow();
        PicturePageTest::TearDown();
    }
    // True only when the named layout is shown and no other is. The three flags are added as
    // numbers, so list and preview shown together make 2 and give false, and Until() goes on
    // waiting through a half-done switch.
    bool Shows(const wchar_t* layout) const {
        return page_->IsLayoutShown(layout) && page_->IsLayoutShown(skin::kListLayout) +
                                                       page_->IsLayoutShown(skin::kPreviewLayout) +
                                                       page_->IsLayoutShown(skin::kOnlineLayout) ==
                                                   1;
    }
    // Loads the photo list and chooses the first album as a click does.
    void LoadAndChooseAlbum(const std::wstring& path = L"") {
        // The steps depend on each other: the model must have its albums before one can be looked
        // up, and the album's row must exist before it can be chosen. Assertions here end only
        // this helper, so tests that go on to use the current album wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        Load();
        const auto album = path.empty() ? model_->GetAlbumAt(0) : model_->FindAlbumByPath(path);
        ASSERT_NE(album, nullptr);
        ASSERT_TRUE(Until([&] { return page_->AlbumList().EntryOf(album->GetHandle()); }));
        page_->AlbumList().ChooseEntry(page_->AlbumList().EntryOf(album->GetHandle()));
        ASSERT_TRUE(Until([&] { return Shows(skin::kListLayout); }));
    }

    vexa::ui::test::RecordingWindow host_;
    std::unique_ptr<CPicturePage> page_;
    BoxResponder boxes_;
};

TEST_F(PicturesTabTest, OpensOnTheOnlineSiteAndShowsTheListOnceAnAlbumIsChosen) {
    // Creating the page in SetUp is enough to post both actions, each exactly once.
    EXPECT_EQ(bus_->Count("Android_Wallpaper"), 1);
    EXPECT_EQ(bus_->Count("refresh_picture"), 1);
    ASSERT_TRUE(Until([&] { return Shows(skin::kOnlineLayout); }));
    EXPECT_TRUE(page_->OnlinePage().IsWindowVisible());
    EXPECT_FALSE(page_->Grid()->IsWindowVisible());
    EXPECT_TRUE(page_->AlbumList().IsWindowVisible());
    LoadAndChooseAlbum();
    EXPECT_TRUE(page_->Grid()->IsWindowVisible());
    EXPECT_FALSE(page_->OnlinePage().IsWindowVisible());
    QTest::qWait(300);  // thumbnails
    Save(*page_, "pictures_tab");

    // Back to the site from the album list's "安卓壁纸".
    page_->AlbumList().ChooseEntry(page_->AlbumList().WallpaperEntry());
    ASSERT_TRUE(Until([&] { return Shows(skin::kOnlineLayout); }));
}

TEST_F(PicturesTabTest, APreviewReportShowsThePreviewAndHidingClosesIt) {
    UsePictures({"/mnt/sdcard/Pictures/p1.jpg", "/mnt/sdcard/Pictures/p2.jpg"});
    ASSERT_NO_FATAL_FAILURE(LoadAndChooseAlbum(L"/mnt/sdcard/Pictures"));
    const auto photo = model_->GetCurrentAlbum()->GetAt(0);
    // The report is given to the page directly, as the model would send it, so the test covers the
    // page's switch of layouts and not the loading of the picture.
    page_->OnPictureEvent(model_, PIC_EVENT_PREVIEW, 0, photo->GetHandle(), nullptr);
    ASSERT_TRUE(Until([&] { return Shows(skin::kPreviewLayout); }));
    EXPECT_TRUE(page_->Preview()->IsWindowVisible());
    EXPECT_FALSE(page_->Grid()->IsWindowVisible());
    // From here on only what hiding and showing post is counted.
    bus_->Clear();
    // The window is hidden first and the notice follows, and the same order is kept for showing.
    page_->ShowWindow(SW_HIDE);
    page_->OnHide();
    EXPECT_EQ(page_->Preview(), nullptr) << "closed on hiding";
    page_->ShowWindow(SW_SHOW);
    page_->OnShow();
    // Showing the page makes a new preview in place of the closed one, but leaves it hidden: the
    // user does not return to the picture seen before.
    ASSERT_NE(page_->Preview(), nullptr);
    EXPECT_FALSE(page_->Preview()->IsWindowVisible());
    EXPECT_EQ(bus_->Count("refresh_picture"), 0) << "the list is read already";
}

TEST_F(PicturesTabTest, APictureNotFoundNamesItsPath) {
    UsePictures({"/mnt/sdcard/Pictures/p1.jpg"});
    ASSERT_NO_FATAL_FAILURE(LoadAndChooseAlbum(L"/mnt/sdcard/Pictures"));
    // The picture's file went from the phone after the list was read.
    std::filesystem::remove(OnPhone("/mnt/sdcard/Pictures/p1.jpg"));
    // The model still lists the photo, so the request is made and fails only when the file is
    // read. The failure comes back to the page as error kind 3.
    model_->Preview(model_->GetCurrentAlbum()->GetAt(0)->GetHandle());
    ASSERT_TRUE(Until([&] { return boxes_.texts.size() == 1; }));
    EXPECT_EQ(boxes_.texts[0],
              CPicturePage::ErrorBoxOf(3, L"", L"/mnt/sdcard/Pictures/p1.jpg")->text);
    EXPECT_TRUE(Shows(skin::kListLayout));
}

TEST_F(PicturesTabTest, ConnectWhileHiddenTellsTheModelWithoutAReload) {
    bus_->forward = false;
    bus_->Clear();
    page_->ShowWindow(SW_HIDE);
    page_->OnConnected();
    // The whole list of names is compared: a refresh_picture posted while the page is hidden would
    // fail here.
    EXPECT_EQ(bus_->Names(), std::vector<std::string>{"device_on_off_line"});
    EXPECT_EQ(bus_->Posted()[0].params.GetInt("OnOrOffline"), 1);
    // Shown with the photo list not read yet: the grid reloads.
    page_->ShowWindow(SW_SHOW);
    // The reload left out on connecting is made up for when the page is next shown.
    page_->OnShow();
    EXPECT_EQ(bus_->Count("refresh_picture"), 1);
    bus_->Clear();
    page_->OnConnected();
    EXPECT_EQ(bus_->Count("refresh_picture"), 1) << "a visible page reloads";
}

TEST_F(PicturesTabTest, ADisconnectShowsTheOnlineSite) {
    LoadAndChooseAlbum();
    page_->OnDisconnected();
    // The switch of layout is awaited before the bus is read, so the action posted on the way is
    // there.
    ASSERT_TRUE(Until([&] { return Shows(skin::kOnlineLayout); }));
    const auto posted = bus_->Posted();
    ASSERT_FALSE(posted.empty());
    // Looks at the last action only, so anything the page posted after the offline notice would
    // fail the test.
    EXPECT_EQ(posted.back().name, "device_on_off_line");
    EXPECT_EQ(posted.back().params.GetInt("OnOrOffline"), 0);
    // Already on the site: it stays.
    page_->OnDisconnected();
    // The site was shown before the second notice too, so only a pause can reveal a layout that
    // changes late.
    QTest::qWait(300);
    EXPECT_TRUE(Shows(skin::kOnlineLayout));
}

TEST_F(PicturesTabTest, AFailedImportShowsTheFilesEachOnALine) {
    LoadAndChooseAlbum();
    ActionParams params;
    std::vector<std::wstring> missing;
    std::wstring expected = LoadResString(1383);
    std::wstring list;
    for (int i = 0; i < 20; ++i) {
        // Twenty files that do not exist, more than the 15 lines a box may show, so the test also
        // proves that the text itself is not shortened.
        missing.push_back(
            text::Utf8ToWide(folders_.root() + "/missing_" + std::to_string(i) + ".jpg"));
        // Each path is followed by a comma and a line break, the last one included.
        list += missing.back() + L",\n";
        // The same key is set twenty times and all twenty paths are expected in the box, so
        // setting it again must add a value and not replace the one before.
        params.SetString("add_pics_path", missing.back());
    }
    // Only the two characters "%s" are replaced. If the resource text had none, find() would give
    // npos and replace() would throw.
    expected.replace(expected.find(L"%s"), 2, list);
    g_pActionManager.Post("add_picture", &params);
    ASSERT_TRUE(Until([&] { return boxes_.texts.size() == 1; }, 60000));
    EXPECT_EQ(boxes_.texts[0], expected);
    EXPECT_EQ(CPicturePage::ErrorBoxOf(4, list, L"")->maxLines, 15);
}

TEST(PicturePageErrors, EachKindHasItsBox) {
    // The detail and the path are different on purpose: kind 3 shows the path and the other kinds
    // with a variable part show the detail, so a mix-up is noticed.
    const std::wstring detail = L"/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n";
    const std::wstring path = L"/mnt/sdcard/DCIM/c.jpg";
    struct Case {
        int kind;
        const wchar_t* text;  // null: no box
        // The boxes with a fixed text expect -1 and those with file names 15. For kinds without a
        // box this value is not compared.
        int maxLines;
    };
    const std::wstring d = detail;
    // The spaces, line breaks and full stops around the inserted names belong to the expected
    // texts and are compared exactly, so tidying them here makes the test fail.
    const Case cases[] = {
        {0, nullptr, 0},
        {1, nullptr, 0},
        {2, L"导入图片数据失败。", -1},
        {3, L"未找到图片，请刷新后重试。                        \n/mnt/sdcard/DCIM/c.jpg", 15},
        {4,
         L"以下图片上传失败，请确保手机中有足够的存储空间。  "
         L"\n/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n ",
         15},
        {5,
         L"以下图片读取失败，请确认图片是否存在。             "
         L"\n/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n",
         15},
        {6, nullptr, 0},
        {7, nullptr, 0},
        {8,
         L"本地文件不存在或正在使用，请检查文件后重试。      "
         L"\n/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n",
         15},
        {9,
         L"将图片添加到相册时出错。                        "
         L"\n/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n.",
         15},
        {10,
         L"从相册中移除图片时出错，请重试。               "
         L"\n/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n .",
         15},
        {11,
         L"移动图片时出错,请确保图片存在，并且未被使用。    "
         L"\n/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n",
         15},
        {12, nullptr, 0},
        {13, L"创建文件夹失败：/mnt/sdcard/a.jpg,\n/mnt/sdcard/b.jpg,\n。", 15},
        {14, L"已存在同名文件。", -1},
    };
    for (const Case& c : cases) {
        const auto box = CPicturePage::ErrorBoxOf(c.kind, d, path);
        // This must be a fatal check: if a box came back where none is expected, the comparison
        // below would read text through a null pointer.
        ASSERT_EQ(box.has_value(), c.text != nullptr) << c.kind;
        if (box) {
            EXPECT_EQ(box->text, c.text) << c.kind;
            EXPECT_EQ(box->maxLines, c.maxLines) << c.kind;
        }
    }
    // A "%s" in the detail is text, not a format.
    EXPECT_EQ(CPicturePage::ErrorBoxOf(13, L"%s%d", L"")->text, L"创建文件夹失败：%s%d。");
}

}  // namespace
}  // namespace vexa::pictures::test
